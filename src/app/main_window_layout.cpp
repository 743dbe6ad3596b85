// Builds the window's bars around the page area with their design values, every control at its designed place.
#include "banner_picture.h"
#include "branding/link_addresses.h"
#include "link_label.h"
#include "main_window.h"
#include "message_box.h"
#include "pages/placer.h"

#include <QFrame>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace optiloom {

namespace {

constexpr int kToolbarHeight = 33;
constexpr int kBannerHeight = 65;
constexpr int kWizardBarHeight = 37;
constexpr int kLinkBarHeight = 33;
constexpr int kLinkTop = 9;
constexpr int kLink1Left = 13;
// The page area of the window at its designed size, 800 x 556 less the four bars.
constexpr QSize kDesignedPageArea(800, 556 - kToolbarHeight - kBannerHeight - kWizardBarHeight - kLinkBarHeight);

QFrame* bar(QWidget* parent, const char* name, int height, bool framed) {
    auto* frame = Named(new QFrame(parent), name);
    frame->setFixedHeight(height);
    frame->setFrameStyle(framed ? (QFrame::Panel | QFrame::Raised) : QFrame::NoFrame);
    return frame;
}

} // namespace

void TfrmMain::buildRegions() {
    setFont(StandardFont());

    buildToolbar();
    buildBannerBar();
    // The page area scrolls where the window is smaller than it was designed (a small screen at a large scale);
    // at its designed size and above it shows no scroll bar.
    scrPages = Named(new QScrollArea(this), "scrPages");
    scrPages->setFrameShape(QFrame::NoFrame);
    scrPages->setWidgetResizable(true);
    // Tab goes to the controls on the page, never to the area around them.
    scrPages->setFocusPolicy(Qt::NoFocus);
    ntbMain = Named(new QStackedWidget(scrPages), "ntbMain");
    ntbMain->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    ntbMain->setMinimumSize(kDesignedPageArea);
    scrPages->setWidget(ntbMain);
    buildWizardBar();
    buildLinkBar();
    msgMain = Named(new MessageBox(this), "msgMain");

    // The bars keep their heights and the full width; the page area takes up every change of size.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setSizeConstraint(QLayout::SetNoConstraint); // the window has no minimum size
    layout->addWidget(bsSkinPanel1);
    layout->addWidget(panBanner);
    layout->addWidget(scrPages, 1);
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
        QPushButton* pushButton = Placer(bsSkinPanel1).button(name, caption, left, 6, width, 20);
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
    imgBanner = Placer(panBanner).place(new BannerPicture(panBanner), "imgBanner", 144, -40, 105, 105);
    gifBanner = Named(new BannerAnimation(panBanner), "gifBanner");
    for (BannerPicture* banner : {static_cast<BannerPicture*>(imgBanner), static_cast<BannerPicture*>(gifBanner)}) {
        banner->setAccessibleName(QStringLiteral("Banner"));
    }
}

void TfrmMain::buildWizardBar() {
    panWizard = bar(this, "panWizard", kWizardBarHeight, true);
    const Placer on(panWizard);
    // The underlined letters show Alt+B and Alt+N; the window's own shortcuts press them (connectHandlers), so
    // the keys never reach a box as typed letters, also while a button is disabled.
    btnBack = on.button("btnBack", QStringLiteral("&Back"), 7, 7, 113, 25);
    btnNext = on.button("btnNext", QStringLiteral("&Next"), 124, 7, 113, 25);
    for (QPushButton* button : {btnBack, btnNext}) {
        button->setShortcut(QKeySequence());
        button->setEnabled(false);
    }
    btnBackToCheck = on.button("btnBackToCheck", QStringLiteral("Back to the page &check"), 241, 7, 170, 25);
    btnBackToCheck->setShortcut(QKeySequence());
    btnBackToCheck->setToolTip(QStringLiteral("Back to the page check (Alt+C)"));
    btnBackToCheck->setVisible(false);
    btnBack->setToolTip(QStringLiteral("Back (Alt+B, Alt+Left)"));
    btnNext->setToolTip(QStringLiteral("Next (Alt+N, Alt+Right)"));
    panWizard->setVisible(false);
}

void TfrmMain::buildLinkBar() {
    panLinks = bar(this, "panLinks", kLinkBarHeight, true);
    lblLink1URL = Named(new LinkLabel(panLinks), "lblLink1URL");
    lblLink2URL = Named(new LinkLabel(panLinks), "lblLink2URL");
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

} // namespace optiloom
