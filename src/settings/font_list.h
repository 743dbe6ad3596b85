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

    // The TrueType families installed for the screen, as fontconfig reports them.
    static FontList installed();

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
