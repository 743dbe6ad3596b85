// The wizard's pages in the page area: built (step 1 with the window, the rest on demand), read and applied as
// one, and the way from a page check finding to the control that mends it.
#include "clickable_label.h"
#include "main_window.h"
#include "message_box.h"
#include "pagecheck/page_check.h"
#include "pages/bullets_step.h"
#include "pages/form_code_step.h"
#include "pages/header_step.h"
#include "pages/last_page.h"
#include "pages/placer.h"
#include "pages/template_step.h"
#include "qt_text.h"

#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>

namespace optiloom {

namespace {

// The page the page area showed as it was designed; the window shows the start page once it is created.
constexpr int kDesignedPage = 4;

} // namespace

void TfrmMain::buildPages() {
    for (int i = 0; i < kPageCount; ++i) {
        auto* page = new QWidget(ntbMain);
        page->setObjectName(QStringLiteral("Page%1").arg(i + 1));
        ntbMain->addWidget(page);
        if (i == 0) {
            buildStartPage(page);
        }
    }
    // Step 1 is built at once, as the template list is filled while the window is created; the other pages
    // wait for ensurePages.
    m_templateStep = new TemplateStep(ntbMain->widget(1), *this);
    m_pages[1] = m_templateStep;
    ntbMain->setCurrentIndex(kDesignedPage);
}

void TfrmMain::buildStartPage(QWidget* page) {
    // The start page holds only the way to begin; the window opens on it with the focus there.
    lblStartHint = Named(new ClickableLabel(page), "lblStartHint");
    lblStartHint->setText(QStringLiteral("To begin, press Start Wizard (Ctrl+N)."));
    lblStartHint->setActivatable(true);
    lblStartHint->setCursor(Qt::PointingHandCursor);
    lblStartHint->move(16, 16);
    lblStartHint->adjustSize();
    connect(lblStartHint, &ClickableLabel::clicked, btnStart, [this] { btnStart->animateClick(); });
}

void TfrmMain::buildPagesOnDemand() {
    // Created last, as they always were, so the focus chain runs through the pages in the same order.
    m_pages[2] = new HeaderStep(ntbMain->widget(2));
    m_pages[3] = new BulletsStep(ntbMain->widget(3));
    m_formCodeStep = new FormCodeStep(ntbMain->widget(4));
    m_pages[4] = m_formCodeStep;
    m_lastPage = new LastPage(ntbMain->widget(kLastPage), *this, *m_formCodeStep);
    m_pages[kLastPage] = m_lastPage;
    connect(m_lastPage, &LastPage::inputWanted, this, [this](int index, const QString& control) {
        guarded("lstPageCheckActivated", [&] { showInput(index, control); });
    });

    edtFilename = m_lastPage->fileNameBox();
    btnPublish = m_lastPage->publishButton();
    lblPublishDestination = m_lastPage->publishDestinationLabel();
    btnPublishChange = m_lastPage->publishChangeButton();
    onClick(btnPublish, "btnPublishClick", &TfrmMain::btnPublishClick);
    onClick(btnPublishChange, "btnPublishChangeClick", &TfrmMain::btnPublishChangeClick);
    // The destination line names the page's own address, which follows the output file name.
    connect(edtFilename, &QLineEdit::textChanged, this, [this] { showPublishDestination(); });
}

void TfrmMain::ensurePages() {
    if (m_pagesBuilt) {
        return;
    }
    m_pagesBuilt = true;
    buildPagesOnDemand();
    showPublishDestination();
}

TPageSettings TfrmMain::readSettings() const {
    TPageSettings settings;
    for (const WizardPage* page : m_pages) {
        if (page != nullptr) {
            page->read(settings);
        }
    }
    return settings;
}

void TfrmMain::applySettings(const TPageSettings& settings) {
    ensurePages();
    for (WizardPage* page : m_pages) {
        if (page != nullptr) {
            page->apply(settings);
        }
    }
}

void TfrmMain::showInput(int index, const QString& control) {
    selectPage(index);
    btnBackToCheck->setVisible(index != kLastPage);
    if (auto* target = ntbMain->widget(index)->findChild<QWidget*>(control)) {
        target->setFocus(Qt::OtherFocusReason);
    }
}

bool TfrmMain::confirmPublishDespiteFindings(std::string_view page, const TPageSettings& inputs) {
    // A missing page is Publish's own complaint.
    if (page.empty()) {
        return true;
    }
    QString broken;
    // Step 4's findings when they are those of the code as it stands; else the form check runs here.
    const std::shared_ptr<const CheckedFormCode> form = m_formCodeStep->lastCheck();
    for (const PageFinding& finding : form ? CheckPage(page, inputs, *form) : CheckPage(page, inputs)) {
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
