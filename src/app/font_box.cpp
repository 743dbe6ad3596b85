#include "font_box.h"

#include "qt_text.h"

namespace optiloom {

namespace {

// Each entry keeps its font's name apart from the text it shows, which marks a font that is not installed.
constexpr int kFontNameRole = Qt::UserRole;

} // namespace

FontList FontBox::EntriesWith(const std::string& defaultName) {
    const FontList& installed = InstalledFonts();
    if (installed.find(defaultName)) {
        return installed;
    }
    std::vector<std::string> names = installed.names();
    names.push_back(defaultName);
    return FontList(std::move(names));
}

const FontList& FontBox::InstalledFonts() {
    static const FontList fonts = FontList::installed(FontList::Configuration::Shared);
    return fonts;
}

FontBox::FontBox(const std::string& initialName, QWidget* parent)
    : ChoiceBox(parent), m_entries(EntriesWith(initialName)) {
    const FontList& installed = InstalledFonts();
    for (const std::string& name : m_entries.names()) {
        const QString shown = ToQString(name);
        addItem(installed.find(name) ? shown : QStringLiteral("%1 (not installed)").arg(shown), shown);
    }
    // With no entry selected the box shows its placeholder, which holds the name shown.
    setCurrentIndex(-1);
    setPlaceholderText(ToQString(initialName));
    setValue(initialName);
}

std::string FontBox::value() const {
    return ToBytes(currentIndex() < 0 ? placeholderText() : currentData(kFontNameRole).toString());
}

void FontBox::setValue(const std::string& name) {
    if (const auto index = m_entries.find(name)) {
        setCurrentIndex(static_cast<int>(*index));
    }
}

} // namespace optiloom
