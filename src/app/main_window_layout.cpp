// Builds the main window's controls with their design values: the bars around the page area and the wizard's
// pages, every control at its designed place.
#include "banner_picture.h"
#include "branding/link_addresses.h"
#include "color_box.h"
#include "font_box.h"
#include "link_label.h"
#include "main_window.h"
#include "memo.h"
#include "message_box.h"
#include "qt_text.h"
#include "size_box.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <initializer_list>
#include <limits>

namespace optiloom {

namespace {

constexpr int kToolbarHeight = 33;
constexpr int kBannerHeight = 65;
constexpr int kWizardBarHeight = 37;
constexpr int kLinkBarHeight = 33;
// How long typing in the autoresponder code must pause before the code is checked.
constexpr int kFormCheckPauseMs = 400;
constexpr int kDesignedPage = 4;
constexpr int kLinkTop = 9;
constexpr int kLink1Left = 13;
constexpr const char* kDefaultFont = "Arial";

template <class W> W* named(W* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

template <class W> W* placed(W* widget, const char* name, int left, int top, int width, int height) {
    named(widget, name)->setGeometry(left, top, width, height);
    return widget;
}

QFrame* bar(QWidget* parent, const char* name, int height, bool framed) {
    auto* frame = named(new QFrame(parent), name);
    frame->setFixedHeight(height);
    frame->setFrameStyle(framed ? (QFrame::Panel | QFrame::Raised) : QFrame::NoFrame);
    return frame;
}

// A plain-text label at left, top. Never resized, it takes the size of its text when first shown.
QLabel* placedText(QWidget* page, const QString& text, int left, int top) {
    auto* caption = new QLabel(text, page);
    caption->setTextFormat(Qt::PlainText);
    caption->move(left, top);
    return caption;
}

// A label that takes the width of its text at once.
QLabel* label(QWidget* page, const QString& text, int left, int top) {
    QLabel* caption = placedText(page, text, left, top);
    caption->adjustSize();
    return caption;
}

void title(QWidget* page, const QString& text, int left = 16, int top = 16) {
    QFont bold(QString::fromLatin1(kDefaultFont));
    bold.setPixelSize(13);
    bold.setBold(true);
    // Sized when first shown, not here: the bold caption of a page not yet shown loads no font at start-up.
    placedText(page, text, left, top)->setFont(bold);
}

// Boxes without a skin draw black Arial with a line height of 14 pixels.
void boxLook(QWidget* box) {
    QFont arial(QString::fromLatin1(kDefaultFont));
    arial.setPixelSize(12);
    box->setFont(arial);
    QPalette colours = box->palette();
    colours.setColor(QPalette::Text, Qt::black);
    colours.setColor(QPalette::ButtonText, Qt::black);
    // A font or template box shows its name as placeholder while no entry is selected; it is a value all the
    // same, so it is drawn like one.
    colours.setColor(QPalette::PlaceholderText, Qt::black);
    box->setPalette(colours);
}

QLineEdit* lineBox(QWidget* page, const char* name, int left, int top, int width, int height) {
    auto* box = placed(new QLineEdit(page), name, left, top, width, height);
    box->setMaxLength(std::numeric_limits<int>::max()); // a line has no length limit
    boxLook(box);
    return box;
}

Memo* memo(QWidget* page, const char* name, int left, int top, int width, int height) {
    auto* box = placed(new Memo(page), name, left, top, width, height);
    boxLook(box);
    return box;
}

ColorBox* colorBox(QWidget* page, const char* name, int left, int top, int width) {
    auto* box = placed(new ColorBox(page), name, left, top, width, 20);
    boxLook(box);
    box->setValue(TPageSettings{}.cbxHColor);
    return box;
}

FontBox* fontBox(QWidget* page, const char* name, int left, int top, int width) {
    auto* box = placed(new FontBox(TPageSettings{}.cbxHFont, page), name, left, top, width, 20);
    boxLook(box);
    return box;
}

SizeBox* sizeBox(QWidget* page, const char* name, int left, int top, SizeValue value) {
    auto* box = placed(new SizeBox(page), name, left, top, 49, 20);
    boxLook(box);
    box->setValueSilently(static_cast<double>(value));
    return box;
}

QCheckBox* flag(QWidget* page, const char* name, const QString& caption, int left, int top, int width) {
    return placed(new QCheckBox(caption, page), name, left, top, width, 25);
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption, int left, int top, int width,
                    int height) {
    auto* pushButton = placed(new QPushButton(caption, parent), name, left, top, width, height);
    pushButton->setCursor(Qt::PointingHandCursor);
    pushButton->setAutoDefault(false);
    return pushButton;
}

void tabOrder(std::initializer_list<QWidget*> widgets) {
    QWidget* previous = nullptr;
    for (QWidget* widget : widgets) {
        if (previous != nullptr) {
            QWidget::setTabOrder(previous, widget);
        }
        previous = widget;
    }
}

} // namespace

void TfrmMain::buildRegions() {
    // The standard look of labels, check boxes and buttons: Arial 11 pixels high, as the window was designed.
    QFont standard(QString::fromLatin1(kDefaultFont));
    standard.setPixelSize(11);
    setFont(standard);

    buildToolbar();
    buildBannerBar();
    ntbMain = named(new QStackedWidget(this), "ntbMain");
    ntbMain->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    buildWizardBar();
    buildLinkBar();
    msgMain = named(new MessageBox(this), "msgMain");

    // The bars keep their heights and the full width; the page area takes up every change of size.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setSizeConstraint(QLayout::SetNoConstraint); // the window has no minimum size
    layout->addWidget(bsSkinPanel1);
    layout->addWidget(panBanner);
    layout->addWidget(ntbMain, 1);
    layout->addWidget(panWizard);
    layout->addWidget(panLinks);

    buildPages();
}

void TfrmMain::buildToolbar() {
    bsSkinPanel1 = bar(this, "bsSkinPanel1", kToolbarHeight, false);
    const auto toolButton = [this](const char* name, const QString& caption, int left, int width) {
        QPushButton* pushButton = button(bsSkinPanel1, name, caption, left, 6, width, 20);
        pushButton->setFocusPolicy(Qt::NoFocus);
        return pushButton;
    };
    btnStart = toolButton("btnStart", QStringLiteral("Start Wizard"), 6, 125);
    btnLoad = toolButton("btnLoad", QStringLiteral("Load Configuration"), 138, 125);
    btnSave = toolButton("btnSave", QStringLiteral("Save Configuration"), 270, 125);
    btnHelp = toolButton("btnHelp", QStringLiteral("Help"), 402, 98);
    btnMakeMoney = toolButton("btnMakeMoney", QStringLiteral("Make Money"), 505, 125);
}

void TfrmMain::buildBannerBar() {
    panBanner = bar(this, "panBanner", kBannerHeight, true);
    imgBanner = placed(new BannerPicture(panBanner), "imgBanner", 144, -40, 105, 105);
    gifBanner = named(new BannerAnimation(panBanner), "gifBanner");
}

void TfrmMain::buildWizardBar() {
    panWizard = bar(this, "panWizard", kWizardBarHeight, true);
    btnBack = button(panWizard, "btnBack", QStringLiteral("Back"), 7, 7, 113, 25);
    btnNext = button(panWizard, "btnNext", QStringLiteral("Next"), 124, 7, 113, 25);
    btnBack->setEnabled(false);
    btnNext->setEnabled(false);
    panWizard->setVisible(false);
}

void TfrmMain::buildLinkBar() {
    panLinks = bar(this, "panLinks", kLinkBarHeight, true);
    lblLink1URL = named(new LinkLabel(panLinks), "lblLink1URL");
    lblLink2URL = named(new LinkLabel(panLinks), "lblLink2URL");
    lblLink1URL->move(kLink1Left, kLinkTop);
    lblLink2URL->move(0, kLinkTop);
    for (LinkLabel* link : {lblLink1URL, lblLink2URL}) {
        link->setCaption("Google");
        link->setAddress(std::string(kSearchEngineHomePage));
    }
    // The second link stays 15 pixels from the bar's right edge whatever its caption and the bar's width.
    connect(lblLink2URL, &LinkLabel::captionChanged, this, [this] { placeLink2(); });
    panLinks->installEventFilter(this);
}

void TfrmMain::buildPages() {
    for (int i = 0; i < kPageCount; ++i) {
        auto* page = new QWidget(ntbMain);
        page->setObjectName(QStringLiteral("Page%1").arg(i + 1));
        ntbMain->addWidget(page);
    }
    // Page1 stays empty: the window shows it before the wizard starts. Step 1 is built at once, as the
    // template list is filled while the window is created; the other pages wait for ensurePages.
    buildPage2(ntbMain->widget(1));
    ntbMain->setCurrentIndex(kDesignedPage);
}

void TfrmMain::buildPagesOnDemand() {
    // Created last, as they always were, so the focus chain runs through the pages in the same order.
    buildPage3(ntbMain->widget(2));
    buildPage4(ntbMain->widget(3));
    buildPage5(ntbMain->widget(4));
    buildPage6(ntbMain->widget(5));
}

void TfrmMain::buildPage2(QWidget* page) {
    title(page, QStringLiteral("Step 1: Select a template to customize"));
    label(page, QStringLiteral("Template:"), 16, 52);
    cbxTemplates = placed(new QComboBox(page), "cbxTemplates", 72, 48, 193, 20);
    cbxTemplates->setEditable(false);
    // The template list fills the box; until it has entries the box shows the design text.
    cbxTemplates->setPlaceholderText(ToQString(TPageSettings{}.cbxTemplates));
    cbxTemplates->setCurrentIndex(-1);
    boxLook(cbxTemplates);

    bsSkinGroupBox1 = placed(new QGroupBox(QStringLiteral("Preview"), page), "bsSkinGroupBox1", 288, 48, 400, 290);
    Image1 = named(new QLabel(bsSkinGroupBox1), "Image1");
    // The preview is shown at its own size, centred and cut off at the box's edges, never scaled.
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setScaledContents(false);
    Image1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    auto* fill = new QVBoxLayout(bsSkinGroupBox1);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(Image1);
}

void TfrmMain::buildPage3(QWidget* page) {
    title(page, QStringLiteral("Step 2: Specify the header information  "));
    label(page, QStringLiteral("Title:"), 16, 48);
    edtTitle = lineBox(page, "edtTitle", 56, 45, 460, 18);
    label(page, QStringLiteral("Metatags:"), 16, 72);
    memMetatags = memo(page, "memMetatags", 16, 88, 504, 57);
    label(page, QStringLiteral("Headline:"), 16, 151);
    memHeadline = memo(page, "memHeadline", 16, 167, 504, 75);
    label(page, QStringLiteral("Introduction:"), 16, 249);
    memIntroduction = memo(page, "memIntroduction", 18, 267, 504, 78);

    const TPageSettings defaults;
    label(page, QStringLiteral("Color:"), 539, 169);
    cbxHColor = colorBox(page, "cbxHColor", 570, 165, 130);
    label(page, QStringLiteral("Font:"), 539, 198);
    cbxHFont = fontBox(page, "cbxHFont", 570, 193, 130);
    label(page, QStringLiteral("Size:"), 540, 225);
    cbxHSize = sizeBox(page, "cbxHSize", 570, 221, defaults.cbxHSize);
    label(page, QStringLiteral("pixels"), 630, 225);
    chkHBold = flag(page, "chkHBold", QStringLiteral("Bold"), 706, 163, 57);
    chkHUnderline = flag(page, "chkHUnderline", QStringLiteral("Underline"), 706, 191, 73);
    chkHItalic = flag(page, "chkHItalic", QStringLiteral("Italic"), 706, 219, 73);
    // The headline's underline box is reached by the mouse only, never by Tab.
    chkHUnderline->setFocusPolicy(Qt::ClickFocus);

    label(page, QStringLiteral("Color:"), 539, 269);
    cbxIColor = colorBox(page, "cbxIColor", 570, 265, 130);
    label(page, QStringLiteral("Font:"), 539, 299);
    cbxIFont = fontBox(page, "cbxIFont", 570, 295, 130);
    label(page, QStringLiteral("Size:"), 540, 329);
    cbxISize = sizeBox(page, "cbxISize", 570, 325, defaults.cbxISize);
    label(page, QStringLiteral("pixels"), 630, 329);
    chkIBold = flag(page, "chkIBold", QStringLiteral("Bold"), 708, 264, 57);
    chkIUnderline = flag(page, "chkIUnderline", QStringLiteral("Underline"), 708, 292, 73);
    chkIItalic = flag(page, "chkIItalic", QStringLiteral("Italic"), 708, 320, 73);

    tabOrder({edtTitle, memMetatags, memHeadline, memIntroduction, cbxHColor, cbxHFont, cbxHSize, chkHBold,
              chkHUnderline, chkHItalic, cbxIColor, cbxIFont, cbxISize, chkIBold, chkIUnderline, chkIItalic});
}

void TfrmMain::buildPage4(QWidget* page) {
    title(page, QStringLiteral("Step 3: Enter the text for bullets "));
    label(page, QStringLiteral("Color:"), 19, 47);
    cbxBColor = colorBox(page, "cbxBColor", 59, 43, 167);
    label(page, QStringLiteral("Font:"), 244, 45);
    cbxBFont = fontBox(page, "cbxBFont", 277, 41, 167);
    chkBBold = flag(page, "chkBBold", QStringLiteral("Bold"), 597, 19, 57);
    chkBUnderline = flag(page, "chkBUnderline", QStringLiteral("Underline"), 597, 39, 73);
    chkBItalic = flag(page, "chkBItalic", QStringLiteral("Italic"), 597, 58, 73);
    label(page, QStringLiteral("Bullet 1:"), 17, 73);
    memBullet1 = memo(page, "memBullet1", 17, 90, 351, 65);
    label(page, QStringLiteral("Bullet 2:"), 17, 161);
    memBullet2 = memo(page, "memBullet2", 17, 178, 351, 65);
    label(page, QStringLiteral("Bullet 3:"), 17, 249);
    memBullet3 = memo(page, "memBullet3", 17, 266, 351, 65);
    label(page, QStringLiteral("Bullet 4:"), 402, 73);
    memBullet4 = memo(page, "memBullet4", 402, 90, 351, 65);
    label(page, QStringLiteral("Bullet 5:"), 402, 161);
    memBullet5 = memo(page, "memBullet5", 402, 178, 351, 65);
    label(page, QStringLiteral("Bullet 6:"), 402, 249);
    memBullet6 = memo(page, "memBullet6", 402, 266, 351, 65);
    label(page, QStringLiteral("Size:"), 460, 45);
    cbxBSize = sizeBox(page, "cbxBSize", 493, 41, TPageSettings{}.cbxBSize);
    label(page, QStringLiteral("pixels"), 553, 45);

    // The bullets' size box comes last although it stands in the top row.
    tabOrder({cbxBColor, cbxBFont, chkBBold, chkBUnderline, chkBItalic, memBullet1, memBullet2, memBullet3, memBullet4,
              memBullet5, memBullet6, cbxBSize});
}

void TfrmMain::buildPage5(QWidget* page) {
    title(page, QStringLiteral("Step 4: Paste or enter your autoresponder HTML code"));
    label(page, QStringLiteral("HTML Code:"), 17, 44);
    memAutoresponder = memo(page, "memAutoresponder", 17, 61, 757, 207);
    lstFormCheck = placed(new QListWidget(page), "lstFormCheck", 17, 272, 757, 60);
    lstFormCheck->setSelectionMode(QAbstractItemView::NoSelection);
    lstFormCheck->setWordWrap(true);
    // One check after the pause, however long the paste: typing and pasting stay as fast as without it.
    tmrFormCheck = new QTimer(this);
    tmrFormCheck->setObjectName(QStringLiteral("tmrFormCheck"));
    tmrFormCheck->setSingleShot(true);
    tmrFormCheck->setInterval(kFormCheckPauseMs);
}

void TfrmMain::buildPage6(QWidget* page) {
    title(page,
          QStringLiteral(
              "Congratulations! You are ready to use your squeeze page. Select what you want to do with your code."),
          12, 8);
    rbtSaveWeb = placed(new QRadioButton(QStringLiteral("Save as web page"), page), "rbtSaveWeb", 36, 35, 189, 25);
    label(page, QStringLiteral("Output filename:"), 60, 65);
    edtFilename = lineBox(page, "edtFilename", 154, 62, 121, 18);
    edtFilename->setText(ToQString(TPageSettings{}.edtFilename));
    rbtClipboard =
        placed(new QRadioButton(QStringLiteral("Place code in your clipboard to paste in your html editor"), page),
               "rbtClipboard", 36, 86, 393, 25);
    rbtSaveWeb->setChecked(true);
    btnFinish = button(page, "btnFinish", QStringLiteral("Finish"), 39, 127, 97, 25);
    btnPreview = button(page, "btnPreview", QStringLiteral("Preview"), 144, 127, 97, 25);
    btnPublish = button(page, "btnPublish", QStringLiteral("Publish..."), 249, 127, 97, 25);
    lblPublishDestination = placed(new QLabel(QString::fromLatin1(kNoWebHostText.data(), kNoWebHostText.size()), page),
                                   "lblPublishDestination", 39, 160, 720, 17);
    lblPublishDestination->setTextFormat(Qt::PlainText);
    lblPageCheck = label(page, QStringLiteral("Page check:"), 39, 185);
    lblPageCheck->setObjectName(QStringLiteral("lblPageCheck"));
    lstPageCheck = placed(new QListWidget(page), "lstPageCheck", 39, 203, 720, 172);
    lstPageCheck->setWordWrap(true);
    lstPageCheck->setAccessibleName(QStringLiteral("Page check"));
    lblPageCheck->setBuddy(lstPageCheck);
    tmrPageCheck = new QTimer(this);
    tmrPageCheck->setObjectName(QStringLiteral("tmrPageCheck"));
    tmrPageCheck->setSingleShot(true);
    tmrPageCheck->setInterval(kFormCheckPauseMs);

    tabOrder({rbtSaveWeb, edtFilename, rbtClipboard, btnFinish, btnPreview, btnPublish, lstPageCheck});
}

} // namespace optiloom
