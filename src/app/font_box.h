// A font choice: the installed font families, picked from the list only. The name it shows is a value of
// its own, so a name that no installed font has can still be shown; the default font stays in the list even
// when it is not installed (marked so), and can be chosen again.
#pragma once

#include "choice_box.h"
#include "settings/font_list.h"

#include <string>

namespace optiloom {

class FontBox : public ChoiceBox {
    Q_OBJECT
public:
    // Shows initialName, the box's default: an entry of the list, marked "(not installed)" when no installed
    // font has that name.
    explicit FontBox(const std::string& initialName, QWidget* parent = nullptr);

    // The name shown, without the mark of a font that is not installed.
    std::string value() const;
    // Selects the entry equal to name without regard to letter case and shows the list's spelling;
    // with no such entry the box keeps showing the name it showed.
    void setValue(const std::string& name);

    // The names the box offers, without marks: what a loaded font name is looked for in.
    const FontList& entries() const { return m_entries; }

    // The installed font families, read once and shared by every font choice.
    static const FontList& InstalledFonts();
    // The entries of a box whose default is defaultName: the installed families, and the default when it is
    // not installed.
    static FontList EntriesWith(const std::string& defaultName);

private:
    // The entries: the installed families and the default when it is not installed, in the list's order.
    FontList m_entries;
};

} // namespace optiloom
