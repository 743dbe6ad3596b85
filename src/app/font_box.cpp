#include "font_box.h"

#include "qt_text.h"

namespace optiloom {

const FontList& FontBox::InstalledFonts() {
    static const FontList fonts = FontList::installed(FontList::Configuration::Shared);
    return fonts;
}

FontBox::FontBox(const std::string& initialName, QWidget* parent) : QComboBox(parent) {
    setEditable(false);
    setMaxVisibleItems(8);
    // The default style opens lists that cannot be edited as menus as tall as the screen, ignoring the visible
    // rows; the list form keeps them to eight rows.
    setStyleSheet(QStringLiteral("combobox-popup: 0;"));
    for (const std::string& name : InstalledFonts().names()) {
        addItem(ToQString(name));
    }
    // With no entry selected the box shows its placeholder, which holds the name shown.
    setCurrentIndex(-1);
    setPlaceholderText(ToQString(initialName));
    setValue(initialName);
}

std::string FontBox::value() const {
    return ToBytes(currentIndex() < 0 ? placeholderText() : currentText());
}

void FontBox::setValue(const std::string& name) {
    if (const auto index = InstalledFonts().find(name)) {
        setCurrentIndex(static_cast<int>(*index));
    }
}

} // namespace optiloom
