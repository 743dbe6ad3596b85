// The font families the font choices offer, and the rule for selecting one by name.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace optiloom {

class FontList {
public:
    FontList() = default;
    // Keeps each name once, sorted without regard to letter case.
    explicit FontList(std::vector<std::string> names);

    // Where the list of installed fonts comes from.
    enum class Configuration {
        // A fontconfig configuration read for this call and released after it: for a program that draws no text.
        Own,
        // The process's current configuration, which the window's toolkit has loaded to draw its first text:
        // reading another would go through every configuration file and font cache a second time.
        Shared,
    };

    // The TrueType families installed for the screen, as fontconfig reports them.
    static FontList installed(Configuration configuration = Configuration::Own);

    const std::vector<std::string>& names() const { return m_names; }

    // The index of the entry equal to name without regard to letter case, if any.
    std::optional<size_t> find(std::string_view name) const;

    // What a font choice shows after being set to requested while it showed shown:
    // the list's spelling of a matching entry, else shown unchanged.
    std::string select(std::string_view requested, std::string_view shown) const;

private:
    std::vector<std::string> m_names;
};

} // namespace optiloom
