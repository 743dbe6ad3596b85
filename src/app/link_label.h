// A footer link: an underlined caption with a hand cursor that turns blue under the mouse and carries the
// address a click or Enter opens (the window hands it to the desktop's default handler).
#pragma once

#include "clickable_label.h"

#include <string>

namespace optiloom {

class LinkLabel : public ClickableLabel {
    Q_OBJECT
public:
    explicit LinkLabel(QWidget* parent = nullptr);

    // The caption as the core holds it (bytes); the label takes the width of its caption.
    void setCaption(const std::string& caption);
    std::string caption() const;

    const std::string& address() const { return m_address; }
    // A link with a caption and an address is reached with Tab and pressed with Enter, as a click presses it.
    void setAddress(std::string address);

    // Whether the caption shows the highlight colour: the mouse is over it.
    bool isHighlighted() const { return m_highlighted; }

signals:
    // After every change of caption, so a right-aligned label can be placed again.
    void captionChanged();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setHighlighted(bool highlighted);
    void updateTabStop();

    std::string m_address;
    QColor m_normalText;
    bool m_highlighted = false;
};

} // namespace optiloom
