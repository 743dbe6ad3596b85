// Which fonts visitors' systems ship: Windows, macOS, Android and iOS, and what a browser shows instead.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace optiloom {

enum class VisitorSystem { Windows, MacOs, Android, Ios };
inline constexpr std::array<VisitorSystem, 4> kVisitorSystems = {VisitorSystem::Windows, VisitorSystem::MacOs,
                                                                 VisitorSystem::Android, VisitorSystem::Ios};

std::string_view VisitorSystemName(VisitorSystem system);

// The family a browser on that system shows for the font name (letter case ignored): the font itself when the
// system ships it, the font Android substitutes for a name it maps (Arial shows as Roboto), the system's own
// font for the generic families (sans-serif, serif, monospace); empty when the system has no such font.
std::string ShownFont(std::string_view family, VisitorSystem system);

// The font families a CSS font-family value lists, quotes removed.
std::vector<std::string> SplitFontFamilies(std::string_view value);

} // namespace optiloom
