// A font choice: the installed font families, picked from the list only. The name it shows is a value of
// its own, so a name that no installed font has (the default "Arial" on a bare system) can still be shown.
#pragma once

#include "settings/font_list.h"

#include <QComboBox>

#include <string>

namespace optiloom {

class FontBox : public QComboBox {
    Q_OBJECT
public:
    // Shows initialName, selecting its entry when the list has it.
    explicit FontBox(const std::string& initialName, QWidget* parent = nullptr);

    // The name shown.
    std::string value() const;
    // Selects the entry equal to name without regard to letter case and shows the list's spelling;
    // with no such entry the box keeps showing the name it showed.
    void setValue(const std::string& name);

    // The installed font families, read once and shared by every font choice.
    static const FontList& InstalledFonts();
};

} // namespace optiloom
