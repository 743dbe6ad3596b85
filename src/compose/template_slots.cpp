/*
 * Finds and fills slots in a template by scanning it from one %% to the next. ReadTemplateSlots
 * tries readStartTag at each %%, checks the tag's name and attributes against KnownSlots, and
 * pairs it with the first matching end tag that comes before another start of the same name. It
 * records three byte ranges per slot, and tags it cannot use become problem sentences.
 * FillTemplateSlots reads the same text again and walks the slots in template order, putting the
 * filled text, nothing, or the fallback in each slot's place.
 */
#include "compose/template_slots.h"

#include <algorithm>

namespace optiloom {

namespace {

bool isNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool isAttributeNameChar(char c) {
    return (c >= 'a' && c <= 'z') || c == '-';
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// A linear search of the static list; the returned pointer stays valid because KnownSlots builds
// its vector once.
const SlotKind* findKind(std::string_view name) {
    for (const SlotKind& kind : KnownSlots()) {
        if (kind.name == name) {
            return &kind;
        }
    }
    return nullptr;
}

// A start tag as read, before its kind is checked; attributes keep template order, duplicates
// included.
struct StartTag {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::size_t end = 0; // after the closing %%
};

// The start tag at text[at] ("%%NAME " ...), or none when the bytes there are not one (a placeholder, stray %%).
// A tag that starts like one but cannot be read is a problem.
std::optional<StartTag> readStartTag(std::string_view text, std::size_t at, std::vector<std::string>& problems) {
    std::size_t i = at + 2;
    while (i < text.size() && isNameChar(text[i])) {
        ++i;
    }
    // At least one name character must follow %%, and some byte must follow the name, so %%/, "%%
    // " or %% at the very end of the text is not a tag.
    if (i == at + 2 || i >= text.size()) {
        return std::nullopt;
    }
    StartTag tag;
    tag.name = std::string(text.substr(at + 2, i - at - 2));
    // A slot that needs no attribute may be written bare, %%NAME%%; any other bare name is a placeholder.
    if (const SlotKind* kind = findKind(tag.name);
        kind != nullptr && kind->required.empty() && text.substr(i, 2) == "%%") {
        tag.end = i + 2;
        return tag;
    }
    // After a name that is not a bare slot, only a blank starts a tag: %%TITLE%% or %%PICTURE%%
    // stop here as placeholders, since PICTURE requires attributes.
    if (!isBlank(text[i])) {
        return std::nullopt;
    }
    // Quotes the tag up to the next %% (40 bytes when there is none), cut to 80 bytes, and yields
    // no tag, so the caller moves on two bytes past at.
    const auto unreadable = [&](const std::string& why) {
        const std::size_t close = text.find("%%", at + 2);
        const std::string shown(text.substr(at, close == std::string_view::npos ? 40 : close + 2 - at));
        problems.push_back("the slot " + shown.substr(0, 80) + " cannot be read: " + why +
                           "; it stays in the page as written");
        return std::nullopt;
    };
    while (true) {
        while (i < text.size() && isBlank(text[i])) {
            ++i;
        }
        if (text.substr(i, 2) == "%%") {
            tag.end = i + 2;
            break;
        }
        const std::size_t nameStart = i;
        while (i < text.size() && isAttributeNameChar(text[i])) {
            ++i;
        }
        // The attribute name (a-z and -) must be followed directly by =", so a blank before = or
        // an upper-case name fails here.
        if (i == nameStart || text.substr(i, 2) != "=\"") {
            return unreadable("write each attribute as name=\"value\"");
        }
        const std::string name(text.substr(nameStart, i - nameStart));
        const std::size_t valueStart = i + 2;
        const std::size_t valueEnd = text.find('"', valueStart);
        if (valueEnd == std::string_view::npos) {
            return unreadable("the value of " + name + " has no closing \"");
        }
        const std::string_view value = text.substr(valueStart, valueEnd - valueStart);
        if (value.find("%%") != std::string_view::npos || value.find_first_of("\r\n") != std::string_view::npos) {
            return unreadable("the value of " + name + " holds %% or a line break");
        }
        tag.attributes.emplace_back(name, std::string(value));
        i = valueEnd + 1;
        // Only a blank, the closing %% or the end of the text may follow a value; at the end of
        // the text the next pass finds no name and reports the attribute form.
        if (i < text.size() && !isBlank(text[i]) && text.substr(i, 2) != "%%") {
            return unreadable("put a blank between attributes");
        }
    }
    // "%%THANKS %%", a blank after the name with no attribute, is not a slot and is not reported.
    if (tag.attributes.empty()) {
        return std::nullopt;
    }
    return tag;
}

// Where the line of [begin, end) starts and where the next one starts, when the bytes beside the range on its line
// are blanks only; otherwise the range itself.
std::pair<std::size_t, std::size_t> lineOf(std::string_view text, std::size_t begin, std::size_t end) {
    // Walks back over blanks; the text's start or a CR or LF before them means the range begins
    // its line. It then walks forward over blanks to a CRLF or a lone CR or LF, taken whole, or to
    // the end of the text.
    std::size_t lineStart = begin;
    while (lineStart > 0 && isBlank(text[lineStart - 1])) {
        --lineStart;
    }
    if (lineStart > 0 && text[lineStart - 1] != '\n' && text[lineStart - 1] != '\r') {
        return {begin, end};
    }
    std::size_t lineEnd = end;
    while (lineEnd < text.size() && isBlank(text[lineEnd])) {
        ++lineEnd;
    }
    if (text.substr(lineEnd, 2) == "\r\n") {
        lineEnd += 2;
    } else if (lineEnd < text.size() && (text[lineEnd] == '\n' || text[lineEnd] == '\r')) {
        ++lineEnd;
    } else if (lineEnd != text.size()) {
        return {begin, end};
    }
    return {lineStart, lineEnd};
}

} // namespace

// PICTURE requires width and height, so only the other three kinds can be written bare.
const std::vector<SlotKind>& KnownSlots() {
    static const std::vector<SlotKind> kinds = {
        {"PICTURE", {"width", "height", "class", "style", "fold"}, {"width", "height"}},
        {"THANKS", {}, {}},
        {"DOWNLOAD", {"class", "style"}, {}},
        {"THANKSLINK", {"class", "style"}, {}},
    };
    return kinds;
}

// With a repeated attribute, the first one's value is returned.
std::optional<std::string> TemplateSlot::attribute(std::string_view name) const {
    for (const auto& [key, value] : attributes) {
        if (key == name) {
            return value;
        }
    }
    return std::nullopt;
}

// A plain substring test, so %%THANKSTEXT%% or %%THANKSHEADLINE%% also give true although
// ReadTemplateSlots reads no slot from them.
bool HasTemplateSlots(std::string_view text) {
    return std::any_of(KnownSlots().begin(), KnownSlots().end(), [&](const SlotKind& kind) {
        return text.find("%%" + std::string(kind.name)) != std::string_view::npos;
    });
}

SlotReading ReadTemplateSlots(std::string_view text) {
    SlotReading reading;
    std::size_t at = text.find("%%");
    while (at != std::string_view::npos) {
        std::optional<StartTag> tag = readStartTag(text, at, reading.problems);
        if (!tag) {
            // An end tag here has no start tag before it.
            if (text.substr(at, 3) == "%%/") {
                std::size_t i = at + 3;
                while (i < text.size() && isNameChar(text[i])) {
                    ++i;
                }
                if (i > at + 3 && text.substr(i, 2) == "%%") {
                    reading.problems.push_back(std::string(text.substr(at, i + 2 - at)) +
                                               " has no start tag before it; it stays in the page as written");
                    at = text.find("%%", i + 2);
                    continue;
                }
            }
            // Moves on two bytes, so the closing %% of a placeholder is itself tried as a start
            // tag.
            at = text.find("%%", at + 2);
            continue;
        }
        const SlotKind* kind = findKind(tag->name);
        if (kind == nullptr) {
            // The scan resumes after the start tag, so this slot's end tag, if any, is later
            // reported as having no start tag.
            reading.problems.push_back("unknown slot %%" + tag->name + " ...%%; it stays in the page as written");
            at = text.find("%%", tag->end);
            continue;
        }
        // Every foreign and every missing required attribute is reported before the slot is
        // dropped, so an author sees all of them at once.
        bool usable = true;
        for (const auto& [name, value] : tag->attributes) {
            if (std::find(kind->attributes.begin(), kind->attributes.end(), name) == kind->attributes.end()) {
                reading.problems.push_back("the slot %%" + tag->name + " ...%% has no attribute " + name);
                usable = false;
            }
        }
        for (std::string_view required : kind->required) {
            const bool given = std::any_of(tag->attributes.begin(), tag->attributes.end(),
                                           [&](const auto& attribute) { return attribute.first == required; });
            if (!given) {
                reading.problems.push_back("the slot %%" + tag->name + " ...%% needs the attribute " +
                                           std::string(required));
                usable = false;
            }
        }
        TemplateSlot slot;
        slot.name = tag->name;
        slot.attributes = std::move(tag->attributes);
        slot.begin = at;
        // Example: in "a\n  %%THANKS%%\nhi\n%%/THANKS%%\nb" the start tag at 4..14 stands alone,
        // so removedBegin is 2 and fallbackBegin 15; the end tag at 18..29 also stands alone,
        // giving fallbackEnd 18, end 29, removedEnd 30 and the fallback "hi\n".
        const auto [startLine, startLineEnd] = lineOf(text, at, tag->end);
        slot.removedBegin = startLine;
        slot.fallbackBegin = startLineEnd;
        const std::string endTag = "%%/" + slot.name + "%%";
        const std::size_t close = text.find(endTag, tag->end);
        // An end tag after another start of the same name belongs to that one, so this slot counts
        // as unclosed; a bare %%NAME%% is not counted as a start here, as the search needs the
        // blank.
        const std::size_t nextStart = text.find("%%" + slot.name + " ", tag->end);
        if (close != std::string_view::npos && (nextStart == std::string_view::npos || close < nextStart)) {
            const auto [endLine, endLineEnd] = lineOf(text, close, close + endTag.size());
            // The max keeps fallbackEnd from falling before fallbackBegin.
            slot.fallbackEnd = std::max(endLine, slot.fallbackBegin);
            slot.end = close + endTag.size();
            slot.removedEnd = endLineEnd;
            slot.closed = true;
        } else {
            slot.fallbackEnd = slot.fallbackBegin;
            slot.end = tag->end;
            slot.removedEnd = startLineEnd;
        }
        if (usable) {
            reading.found.push_back(std::move(slot));
        }
        // A kept slot is skipped as a whole, end tag included, so nothing between its tags is read
        // as another slot.
        at = text.find("%%", usable ? reading.found.back().end : tag->end);
    }
    return reading;
}

std::string FillTemplateSlots(std::string_view text,
                              const std::function<std::optional<std::string>(const TemplateSlot&)>& fill) {
    // Reading the same text keeps the positions valid; found is in template order, so copied only
    // moves forward.
    const SlotReading reading = ReadTemplateSlots(text);
    std::string page;
    page.reserve(text.size());
    std::size_t copied = 0;
    for (const TemplateSlot& slot : reading.found) {
        const std::optional<std::string> filled = fill(slot);
        // The empty text drops removedBegin to removedEnd, lone tags' lines and fallback with it;
        // the example above leaves "a\nb".
        if (filled && filled->empty()) {
            page.append(text.substr(copied, slot.removedBegin - copied));
            copied = slot.removedEnd;
        } else if (filled) {
            page.append(text.substr(copied, slot.begin - copied));
            page.append(*filled);
            copied = slot.end;
        } else {
            page.append(text.substr(copied, slot.removedBegin - copied));
            page.append(text.substr(slot.fallbackBegin, slot.fallbackEnd - slot.fallbackBegin));
            copied = slot.removedEnd;
        }
    }
    page.append(text.substr(copied));
    return page;
}

} // namespace optiloom
