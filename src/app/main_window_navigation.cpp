// Wizard navigation (Start Wizard, Back, Next and the page change) and the size rule of the three size boxes.
#include "main_window.h"

#include "size_box.h"

#include <QApplication>
#include <QFrame>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>

namespace optiloom {

namespace {

// The last page built with the window; the pages after it are built on demand.
constexpr int kStep1Page = 1;

// A radio button of a group that Tab passes over: the group's stop is its checked button.
bool isUncheckedRadioButton(const QWidget* widget) {
    const auto* radio = qobject_cast<const QRadioButton*>(widget);
    return radio != nullptr && radio->autoExclusive() && !radio->isChecked();
}

// The first control of page in tab order that can take the focus, or nullptr when the page has none.
QWidget* firstTabStop(QWidget* page) {
    for (QWidget* widget = page->nextInFocusChain(); widget != page; widget = widget->nextInFocusChain()) {
        if (page->isAncestorOf(widget) && (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus &&
            widget->isVisible() && widget->isEnabled() && !isUncheckedRadioButton(widget)) {
            return widget;
        }
    }
    return nullptr;
}

} // namespace

void TfrmMain::ensurePages() {
    if (m_pagesBuilt) {
        return;
    }
    m_pagesBuilt = true;
    buildPagesOnDemand();
    connectPageHandlers();
    showPublishDestination();
}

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
        if (QWidget* first = firstTabStop(ntbMain->currentWidget())) {
            first->setFocus(Qt::TabFocusReason);
        }
    }
    ntbMainPageChanged();
}

void TfrmMain::ntbMainPageChanged() {
    btnBack->setEnabled(pageIndex() != 0);
    btnNext->setEnabled(pageIndex() != kPageCount - 1);
    if (pageIndex() == kPageCount - 1) {
        guarded("lstPageCheckRefresh", [this] { lstPageCheckRefresh(); });
    }
}

void TfrmMain::btnStartClick() {
    panWizard->setVisible(true);
    btnBack->setEnabled(false);
    btnNext->setEnabled(true);
    // From page 1 itself nothing changes page, so Back stays disabled until the next page change.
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

void TfrmMain::focusFirstInput() {
    if (pageIndex() == kPageCount - 1) {
        // On the last page the focus goes to the chosen output, never into the file name, where a key typed next
        // would replace the selected name.
        (rbtClipboard->isChecked() ? rbtClipboard : rbtSaveWeb)->setFocus(Qt::TabFocusReason);
    } else if (QWidget* first = firstTabStop(ntbMain->currentWidget())) {
        first->setFocus(Qt::TabFocusReason);
    } else {
        // The empty page has no input: the way on is Next.
        btnNext->setFocus(Qt::TabFocusReason);
    }
}

namespace {

// The correction must not notify again, or the rule would run a second time.
void keepSizeAtOneOrMore(SizeBox* box) {
    const SizeValue kept = ApplySizeRule(box->value());
    if (kept != box->value()) {
        box->setValueSilently(static_cast<double>(kept));
    }
}

} // namespace

void TfrmMain::cbxHSizeChange() {
    keepSizeAtOneOrMore(cbxHSize);
}

void TfrmMain::cbxISizeChange(SizeBox* sender) {
    keepSizeAtOneOrMore(sender);
}

} // namespace optiloom
