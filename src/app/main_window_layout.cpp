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

// The label at left, top, then the control make builds, tied to it as the label's buddy: a screen reader names
// the control by its label. The label is made first, so it lies beneath the control as it always did.
template <class Make> auto labelled(QWidget* page, const QString& text, int left, int top, Make&& make) {
    QLabel* caption = label(page, text, left, top);
    auto* control = make();
    caption->setBuddy(control);
    return control;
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
    // Enter and the keypad Enter press a focused button, as Space does.
    pushButton->setAutoDefault(true);
    return pushButton;
}

// The controls of one styled block share labels with the other blocks ("Color:", "Bold"): their description
// tells a screen reader's user which block they style.
void describeBlock(const QString& block, std::initializer_list<QWidget*> widgets) {
    for (QWidget* widget : widgets) {
        widget->setAccessibleDescription(block);
    }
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
    // The toolbar buttons never take the focus; the keyboard reaches them by their shortcuts, which their
    // tooltips show.
    const auto toolButton = [this](const char* name, const QString& caption, int left, int width,
                                   const QKeySequence& shortcut) {
        QPushButton* pushButton = button(bsSkinPanel1, name, caption, left, 6, width, 20);
        pushButton->setFocusPolicy(Qt::NoFocus);
        pushButton->setAutoDefault(false);
        pushButton->setShortcut(shortcut);
        pushButton->setToolTip(
            shortcut.isEmpty() ? caption
                               : QStringLiteral("%1 (%2)").arg(caption, shortcut.toString(QKeySequence::NativeText)));
        return pushButton;
    };
    btnStart = toolButton("btnStart", QStringLiteral("Start Wizard"), 6, 125, QKeySequence(Qt::CTRL | Qt::Key_N));
    btnLoad = toolButton("btnLoad", QStringLiteral("Load Configuration"), 138, 125, QKeySequence(Qt::CTRL | Qt::Key_O));
    btnSave = toolButton("btnSave", QStringLiteral("Save Configuration"), 270, 125, QKeySequence(Qt::CTRL | Qt::Key_S));
    btnHelp = toolButton("btnHelp", QStringLiteral("Help"), 402, 98, QKeySequence(Qt::Key_F1));
    btnMakeMoney = toolButton("btnMakeMoney", QStringLiteral("Make Money"), 505, 125, QKeySequence());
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
    cbxTemplates = labelled(page, QStringLiteral("Template:"), 16, 52,
                            [&] { return placed(new QComboBox(page), "cbxTemplates", 72, 48, 193, 20); });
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
    edtTitle =
        labelled(page, QStringLiteral("Title:"), 16, 48, [&] { return lineBox(page, "edtTitle", 56, 45, 460, 18); });
    memMetatags =
        labelled(page, QStringLiteral("Metatags:"), 16, 72, [&] { return memo(page, "memMetatags", 16, 88, 504, 57); });
    memHeadline = labelled(page, QStringLiteral("Headline:"), 16, 151,
                           [&] { return memo(page, "memHeadline", 16, 167, 504, 75); });
    memIntroduction = labelled(page, QStringLiteral("Introduction:"), 16, 249,
                               [&] { return memo(page, "memIntroduction", 18, 267, 504, 78); });

    const TPageSettings defaults;
    cbxHColor =
        labelled(page, QStringLiteral("Color:"), 539, 169, [&] { return colorBox(page, "cbxHColor", 570, 165, 130); });
    cbxHFont =
        labelled(page, QStringLiteral("Font:"), 539, 198, [&] { return fontBox(page, "cbxHFont", 570, 193, 130); });
    cbxHSize = labelled(page, QStringLiteral("Size:"), 540, 225,
                        [&] { return sizeBox(page, "cbxHSize", 570, 221, defaults.cbxHSize); });
    label(page, QStringLiteral("pixels"), 630, 225);
    chkHBold = flag(page, "chkHBold", QStringLiteral("Bold"), 706, 163, 57);
    chkHUnderline = flag(page, "chkHUnderline", QStringLiteral("Underline"), 706, 191, 73);
    chkHItalic = flag(page, "chkHItalic", QStringLiteral("Italic"), 706, 219, 73);

    cbxIColor =
        labelled(page, QStringLiteral("Color:"), 539, 269, [&] { return colorBox(page, "cbxIColor", 570, 265, 130); });
    cbxIFont =
        labelled(page, QStringLiteral("Font:"), 539, 299, [&] { return fontBox(page, "cbxIFont", 570, 295, 130); });
    cbxISize = labelled(page, QStringLiteral("Size:"), 540, 329,
                        [&] { return sizeBox(page, "cbxISize", 570, 325, defaults.cbxISize); });
    label(page, QStringLiteral("pixels"), 630, 329);
    chkIBold = flag(page, "chkIBold", QStringLiteral("Bold"), 708, 264, 57);
    chkIUnderline = flag(page, "chkIUnderline", QStringLiteral("Underline"), 708, 292, 73);
    chkIItalic = flag(page, "chkIItalic", QStringLiteral("Italic"), 708, 320, 73);

    describeBlock(QStringLiteral("Headline style"),
                  {cbxHColor, cbxHFont, cbxHSize, chkHBold, chkHUnderline, chkHItalic});
    describeBlock(QStringLiteral("Introduction style"),
                  {cbxIColor, cbxIFont, cbxISize, chkIBold, chkIUnderline, chkIItalic});

    tabOrder({edtTitle, memMetatags, memHeadline, memIntroduction, cbxHColor, cbxHFont, cbxHSize, chkHBold,
              chkHUnderline, chkHItalic, cbxIColor, cbxIFont, cbxISize, chkIBold, chkIUnderline, chkIItalic});
}

void TfrmMain::buildPage4(QWidget* page) {
    title(page, QStringLiteral("Step 3: Enter the text for bullets "));
    cbxBColor =
        labelled(page, QStringLiteral("Color:"), 19, 47, [&] { return colorBox(page, "cbxBColor", 59, 43, 167); });
    cbxBFont =
        labelled(page, QStringLiteral("Font:"), 244, 45, [&] { return fontBox(page, "cbxBFont", 277, 41, 167); });
    chkBBold = flag(page, "chkBBold", QStringLiteral("Bold"), 597, 19, 57);
    chkBUnderline = flag(page, "chkBUnderline", QStringLiteral("Underline"), 597, 39, 73);
    chkBItalic = flag(page, "chkBItalic", QStringLiteral("Italic"), 597, 58, 73);
    memBullet1 =
        labelled(page, QStringLiteral("Bullet 1:"), 17, 73, [&] { return memo(page, "memBullet1", 17, 90, 351, 65); });
    memBullet2 = labelled(page, QStringLiteral("Bullet 2:"), 17, 161,
                          [&] { return memo(page, "memBullet2", 17, 178, 351, 65); });
    memBullet3 = labelled(page, QStringLiteral("Bullet 3:"), 17, 249,
                          [&] { return memo(page, "memBullet3", 17, 266, 351, 65); });
    memBullet4 = labelled(page, QStringLiteral("Bullet 4:"), 402, 73,
                          [&] { return memo(page, "memBullet4", 402, 90, 351, 65); });
    memBullet5 = labelled(page, QStringLiteral("Bullet 5:"), 402, 161,
                          [&] { return memo(page, "memBullet5", 402, 178, 351, 65); });
    memBullet6 = labelled(page, QStringLiteral("Bullet 6:"), 402, 249,
                          [&] { return memo(page, "memBullet6", 402, 266, 351, 65); });
    cbxBSize = labelled(page, QStringLiteral("Size:"), 460, 45,
                        [&] { return sizeBox(page, "cbxBSize", 493, 41, TPageSettings{}.cbxBSize); });
    label(page, QStringLiteral("pixels"), 553, 45);

    describeBlock(QStringLiteral("Bullet style"), {cbxBColor, cbxBFont, chkBBold, chkBUnderline, chkBItalic, cbxBSize});

    // The bullets' size box comes last although it stands in the top row.
    tabOrder({cbxBColor, cbxBFont, chkBBold, chkBUnderline, chkBItalic, memBullet1, memBullet2, memBullet3, memBullet4,
              memBullet5, memBullet6, cbxBSize});
}

void TfrmMain::buildPage5(QWidget* page) {
    title(page, QStringLiteral("Step 4: Paste or enter your autoresponder HTML code"));
    memAutoresponder = labelled(page, QStringLiteral("HTML Code:"), 17, 44,
                                [&] { return memo(page, "memAutoresponder", 17, 61, 757, 207); });
    lstFormCheck = placed(new QListWidget(page), "lstFormCheck", 17, 272, 757, 60);
    lstFormCheck->setSelectionMode(QAbstractItemView::NoSelection);
    lstFormCheck->setWordWrap(true);
    // The list has no visible label of its own; it stands below the code it speaks about.
    lstFormCheck->setAccessibleName(QStringLiteral("Advice on the HTML code"));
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
    edtFilename = labelled(page, QStringLiteral("Output filename:"), 60, 65,
                           [&] { return lineBox(page, "edtFilename", 154, 62, 121, 18); });
    edtFilename->setText(ToQString(TPageSettings{}.edtFilename));
    rbtClipboard =
        placed(new QRadioButton(QStringLiteral("Place code in your clipboard to paste in your html editor"), page),
               "rbtClipboard", 36, 86, 393, 25);
    rbtSaveWeb->setChecked(true);
    btnFinish = button(page, "btnFinish", QStringLiteral("Finish"), 39, 127, 97, 25);
    btnPreview = button(page, "btnPreview", QStringLiteral("Preview"), 144, 127, 97, 25);
    btnPublish = button(page, "btnPublish", QStringLiteral("Publish..."), 249, 127, 97, 25);
    lblPublishDestination = placed(new QLabel(QString::fromLatin1(kNoWebHostText.data(), kNoWebHostText.size()), page),
                                   "lblPublishDestination", 39, 160, 640, 17);
    lblPublishDestination->setTextFormat(Qt::PlainText);
    // The web host settings, reachable at any time; Publish... itself publishes once they are set.
    btnPublishChange = button(page, "btnPublishChange", QStringLiteral("Change..."), 690, 157, 70, 23);
    btnPublishChange->setAccessibleName(QStringLiteral("Change the web host settings"));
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

    tabOrder(
        {rbtSaveWeb, edtFilename, rbtClipboard, btnFinish, btnPreview, btnPublish, btnPublishChange, lstPageCheck});
}

} // namespace optiloom
