// Slots in a template: places the generator fills with something it makes (the page's picture), written
// %%NAME attribute="value" ...%%, optionally followed by what the page shows without it and %%/NAME%%.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace optiloom {

// The largest width or height a picture slot may give, in CSS pixels: pictures are prepared at twice the slot's
// size, and a page is no wider than a large screen.
inline constexpr int kMaxPictureSlotSide = 2000;

// The slots the generator knows, and the attributes each takes.
struct SlotKind {
    std::string_view name;
    std::vector<std::string_view> attributes;
    std::vector<std::string_view> required;
};
const std::vector<SlotKind>& KnownSlots();

struct TemplateSlot {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    // Where the start tag stands, and the end of the whole slot (after %%/NAME%% where there is one).
    std::size_t begin = 0;
    std::size_t end = 0;
    // What stands between the tags: what the page shows when the slot is not filled. A tag alone on its line
    // leaves its line out of it.
    std::size_t fallbackBegin = 0;
    std::size_t fallbackEnd = 0;
    // The bytes an unfilled slot gives up: from the start of a lone start tag's line, to after a lone end tag's.
    std::size_t removedBegin = 0;
    std::size_t removedEnd = 0;
    // Whether its end tag %%/NAME%% was found.
    bool closed = false;

    // The value of an attribute, or none.
    std::optional<std::string> attribute(std::string_view name) const;
};

struct SlotReading {
    std::vector<TemplateSlot> found;
    // What a template author is told: a tag the generator cannot read, an unknown slot or attribute, a missing
    // required attribute, an end tag without its start. Such tags stay in the page as written.
    std::vector<std::string> problems;
};

// Every well-formed slot of a known kind, in the order of the template. A start tag is %% and the slot's name
// (A-Z, 0-9, _), then one or more attributes name="value" (name: a-z and -; the value without ", %% or a line break),
// separated by blanks, then %%; a slot of a kind that needs no attribute may be written bare, %%NAME%%. The end tag
// %%/NAME%% is optional; slots do not nest (the slots inside a thank-you layout are read from its content).
SlotReading ReadTemplateSlots(std::string_view templateBytes);

// Whether the template holds a start tag of a known slot kind at all (a quick look before reading it).
bool HasTemplateSlots(std::string_view templateBytes);

// The template with every slot of ReadTemplateSlots replaced: by fill(slot) where that gives a text (the tags and
// the fallback between them give way to it), otherwise by its fallback alone. A tag that stands alone on its line
// (only blanks beside it) goes with its line, so a template with an unfilled slot makes the same page it made
// before it had the slot; a slot filled with the empty text goes as a whole, its lone tags' lines with it.
std::string FillTemplateSlots(std::string_view templateBytes,
                              const std::function<std::optional<std::string>(const TemplateSlot&)>& fill);

} // namespace optiloom
