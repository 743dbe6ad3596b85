/*
 * Turns a made landing page and the user's settings into findings. Each finding has a severity, a
 * key, a message, and the wizard step and settings key where it can be mended. checkPage does the
 * checking: the contrast, the colour kind and the font of the headline, introduction and bullets,
 * then the head, the form code, the loaded addresses, the file name, the clipboard size and the
 * page's files. It then stable-sorts the findings by severity. The folder entries first make the
 * page from its template and remake it with its pictures where they can. They then add the thanks
 * page's findings and sort again.
 */
#include "pagecheck/page_check.h"

#include "compose/page_assets.h"
#include "compose/page_generator.h"
#include "compose/page_output.h"
#include "html/html_tokenizer.h"
#include "html/page_head.h"
#include "html/template_backgrounds.h"
#include "html/web_address.h"
#include "pagecheck/color_contrast.h"
#include "pagecheck/page_files_check.h"
#include "pagecheck/thanks_check.h"
#include "pagecheck/visitor_fonts.h"
#include "settings/colors.h"
#include "utils/conversions.h"
#include "utils/errors.h"
#include "utils/text_encoding.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <map>
#include <unordered_set>

namespace optiloom {

namespace {

// What the user chose for one of the coloured texts, and where it is chosen.
struct PartLook {
    TextPart part;
    TColor color;
    std::string_view font;
    SizeValue size;
    bool bold;
    // Parts with no visible text get no contrast, system-colour or font finding.
    bool hasText;
    // The wizard step its findings send the user to.
    WizardStep step;
    // The settings keys of its colour and font.
    std::string_view colorInput;
    std::string_view fontInput;
};

// A text box that holds only a trailing line break or HTML white space counts as empty.
bool hasText(std::string_view text) {
    return !TrimHtmlSpace(StripTrailingLineBreak(text)).empty();
}

// The three parts come in a fixed order: headline, introduction, bullets. Within one severity the
// stable sort keeps their findings in this order. The bullets count as having text when any single
// bullet has some.
std::vector<PartLook> partLooks(const TPageSettings& s) {
    bool anyBullet = false;
    for (const std::string* bullet : s.bullets()) {
        anyBullet = anyBullet || hasText(*bullet);
    }
    return {
        {TextPart::Headline, s.cbxHColor, s.cbxHFont, s.cbxHSize, s.chkHBold, hasText(s.memHeadline), WizardStep::Step2,
         "HColor", "HFont"},
        {TextPart::Introduction, s.cbxIColor, s.cbxIFont, s.cbxISize, s.chkIBold, hasText(s.memIntroduction),
         WizardStep::Step2, "IColor", "IFont"},
        {TextPart::Bullets, s.cbxBColor, s.cbxBFont, s.cbxBSize, s.chkBBold, anyBullet, WizardStep::Step3, "BColor",
         "BFont"},
    };
}

// The bullets take a plural possessive. The other parts take their key with "'s".
std::string theNoun(TextPart part) {
    return part == TextPart::Bullets ? "The bullets'" : "The " + std::string(TextPartKey(part)) + "'s";
}

// ColorChoiceValue first maps the stored choice to the value it shows. A custom colour is named by
// its HTML text. A value found in the colour list is named by its entry's name, and any other
// value gets the "no colour chosen" text.
std::string colourName(TColor choice) {
    const TColor shown = ColorChoiceValue(choice);
    if (IsCustomColor(shown)) {
        return ColorToHtml(shown);
    }
    const int index = ColorIndexOf(shown);
    return index < 0 ? std::string("no colour chosen") : std::string(kColorEntries[static_cast<size_t>(index)].name);
}

// Upper-case #RRGGBB: seven characters plus the terminator fill the eight-byte buffer.
std::string hexText(Rgb colour) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", colour.r, colour.g, colour.b);
    return text;
}

// Two decimals cut, not rounded, as the audits report it: 4.499 is never shown as 4.50.
std::string ratioText(double ratio) {
    char text[16];
    // For example, 2.999 gives floor(299.9) = 299, printed as "2.99:1".
    std::snprintf(text, sizeof text, "%.2f:1", std::floor(ratio * 100.0) / 100.0);
    return text;
}

// RequiredContrast returns only the literals 3.0 and 4.5, so the exact comparison is enough.
std::string requiredText(double required) {
    return required == 3.0 ? "3:1" : "4.5:1";
}

// Reads the colour from the text the page writes for the choice. A text that does not parse gives
// a default-constructed Rgb.
Rgb pageColour(TColor choice) {
    return ParseHexColor(PageColorText(choice)).value_or(Rgb{});
}

// Returns the lowest ratio of the text colour over the backgrounds and sets against to the
// background that gave it. The first background seeds the minimum. With no backgrounds it returns
// 0 and leaves against unset, so callers pass a non-empty list.
double worstContrast(Rgb text, const std::vector<Rgb>& backgrounds, Rgb& against) {
    double worst = 0;
    for (size_t i = 0; i < backgrounds.size(); ++i) {
        const double ratio = ContrastRatio(text, backgrounds[i]);
        if (i == 0 || ratio < worst) {
            worst = ratio;
            against = backgrounds[i];
        }
    }
    return worst;
}

// The entry of the colour list nearest to the colour (CIE ΔE) that passes on every background; -1 when none.
int nearestPassingColour(Rgb colour, const std::vector<Rgb>& backgrounds, double required) {
    int best = -1;
    double bestDistance = 0;
    for (int i = 0; i < kColorEntryCount; ++i) {
        const Rgb candidate = pageColour(kColorEntries[static_cast<size_t>(i)].value);
        Rgb against;
        // A candidate must pass on its worst background, the same rule the user's colour is held
        // to.
        if (!ContrastPasses(worstContrast(candidate, backgrounds, against), required)) {
            continue;
        }
        const double distance = DeltaE(colour, candidate);
        // The strict comparison keeps the earlier list entry when two candidates are equally near.
        if (best < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

// The colour is judged against its worst background, so a text over several backgrounds passes
// only if it passes on every one. For example, 16 px regular text at 4.2:1 needs 4.5:1 and fails.
// The finding is a Warning, or PageBroken when the ratio is below kUnreadableContrast. It suggests
// the nearest passing list colour and, for small text, the larger size.
void checkContrast(const PartLook& look, const BackgroundDeclaration& backgrounds, std::vector<PageFinding>& out) {
    const std::vector<Rgb>& behind = backgrounds.of(look.part);
    if (!look.hasText || behind.empty()) {
        return;
    }
    const Rgb colour = pageColour(look.color);
    Rgb against;
    const double ratio = worstContrast(colour, behind, against);
    // The message prints this size with " px", so it is taken as pixels.
    const auto size = static_cast<double>(ApplySizeRule(look.size));
    const double required = RequiredContrast(size, look.bold);
    if (ContrastPasses(ratio, required)) {
        return;
    }
    // A custom colour's name is its hex text already.
    const std::string named = IsCustomColor(ColorChoiceValue(look.color))
                                  ? colourName(look.color)
                                  : colourName(look.color) + " (" + hexText(colour) + ")";
    std::string message = theNoun(look.part) + " colour " + named + " has a contrast of " + ratioText(ratio) +
                          " on the template's background " + hexText(against) + "; " +
                          std::to_string(ApplySizeRule(look.size)) + " px" + (look.bold ? " bold" : "") +
                          " text needs " + requiredText(required) + ".";
    const int nearest = nearestPassingColour(colour, behind, required);
    if (nearest >= 0) {
        const ColorEntry& entry = kColorEntries[static_cast<size_t>(nearest)];
        message += " The nearest colour that passes is " + std::string(entry.name) + " (" +
                   hexText(pageColour(entry.value)) + ").";
    }
    // 19 px bold gives ceil(1368) / 96 = 14.25 pt, and 24 px gives 18 pt, so these are the first
    // whole pixel sizes that count as large.
    if (required == 4.5) {
        message += " Or make it 24 px (19 px bold) or larger, which needs only 3:1.";
    }
    out.push_back({ratio < kUnreadableContrast ? FindingSeverity::PageBroken : FindingSeverity::Warning,
                   "contrast-" + std::string(TextPartKey(look.part)), std::move(message), look.step,
                   std::string(look.colorInput)});
}

// The colour the page shows is the value pageColour parses from the page's text for the choice.
// The note names that fixed colour.
void checkSystemColour(const PartLook& look, std::vector<PageFinding>& out) {
    if (!look.hasText || !IsSystemColor(ColorChoiceValue(look.color))) {
        return;
    }
    out.push_back({FindingSeverity::Note, "system-colour-" + std::string(TextPartKey(look.part)),
                   theNoun(look.part) + " colour " + colourName(look.color) +
                       " is a colour of the Windows desktop; a web page cannot follow the visitor's desktop, so "
                       "it shows as " +
                       hexText(pageColour(look.color)) + ". Choose one of the first twenty colours for a sure result.",
                   look.step, std::string(look.colorInput)});
}

// The families the page lists after the font, as the templates write them: 'Font', Arial, Helvetica, sans-serif.
std::vector<std::string> fallbackFamilies(std::string_view page, std::string_view font) {
    // Only the first place the quoted name appears is read. A font that the page writes unquoted,
    // or without a comma after it, gives no fallbacks.
    const std::string quoted = "'" + std::string(font) + "'";
    size_t at = page.find(quoted);
    if (at == std::string_view::npos) {
        return {};
    }
    at += quoted.size();
    while (at < page.size() && IsHtmlSpace(page[at])) {
        ++at;
    }
    if (at >= page.size() || page[at] != ',') {
        return {};
    }
    // Reads up to the end of the declaration, the attribute or the line; find_first_of's npos is
    // clamped to the page's end. For example, "'Lato', Arial, sans-serif;" passes " Arial,
    // sans-serif" to SplitFontFamilies.
    const size_t end = std::min(page.find_first_of(";}\"\r\n", at), page.size());
    return SplitFontFamilies(page.substr(at + 1, end - at - 1));
}

// Joins with ", " and puts lastJoin before the last item; for example, {"A", "B", "C"} with " and
// " gives "A, B and C". An empty list gives "".
std::string listed(const std::vector<std::string>& items, std::string_view lastJoin) {
    std::string text;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0) {
            text += i + 1 == items.size() ? std::string(lastJoin) : std::string(", ");
        }
        text += items[i];
    }
    return text;
}

// A system lacks the font when ShownFont finds nothing for it there. Visitors on that system see
// the first fallback family it can show, or else the browser's default. Systems are grouped by
// that replacement in the order first seen. One group gives just the family's name; several give
// "X on A and B and Y on C".
void checkFont(const PartLook& look, std::string_view page, std::vector<PageFinding>& out) {
    const std::string_view font = TrimHtmlSpace(look.font);
    if (!look.hasText || font.empty()) {
        return;
    }
    std::vector<std::string> missing;
    // What the visitors lacking the font see instead, with the systems that show it.
    std::vector<std::pair<std::string, std::vector<std::string>>> shown;
    const std::vector<std::string> fallbacks = fallbackFamilies(page, font);
    for (VisitorSystem system : kVisitorSystems) {
        // An empty result means the font is not on this system.
        if (!ShownFont(font, system).empty()) {
            continue;
        }
        missing.emplace_back(VisitorSystemName(system));
        std::string instead = "the browser's default font";
        for (const std::string& family : fallbacks) {
            if (std::string found = ShownFont(family, system); !found.empty()) {
                instead = std::move(found);
                break;
            }
        }
        // A linear search is enough, since there is one group at most per visitor system.
        auto group =
            std::find_if(shown.begin(), shown.end(), [&](const auto& entry) { return entry.first == instead; });
        if (group == shown.end()) {
            shown.push_back({instead, {}});
            group = shown.end() - 1;
        }
        group->second.emplace_back(VisitorSystemName(system));
    }
    if (missing.empty()) {
        return;
    }
    std::string instead;
    if (shown.size() == 1) {
        instead = shown.front().first;
    } else {
        std::vector<std::string> pieces;
        for (const auto& [family, systems] : shown) {
            pieces.push_back(family + " on " + listed(systems, " and "));
        }
        instead = listed(pieces, " and ");
    }
    out.push_back(
        {FindingSeverity::Warning, "font-" + std::string(TextPartKey(look.part)),
         theNoun(look.part) + " font \"" + std::string(font) + "\" is not on " + listed(missing, " or ") +
             ": visitors there see " + instead +
             " instead. Arial, Verdana, Georgia, Times New Roman and Courier New are on all of them (Android shows "
             "close matches).",
         look.step, std::string(look.fontInput)});
}

// In UTF-8, every byte except a continuation byte (10xxxxxx) starts a character; for example,
// "café" is 5 bytes and 4 characters. In other encodings each byte is counted as one character.
size_t characterCount(std::string_view text, TextEncoding encoding) {
    if (encoding != TextEncoding::Utf8) {
        return text.size();
    }
    return static_cast<size_t>(std::count_if(text.begin(), text.end(),
                                             [](char c) { return (static_cast<unsigned char>(c) & 0xC0u) != 0x80u; }));
}

// Line numbers start at 1. offset must not pass the end of the text.
size_t lineOf(std::string_view text, size_t offset) {
    return 1 + static_cast<size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

// Both description problems share the key "no-description". A description that stands after the
// head has ended is worded apart from one that is missing outright.
void checkHead(std::string_view page, const TPageSettings& settings, std::vector<PageFinding>& out) {
    const PageHead head = ReadPageHead(page);
    if (!head.title || head.title->empty()) {
        out.push_back({FindingSeverity::Warning, "no-title",
                       "The page has no title: browser tabs show its address instead, and search results show no "
                       "title for it. Enter one on step 2.",
                       WizardStep::Step2, "Title"});
    } else if (const size_t count = characterCount(*head.title, DetectPageEncoding(page)); count > kTitleShownChars) {
        out.push_back({FindingSeverity::Note, "long-title",
                       "The title has " + std::to_string(count) + " characters: search results show about " +
                           std::to_string(kTitleShownChars) + " and cut the rest. Put what matters first.",
                       WizardStep::Step2, "Title"});
    }
    // The check runs on the text the user typed, without its trailing line break, so the reported
    // line matches the user's own box.
    const std::string metaTags = StripTrailingLineBreak(settings.memMetatags);
    const std::optional<NonHeadContent> stray = FindNonHeadContent(metaTags);
    if (stray) {
        out.push_back({FindingSeverity::Warning, "head-ended",
                       "Line " + std::to_string(lineOf(metaTags, stray->offset)) + " of the meta tags holds " +
                           stray->what +
                           ", which does not belong in a page's head: browsers end the head there and show it at the "
                           "top of the page, and search engines ignore the tags after it. Move it or delete it.",
                       WizardStep::Step2, "Metatags"});
    }
    if (!head.description) {
        out.push_back({FindingSeverity::Warning, "no-description",
                       head.descriptionAfterHead
                           ? std::string("The description meta stands where the page's head has already ended, so "
                                         "search engines do not read it. Mend the meta tags on step 2.")
                           : std::string("The page has no description: search results make up the text under its "
                                         "title. Add <meta name=\"description\" content=\"...\"> with one or two "
                                         "sentences on what the page offers to the meta tags on step 2."),
                       WizardStep::Step2, "Metatags"});
    } else if (TrimHtmlSpace(*head.description).empty()) {
        out.push_back({FindingSeverity::Warning, "no-description",
                       "The page's description meta is empty: search results make up the text under its title. "
                       "Write one or two sentences on what the page offers into its content.",
                       WizardStep::Step2, "Metatags"});
    }
}

// form: the check already run on some code, or nullptr; it is run here unless it ran on this very code.
void checkForm(const TPageSettings& settings, const CheckedFormCode* form, std::vector<PageFinding>& out) {
    const std::string& code = settings.memAutoresponder;
    if (TrimHtmlSpace(code).empty()) {
        out.push_back({FindingSeverity::FormBroken, "no-form",
                       "The page has no sign-up form: the code box on step 4 is empty. Paste the form code your "
                       "e-mail service gives you.",
                       WizardStep::Step4, "Autoresponder"});
        return;
    }
    // Earlier findings are reused only when they were made on exactly this code; any change runs
    // the check again.
    const bool given = form != nullptr && form->code == code;
    // problems keeps pointers into ranHere or into form->findings. ranHere lives until the
    // function returns, so the pointers stay valid while they are used.
    const std::vector<FormFinding> ranHere = given ? std::vector<FormFinding>() : CheckFormCode(code);
    std::vector<const FormFinding*> problems;
    for (const FormFinding& finding : given ? form->findings : ranHere) {
        if (finding.severity <= FindingSeverity::Warning) {
            problems.push_back(&finding);
        }
    }
    if (problems.empty()) {
        return;
    }
    // min_element returns the first of equal elements, so among equally severe problems the
    // earliest is reported.
    const FormFinding* worst = *std::min_element(
        problems.begin(), problems.end(), [](const auto* a, const auto* b) { return a->severity < b->severity; });
    const std::string more =
        problems.size() == 1 ? std::string() : " (" + std::to_string(problems.size() - 1) + " more on step 4)";
    out.push_back(
        {worst->severity, "form", "The form code: " + worst->message + more, WizardStep::Step4, "Autoresponder"});
}

// Every address the page makes a browser load: src attributes, linked files and the style sheets' urls.
std::vector<std::string> loadedAddresses(std::string_view page) {
    std::vector<std::string> addresses;
    const std::vector<HtmlToken> tokens = TokenizeHtml(page);
    for (size_t i = 0; i < tokens.size(); ++i) {
        const HtmlToken& token = tokens[i];
        if (token.kind == HtmlToken::Kind::Text && i > 0 && tokens[i - 1].kind == HtmlToken::Kind::StartTag &&
            tokens[i - 1].name == "style") {
            std::ranges::move(CssAddresses(token.text), std::back_inserter(addresses));
        }
        if (token.kind != HtmlToken::Kind::StartTag) {
            continue;
        }
        if (const std::string* src = token.attribute("src")) {
            addresses.push_back(*src);
        }
        if (const std::string* href = token.attribute("href"); href != nullptr && token.name == "link") {
            const std::string* rel = token.attribute("rel");
            // The rel is matched by substring, ignoring ASCII case, so a value such as
            // "apple-touch-icon" counts as an icon. A link without rel matches nothing and is
            // skipped.
            const std::string kind = rel == nullptr ? std::string() : AsciiLowered(*rel);
            if (kind.find("stylesheet") != std::string::npos || kind.find("icon") != std::string::npos ||
                kind.find("preload") != std::string::npos || kind.find("manifest") != std::string::npos) {
                addresses.push_back(*href);
            }
        }
        if (const std::string* style = token.attribute("style")) {
            std::ranges::move(CssAddresses(*style), std::back_inserter(addresses));
        }
    }
    return addresses;
}

// The addresses the form code and the meta tags load, read as the page reads them, to tell in constant time where
// an address the page loads was typed: the form code, the meta tags, else the template.
class TypedAddresses {
public:
    explicit TypedAddresses(const TPageSettings& settings) {
        for (std::string& address : loadedAddresses(settings.memAutoresponder)) {
            m_form.insert(std::move(address));
        }
        for (std::string& address : loadedAddresses(settings.memMetatags)) {
            m_metaTags.insert(std::move(address));
        }
    }

    std::pair<WizardStep, std::string> whereTyped(const std::string& address) const {
        if (m_form.contains(address)) {
            return {WizardStep::Step4, "Autoresponder"};
        }
        if (m_metaTags.contains(address)) {
            return {WizardStep::Step2, "Metatags"};
        }
        return {WizardStep::Step1, std::string(kTemplateInput)};
    }

private:
    std::unordered_set<std::string> m_form;
    std::unordered_set<std::string> m_metaTags;
};

// Hosts named in the page-size note beyond this many are counted instead.
constexpr size_t kMaxHostsNamed = 10;

// Only http, https and protocol-relative addresses with a host count; relative and other addresses
// are skipped. Hosts are kept once each, in the order first seen. Each plain-http address is
// reported at the place it was typed. When any counted address comes from the form code, the
// closing size note points to step 4.
void checkLoads(std::string_view page, const TPageSettings& settings, std::vector<PageFinding>& out) {
    std::vector<std::string> hosts;
    std::unordered_set<std::string> hostsSeen;
    bool fromForm = false;
    const TypedAddresses typed(settings);
    for (const std::string& address : loadedAddresses(page)) {
        const WebAddress parsed = ParseWebAddress(std::string_view(address));
        const bool plainHttp = parsed.kind == WebAddress::Kind::Http;
        const std::string& host = parsed.host;
        if (host.empty() || (!plainHttp && parsed.kind != WebAddress::Kind::Https &&
                             parsed.kind != WebAddress::Kind::ProtocolRelative)) {
            continue;
        }
        if (hostsSeen.insert(host).second) {
            hosts.push_back(host);
        }
        const auto [step, input] = typed.whereTyped(address);
        fromForm = fromForm || step == WizardStep::Step4;
        if (plainHttp) {
            out.push_back({FindingSeverity::Warning, "plain-http",
                           "The page loads " + address +
                               " over plain http: browsers block it on a page served over https. Use its https:// "
                               "address.",
                           step, input});
        }
    }
    std::string message = "The page file is " + KilobytesText(page.size());
    if (hosts.empty()) {
        message += " and loads nothing from other hosts.";
    } else {
        // For example, 13 hosts keep the first 10 and add "3 more" joined with " and ", while the
        // count still says 13. With 10 or fewer hosts every join is a comma.
        const size_t unnamed = hosts.size() > kMaxHostsNamed ? hosts.size() - kMaxHostsNamed : 0;
        const size_t count = hosts.size();
        hosts.resize(count - unnamed);
        if (unnamed > 0) {
            hosts.push_back(std::to_string(unnamed) + " more");
        }
        message += " and loads from " + std::to_string(count) + (count == 1 ? " host: " : " hosts: ") +
                   listed(hosts, unnamed > 0 ? " and " : ", ") + ".";
    }
    out.push_back({FindingSeverity::Note, "page-size", std::move(message),
                   fromForm ? WizardStep::Step4 : WizardStep::None, fromForm ? "Autoresponder" : ""});
}

// The name in lower case, with a hyphen for each run of blanks.
std::string suggestedFileName(std::string_view name) {
    std::string suggestion;
    bool blank = false;
    for (char c : TrimHtmlSpace(name)) {
        if (c == ' ') {
            blank = true;
            continue;
        }
        if (blank && !suggestion.empty() && suggestion.back() != '-') {
            suggestion += '-';
        }
        blank = false;
        suggestion += AsciiLower(c);
    }
    return suggestion;
}

// A blank name is skipped. Spaces make the finding a Warning; capitals alone make it a Note. Only
// ASCII A to Z count as capitals. The address shown is the trimmed name with each space written as
// %20.
void checkFileName(const TPageSettings& settings, std::vector<PageFinding>& out) {
    const std::string& name = settings.edtFilename;
    if (IsBlankFileName(name)) {
        return;
    }
    const bool spaces = name.find(' ') != std::string::npos;
    const bool capitals = std::any_of(name.begin(), name.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
    if (!spaces && !capitals) {
        return;
    }
    std::string message = "The file name \"" + name + "\" has ";
    if (spaces) {
        message += capitals ? "spaces and capitals" : "spaces";
        message += ": its address reads " + ReplaceAll(std::string(TrimHtmlSpace(name)), " ", "%20") +
                   ", which breaks when pasted into e-mails and chats";
        message +=
            capitals ? ", and web hosts tell capitals apart, so an address typed in lower case finds nothing" : "";
    } else {
        message += "capitals: web hosts tell capitals apart, so an address typed in lower case finds nothing";
    }
    message += ". Try \"" + suggestedFileName(name) + "\".";
    out.push_back({spaces ? FindingSeverity::Warning : FindingSeverity::Note, "file-name", std::move(message),
                   WizardStep::LastPage, "Filename"});
}

// Only clipboard output is checked, and only when the page is over kClipboardPasteLimit bytes.
void checkClipboardSize(std::string_view page, const TPageSettings& settings, std::vector<PageFinding>& out) {
    if (!settings.rbtClipboard || page.size() <= kClipboardPasteLimit) {
        return;
    }
    // The clipboard's page carries its pictures inside it.
    const bool pictures = page.find("data:image/") != std::string_view::npos;
    out.push_back({FindingSeverity::Warning, "clipboard-size",
                   "The page is " + KilobytesText(page.size()) +
                       (pictures ? std::string(" with its pictures inside it") : std::string()) +
                       ": many site builders and blog editors keep pasted HTML in a field of 64 KB and cut the rest. "
                       "Save it as a web page instead" +
                       (pictures ? std::string(", where the pictures travel as files beside it.")
                                 : std::string(", or shorten the form code.")),
                   WizardStep::LastPage, std::string(kOutputInput)});
}

// set: the page's set when it was made with its pictures, else null. extra: findings made before the page was.
std::vector<PageFinding> checkPage(std::string_view page, const PageSet* set, const TPageSettings& settings,
                                   const CheckedFormCode* form, std::vector<PageFinding> extra = {}) {
    std::vector<PageFinding> findings = std::move(extra);
    const BackgroundDeclaration backgrounds = ReadBackgroundDeclaration(page);
    const std::vector<PartLook> looks = partLooks(settings);
    for (const PartLook& look : looks) {
        checkContrast(look, backgrounds, findings);
    }
    // checkContrast is silent when a part has no backgrounds; this note tells the user why no
    // contrast was checked.
    if (!backgrounds.found || !backgrounds.problem.empty()) {
        const std::string why = backgrounds.found
                                    ? "has a background declaration that cannot be read (" + backgrounds.problem + ")"
                                    : std::string("does not state what lies behind its texts");
        findings.push_back({FindingSeverity::Note, "no-backgrounds",
                            "The contrast of the headline, introduction and bullets is not checked: the template \"" +
                                settings.cbxTemplates + "\" " + why + ".",
                            WizardStep::Step1, std::string(kTemplateInput)});
    }
    for (const PartLook& look : looks) {
        checkSystemColour(look, findings);
        checkFont(look, page, findings);
    }
    checkHead(page, settings, findings);
    checkForm(settings, form, findings);
    checkLoads(page, settings, findings);
    checkFileName(settings, findings);
    checkClipboardSize(page, settings, findings);
    CheckPageFiles(page, set, settings, findings);
    std::stable_sort(findings.begin(), findings.end(),
                     [](const PageFinding& a, const PageFinding& b) { return a.severity < b.severity; });
    return findings;
}

// The page as Finish makes it, pictures and all, unless a picture cannot be read: Finish stops there, and the rest
// of the page is checked without them. page is the page made without pictures.
std::vector<PageFinding> pageFindings(const TemplateFolders& templates, std::string page, const TPageSettings& settings,
                                      const CheckedFormCode* form) {
    if (!PictureInputsOf(settings).namesFiles()) {
        return checkPage(page, nullptr, settings, form);
    }
    std::vector<PageFinding> unreadable = UnreadablePictureFindings(settings, std::filesystem::current_path());
    if (!unreadable.empty()) {
        return checkPage(page, nullptr, settings, form, std::move(unreadable));
    }
    try {
        if (settings.rbtClipboard) {
            page = PageFileBytes(
                GenerateTemplatePage(templates, settings, TextConversion::IntoTemplateEncoding, EmbedPreparedFile)
                    .text);
            return checkPage(page, nullptr, settings, form);
        }
        // set outlives checkPage's use of the pointer to it.
        const PageSet set = PageSetFromFolder(templates, settings);
        return checkPage(set.page().bytes, &set, settings, form);
    } catch (const Error& error) {
        // Read, but not preparable (cut short after its header, say).
        unreadable.push_back(UnreadablePictureFinding(error, "Picture"));
        return checkPage(page, nullptr, settings, form, std::move(unreadable));
    }
}

// When the template gives an empty page, the one PageBroken finding is all that returns. Otherwise
// the thanks page's findings are appended after the page's own.
std::vector<PageFinding> checkPageFromFolder(const TemplateFolders& templates, const TPageSettings& settings,
                                             const CheckedFormCode* form) {
    // Made first without pictures: a template that cannot be read stops the check here, as it stops Finish.
    std::string page = PageFileFromFolder(templates, settings);
    if (page.empty()) {
        return {{FindingSeverity::PageBroken, "no-page", EmptyPageMessage(settings.cbxTemplates), WizardStep::Step1,
                 std::string(kTemplateInput)}};
    }
    std::vector<PageFinding> findings = pageFindings(templates, page, settings, form);
    std::ranges::move(CheckThanksFromFolder(templates, settings, findings), std::back_inserter(findings));
    // The appended thanks findings break the page's sorted order, so the whole list is sorted
    // again.
    std::stable_sort(findings.begin(), findings.end(),
                     [](const PageFinding& a, const PageFinding& b) { return a.severity < b.severity; });
    return findings;
}

} // namespace

// Reuses the form check already made on this settings' code when the code is unchanged.
std::vector<PageFinding> CheckPage(std::string_view page, const TPageSettings& settings, const CheckedFormCode& form) {
    return checkPage(page, nullptr, settings, &form);
}

// The form code is checked here.
std::vector<PageFinding> CheckPage(std::string_view page, const TPageSettings& settings) {
    return checkPage(page, nullptr, settings, nullptr);
}

// The set's pictures are checked along with its page. The form code is checked here.
std::vector<PageFinding> CheckPageSet(const PageSet& set, const TPageSettings& settings) {
    return checkPage(set.page().bytes, &set, settings, nullptr);
}

// Makes the page from the template folder before checking, reusing the given form check when its
// code matches.
std::vector<PageFinding> CheckPageFromFolder(const TemplateFolders& templates, const TPageSettings& settings,
                                             const CheckedFormCode& form) {
    return checkPageFromFolder(templates, settings, &form);
}

// Like the entry above, but the form code is checked here.
std::vector<PageFinding> CheckPageFromFolder(const TemplateFolders& templates, const TPageSettings& settings) {
    return checkPageFromFolder(templates, settings, nullptr);
}

} // namespace optiloom
