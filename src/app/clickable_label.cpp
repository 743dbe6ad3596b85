/*
 * Gives ClickableLabel its mouse and key handling and its accessible interface. The constructor
 * installs, once, a factory that gives each ClickableLabel a ClickableLabelAccessible. That
 * interface reads isActivatable on every query, so its role and press action follow setActivatable
 * without being rebuilt. The mouse, the keys and a screen reader's press all end in the clicked
 * signal.
 */
#include "clickable_label.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>

namespace optiloom {

namespace {

// How assistive technology sees a clickable label: a link with a press action while it leads somewhere, else a
// picture or a text, named by its accessible name or its caption.
class ClickableLabelAccessible : public QAccessibleWidget {
public:
    explicit ClickableLabelAccessible(ClickableLabel* label) : QAccessibleWidget(label, roleOf(label)) {}

    QString text(QAccessible::Text kind) const override {
        const QString own = QAccessibleWidget::text(kind);
        // A label without an accessible name is named by its caption; a picture-only label with
        // empty text stays unnamed.
        if (kind == QAccessible::Name && own.isEmpty()) {
            return label()->text();
        }
        return own;
    }

    QAccessible::Role role() const override { return roleOf(label()); }

    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        if (label()->isActivatable()) {
            names.prepend(pressAction());
        }
        return names;
    }

    void doAction(const QString& action) override {
        // A press asked for after the label stopped being activatable is not taken as a click; it
        // falls through to the toolkit's own actions.
        if (action == pressAction() && label()->isActivatable()) {
            label()->activate();
            return;
        }
        QAccessibleWidget::doAction(action);
    }

private:
    ClickableLabel* label() const { return static_cast<ClickableLabel*>(widget()); }

    static QAccessible::Role roleOf(const ClickableLabel* label) {
        if (label->isActivatable()) {
            return QAccessible::Link;
        }
        return label->text().isEmpty() ? QAccessible::Graphic : QAccessible::StaticText;
    }
};

QAccessibleInterface* accessibleClickableLabel(const QString&, QObject* object) {
    if (auto* label = qobject_cast<ClickableLabel*>(object)) {
        return new ClickableLabelAccessible(label);
    }
    return nullptr;
}

} // namespace

ClickableLabel::ClickableLabel(QWidget* parent) : QLabel(parent) {
    static const bool installed = [] {
        QAccessible::installFactory(accessibleClickableLabel);
        return true;
    }();
    (void)installed;
}

void ClickableLabel::mousePressEvent(QMouseEvent* event) {
    // Any other button clears the flag, so a right press followed by a left release is no click.
    m_pressed = event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(event);
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent* event) {
    // The release must also be inside the label: pressing on it and dragging off before releasing
    // cancels the click, as with a button.
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    QLabel::mouseReleaseEvent(event);
    if (click) {
        emit clicked();
    }
}

void ClickableLabel::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // KeypadModifier is masked out so the keypad's Enter counts. A key held with Shift, Ctrl or
    // Alt goes on to QLabel.
    if (isActivatable() && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
        (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
        activate();
        return;
    }
    QLabel::keyPressEvent(event);
}

} // namespace optiloom
