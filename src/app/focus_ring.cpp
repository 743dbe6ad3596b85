#include "focus_ring.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QEvent>
#include <QPainter>

namespace optiloom {

namespace {

// Drawn just outside the control, so it covers none of the control's own drawing.
constexpr int kRingWidth = 2;

// The control a focused widget stands for: a size box's editor stands for the box.
QWidget* focusedControl(QWidget* widget) {
    if (widget != nullptr) {
        if (auto* spinBox = qobject_cast<QAbstractSpinBox*>(widget->parentWidget())) {
            return spinBox;
        }
    }
    return widget;
}

} // namespace

void FocusRing::Follow(QWidget* window) {
    // Owned by the window through the parent it takes; it moves into the parent of each control it rings.
    new FocusRing(window);
}

FocusRing::FocusRing(QWidget* window) : QWidget(window), m_window(window) {
    setObjectName(QStringLiteral("focusRing"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { focusMoved(now); });
}

void FocusRing::focusMoved(QWidget* now) {
    QWidget* control = focusedControl(now);
    const bool ours = control != nullptr && control->window() == m_window && control != m_window &&
                      (control->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
    if (m_target != nullptr) {
        m_target->removeEventFilter(this);
    }
    m_target = ours ? control : nullptr;
    if (m_target == nullptr) {
        // The ring stays in the window, hidden, so it lives as long as the window does.
        hide();
        return;
    }
    m_target->installEventFilter(this);
    if (parentWidget() != m_target->parentWidget()) {
        setParent(m_target->parentWidget());
    }
    place();
}

void FocusRing::place() {
    if (m_target == nullptr || !m_target->isVisible()) {
        hide();
        return;
    }
    setGeometry(m_target->geometry().adjusted(-kRingWidth, -kRingWidth, kRingWidth, kRingWidth));
    raise();
    show();
    update();
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_target) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            place();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FocusRing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QPen pen(palette().color(QPalette::Active, QPalette::Highlight), kRingWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const qreal half = kRingWidth / 2.0;
    painter.drawRect(QRectF(rect()).adjusted(half, half, -half, -half));
}

} // namespace optiloom
