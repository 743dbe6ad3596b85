/*
 * A spin box whose value lives in m_value rather than in the base class. showValue writes it to
 * the line edit as a whole number and announces it. stepBy, the wheel and setValue change it, and
 * onTextEdited reads typed text back through SizeTextValue. keyPressEvent filters keys before the
 * base spin box sees them, so only characters that IsSizeCharAccepted allows reach the line edit.
 * stepEnabled always allows both directions because the box keeps no limits of its own.
 */
#include "size_box.h"

#include "error_reporter.h"
#include "qt_text.h"
#include "settings/size_text.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWheelEvent>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace optiloom {

SizeBox::SizeBox(QWidget* parent) : QAbstractSpinBox(parent) {
    // Without acceleration, a held arrow always moves by single steps of 1.
    setAccelerated(false);
    setKeyboardTracking(true);
    connect(lineEdit(), &QLineEdit::textEdited, this, &SizeBox::onTextEdited);
    showValue();
}

SizeValue SizeBox::value() const {
    // Truncation goes toward zero, e.g. -2.5 becomes -2.
    return static_cast<SizeValue>(std::trunc(m_value));
}

void SizeBox::setValue(double value) {
    const bool changed = value != m_value;
    m_value = value;
    showValue();
    if (changed) {
        emit valueChanged();
    }
}

void SizeBox::setValueSilently(double value) {
    m_value = value;
    showValue();
}

double SizeBox::minimum() {
    return 1;
}

double SizeBox::maximum() {
    // Typed text beyond the signed 32-bit range is refused.
    return std::numeric_limits<std::int32_t>::max();
}

void SizeBox::showValue() {
    // Fixed notation with 0 decimals prints neither an exponent nor a fraction, e.g. 2147483647
    // stays all digits.
    lineEdit()->setText(QString::number(m_value, 'f', 0));
    announceValue();
}

void SizeBox::announceValue() {
    QAccessibleValueChangeEvent event(this, m_value);
    QAccessible::updateAccessibility(&event);
}

void SizeBox::stepBy(int steps) {
    setValue(m_value + steps);
    // Selecting the text lets the next typed digits replace the stepped value.
    selectAll();
}

QAbstractSpinBox::StepEnabled SizeBox::stepEnabled() const {
    return StepUpEnabled | StepDownEnabled;
}

void SizeBox::keyPressEvent(QKeyEvent* event) {
    // Return and Enter are refused with a beep and consumed, so the base spin box never handles
    // them.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        QApplication::beep();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown) {
        // The box steps by 1 only; large steps are not part of it.
        event->accept();
        return;
    }
    const QString typed = event->text();
    const bool shortcut = (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) != 0;
    // Control characters below 0x20, DEL and shortcuts with Ctrl or Meta skip the check and go to
    // the base class.
    const bool printable = !typed.isEmpty() && typed.front().unicode() >= 0x20 && typed.front().unicode() != 0x7F;
    if (printable && !shortcut) {
        std::string text = ToBytes(lineEdit()->text());
        // Each typed character is checked against the line edit's whole text with the earlier
        // characters of this key press appended. A non-ASCII or refused character rejects the
        // whole key press with a beep.
        for (const QChar c : typed) {
            if (c.unicode() > 0x7F || !IsSizeCharAccepted(static_cast<char>(c.unicode()), text)) {
                QApplication::beep();
                event->accept();
                return;
            }
            text.push_back(static_cast<char>(c.unicode()));
        }
    }
    QAbstractSpinBox::keyPressEvent(event);
}

void SizeBox::wheelEvent(QWheelEvent* event) {
    // One step per notch whatever modifier is held (the spin box's own wheel makes Ctrl step by 10).
    m_wheelDelta += event->angleDelta().y();
    // Integer division truncates toward zero, so the remainder keeps its sign. Deltas of 60 and 60
    // make one step, and a delta of -200 makes -1 step and leaves -80.
    const int steps = m_wheelDelta / 120;
    m_wheelDelta -= steps * 120;
    if (steps != 0) {
        stepBy(steps);
    }
    event->accept();
}

void SizeBox::onTextEdited(const QString& text) {
    const QByteArray action =
        (objectName().isEmpty() ? QStringLiteral("size box") : objectName()).toUtf8() + ": typing";
    RunGuarded(this, action.constData(), [&] {
        // Beyond the signed 32-bit range this throws, and the value stays as it was.
        if (const auto typed = SizeTextValue(ToBytes(text))) {
            // Only a different number changes m_value and notifies. The typed text stays as the
            // user left it because showValue is not called.
            if (static_cast<double>(*typed) != m_value) {
                m_value = static_cast<double>(*typed);
                announceValue();
                emit valueChanged();
            }
        }
    });
}

} // namespace optiloom
