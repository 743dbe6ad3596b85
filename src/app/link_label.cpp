/*
 * Shows a link as plain underlined text with a hand cursor. Caption and address both pass through
 * updateTabStop, so the label is a focus stop only while it has both. Mouse enter and leave toggle
 * the highlight, which swaps the palette's text colour.
 */
#include "link_label.h"

#include "qt_text.h"

namespace optiloom {

LinkLabel::LinkLabel(QWidget* parent) : ClickableLabel(parent) {
    // Plain text, so markup characters in a caption are shown as typed.
    setTextFormat(Qt::PlainText);
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
    setCursor(Qt::PointingHandCursor);
}

void LinkLabel::setCaption(const std::string& caption) {
    setText(ToQString(caption));
    adjustSize();
    updateTabStop();
    emit captionChanged();
}

void LinkLabel::setAddress(std::string address) {
    m_address = std::move(address);
    // A screen reader tells links of the same caption apart by where they lead.
    setAccessibleDescription(ToQString(m_address));
    updateTabStop();
}

void LinkLabel::updateTabStop() {
    // No focus stop where nothing is drawn or nothing would open.
    setActivatable(!text().isEmpty() && !m_address.empty());
}

std::string LinkLabel::caption() const {
    return ToBytes(text());
}

void LinkLabel::setHighlighted(bool highlighted) {
    // A second enter without a leave must not save blue as the normal colour.
    if (highlighted == m_highlighted) {
        return;
    }
    QPalette colours = palette();
    if (highlighted) {
        // Saved before blue replaces it, so leaving restores whatever colour the palette had.
        m_normalText = colours.color(QPalette::WindowText);
    }
    colours.setColor(QPalette::WindowText, highlighted ? QColor(Qt::blue) : m_normalText);
    setPalette(colours);
    m_highlighted = highlighted;
}

void LinkLabel::enterEvent(QEnterEvent* event) {
    setHighlighted(true);
    ClickableLabel::enterEvent(event);
}

void LinkLabel::leaveEvent(QEvent* event) {
    setHighlighted(false);
    ClickableLabel::leaveEvent(event);
}

} // namespace optiloom
