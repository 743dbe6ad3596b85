// The frame around the control that holds the keyboard focus: drawn in the highlight colour of the look in use,
// so every focusable control shows where the keyboard is, with or without a skin.
#pragma once

#include <QPointer>
#include <QWidget>

namespace optiloom {

class FocusRing : public QWidget {
    Q_OBJECT
public:
    // Follows the focus among the controls of window for as long as both exist.
    static void Follow(QWidget* window);

    // The control the ring is drawn around, or nullptr while it is hidden.
    QWidget* target() const { return m_target; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit FocusRing(QWidget* window);
    void focusMoved(QWidget* now);
    void place();

    QWidget* m_window;
    QPointer<QWidget> m_target;
};

} // namespace optiloom
