// A label that reports a left click: pressed and released over it, as a button counts a click. One that leads
// somewhere can also be reached with Tab and pressed with Enter, Return or Space, and screen readers read it as a
// link that can be pressed.
#pragma once

#include <QLabel>

namespace optiloom {

class ClickableLabel : public QLabel {
    Q_OBJECT
public:
    explicit ClickableLabel(QWidget* parent = nullptr);

    // Whether the label leads somewhere: the keyboard reaches it (never the mouse's focus, which would take it
    // from the box being edited) and it reads as a link.
    void setActivatable(bool activatable) { setFocusPolicy(activatable ? Qt::TabFocus : Qt::NoFocus); }
    bool isActivatable() const { return focusPolicy() == Qt::TabFocus; }

    // What Enter and a screen reader's press do: the same as a click.
    void activate() { emit clicked(); }

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool m_pressed = false;
};

} // namespace optiloom
