#include "pages/wizard_page.h"

#include "size_box.h"

#include <QRadioButton>
#include <QWidget>

namespace optiloom {

namespace {

// A radio button of a group that Tab passes over: the group's stop is its checked button.
bool isUncheckedRadioButton(const QWidget* widget) {
    const auto* radio = qobject_cast<const QRadioButton*>(widget);
    return radio != nullptr && radio->autoExclusive() && !radio->isChecked();
}

} // namespace

QWidget* FirstTabStop(QWidget* area) {
    for (QWidget* widget = area->nextInFocusChain(); widget != area; widget = widget->nextInFocusChain()) {
        if (area->isAncestorOf(widget) && (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus &&
            widget->isVisible() && widget->isEnabled() && !isUncheckedRadioButton(widget)) {
            return widget;
        }
    }
    return nullptr;
}

WizardPage::WizardPage(QWidget* page) : QObject(page), m_page(page) {}

QWidget* WizardPage::firstInput() const {
    return FirstTabStop(m_page);
}

void WizardPage::followSizeRule(SizeBox* box, const char* action) {
    connect(box, &SizeBox::valueChanged, this, [this, box, action] {
        guarded(action, [box] {
            // The correction must not notify again, or the rule would run a second time.
            const SizeValue kept = ApplySizeRule(box->value());
            if (kept != box->value()) {
                box->setValueSilently(static_cast<double>(kept));
            }
        });
    });
}

} // namespace optiloom
