// A size box: a whole number of pixels with arrow buttons, no limits of its own. Only digits, one leading
// minus and control keys can be typed; typed text becomes the value as soon as it forms a whole number.
// Screen readers read the value and the range the size rule keeps it in (the value, minimum and maximum
// properties are what the toolkit's spin box accessibility reads), and hear each change.
#pragma once

#include "settings/page_settings.h"

#include <QAbstractSpinBox>

namespace optiloom {

class SizeBox : public QAbstractSpinBox {
    Q_OBJECT
    Q_PROPERTY(double value READ shownValue WRITE setValue NOTIFY valueChanged)
    Q_PROPERTY(double minimum READ minimum CONSTANT)
    Q_PROPERTY(double maximum READ maximum CONSTANT)
public:
    explicit SizeBox(QWidget* parent = nullptr);

    // The value truncated toward zero.
    SizeValue value() const;
    // Sets and shows the value; a different value notifies valueChanged.
    void setValue(double value);
    // Sets and shows the value without notifying: the size rule's own correction.
    void setValueSilently(double value);

    void stepBy(int steps) override;

    // The value as the box shows it, and the range the size rule and typing keep it in.
    double shownValue() const { return m_value; }
    static double minimum();
    static double maximum();

signals:
    // After every change of the value: typed, stepped or set by code.
    void valueChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    StepEnabled stepEnabled() const override;

private:
    void onTextEdited(const QString& text);
    void showValue();
    // Tells screen readers the value changed.
    void announceValue();

    // Held as a floating-point number, as the box has always done; it only ever holds whole numbers.
    double m_value = 0;
    // Wheel movement not yet worth a whole notch (high-resolution wheels and touch pads send less).
    int m_wheelDelta = 0;
};

} // namespace optiloom
