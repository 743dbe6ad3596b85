// The page check on the last page: what the web's audits would hold against the page Finish would write, the
// most severe first; a finding leads to the control that changes it, and Publish asks before a broken page.
#include "main_window.h"
#include "message_box.h"
#include "pagecheck/page_check.h"
#include "qt_text.h"

#include <QApplication>
#include <QListWidget>
#include <QStackedWidget>
#include <QStyle>

namespace optiloom {

namespace {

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
        {"Title", "edtTitle"},           {"Metatags", "memMetatags"},
        {"Headline", "memHeadline"},     {"Introduction", "memIntroduction"},
        {"HColor", "cbxHColor"},         {"HFont", "cbxHFont"},
        {"HSize", "cbxHSize"},           {"IColor", "cbxIColor"},
        {"IFont", "cbxIFont"},           {"ISize", "cbxISize"},
        {"BColor", "cbxBColor"},         {"BFont", "cbxBFont"},
        {"BSize", "cbxBSize"},           {"Bullet1", "memBullet1"},
        {"Bullet2", "memBullet2"},       {"Bullet3", "memBullet3"},
        {"Bullet4", "memBullet4"},       {"Bullet5", "memBullet5"},
        {"Bullet6", "memBullet6"},       {"Autoresponder", "memAutoresponder"},
        {"Filename", "edtFilename"},     {"HUnderline", "chkHUnderline"},
        {"HItalic", "chkHItalic"},       {"HBold", "chkHBold"},
        {"IUnderline", "chkIUnderline"}, {"IItalic", "chkIItalic"},
        {"IBold", "chkIBold"},           {"BUnderline", "chkBUnderline"},
        {"BItalic", "chkBItalic"},       {"BBold", "chkBBold"},
    };
    for (const auto& [key, control] : kControls) {
        if (key == input) {
            return QString::fromLatin1(control);
        }
    }
    return {};
}

// The page of the stack a step is on: Step 1 to Step 4 follow the welcome page, the last page follows them.
int pageOf(WizardStep step) {
    return static_cast<int>(step);
}

QIcon severityIcon(FindingSeverity severity) {
    QStyle* style = QApplication::style();
    switch (severity) {
    case FindingSeverity::PageBroken:
    case FindingSeverity::FormBroken:
        return style->standardIcon(QStyle::SP_MessageBoxCritical);
    case FindingSeverity::Warning:
        return style->standardIcon(QStyle::SP_MessageBoxWarning);
    case FindingSeverity::Note:
        return style->standardIcon(QStyle::SP_MessageBoxInformation);
    }
    return {};
}

QString severityText(FindingSeverity severity) {
    std::string name(SeverityName(severity));
    name[0] = static_cast<char>(name[0] - 'a' + 'A');
    return ToQString(name);
}

} // namespace

void TfrmMain::lstPageCheckRefresh() {
    const std::vector<PageFinding> findings = CheckPageFromFolder(TemplatesOf(m_folders), readSettings());
    lstPageCheck->clear();
    for (const PageFinding& finding : findings) {
        auto* item = new QListWidgetItem(severityIcon(finding.severity), ToQString(finding.message), lstPageCheck);
        // A screen reader says how much it matters before what it is, as the icon shows it.
        item->setData(Qt::AccessibleTextRole, severityText(finding.severity) + QStringLiteral(": ") + item->text());
        item->setData(kControlRole, controlOf(finding.input));
        item->setData(kStepRole, pageOf(finding.step));
    }
    if (lstPageCheck->count() > 0) {
        lstPageCheck->setCurrentRow(0);
    }
}

void TfrmMain::lstPageCheckActivated(const QListWidgetItem* item) {
    const int step = item->data(kStepRole).toInt();
    const QString control = item->data(kControlRole).toString();
    if (step <= 0 || control.isEmpty()) {
        return;
    }
    selectPage(step);
    if (auto* target = ntbMain->widget(step)->findChild<QWidget*>(control)) {
        target->setFocus(Qt::OtherFocusReason);
    }
}

bool TfrmMain::confirmPublishDespiteFindings(std::string_view page, const TPageSettings& inputs) {
    // A missing page is Publish's own complaint.
    if (page.empty()) {
        return true;
    }
    QString broken;
    for (const PageFinding& finding : CheckPage(page, inputs)) {
        if (finding.severity == FindingSeverity::PageBroken) {
            broken += QStringLiteral("\n\n") + ToQString(finding.message);
        }
    }
    if (broken.isEmpty()) {
        return true;
    }
    return msgMain->ask(MessageBox::Kind::Error,
                        QStringLiteral("The page check found what would break the page:") + broken +
                            QStringLiteral("\n\nPublish it all the same?"),
                        {QStringLiteral("Publish"), QStringLiteral("Cancel")}) == 0;
}

} // namespace optiloom
