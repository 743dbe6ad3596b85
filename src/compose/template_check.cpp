/*
 * Checks one template file and returns its problems as sentences. CheckTemplateFile reads the file
 * with normalized line breaks, then runs the checks in a fixed order: name, placeholders, slots,
 * HTML basics, background declaration, the bundled rules when asked for, and the preview picture.
 * Each check appends to one shared problems vector, so the list reads in that order. Slots are
 * read through ReadTemplateSlots. Offsets of slots inside the thank-you layout are shifted by the
 * layout's start, so their line numbers refer to the whole file.
 */
#include "template_check.h"

#include "html/template_backgrounds.h"
#include "imaging/jpeg_decoder.h"
#include "page_generator.h"
#include "template_catalogue.h"
#include "template_slots.h"
#include "thanks_page.h"
#include "utils/conversions.h"
#include "utils/errors.h"
#include "utils/file_io.h"
#include "utils/text_lines.h"

#include <algorithm>
#include <array>
#include <regex>
#include <unordered_set>

namespace optiloom {

namespace {

// The wizard shows the preview unscaled in a frame of this size.
constexpr int kPreviewWidth = 400;
constexpr int kPreviewHeight = 290;

// The bytes a placeholder name may hold between its two "%%".
bool isNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// Every %%NAME%% of text, in order, repeats included.
std::vector<std::string> placeholdersIn(std::string_view text) {
    std::vector<std::string> found;
    size_t at = text.find("%%");
    while (at != std::string_view::npos) {
        size_t end = at + 2;
        while (end < text.size() && isNameChar(text[end])) {
            ++end;
        }
        // A match needs at least one name byte and a closing "%%". After a failed start the search
        // goes on one byte later, so "%%%A%%" still finds "%%A%%". After a match it goes on past
        // the closing "%%", so "%%A%%B%%" yields only "%%A%%".
        if (end > at + 2 && text.substr(end, 2) == "%%") {
            found.emplace_back(text.substr(at, end + 2 - at));
            at = text.find("%%", end + 2);
        } else {
            at = text.find("%%", at + 1);
        }
    }
    return found;
}

size_t countOf(std::string_view text, std::string_view pattern) {
    size_t count = 0;
    // Occurrences are counted without overlap: "%%%%" holds "%%" twice, not three times.
    for (size_t at = text.find(pattern); at != std::string_view::npos; at = text.find(pattern, at + pattern.size())) {
        ++count;
    }
    return count;
}

bool matches(const std::string& text, const char* pattern) {
    // The regex is built on every call and ignores letter case, so "<!doctype HTML>" passes.
    return std::regex_search(text, std::regex(pattern, std::regex::ECMAScript | std::regex::icase));
}

// An element whose contents a browser reads as raw text (or a comment) up to its end: left open, it swallows
// everything after it.
void checkUnclosed(const std::string& lowered, std::vector<std::string>& problems) {
    // Only the last "<!--" is tested: a "-->" anywhere after it counts as its close, and earlier
    // comments are not checked separately.
    if (const size_t open = lowered.rfind("<!--");
        open != std::string::npos && lowered.find("-->", open + 4) == std::string::npos) {
        problems.push_back("a comment \"<!--\" is never closed: the rest of the page would not show");
    }
    for (const char* name : {"style", "script", "title", "textarea"}) {
        const std::string start = std::string("<") + name;
        const std::string end = std::string("</") + name;
        size_t at = lowered.find(start);
        while (at != std::string::npos) {
            // The byte after the name must end the tag name, so "<styles" or "<titlebar" is not
            // read as an opening; at the end of the text '\0' matches nothing.
            const char next = at + start.size() < lowered.size() ? lowered[at + start.size()] : '\0';
            if (next == '>' || next == ' ' || next == '\t' || next == '\r' || next == '\n' || next == '/') {
                const size_t close = lowered.find(end, at);
                if (close == std::string::npos) {
                    problems.push_back("<" + std::string(name) +
                                       "> is never closed: the rest of the page would be read as its contents");
                    break;
                }
                // The next opening is searched from the close found, so each element is paired
                // with the first end tag after it.
                at = lowered.find(start, close);
            } else {
                at = lowered.find(start, at + 1);
            }
        }
    }
}

void checkPlaceholders(const std::string& text, std::vector<std::string>& problems) {
    for (const std::string& name : UnknownPlaceholders(text)) {
        problems.push_back("unknown placeholder " + name + " stays in the page as written");
    }
    // All 29 placeholders are expected; each one missing is reported on its own.
    for (const std::string& placeholder : KnownPlaceholders()) {
        if (text.find(placeholder) == std::string::npos) {
            problems.push_back("does not use " + placeholder);
        }
    }
    // kBulletFragments[i] belongs to bullet i + 1, and a bullet the template never uses is not
    // checked.
    for (size_t i = 0; i < kBulletFragments.size(); ++i) {
        const std::string_view fragment = kBulletFragments[i];
        const std::string bullet = "%%BULLET" + std::to_string(i + 1) + "%%";
        if (text.find(bullet) == std::string::npos) {
            continue;
        }
        if (text.find(fragment) == std::string::npos) {
            const std::string number = std::to_string(i + 1);
            problems.push_back("bullet " + number + " is not written exactly as " + std::string(fragment) +
                               ": when bullet " + number + " is empty, an empty list item stays");
        } else if (countOf(text, bullet) != countOf(text, fragment)) {
            problems.push_back(bullet + " also stands outside " + std::string(fragment) +
                               ", which stays behind when the bullet is empty");
        }
    }
}

bool isWholeNumberIn(const std::string& value, int low, int high) {
    // At most five digits keeps std::stoi within int; leading zeros pass, so "007" reads as 7.
    if (value.empty() || value.size() > 5 ||
        !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    const int number = std::stoi(value);
    return number >= low && number <= high;
}

std::string lineAt(const std::string& text, size_t offset) {
    return std::to_string(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n') + 1);
}

void checkPictureSlot(const TemplateSlot& slot, const std::string& where, bool inHead,
                      std::vector<std::string>& problems) {
    // The caller passes true also when the text has no </head>, since the slot's place cannot then
    // be told.
    if (inHead) {
        problems.push_back(where + " stands in the head, where a browser shows no picture");
    }
    for (const char* side : {"width", "height"}) {
        // A missing attribute reads as "" and so fails like a bad value.
        if (!isWholeNumberIn(slot.attribute(side).value_or(""), 1, kMaxPictureSlotSide)) {
            problems.push_back(where + " needs a " + side + " in whole pixels from 1 to " +
                               std::to_string(kMaxPictureSlotSide) + ", the size the page shows the picture at");
        }
    }
    // A missing fold is accepted; only a value other than above or below is reported.
    if (const auto fold = slot.attribute("fold"); fold && *fold != "above" && *fold != "below") {
        problems.push_back(where + " has fold=\"" + *fold + "\": write above (the default) or below");
    }
}

void checkClass(const TemplateSlot& slot, const std::string& where, std::vector<std::string>& problems) {
    // An empty class passes, since all_of over no bytes is true.
    if (const auto cssClass = slot.attribute("class");
        cssClass && !std::all_of(cssClass->begin(), cssClass->end(),
                                 [](char c) { return isNameChar(c) || c == '-' || c == ' '; })) {
        problems.push_back(where + " has a class that is not class names separated by spaces");
    }
}

// The thank-you layout's content: its own slots (a picture, the download, the "back to" link) and its texts.
void checkThanksLayout(const std::string& text, const TemplateSlot& layout, std::vector<std::string>& problems) {
    const std::string where = "line " + lineAt(text, layout.begin) + ": the thank-you layout %%THANKS%%";
    if (!layout.closed) {
        problems.push_back(where + " has no end tag %%/THANKS%%: the thank-you page gets a plain layout instead");
        // Without an end tag the layout has no content range, so nothing inside it is checked.
        return;
    }
    if (!HasThanksLayout(text)) {
        problems.push_back(where + " does not stand between <body> and </body>: the thank-you page gets a plain "
                                   "layout instead");
    }
    // The content is read again as its own text, so slot offsets inside it start at 0, and
    // fallbackBegin is added back for line numbers.
    const std::string content = text.substr(layout.fallbackBegin, layout.fallbackEnd - layout.fallbackBegin);
    const SlotReading inner = ReadTemplateSlots(content);
    problems.insert(problems.end(), inner.problems.begin(), inner.problems.end());
    for (const TemplateSlot& slot : inner.found) {
        const std::string slotWhere =
            "line " + lineAt(text, layout.fallbackBegin + slot.begin) + ": the slot %%" + slot.name + " ...%%";
        if (slot.name == "PICTURE") {
            checkPictureSlot(slot, slotWhere, false, problems);
        } else if (slot.name == "THANKS") {
            problems.push_back(slotWhere + " stands inside the thank-you layout: layouts do not nest");
        }
        checkClass(slot, slotWhere, problems);
    }
    for (const std::string_view placeholder : {kThanksHeadlinePlaceholder, kThanksTextPlaceholder}) {
        if (content.find(placeholder) == std::string::npos) {
            problems.push_back(where + " does not use " + std::string(placeholder));
        }
    }
}

void checkSlots(const std::string& text, std::vector<std::string>& problems) {
    const SlotReading reading = ReadTemplateSlots(text);
    problems.insert(problems.end(), reading.problems.begin(), reading.problems.end());
    // The lowered text keeps every offset of the original, since only ASCII letters change, so
    // slot.begin compares directly with headEnd.
    const size_t headEnd = AsciiLowered(text).find("</head>");
    std::string layoutContents;
    bool layoutSeen = false;
    for (const TemplateSlot& slot : reading.found) {
        const std::string where = "line " + lineAt(text, slot.begin) + ": the slot %%" + slot.name + " ...%%";
        if (slot.name == "PICTURE") {
            checkPictureSlot(slot, where, headEnd == std::string::npos || slot.begin < headEnd, problems);
        } else if (slot.name == "THANKS") {
            if (layoutSeen) {
                problems.push_back(where + " is a second thank-you layout: only the first is used");
                // The continue skips the class check for this second layout as well.
                continue;
            }
            layoutSeen = true;
            checkThanksLayout(text, slot, problems);
            // Kept for the count below; if no layout is seen it stays empty, so every thank-you
            // placeholder counts as outside.
            layoutContents = text.substr(slot.fallbackBegin, slot.fallbackEnd - slot.fallbackBegin);
        } else {
            problems.push_back(where + " stands outside the thank-you layout (%%THANKS%% ... %%/THANKS%%), where "
                                       "nothing fills it");
        }
        checkClass(slot, where, problems);
    }
    for (const std::string_view placeholder : {kThanksHeadlinePlaceholder, kThanksTextPlaceholder}) {
        // More uses in the whole text than inside the layout means at least one stands outside it.
        if (countOf(text, placeholder) > countOf(layoutContents, placeholder)) {
            problems.push_back(std::string(placeholder) +
                               " stands outside the thank-you layout: it stays in the page as written");
        }
    }
}

void checkHtml(const std::string& text, std::vector<std::string>& problems) {
    // Without the multiline flag, ^ matches only at the start of the text, so leading white space
    // is allowed but nothing else.
    if (!matches(text, R"(^\s*<!DOCTYPE html>)")) {
        problems.push_back("does not start with <!DOCTYPE html>");
    }
    if (!matches(text, R"(<html\b[^>]*\slang=["']?[A-Za-z-]+)")) {
        problems.push_back("has no lang attribute on <html>");
    }
    if (!matches(text, R"(<meta\s+charset\s*=)")) {
        problems.push_back("has no <meta charset>: browsers guess the text encoding");
    }
    // The pattern wants name before content, so a viewport tag with its attributes in the other
    // order is reported.
    if (!matches(text, R"(<meta\s+name=["']?viewport["']?\s+content=["'][^"']*width=device-width)")) {
        problems.push_back("has no viewport meta tag (<meta name=\"viewport\" content=\"width=device-width, "
                           "initial-scale=1\">): phones show the page shrunk");
    }
    if (text.find("%%TITLE%%") != std::string::npos && !matches(text, R"(<title>%%TITLE%%</title>)")) {
        problems.push_back("does not put %%TITLE%% in <title>");
    }
    const size_t headEnd = text.find("</head>");
    const size_t metatags = text.find("%%METATAGS%%");
    // A %%METATAGS%% is reported when it follows </head> or when there is no </head> at all.
    if (metatags != std::string::npos && (headEnd == std::string::npos || metatags > headEnd)) {
        problems.push_back("does not put %%METATAGS%% in the head");
    }
    checkUnclosed(AsciiLowered(text), problems);
}

void checkBundledRules(const std::filesystem::path& path, const std::string& text, std::vector<std::string>& problems) {
    const bool plainAscii = std::all_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte >= 0x20 && byte <= 0x7E) || byte == '\t' || byte == '\n' || byte == '\r';
    });
    if (!plainAscii) {
        problems.push_back("holds bytes outside printable ASCII");
    }
    // With no </head>, find gives npos and the whole text is searched.
    const std::string head = text.substr(0, text.find("</head>"));
    if (!matches(head, R"(<link\s+rel="icon"\s+href="data:[^"]*">)")) {
        problems.push_back("has no favicon that needs no request (<link rel=\"icon\" href=\"data:,\">)");
    }
    const std::vector<TemplateSlot> slots = ReadTemplateSlots(text).found;
    const auto hasSlot = [&](std::string_view name) {
        return std::any_of(slots.begin(), slots.end(), [&](const TemplateSlot& slot) { return slot.name == name; });
    };
    if (!hasSlot("PICTURE")) {
        problems.push_back("has no picture slot (%%PICTURE width=\"...\" height=\"...\"%%)");
    }
    if (!HasThanksLayout(text)) {
        problems.push_back("has no thank-you layout (%%THANKS%% ... %%/THANKS%% in the body)");
    } else if (ThanksTemplate(text, TextEncoding::Utf8).find("%%DOWNLOAD") == std::string::npos) {
        problems.push_back("has no download slot (%%DOWNLOAD%%) in its thank-you layout");
    }
    if (!matches(text, R"(@media\b)")) {
        problems.push_back("has no media query for small screens");
    }
    // Three kinds of match are flagged: any "http:" or "https:" anywhere, a protocol-relative "//"
    // after a linking attribute or inside url(), and any @import.
    const std::regex external(
        R"(https?:|(src|href|srcset|poster|data|action)\s*=\s*["']?\s*//|url\(\s*["']?\s*//|@import)",
        std::regex::ECMAScript | std::regex::icase);
    // Lines are counted on from the previous match, so many matches cost one pass.
    size_t counted = 0;
    std::ptrdiff_t line = 1;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), external); it != std::sregex_iterator(); ++it) {
        const auto at = static_cast<size_t>(it->position());
        // Only the newlines between the previous match and this one are added, so the text is
        // scanned once however many matches there are.
        line += std::count(text.begin() + static_cast<std::ptrdiff_t>(counted),
                           text.begin() + static_cast<std::ptrdiff_t>(at), '\n');
        counted = at;
        // The SVG namespace is an identifier and is not fetched, so it is not reported.
        if (text.compare(at, 26, "http://www.w3.org/2000/svg") == 0) {
            continue;
        }
        problems.push_back("line " + std::to_string(line) + ": refers to an external resource (" + it->str() + ")");
    }
    if (TemplateNameFromFile(path.filename().string()) == "Template 1") {
        problems.push_back("the name \"Template 1\" hides the preview at start-up");
    }
}

// The page check judges the texts' contrast on the backgrounds the template declares: a declaration it cannot read
// is no declaration, and the bundled templates declare every part.
void checkBackgrounds(const std::string& text, bool required, std::vector<std::string>& problems) {
    // required is options.bundledRules: a missing declaration or a missing part is reported only
    // then, while an unreadable declaration is reported always.
    const BackgroundDeclaration declaration = ReadBackgroundDeclaration(text);
    const std::string meta = "<meta name=\"" + std::string(kBackgroundsMetaName) + "\">";
    if (!declaration.found) {
        if (required) {
            problems.push_back("has no background declaration " + meta +
                               " naming the colours behind the headline, introduction and bullets: the page check "
                               "cannot judge their contrast");
        }
        return;
    }
    if (!declaration.problem.empty()) {
        problems.push_back("the background declaration " + meta + " cannot be read: " + declaration.problem);
        // Parts are not checked once the declaration cannot be read.
        return;
    }
    if (required) {
        for (TextPart part : kTextParts) {
            if (declaration.of(part).empty()) {
                problems.push_back("the background declaration " + meta + " names no colour for the " +
                                   std::string(TextPartKey(part)));
            }
        }
    }
}

void checkName(const std::filesystem::path& path, std::vector<std::string>& problems) {
    const std::string file = path.filename().string();
    const std::string listed = TemplateNameFromFile(file);
    // The order matters: a hidden file is reported as hidden even when it also ends in ".tem", and
    // ".TEM" passes the ending test as in the listing.
    if (file.starts_with(".")) {
        problems.push_back("a hidden file is not listed");
    } else if (!AsciiLowered(file).ends_with(".tem")) {
        problems.push_back("the name does not end in \".tem\": the file is not listed");
    } else if (listed.empty()) {
        problems.push_back("the name \".tem\" is listed as nothing");
    }
}

void checkPreview(const std::filesystem::path& path, std::vector<std::string>& problems) {
    const std::string listed = TemplateNameFromFile(path.filename().string());
    // A bare file name has no parent, so its preview is looked up in the current folder.
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    // The preview goes by the listed name, not the file name, with letter case ignored: "shop.tem"
    // looks for "Shop.jpg".
    const std::filesystem::path preview = ResolveNoCase(folder, listed + ".jpg");
    if (!IsExistingFile(preview)) {
        problems.push_back("has no preview picture " + listed +
                           ".jpg: the window shows an empty frame (optiloom-cli templates preview makes one)");
        return;
    }
    try {
        // A file that cannot be decoded throws Error, which is turned into a problem rather than
        // ending the check.
        const Bitmap picture = DecodeJpegFile(preview);
        // Either side over the frame is reported: 401 x 100 fails, 400 x 290 fits.
        if (picture.width > kPreviewWidth || picture.height > kPreviewHeight) {
            problems.push_back("preview " + preview.filename().string() + " is " + std::to_string(picture.width) +
                               " x " + std::to_string(picture.height) + ", at most " + std::to_string(kPreviewWidth) +
                               " x " + std::to_string(kPreviewHeight) + " fits");
        }
    } catch (const Error& error) {
        problems.push_back("preview " + preview.filename().string() + " cannot be shown: " + error.what());
    }
}

} // namespace

const std::vector<std::string>& KnownPlaceholders() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list;
        for (const char block : {'H', 'I', 'B'}) {
            for (const char* part : {"COLOR", "FONT", "SIZE", "UNDERLINE", "ITALIC", "BOLD"}) {
                list.push_back("%%" + std::string(1, block) + part + "%%");
            }
        }
        for (const char* name : {"%%TITLE%%", "%%METATAGS%%", "%%HEADLINE%%", "%%INTRO%%", "%%BULLET1%%", "%%BULLET2%%",
                                 "%%BULLET3%%", "%%BULLET4%%", "%%BULLET5%%", "%%BULLET6%%", "%%AUTORESPONDER%%"}) {
            list.emplace_back(name);
        }
        return list;
    }();
    return names;
}

std::vector<std::string> UnknownPlaceholders(std::string_view templateBytes) {
    // The 29, the thank-you page's texts, and the slots written bare.
    static const std::unordered_set<std::string> known = [] {
        std::unordered_set<std::string> names(KnownPlaceholders().begin(), KnownPlaceholders().end());
        names.emplace(kThanksHeadlinePlaceholder);
        names.emplace(kThanksTextPlaceholder);
        for (const SlotKind& kind : KnownSlots()) {
            if (kind.required.empty()) {
                names.insert("%%" + std::string(kind.name) + "%%");
            }
        }
        return names;
    }();
    std::vector<std::string> unknown;
    std::unordered_set<std::string> seen;
    for (std::string& name : placeholdersIn(templateBytes)) {
        // seen keeps each unknown name once, at its first place in the text.
        if (!known.contains(name) && seen.insert(name).second) {
            unknown.push_back(std::move(name));
        }
    }
    return unknown;
}

std::vector<std::string> CheckTemplateFile(const std::filesystem::path& path, const TemplateCheckOptions& options) {
    // Reading errors are not caught here; only problems with the contents become entries of the
    // list.
    const std::string text = NormalizeLineBreaks(ReadFileBytes(path));
    std::vector<std::string> problems;
    checkName(path, problems);
    checkPlaceholders(text, problems);
    checkSlots(text, problems);
    checkHtml(text, problems);
    checkBackgrounds(text, options.bundledRules, problems);
    if (options.bundledRules) {
        checkBundledRules(path, text, problems);
    }
    // The preview check runs last and for every file, whatever the earlier checks found.
    checkPreview(path, problems);
    return problems;
}

} // namespace optiloom
