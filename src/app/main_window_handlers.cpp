// Ties every user action on the window's bars to its handler, each run inside the guard of unexpected errors; the
// pages tie their own.
#include "main_window.h"

#include "banner_picture.h"
#include "link_label.h"

#include <QPushButton>
#include <QShortcut>

namespace optiloom {

void TfrmMain::onClick(QPushButton* button, const char* action, void (TfrmMain::*handler)()) {
    connect(button, &QPushButton::clicked, this,
            [this, action, handler] { guarded(action, [&] { (this->*handler)(); }); });
}

void TfrmMain::connectHandlers() {
    onClick(btnStart, "btnStartClick", &TfrmMain::btnStartClick);
    onClick(btnLoad, "btnLoadClick", &TfrmMain::btnLoadClick);
    onClick(btnSave, "btnSaveClick", &TfrmMain::btnSaveClick);
    onClick(btnHelp, "btnHelpClick", &TfrmMain::btnHelpClick);
    onClick(btnMakeMoney, "btnMakeMoneyClick", &TfrmMain::btnMakeMoneyClick);
    onClick(btnBack, "btnBackClick", &TfrmMain::btnBackClick);
    onClick(btnNext, "btnNextClick", &TfrmMain::btnNextClick);
    // Alt+B / Alt+Left and Alt+N / Alt+Right press Back and Next, showing the press, wherever the focus is; while
    // the button is disabled they do nothing (and type nothing).
    const auto pressWith = [this](QPushButton* button, std::initializer_list<QKeySequence> keys) {
        for (const QKeySequence& key : keys) {
            auto* shortcut = new QShortcut(key, this);
            connect(shortcut, &QShortcut::activated, button, [button] {
                if (button->isEnabled() && button->isVisible()) {
                    button->animateClick();
                }
            });
        }
    };
    pressWith(btnBack, {QKeySequence(Qt::ALT | Qt::Key_B), QKeySequence(Qt::ALT | Qt::Key_Left)});
    pressWith(btnNext, {QKeySequence(Qt::ALT | Qt::Key_N), QKeySequence(Qt::ALT | Qt::Key_Right)});
    onClick(btnBackToCheck, "btnBackToCheckClick", &TfrmMain::btnBackToCheckClick);
    pressWith(btnBackToCheck, {QKeySequence(Qt::ALT | Qt::Key_C)});

    connect(imgBanner, &BannerPicture::clicked, this,
            [this] { guarded("imgBannerClick", [this] { imgBannerClick(); }); });
    connect(gifBanner, &BannerPicture::clicked, this,
            [this] { guarded("gifBannerClick", [this] { gifBannerClick(); }); });
    connect(lblLink1URL, &LinkLabel::clicked, this,
            [this] { guarded("lblLink1URL click", [this] { openLink(lblLink1URL); }); });
    connect(lblLink2URL, &LinkLabel::clicked, this,
            [this] { guarded("lblLink2URL click", [this] { openLink(lblLink2URL); }); });
}

} // namespace optiloom
