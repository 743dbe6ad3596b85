// Ties every user action on the main window to its handler, each run inside the guard of unexpected errors.
#include "main_window.h"

#include "banner_picture.h"
#include "link_label.h"
#include "memo.h"
#include "size_box.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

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

    connect(imgBanner, &BannerPicture::clicked, this,
            [this] { guarded("imgBannerClick", [this] { imgBannerClick(); }); });
    connect(gifBanner, &BannerPicture::clicked, this,
            [this] { guarded("gifBannerClick", [this] { gifBannerClick(); }); });
    connect(lblLink1URL, &LinkLabel::clicked, this,
            [this] { guarded("lblLink1URL click", [this] { openLink(lblLink1URL); }); });
    connect(lblLink2URL, &LinkLabel::clicked, this,
            [this] { guarded("lblLink2URL click", [this] { openLink(lblLink2URL); }); });

    // The template list raises its change event when its shown text changes, by the user's choice or by
    // a selection of the program (the template list selecting its first entry at start-up).
    connect(cbxTemplates, &QComboBox::currentIndexChanged, this, [this] { templateSelectionChanged(); });
}

void TfrmMain::connectPageHandlers() {
    onClick(btnFinish, "btnFinishClick", &TfrmMain::btnFinishClick);
    onClick(btnPreview, "btnPreviewClick", &TfrmMain::btnPreviewClick);
    onClick(btnPublish, "btnPublishClick", &TfrmMain::btnPublishClick);
    onClick(btnPublishChange, "btnPublishChangeClick", &TfrmMain::btnPublishChangeClick);
    // The destination line names the page's own address, which follows the output file name.
    connect(edtFilename, &QLineEdit::textChanged, this, [this] { showPublishDestination(); });
    connect(memAutoresponder, &QPlainTextEdit::textChanged, tmrFormCheck, qOverload<>(&QTimer::start));
    // An edit makes the running check's findings stale at once.
    connect(memAutoresponder, &QPlainTextEdit::textChanged, this, [this] { m_formCheckStop.request_stop(); });
    connect(tmrFormCheck, &QTimer::timeout, this,
            [this] { guarded("memAutoresponderCheck", [this] { memAutoresponderCheck(); }); });

    // The page check follows the last page's own inputs once typing pauses; the page's other inputs cannot
    // change while it shows, except by Load Configuration, which refreshes it itself.
    connect(edtFilename, &QLineEdit::textChanged, tmrPageCheck, qOverload<>(&QTimer::start));
    connect(rbtClipboard, &QRadioButton::toggled, tmrPageCheck, qOverload<>(&QTimer::start));
    connect(tmrPageCheck, &QTimer::timeout, this,
            [this] { guarded("lstPageCheckRefresh", [this] { lstPageCheckRefresh(); }); });
    connect(lstPageCheck, &QListWidget::itemActivated, this, [this](const QListWidgetItem* item) {
        guarded("lstPageCheckActivated", [this, item] { lstPageCheckActivated(item); });
    });

    connect(cbxHSize, &SizeBox::valueChanged, this,
            [this] { guarded("cbxHSizeChange", [this] { cbxHSizeChange(); }); });
    for (SizeBox* box : {cbxISize, cbxBSize}) {
        connect(box, &SizeBox::valueChanged, this,
                [this, box] { guarded("cbxISizeChange", [this, box] { cbxISizeChange(box); }); });
    }
}

} // namespace optiloom
