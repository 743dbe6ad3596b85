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
#include "pages/picture_step.h"
#include "pages/placer.h"
#include "pages/template_step.h"
#include "pages/thanks_step.h"
#include "qt_text.h"

#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>

#include <array>

namespace optiloom {

namespace {

// The page the page area showed as it was designed; the window shows the start page once it is created.
constexpr int kDesignedPage = 4;

// The page area's pages in the order the wizard shows them, each by its widget's name: the start page, the steps,
// the last page. A step added later keeps the names of the pages before it.
constexpr std::array<const char*, TfrmMain::kPageCount> kPageNames = {
    "Page1", "Page2", "Page3", "Page4", "Page5", "PagePicture", "PageThanks", "Page6",
};
constexpr int kPicturePage = 5;
constexpr int kThanksPage = 6;

// The page check numbers its steps as the page area does.
static_assert(static_cast<int>(WizardStep::Step5) == kPicturePage);
static_assert(static_cast<int>(WizardStep::Step6) == kThanksPage);
static_assert(static_cast<int>(WizardStep::LastPage) == TfrmMain::kLastPage);

} // namespace

void TfrmMain::buildPages() {
    for (const char* name : kPageNames) {
        auto* page = new QWidget(ntbMain);
        page->setObjectName(QString::fromLatin1(name));
        ntbMain->addWidget(page);
        if (ntbMain->count() == 1) {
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
    connect(lblStartHint, &ClickableLabel::clicked, btnStart, &QPushButton::click);
}

void TfrmMain::buildPagesOnDemand() {
    // Created last, as they always were, so the focus chain runs through the pages in the same order.
    m_pages[2] = new HeaderStep(ntbMain->widget(2));
    m_pages[3] = new BulletsStep(ntbMain->widget(3));
    m_formCodeStep = new FormCodeStep(ntbMain->widget(4));
    m_pages[4] = m_formCodeStep;
    m_pages[kPicturePage] = new PictureStep(ntbMain->widget(kPicturePage));
    m_pages[kThanksPage] = new ThanksStep(ntbMain->widget(kThanksPage));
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
    // Inputs no page has a control for keep what was last applied (loaded): a Save writes them back as they were.
    TPageSettings settings = m_appliedInputs;
    for (const WizardPage* page : m_pages) {
        if (page != nullptr) {
            page->read(settings);
        }
    }
    return settings;
}

void TfrmMain::applySettings(const TPageSettings& settings) {
    ensurePages();
    m_appliedInputs = settings;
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
    std::optional<PageFinding> first;
    // Step 4's findings when they are those of the code as it stands; else the form check runs here.
    const std::shared_ptr<const CheckedFormCode> form = m_formCodeStep->lastCheck();
    for (const PageFinding& finding : form ? CheckPage(page, inputs, *form) : CheckPage(page, inputs)) {
        if (finding.severity == FindingSeverity::PageBroken) {
            broken += QStringLiteral("\n\n") + ToQString(finding.message);
            if (!first) {
                first = finding;
            }
        }
    }
    if (!first) {
        return true;
    }
    // Enter goes to what to mend: publishing a broken page takes a deliberate choice.
    enum Answer { GoToFinding, Publish, Cancel };
    const int answer = msgMain->ask(
        MessageBox::Kind::Question,
        QStringLiteral("The page check found what would break the page:") + broken +
            QStringLiteral("\n\nPublish it all the same?"),
        {QStringLiteral("Go to the finding"), QStringLiteral("Publish"), QStringLiteral("Cancel")}, GoToFinding);
    if (answer == GoToFinding) {
        m_lastPage->goToFinding(*first);
    }
    return answer == Publish;
}

} // namespace optiloom
