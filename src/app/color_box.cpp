#include "color_box.h"

#include "settings/colors.h"

#include <QPainter>
#include <QPixmap>

namespace optiloom {

namespace {

// The system colours stand for parts of the desktop; their swatches take the nearest role of the palette.
QColor systemColor(unsigned index, const QPalette& palette) {
    switch (index) {
    case 0x02: // active caption
    case 0x0D: // highlight
    case 0x1D: // menu highlight
        return palette.color(QPalette::Highlight);
    case 0x1B: // gradient of the active caption
        return palette.color(QPalette::Highlight).lighter(150);
    case 0x09: // caption text
    case 0x0E: // highlight text
        return palette.color(QPalette::HighlightedText);
    case 0x04: // menu
    case 0x1E: // menu bar
        return palette.color(QPalette::Window);
    case 0x05: // window
        return palette.color(QPalette::Base);
    case 0x06: // window frame
    case 0x15: // 3D dark shadow
        return palette.color(QPalette::Shadow);
    case 0x07: // menu text
        return palette.color(QPalette::WindowText);
    case 0x08: // window text
        return palette.color(QPalette::Text);
    case 0x12: // button text
        return palette.color(QPalette::ButtonText);
    case 0x01: // desktop background
    case 0x10: // button shadow
        return palette.color(QPalette::Dark);
    case 0x03: // inactive caption
    case 0x0C: // application workspace
        return palette.color(QPalette::Mid);
    case 0x11: // grey text
    case 0x13: // inactive caption text
        return palette.color(QPalette::Disabled, QPalette::Text);
    case 0x14: // button highlight
        return palette.color(QPalette::Light);
    case 0x16: // 3D light
    case 0x1C: // gradient of the inactive caption
        return palette.color(QPalette::Midlight);
    case 0x17: // tooltip text
        return palette.color(QPalette::ToolTipText);
    case 0x18: // tooltip background
        return palette.color(QPalette::ToolTipBase);
    case 0x1A: // hot-tracked item
        return palette.color(QPalette::Link);
    default: // scroll bar, borders, button face
        return palette.color(QPalette::Button);
    }
}

QPixmap swatch(const QColor& colour) {
    QPixmap picture(16, 12);
    picture.fill(colour);
    QPainter painter(&picture);
    painter.setPen(Qt::black);
    painter.drawRect(0, 0, picture.width() - 1, picture.height() - 1);
    return picture;
}

} // namespace

QColor ColorBox::SwatchColor(TColor value, const QPalette& palette) {
    if (IsSystemColor(value)) {
        return systemColor(value & 0xFFu, palette);
    }
    return QColor(static_cast<int>(value & 0xFFu), static_cast<int>((value >> 8) & 0xFFu),
                  static_cast<int>((value >> 16) & 0xFFu));
}

ColorBox::ColorBox(QWidget* parent) : ChoiceBox(parent) {
    setIconSize(QSize(16, 12));
    for (const ColorEntry& entry : kColorEntries) {
        addItem(QIcon(swatch(SwatchColor(entry.value, palette()))),
                QString::fromLatin1(entry.name.data(), static_cast<qsizetype>(entry.name.size())));
    }
}

TColor ColorBox::value() const {
    const int index = currentIndex();
    return index < 0 ? kNoColorSelected : kColorEntries[static_cast<size_t>(index)].value;
}

void ColorBox::setValue(TColor value) {
    setCurrentIndex(ColorIndexOf(value));
}

} // namespace optiloom
