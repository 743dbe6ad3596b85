#include "pages/last_page.h"

#include "compose/page_assets.h"
#include "compose/page_output.h"
#include "desktop/app_folders.h"
#include "desktop/launcher.h"
#include "desktop/local_page_server.h"
#include "desktop/page_preview.h"
#include "message_box.h"
#include "pagecheck/page_check.h"
#include "pages/form_code_step.h"
#include "pages/placer.h"
#include "publish/publish_settings.h"
#include "qt_text.h"
#include "settings/settings_fields.h"
#include "severity_view.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <algorithm>
#include <chrono>

namespace optiloom {

namespace {

// How long changes of the page's own inputs must pause before the page is checked again.
constexpr int kPageCheckPauseMs = 400;

// Other local users can read the address while it is served (a browser's command line is public); a preview
// nobody fetched in this time is taken down. A fetched one stays until the next preview replaces it, so the
// browser can reload it.
constexpr std::chrono::seconds kUnfetchedPreviewLifetime{60};

// A browser that has not fetched the preview by then died, or shows nothing: a cold start of a big browser takes a
// few seconds.
constexpr int kPreviewFetchWaitMs = 15000;

constexpr int kControlRole = Qt::UserRole;
constexpr int kStepRole = Qt::UserRole + 1;

// The control that edits a finding's input: the settings fields and the two choices without a key are named after
// the controls that edit them.
QString controlOf(std::string_view input) {
    if (input == kTemplateInput) {
        return QStringLiteral("cbxTemplates");
    }
    if (input == kOutputInput) {
        return QStringLiteral("rbtSaveWeb");
    }
    static constexpr std::pair<std::string_view, const char*> kControls[] = {
        {"Title", "edtTitle"},
        {"Metatags", "memMetatags"},
        {"Headline", "memHeadline"},
        {"Introduction", "memIntroduction"},
        {"HColor", "cbxHColor"},
        {"HFont", "cbxHFont"},
        {"HSize", "cbxHSize"},
        {"IColor", "cbxIColor"},
        {"IFont", "cbxIFont"},
        {"ISize", "cbxISize"},
        {"BColor", "cbxBColor"},
        {"BFont", "cbxBFont"},
        {"BSize", "cbxBSize"},
        {"Bullet1", "memBullet1"},
        {"Bullet2", "memBullet2"},
        {"Bullet3", "memBullet3"},
        {"Bullet4", "memBullet4"},
        {"Bullet5", "memBullet5"},
        {"Bullet6", "memBullet6"},
        {"Autoresponder", "memAutoresponder"},
        {"Filename", "edtFilename"},
        {"HUnderline", "chkHUnderline"},
        {"HItalic", "chkHItalic"},
        {"HBold", "chkHBold"},
        {"IUnderline", "chkIUnderline"},
        {"IItalic", "chkIItalic"},
        {"IBold", "chkIBold"},
        {"BUnderline", "chkBUnderline"},
        {"BItalic", "chkBItalic"},
        {"BBold", "chkBBold"},
        {"Picture", "edtPicture"},
        {"PictureAlt", "edtPictureAlt"},
        {"PictureDecorative", "chkPictureDecorative"},
        {"CardPicture", "edtCardPicture"},
        {"Icon", "edtIcon"},
        {"PageAddress", "edtPageAddress"},
        {"Thanks", "chkThanks"},
        {"ThanksOptIn", "cbxThanksOptIn"},
        {"ThanksHeadline", "memThanksHeadline"},
        {"ThanksText", "memThanksText"},
        {"Download", "edtDownload"},
        {"DownloadText", "edtDownloadText"},
        {"ThanksLink", "edtThanksLink"},
        {"ThanksLinkText", "edtThanksLinkText"},
    };
    for (const auto& [key, control] : kControls) {
        if (key == input) {
            return QString::fromLatin1(control);
        }
    }
    return {};
}

// The page of the stack a step is on: Step 1 to Step 6 follow the welcome page, the last page follows them.
int pageOf(WizardStep step) {
    return static_cast<int>(step);
}

// The bytes of the texts the page is made of: what the page check's time grows with.
std::size_t inputBytes(const TPageSettings& settings) {
    std::size_t bytes = 0;
    for (const SettingsField& field : kSettingsFields) {
        if (field.text != nullptr) {
            bytes += (settings.*field.text).size();
        }
    }
    return bytes;
}

} // namespace

LastPage::LastPage(QWidget* page, PageHost& host, FormCodeStep& formStep)
    : WizardPage(page), m_host(host), m_formStep(formStep) {
    const Placer on(page);
    on.title(QStringLiteral(
                 "Congratulations! You are ready to use your squeeze page. Select what you want to do with your code."),
             12, 8);
    rbtSaveWeb = on.place(new QRadioButton(QStringLiteral("Save as web page"), page), "rbtSaveWeb", 36, 35, 189, 25);
    edtFilename = on.labelled(QStringLiteral("Output filename:"), 60, 65,
                              [&] { return on.lineBox("edtFilename", 154, 62, 121, 18); });
    edtFilename->setText(ToQString(TPageSettings{}.edtFilename));
    rbtClipboard =
        on.place(new QRadioButton(QStringLiteral("Place code in your clipboard to paste in your html editor"), page),
                 "rbtClipboard", 36, 86, 393, 25);
    rbtSaveWeb->setChecked(true);
    btnFinish = on.button("btnFinish", QStringLiteral("Finish"), 39, 127, 97, 25);
    btnPreview = on.button("btnPreview", QStringLiteral("Preview"), 144, 127, 97, 25);
    btnPublish = on.button("btnPublish", QStringLiteral("Publish..."), 249, 127, 97, 25);
    // The preview at a phone's, a tablet's and a desktop's width side by side.
    btnPhoneView = on.button("btnPhoneView", QStringLiteral("Phone view"), 354, 127, 97, 25);
    lblPublishDestination =
        on.place(new QLabel(QString::fromLatin1(kNoWebHostText.data(), kNoWebHostText.size()), page),
                 "lblPublishDestination", 39, 160, 640, 17);
    lblPublishDestination->setTextFormat(Qt::PlainText);
    // The web host settings, reachable at any time; Publish... itself publishes once they are set.
    btnPublishChange = on.button("btnPublishChange", QStringLiteral("Change..."), 690, 157, 70, 23);
    btnPublishChange->setAccessibleName(QStringLiteral("Change the web host settings"));
    lblPageCheck = Named(on.label(QStringLiteral("Page check:"), 39, 185), "lblPageCheck");
    lstPageCheck = on.place(new QListWidget(page), "lstPageCheck", 39, 203, 720, 172);
    lstPageCheck->setWordWrap(true);
    lstPageCheck->setAccessibleName(QStringLiteral("Page check"));
    lblPageCheck->setBuddy(lstPageCheck);
    tmrPreviewFetch = Named(new QTimer(this), "tmrPreviewFetch");
    tmrPreviewFetch->setSingleShot(true);
    tmrPreviewFetch->setInterval(kPreviewFetchWaitMs);
    connect(tmrPreviewFetch, &QTimer::timeout, this,
            [this] { guarded("btnPreviewClick", [this] { previewFetchCheck(); }); });
    tmrPageCheck = Named(new QTimer(this), "tmrPageCheck");
    tmrPageCheck->setSingleShot(true);
    tmrPageCheck->setInterval(kPageCheckPauseMs);

    ChainTabOrder({rbtSaveWeb, edtFilename, rbtClipboard, btnFinish, btnPreview, btnPublish, btnPhoneView,
                   btnPublishChange, lstPageCheck});

    connect(btnFinish, &QPushButton::clicked, this,
            [this] { guarded("btnFinishClick", [this] { btnFinishClick(); }); });
    // Enter in the file name does what the page is for: Finish.
    connect(edtFilename, &QLineEdit::returnPressed, btnFinish, &QPushButton::click);
    connect(btnPreview, &QPushButton::clicked, this,
            [this] { guarded("btnPreviewClick", [this] { showPreview(false); }); });
    connect(btnPhoneView, &QPushButton::clicked, this,
            [this] { guarded("btnPhoneViewClick", [this] { showPreview(true); }); });
    // The page check follows this page's own inputs once typing pauses; the other pages' inputs cannot change
    // while it shows, except by Load Configuration, which refreshes it itself.
    connect(edtFilename, &QLineEdit::textChanged, tmrPageCheck, qOverload<>(&QTimer::start));
    connect(rbtClipboard, &QRadioButton::toggled, tmrPageCheck, qOverload<>(&QTimer::start));
    connect(tmrPageCheck, &QTimer::timeout, this,
            [this] { guarded("lstPageCheckRefresh", [this] { lstPageCheckRefresh(); }); });
    connect(lstPageCheck, &QListWidget::itemActivated, this, [this](const QListWidgetItem* item) {
        guarded("lstPageCheckActivated", [this, item] { lstPageCheckActivated(item); });
    });
    connect(&formStep, &FormCodeStep::checked, this, [this] {
        if (m_pageCheckWanted) {
            guarded("lstPageCheckRefresh", [this] { runPageCheck(); });
        }
    });
}

void LastPage::read(TPageSettings& settings) const {
    settings.rbtSaveWeb = rbtSaveWeb->isChecked();
    settings.edtFilename = ToBytes(edtFilename->text());
    settings.rbtClipboard = rbtClipboard->isChecked();
}

void LastPage::apply(const TPageSettings& settings) {
    if (settings.rbtClipboard && !settings.rbtSaveWeb) {
        rbtClipboard->setChecked(true);
    } else {
        rbtSaveWeb->setChecked(true);
    }
    edtFilename->setText(ToQString(settings.edtFilename));
}

QWidget* LastPage::firstInput() const {
    return rbtClipboard->isChecked() ? rbtClipboard : rbtSaveWeb;
}

void LastPage::btnFinishClick() {
    // A file error (the template unreadable, the page file not written) escapes to the error reporter,
    // so no confirmation is shown.
    const AppFolders& folders = m_host.folders();
    const PageOutputResult result = FinishPage(TemplatesOf(folders), folders.userDir, m_host.pageInputs());
    if (result.outcome == OutputOutcome::Produced) {
        // Plain text, the page read in its template's encoding, replacing whatever the clipboard held; an empty
        // page too.
        QGuiApplication::clipboard()->setText(ToQString(result.page, result.pageEncoding));
    }
    m_host.messages().show(result.kind == MessageKind::Error ? MessageBox::Kind::Error : MessageBox::Kind::Information,
                           ToQString(result.message));
}

void LastPage::showPreview(bool devices) {
    // Whatever the output choice: the page file's bytes with its files and its thank-you page, never the Output
    // folder or the clipboard.
    const TPageSettings settings = m_host.pageInputs();
    const PageSet set = PageSetFromFolder(TemplatesOf(m_host.folders()), settings);
    if (set.page().bytes.empty()) {
        m_host.messages().show(MessageBox::Kind::Information, ToQString(EmptyPreviewMessage(settings.cbxTemplates)));
        return;
    }
    LocalPageServer& server = m_host.pageServer();
    if (!m_previewAddress.empty()) {
        server.removePages(m_previewAddress);
        m_previewAddress.clear();
    }
    m_previewAddress = server.addPages(PreviewPages(set), kUnfetchedPreviewLifetime);
    // The view's frames fetch the page as a browser showing it alone does.
    m_shownAddress = devices ? DevicesViewAddress(m_previewAddress) : m_previewAddress;
    if (!m_host.launcher().openInBrowser(m_shownAddress)) {
        m_host.messages().showAddress(QStringLiteral("No web browser could be started to show the preview. Open this "
                                                     "address in your browser to see it:"),
                                      ToQString(m_shownAddress));
        return;
    }
    // A browser that died at once, or shows nothing, never fetches the page: the address is offered then.
    tmrPreviewFetch->start();
}

void LastPage::previewFetchCheck() {
    if (m_previewAddress.empty() || m_host.pageServer().waitForFetch(m_previewAddress, std::chrono::milliseconds(0))) {
        return;
    }
    m_host.messages().showAddress(QStringLiteral("Your browser has not shown the preview. If it did not open, open "
                                                 "this address in your browser to see it:"),
                                  ToQString(m_shownAddress));
}

void LastPage::lstPageCheckRefresh() {
    if (m_formStep.upToDate()) {
        runPageCheck();
        return;
    }
    // Step 4's check of the code runs now, and its end runs the page check.
    m_pageCheckWanted = true;
    m_formStep.checkNow();
}

void LastPage::runPageCheck() {
    m_pageCheckWanted = false;
    // A check still running is of inputs that have changed since.
    m_checkThread.stop();
    TPageSettings settings = m_host.pageInputs();
    TemplateFolders templates = TemplatesOf(m_host.folders());
    // Null when step 4's check failed: the page check then runs the form check itself.
    std::shared_ptr<const CheckedFormCode> form = m_formStep.lastCheck();
    // Pictures take a moment to prepare: a page with one is checked on the worker thread.
    if (inputBytes(settings) < FormCodeStep::kCheckAtOnceBytes && !PictureInputsOf(settings).namesFiles()) {
        showPageFindings(form ? CheckPageFromFolder(templates, settings, *form)
                              : CheckPageFromFolder(templates, settings));
        return;
    }
    m_checkThread.start([this, templates = std::move(templates), settings = std::move(settings),
                         form = std::move(form)](std::stop_token stop) {
        if (stop.stop_requested()) {
            return;
        }
        std::vector<PageFinding> findings;
        std::exception_ptr failure;
        try {
            findings =
                form ? CheckPageFromFolder(templates, settings, *form) : CheckPageFromFolder(templates, settings);
        } catch (...) {
            failure = std::current_exception();
        }
        if (stop.stop_requested()) {
            return;
        }
        QMetaObject::invokeMethod(
            this,
            [this, stop, findings = std::move(findings), failure] {
                // A newer check started after this one finished.
                if (stop.stop_requested()) {
                    return;
                }
                guarded("lstPageCheckRefresh", [this, &findings, &failure] {
                    if (failure) {
                        std::rethrow_exception(failure);
                    }
                    showPageFindings(findings);
                });
            },
            Qt::QueuedConnection);
    });
}

void LastPage::showPageFindings(const std::vector<PageFinding>& findings) {
    lstPageCheck->clear();
    std::vector<FindingSeverity> severities;
    for (const PageFinding& finding : findings) {
        severities.push_back(finding.severity);
        const QString message = ToQString(finding.message);
        auto* item = new QListWidgetItem(SeverityIcon(finding.severity), message, lstPageCheck);
        // A screen reader says how much it matters before what it is, as the sign shows it.
        item->setData(Qt::AccessibleTextRole, SeverityAccessibleText(finding.severity, message));
        item->setToolTip(SeverityText(finding.severity));
        item->setData(kControlRole, controlOf(finding.input));
        item->setData(kStepRole, pageOf(finding.step));
    }
    AnnounceFindings(lstPageCheck, severities);
    if (lstPageCheck->count() > 0) {
        lstPageCheck->setCurrentRow(0);
    }
}

void LastPage::focusPageCheck() {
    if (lstPageCheck->count() > 0) {
        lstPageCheck->setCurrentRow(std::clamp(m_chosenFindingRow, 0, lstPageCheck->count() - 1));
    }
    lstPageCheck->setFocus(Qt::OtherFocusReason);
}

void LastPage::lstPageCheckActivated(const QListWidgetItem* item) {
    const int step = item->data(kStepRole).toInt();
    const QString control = item->data(kControlRole).toString();
    if (step <= 0 || control.isEmpty()) {
        return;
    }
    m_chosenFindingRow = lstPageCheck->row(item);
    emit inputWanted(step, control);
}

void LastPage::goToFinding(const PageFinding& finding) {
    const int step = pageOf(finding.step);
    const QString control = controlOf(finding.input);
    if (step > 0 && !control.isEmpty()) {
        emit inputWanted(step, control);
    }
}

} // namespace optiloom
