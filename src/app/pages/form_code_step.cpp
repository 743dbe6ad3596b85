#include "pages/form_code_step.h"

#include "memo.h"
#include "pages/placer.h"
#include "qt_text.h"
#include "severity_view.h"
#include "utils/errors.h"

#include <QListWidget>
#include <QTimer>

namespace optiloom {

namespace {

// How long typing in the code must pause before the code is checked.
constexpr int kFormCheckPauseMs = 400;

} // namespace

FormCodeStep::FormCodeStep(QWidget* page) : WizardPage(page) {
    const Placer on(page);
    on.title(QStringLiteral("Step 4: Paste or enter your autoresponder HTML code"));
    memAutoresponder = on.labelled(QStringLiteral("HTML Code:"), 17, 44,
                                   [&] { return on.memo("memAutoresponder", 17, 61, 757, 207); });
    // The list takes the page's room below the code: three findings show whole before it scrolls.
    lstFormCheck = on.place(new QListWidget(page), "lstFormCheck", 17, 272, 757, 104);
    lstFormCheck->setSelectionMode(QAbstractItemView::NoSelection);
    lstFormCheck->setWordWrap(true);
    // The list has no visible label of its own; it stands below the code it speaks about.
    lstFormCheck->setAccessibleName(QStringLiteral("Advice on the HTML code"));
    // One check after the pause, however long the paste: typing and pasting stay as fast as without it.
    tmrFormCheck = Named(new QTimer(this), "tmrFormCheck");
    tmrFormCheck->setSingleShot(true);
    tmrFormCheck->setInterval(kFormCheckPauseMs);

    connect(memAutoresponder, &QPlainTextEdit::textChanged, tmrFormCheck, qOverload<>(&QTimer::start));
    // An edit makes the running check's findings stale at once.
    connect(memAutoresponder, &QPlainTextEdit::textChanged, this, [this] {
        m_checkThread.stop();
        m_state = CheckState::Waiting;
    });
    connect(tmrFormCheck, &QTimer::timeout, this,
            [this] { guarded("memAutoresponderCheck", [this] { memAutoresponderCheck(); }); });
}

void FormCodeStep::read(TPageSettings& settings) const {
    settings.memAutoresponder = memAutoresponder->text();
}

void FormCodeStep::apply(const TPageSettings& settings) {
    memAutoresponder->setText(settings.memAutoresponder);
}

void FormCodeStep::checkNow() {
    if (m_state != CheckState::Waiting) {
        return;
    }
    tmrFormCheck->stop();
    std::string code = memAutoresponder->text();
    if (code.size() < kCheckAtOnceBytes) {
        std::vector<FormFinding> findings = CheckFormCode(code);
        showFormFindings(
            std::make_shared<const CheckedFormCode>(CheckedFormCode{std::move(code), std::move(findings)}));
    } else {
        memAutoresponderCheck();
    }
}

void FormCodeStep::memAutoresponderCheck() {
    m_state = CheckState::Running;
    m_checkThread.start([this, code = memAutoresponder->text()](std::stop_token stop) mutable {
        std::vector<FormFinding> findings;
        std::string failure;
        try {
            findings = CheckFormCode(code, stop);
        } catch (const std::exception& error) {
            failure = error.what();
        }
        if (stop.stop_requested()) {
            return;
        }
        QMetaObject::invokeMethod(
            this,
            [this, stop, code = std::move(code), findings = std::move(findings),
             failure = std::move(failure)]() mutable {
                // An edit after the check finished makes its findings stale too.
                if (stop.stop_requested()) {
                    return;
                }
                guarded("memAutoresponderCheck", [this, &code, &findings, &failure] {
                    if (!failure.empty()) {
                        // Nothing is listed, and the last page's check runs the form check itself.
                        showFormFindings(nullptr);
                        throw Error("The form code could not be checked: " + failure);
                    }
                    showFormFindings(
                        std::make_shared<const CheckedFormCode>(CheckedFormCode{std::move(code), std::move(findings)}));
                });
            },
            Qt::QueuedConnection);
    });
}

void FormCodeStep::showFormFindings(std::shared_ptr<const CheckedFormCode> check) {
    m_lastCheck = std::move(check);
    m_state = CheckState::Done;
    lstFormCheck->clear();
    const std::vector<FormFinding> none;
    std::vector<FindingSeverity> severities;
    for (const FormFinding& finding : m_lastCheck ? m_lastCheck->findings : none) {
        severities.push_back(finding.severity);
        const QString message = ToQString(finding.message);
        auto* item = new QListWidgetItem(SeverityIcon(finding.severity), message, lstFormCheck);
        item->setData(Qt::AccessibleTextRole, SeverityAccessibleText(finding.severity, message));
        item->setData(Qt::UserRole, static_cast<int>(finding.severity));
        item->setToolTip(SeverityText(finding.severity));
    }
    // A screen reader hears how many findings there are and how bad, while the focus stays in the code.
    AnnounceFindings(lstFormCheck, severities);
    emit checked();
}

} // namespace optiloom
