/*
 * Checks the files a finished page refers to, beside the findings on its own markup.
 * CheckPageFiles first builds PublishedFiles, the names and sizes of what goes out with the page:
 * the whole page set, or only the page's own file name when there is no set. It then scans each
 * typed settings text for relative addresses that name no published file and for pictures without
 * alt. It weighs the page with the files it loads, each counted once, and that weight feeds both
 * the picture-description and the page-weight findings. The card-address check reads only the
 * settings, and UnreadablePictureFindings tries to open each chosen picture on its own.
 */
#include "pagecheck/page_files_check.h"

#include "compose/page_pictures.h"
#include "html/html_tokenizer.h"
#include "html/web_address.h"
#include "imaging/picture_preparation.h"
#include "utils/conversions.h"
#include "utils/errors.h"
#include "utils/percent_coding.h"

#include <cmath>
#include <cstdio>
#include <iterator>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

namespace optiloom {

namespace {

using P = TPageSettings;

// The texts a user types HTML into, where a picture or a file can be referred to.
struct TypedText {
    // The settings key that a finding points to. text is a pointer to member, read as
    // settings.*text, so one loop covers all ten texts.
    std::string_view key;
    std::string P::*text;
    WizardStep step;
    // How a message names it.
    std::string_view noun;
};

// Order matters here: a text's findings are appended in this order, Step 2 texts first and the
// form code last.
constexpr TypedText kTypedTexts[] = {
    {"Metatags", &P::memMetatags, WizardStep::Step2, "The meta tags"},
    {"Headline", &P::memHeadline, WizardStep::Step2, "The headline"},
    {"Introduction", &P::memIntroduction, WizardStep::Step2, "The introduction"},
    {"Bullet1", &P::memBullet1, WizardStep::Step3, "Bullet 1"},
    {"Bullet2", &P::memBullet2, WizardStep::Step3, "Bullet 2"},
    {"Bullet3", &P::memBullet3, WizardStep::Step3, "Bullet 3"},
    {"Bullet4", &P::memBullet4, WizardStep::Step3, "Bullet 4"},
    {"Bullet5", &P::memBullet5, WizardStep::Step3, "Bullet 5"},
    {"Bullet6", &P::memBullet6, WizardStep::Step3, "Bullet 6"},
    {"Autoresponder", &P::memAutoresponder, WizardStep::Step4, "The form code"},
};

// An address a text refers to.
struct Reference {
    // The address as it was written, untrimmed; relativeFile trims it later.
    std::string address;
    // Fetched by the browser with the page (a src, a style sheet, an icon, a CSS url); else followed when clicked.
    bool loaded = false;
    // The tag it stands in; empty for a style sheet's url().
    std::string tag;
    // An <img>'s src whose alt is there but blank.
    bool blankAlt = false;
};

// Whether a browser fetches a <link>'s file with the page. A phone's home-screen icon is fetched only when the page
// is put on the home screen.
bool linkLoads(const HtmlToken& token) {
    // A missing rel gives an empty kind, so the link does not load.
    const std::string* rel = token.attribute("rel");
    const std::string kind = rel == nullptr ? std::string() : AsciiLowered(*rel);
    // The match is on substrings of the lowercased rel. "Shortcut Icon" counts as a tab icon,
    // while "apple-touch-icon" and "apple-touch-icon-precomposed" are both excluded.
    const bool tabIcon = kind.find("icon") != std::string::npos && kind.find("apple-touch-icon") == std::string::npos;
    return kind.find("stylesheet") != std::string::npos || tabIcon || kind.find("preload") != std::string::npos ||
           kind.find("manifest") != std::string::npos;
}

struct TextReferences {
    std::vector<Reference> references;
    // <img> elements with no alt attribute at all.
    std::size_t picturesWithoutAlt = 0;
};

TextReferences referencesIn(std::string_view text) {
    TextReferences found;
    const std::vector<HtmlToken> tokens = TokenizeHtml(text);
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const HtmlToken& token = tokens[i];
        // A text token right after a <style> start tag is read as CSS. Its url()s count as loaded
        // and get an empty tag, so they are never taken for an <img>.
        if (token.kind == HtmlToken::Kind::Text && i > 0 && tokens[i - 1].kind == HtmlToken::Kind::StartTag &&
            tokens[i - 1].name == "style") {
            for (std::string& address : CssAddresses(token.text)) {
                found.references.push_back({std::move(address), true, {}});
            }
        }
        if (token.kind != HtmlToken::Kind::StartTag) {
            continue;
        }
        const std::string* alt = token.attribute("alt");
        // Only an <img> whose alt is present but whitespace is marked here. An absent alt is
        // counted separately below, so one picture never lands in both.
        const bool blankAlt = token.name == "img" && alt != nullptr && TrimHtmlSpace(*alt).empty();
        for (const char* name : {"src", "poster"}) {
            if (const std::string* value = token.attribute(name)) {
                // src and poster both carry the tag's blankAlt; on tags other than img it is
                // always false.
                found.references.push_back({*value, true, token.name, blankAlt});
            }
        }
        // Only link, a and area hrefs are collected; an href on any other tag is ignored.
        if (const std::string* href = token.attribute("href")) {
            if (token.name == "link") {
                found.references.push_back({*href, linkLoads(token), token.name});
            } else if (token.name == "a" || token.name == "area") {
                found.references.push_back({*href, false, token.name});
            }
        }
        // url()s in an inline style attribute are fetched with the page, so they count as loaded.
        if (const std::string* style = token.attribute("style")) {
            for (std::string& address : CssAddresses(*style)) {
                found.references.push_back({std::move(address), true, token.name});
            }
        }
        if (token.name == "img" && alt == nullptr) {
            ++found.picturesWithoutAlt;
        }
    }
    return found;
}

// The file a relative address names beside the page, without its query and fragment and a leading "./"; empty for
// the page itself ("", "#top", "?a=1") and for any address that is not relative.
std::string relativeFile(std::string_view address) {
    // Absolute, data: and other non-relative addresses give an empty result and are never looked
    // up.
    if (ParseWebAddress(address).kind != WebAddress::Kind::Relative) {
        return {};
    }
    std::string_view file = TrimHtmlSpace(address);
    // For example " ./img/a.png?v=2#x" is trimmed, cut to "./img/a.png" and then stripped to
    // "img/a.png". "#top" cuts to "".
    file = file.substr(0, file.find_first_of("?#"));
    // A loop rather than one strip, so "././a.png" also becomes "a.png".
    while (file.starts_with("./")) {
        file.remove_prefix(2);
    }
    return std::string(file);
}

// The files published with the page, by the addresses the page may name them with.
class PublishedFiles {
public:
    PublishedFiles(const PageSet* set, std::string_view pageFileName) {
        if (set == nullptr) {
            // Without a set, the last part of the file name is the only published name, for
            // example "site/offer.htm" gives "offer.htm". It weighs 0 because weighPage already
            // counts the page's own bytes.
            const std::size_t slash = pageFileName.find_last_of("/\\");
            addName(slash == std::string_view::npos ? pageFileName : pageFileName.substr(slash + 1), 0);
            return;
        }
        for (const PageSetFile& file : set->files()) {
            // The entry that is the page weighs 0 for the same reason; every other file is sized
            // by bytesOf.
            addName(file.name, &file == &set->page() ? 0 : bytesOf(file));
        }
    }

    // The file the address names when it is published with the page.
    const std::size_t* bytes(const std::string& file) const {
        auto found = m_bytes.find(file);
        if (found == m_bytes.end()) {
            // A second try on the percent-decoded form, so "my%20pic.png" finds "my pic.png". If
            // decoding fails, the lookup gives null.
            if (const std::optional<std::string> decoded = PercentDecode(file)) {
                found = m_bytes.find(*decoded);
            }
        }
        // The pointer points into m_bytes and is valid only while this object lives.
        return found == m_bytes.end() ? nullptr : &found->second;
    }

private:
    static std::size_t bytesOf(const PageSetFile& file) {
        if (file.source.empty()) {
            return file.bytes.size();
        }
        // A file on disk whose size cannot be read still counts as published, but it weighs 0.
        std::error_code unknown;
        const std::uintmax_t size = std::filesystem::file_size(file.source, unknown);
        return unknown ? 0 : static_cast<std::size_t>(size);
    }

    void addName(std::string_view name, std::size_t bytes) {
        m_bytes.emplace(std::string(name), bytes);
        // Each file is stored both under its name and under its PageSetAddress. emplace keeps the
        // first size when two names collide.
        m_bytes.emplace(PageSetAddress(name), bytes);
    }

    std::unordered_map<std::string, std::size_t> m_bytes;
};

void checkTypedReferences(const TPageSettings& settings, const PublishedFiles& published,
                          std::vector<PageFinding>& out) {
    for (const TypedText& typed : kTypedTexts) {
        const std::string& text = settings.*typed.text;
        // Without a '<' there is no tag, so there is neither a reference nor an <img> to find.
        if (text.find('<') == std::string::npos) {
            continue;
        }
        const TextReferences found = referencesIn(text);
        // Each missing file is reported once per text, so "a.png" and "./a.png?v=1" give one
        // finding.
        std::unordered_set<std::string> named;
        for (const Reference& reference : found.references) {
            const std::string file = relativeFile(reference.address);
            // The insert comes last in the condition, so only files that are actually missing are
            // recorded as named.
            if (file.empty() || published.bytes(file) != nullptr || !named.insert(file).second) {
                continue;
            }
            const std::string quoted = "\"" + std::string(TrimHtmlSpace(reference.address)) + "\"";
            // A file the browser fetches shows broken and is a Warning. A file that is only linked
            // is a Note.
            if (reference.loaded) {
                out.push_back(
                    {FindingSeverity::Warning, "not-published",
                     std::string(typed.noun) + " loads " + quoted +
                         ", a file beside the page that is not published with it: visitors see it broken unless the "
                         "web host has it already. Choose a picture on step 5 (it travels with the page), or use the "
                         "file's full https:// address.",
                     typed.step, std::string(typed.key)});
            } else {
                out.push_back({FindingSeverity::Note, "link-not-published",
                               std::string(typed.noun) + " links to " + quoted +
                                   ", a file beside the page that is not published with it: the link leads nowhere "
                                   "unless the web host has it already. Use its full https:// address if it is "
                                   "elsewhere.",
                               typed.step, std::string(typed.key)});
            }
        }
        // There is one finding per text, carrying the count of pictures that have no alt
        // attribute.
        if (found.picturesWithoutAlt > 0) {
            out.push_back(
                {FindingSeverity::Warning, "img-no-alt",
                 std::string(typed.noun) + " has " +
                     (found.picturesWithoutAlt == 1 ? std::string("a picture")
                                                    : std::to_string(found.picturesWithoutAlt) + " pictures") +
                     " without a description: screen readers read out the file name instead. Add "
                     "alt=\"what it shows\" to its <img>, or alt=\"\" when it is only decoration.",
                 typed.step, std::string(typed.key)});
        }
    }
}

// What the page loads of its own files, and how much of it is its picture.
struct PageWeight {
    std::size_t total = 0;
    std::size_t picture = 0;
    // The page shows a picture of its set (or one inside it) whose description is empty.
    bool pictureWithoutDescription = false;
};

bool isPictureData(std::string_view address) {
    // A data:image/ address has no file of its own, but it is still a picture the page shows.
    return StartsWithIgnoreAsciiCase(TrimHtmlSpace(address), "data:image/");
}

PageWeight weighPage(std::string_view page, const PublishedFiles& published) {
    PageWeight weight;
    weight.total = page.size();
    std::unordered_set<std::string> counted;
    for (const Reference& reference : referencesIn(page).references) {
        if (!reference.loaded) {
            continue;
        }
        const std::string file = relativeFile(reference.address);
        const std::size_t* bytes = file.empty() ? nullptr : published.bytes(file);
        const bool picture = reference.tag == "img";
        // The description flag needs a picture that will actually show: one that is published or
        // carried inside the page. A blank alt on a missing file does not set it.
        if (picture && reference.blankAlt && (bytes != nullptr || isPictureData(reference.address))) {
            weight.pictureWithoutDescription = true;
        }
        // Each file adds its bytes once. Only <img> files count toward picture, so a 300 KB CSS
        // background raises total but not picture.
        if (bytes != nullptr && counted.insert(file).second) {
            weight.total += *bytes;
            weight.picture += picture ? *bytes : 0;
        }
    }
    return weight;
}

std::string secondsText(double seconds) {
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", seconds);
    return text;
}

void checkWeight(const PageWeight& weight, std::string_view page, const TPageSettings& settings,
                 std::vector<PageFinding>& out) {
    // Nothing is reported at or under kMobilePageBudget.
    if (weight.total <= kMobilePageBudget) {
        return;
    }
    // 1.6 Mbit/s, the slow mobile connection the web's audits simulate.
    constexpr double kSlowMobileBytesPerSecond = 1.6e6 / 8;
    std::string message = "The page and the files it loads weigh " + KilobytesText(weight.total) + " (the page file " +
                          KilobytesText(page.size()) +
                          (weight.picture > 0 ? ", its picture " + KilobytesText(weight.picture) : std::string()) +
                          "): a phone on a slow mobile connection needs about " +
                          secondsText(static_cast<double>(weight.total) / kSlowMobileBytesPerSecond) +
                          " seconds for them, and many visitors leave before. Keep it under " +
                          KilobytesText(kMobilePageBudget) + ".";
    WizardStep step = WizardStep::None;
    std::string input;
    // The step is chosen by what makes up more than half. For example, total 900 KB with a 500 KB
    // picture gives 1000 > 900, so the finding points to step 5. Otherwise the form code's length
    // is weighed against the total in the same way.
    if (weight.picture * 2 > weight.total) {
        message += " The picture is most of it: a simpler picture on step 5 makes a smaller file.";
        step = WizardStep::Step5;
        input = "Picture";
    } else if (settings.memAutoresponder.size() * 2 > weight.total) {
        message += " The form code on step 4 is most of it.";
        step = WizardStep::Step4;
        input = "Autoresponder";
    }
    out.push_back({FindingSeverity::Warning, "page-weight", std::move(message), step, std::move(input)});
}

void checkDescription(const PageWeight& weight, const TPageSettings& settings, std::vector<PageFinding>& out) {
    // The check is silent when no shown picture lacks alt, when the picture is ticked as
    // decoration, or when a description is typed on step 5.
    if (!weight.pictureWithoutDescription || settings.chkPictureDecorative ||
        !TrimHtmlSpace(settings.edtPictureAlt).empty()) {
        return;
    }
    out.push_back({FindingSeverity::Warning, "picture-alt",
                   "The picture has no description: screen readers say only that there is a picture, and search "
                   "engines do not know what it shows. Describe it on step 5, or tick \"Decoration only\" when it "
                   "tells nothing the page does not say.",
                   WizardStep::Step5, "PictureAlt"});
}

void checkCardAddress(const TPageSettings& settings, std::vector<PageFinding>& out) {
    // A share card exists when a page picture or a card picture is chosen. It is fine when
    // AbsoluteAddress makes a non-empty address from the page address.
    const bool card = !settings.edtPicture.empty() || !settings.edtCardPicture.empty();
    if (!card || !AbsoluteAddress(settings.edtPageAddress, "card").empty()) {
        return;
    }
    const std::string_view typed = TrimHtmlSpace(settings.edtPageAddress);
    // The example ends with the trimmed file name, or "squeeze.htm" when none is set.
    const std::string example =
        " such as https://example.com/offer/" +
        (settings.edtFilename.empty() ? std::string("squeeze.htm") : std::string(TrimHtmlSpace(settings.edtFilename)));
    std::string message =
        typed.empty()
            ? "Shared links show the page without its card picture: a share card's picture and address must be full "
              "addresses, and the page does not know where it will be on the web. Enter its address on step 5 (or a "
              "public address in the web host settings)," +
                  example + "."
            : "The page address \"" + std::string(typed) +
                  "\" on step 5 is not a full http:// or https:// address, so the share card's picture and address "
                  "are left out and shared links show no picture. Enter the address the page will have," +
                  example + ".";
    // The finding is a Warning when the user typed an address or chose a card picture. It is only
    // a Note when the page picture alone implies the card.
    const bool asked = !typed.empty() || !settings.edtCardPicture.empty();
    out.push_back({asked ? FindingSeverity::Warning : FindingSeverity::Note, "card-address", std::move(message),
                   WizardStep::Step5, "PageAddress"});
}

} // namespace

PageFinding UnreadablePictureFinding(const std::exception& error, std::string_view key) {
    // The error's own text leads the message, and the PageBroken severity marks that Finish cannot
    // go on.
    return {FindingSeverity::PageBroken, "picture-unreadable",
            std::string(error.what()) + " Finish stops at it: choose another file on step 5, or remove it there.",
            WizardStep::Step5, std::string(key)};
}

std::vector<PageFinding> UnreadablePictureFindings(const TPageSettings& settings, const std::filesystem::path& base) {
    // The struct holds references to the settings' strings, so nothing is copied. Empty paths are
    // skipped.
    const struct {
        std::string_view key;
        const std::string& path;
    } inputs[] = {
        {"Picture", settings.edtPicture},
        {"CardPicture", settings.edtCardPicture},
        {"Icon", settings.edtIcon},
    };
    std::vector<PageFinding> findings;
    for (const auto& [key, path] : inputs) {
        if (path.empty()) {
            continue;
        }
        const std::filesystem::path file(path);
        try {
            // Building the SourcePicture is the test of whether the file can be read, and the
            // picture is then dropped. A relative path is resolved against base. Only Error is
            // caught, so any other exception propagates.
            const SourcePicture picture(file.is_absolute() ? file : base / file);
        } catch (const Error& error) {
            findings.push_back(UnreadablePictureFinding(error, key));
        }
    }
    return findings;
}

void CheckPageFiles(std::string_view page, const PageSet* set, const TPageSettings& settings,
                    std::vector<PageFinding>& out) {
    // The published names come from the set, or from edtFilename when set is null.
    const PublishedFiles published(set, settings.edtFilename);
    checkTypedReferences(settings, published, out);
    // The weight is computed once and used by both the description check and the weight check.
    const PageWeight weight = weighPage(page, published);
    // Findings are appended in call order, so the description finding comes before the weight
    // finding. No sorting by severity is done here.
    checkDescription(weight, settings, out);
    checkWeight(weight, page, settings, out);
    checkCardAddress(settings, out);
}

} // namespace optiloom
