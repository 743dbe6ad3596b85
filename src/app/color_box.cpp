#include "color_box.h"

#include "settings/colors.h"

#include <QColorDialog>
#include <QPainter>
#include <QPixmap>
#include <QTimer>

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
    addItem(QStringLiteral("Custom..."));
    setCurrentIndex(0);
    connect(this, &QComboBox::currentIndexChanged, this, &ColorBox::entryChanged);
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (index == customDialogIndex()) {
            chooseCustomColor();
        }
    });
}

TColor ColorBox::value() const {
    return valueAt(currentIndex());
}

TColor ColorBox::valueAt(int index) const {
    if (index < 0) {
        return kNoColorSelected;
    }
    if (index < kColorEntryCount) {
        return kColorEntries[static_cast<size_t>(index)].value;
    }
    return m_hasCustom && index == kCustomColorIndex ? m_customValue : kNoColorSelected;
}

void ColorBox::setValue(TColor value) {
    const int entry = ColorIndexOf(value);
    if (entry >= 0 || IsSystemColor(value) || (value >> 24) != 0) {
        setCurrentIndex(entry);
        return;
    }
    showCustomColor(value);
    setCurrentIndex(kCustomColorIndex);
}

void ColorBox::showCustomColor(TColor value) {
    const QIcon icon(swatch(SwatchColor(value, palette())));
    const QString text = QString::fromLatin1(ColorToHtml(value));
    m_customValue = value;
    if (m_hasCustom) {
        setItemIcon(kCustomColorIndex, icon);
        setItemText(kCustomColorIndex, text);
    } else {
        m_hasCustom = true;
        insertItem(kCustomColorIndex, icon, text);
    }
}

void ColorBox::entryChanged(int index) {
    // "Custom..." stays chosen only while its dialog is asked for from the open list; reached by a key, the wheel
    // or the program, the box goes back to the colour it showed.
    if (index == customDialogIndex() && !m_popupOpen) {
        setCurrentIndex(m_lastIndex);
        return;
    }
    if (index != customDialogIndex()) {
        m_lastIndex = index;
    }
}

void ColorBox::chooseCustomColor() {
    const QColor start = m_lastIndex >= 0 ? SwatchColor(valueAt(m_lastIndex), palette()) : QColor(Qt::black);
    const QColor chosen = QColorDialog::getColor(start, this, QStringLiteral("Custom colour"));
    if (!chosen.isValid()) {
        setCurrentIndex(m_lastIndex);
        return;
    }
    setValue(static_cast<TColor>(chosen.red()) | (static_cast<TColor>(chosen.green()) << 8) |
             (static_cast<TColor>(chosen.blue()) << 16));
}

void ColorBox::showPopup() {
    m_popupOpen = true;
    ChoiceBox::showPopup();
}

void ColorBox::hidePopup() {
    ChoiceBox::hidePopup();
    // The list closes before it hands over the entry chosen in it: that entry still counts as chosen from the list.
    QTimer::singleShot(0, this, [this] { m_popupOpen = false; });
}

} // namespace optiloom
