// Wizard navigation: Start Wizard, Back, Next, the page change and where the focus goes.
#include "main_window.h"

#include "pages/last_page.h"

#include <QApplication>
#include <QPushButton>
#include <QStackedWidget>

namespace optiloom {

namespace {

// Step 1 is built with the window; the pages after it are built on demand.
constexpr int kStep1Page = 1;

} // namespace

int TfrmMain::pageIndex() const {
    return ntbMain->currentIndex();
}

void TfrmMain::selectPage(int index) {
    if (index == ntbMain->currentIndex() || index < 0 || index >= kPageCount) {
        return;
    }
    if (index > kStep1Page) {
        ensurePages();
    }
    const QWidget* focused = QApplication::focusWidget();
    const bool focusInPages = focused != nullptr && (focused == ntbMain || ntbMain->isAncestorOf(focused));
    if (focusInPages) {
        // The hidden page must not keep the focus: it moves to the page area first.
        ntbMain->setFocus(Qt::OtherFocusReason);
    }
    ntbMain->setCurrentIndex(index);
    if (focusInPages) {
        if (QWidget* first = FirstTabStop(ntbMain->currentWidget())) {
            first->setFocus(Qt::TabFocusReason);
        }
    }
    ntbMainPageChanged();
}

void TfrmMain::ntbMainPageChanged() {
    btnBack->setEnabled(pageIndex() != 0);
    btnNext->setEnabled(pageIndex() != kLastPage);
    if (pageIndex() == kLastPage) {
        btnBackToCheck->setVisible(false);
        guarded("lstPageCheckRefresh", [this] { m_lastPage->lstPageCheckRefresh(); });
    }
}

void TfrmMain::btnStartClick() {
    panWizard->setVisible(true);
    btnBack->setEnabled(false);
    btnNext->setEnabled(true);
    // From step 1 itself nothing changes page, so Back stays disabled until the next page change.
    selectPage(1);
    focusFirstInput();
}

void TfrmMain::btnNextClick() {
    selectPage(pageIndex() + 1);
    focusFirstInput();
}

void TfrmMain::btnBackClick() {
    selectPage(pageIndex() - 1);
    focusFirstInput();
}

void TfrmMain::btnBackToCheckClick() {
    selectPage(kLastPage);
    // The finding the user went to mend keeps its place in the list.
    m_lastPage->focusPageCheck();
}

void TfrmMain::focusFirstInput() {
    const WizardPage* page = m_pages[static_cast<std::size_t>(pageIndex())];
    if (QWidget* first = page != nullptr ? page->firstInput() : nullptr) {
        first->setFocus(Qt::TabFocusReason);
    } else {
        // The empty page has no input: the way on is Next.
        btnNext->setFocus(Qt::TabFocusReason);
    }
}

} // namespace optiloom
