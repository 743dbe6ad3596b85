// The check's "the rest of the page disappears" against the finished page: every template is generated with the
// code, the page is parsed by an independent HTML5 parser (Gumbo), and the template's privacy note, which
// follows the code, must still be an element exactly when the check says the page survives.
#include "compose/page_generator.h"
#include "formcheck/form_check.h"
#include "support/case_name.h"
#include "utils/file_io.h"

#include <gtest/gtest.h>
#include <gumbo.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace optiloom {
namespace {

// Whether the parsed page shows a <p class="privacy"> element (not inside a template, which browsers never
// show) whose text is the template's own.
bool showsPrivacyNote(const GumboNode* node) {
    // Gumbo gives template contents their own node type. Returning here skips the whole subtree,
    // because browsers do not render what a template holds.
    if (node->type == GUMBO_NODE_TEMPLATE) {
        return false;
    }
    // Text, comment and whitespace nodes have no children to search.
    if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_DOCUMENT) {
        return false;
    }
    // Gumbo keeps the children of the document and of an element in different union members.
    const GumboVector& children =
        node->type == GUMBO_NODE_DOCUMENT ? node->v.document.children : node->v.element.children;
    if (node->type == GUMBO_NODE_ELEMENT && node->v.element.tag == GUMBO_TAG_P) {
        const GumboAttribute* className = gumbo_get_attribute(&node->v.element.attributes, "class");
        if (className != nullptr && std::string(className->value) == "privacy") {
            // Only direct text children are read. A note whose words sit inside a nested element
            // such as <b> is not found by this branch.
            for (unsigned i = 0; i < children.length; ++i) {
                const auto* child = static_cast<const GumboNode*>(children.data[i]);
                if (child->type == GUMBO_NODE_TEXT &&
                    std::string(child->v.text.text).find("Unsubscribe") != std::string::npos) {
                    return true;
                }
                if (child->type == GUMBO_NODE_TEXT &&
                    std::string(child->v.text.text).find("private") != std::string::npos) {
                    return true;
                }
            }
        }
    }
    // Depth-first search in document order. It stops at the first match, and a p.privacy without
    // matching text is searched further like any other element.
    for (unsigned i = 0; i < children.length; ++i) {
        if (showsPrivacyNote(static_cast<const GumboNode*>(children.data[i]))) {
            return true;
        }
    }
    return false;
}

bool pageShowsPrivacyNote(const std::string& page) {
    GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, page.data(), page.size());
    // The result is stored before the Gumbo output is freed, because the tree is no longer
    // readable after gumbo_destroy_output.
    const bool shown = showsPrivacyNote(output->document);
    gumbo_destroy_output(&kGumboDefaultOptions, output);
    return shown;
}

// Only a PageSwallowed finding at PageBroken severity counts here. Any other finding, even one
// about the same code, leaves this false.
bool saysPageBreaks(const std::string& code) {
    const auto findings = CheckFormCode(code);
    return std::any_of(findings.begin(), findings.end(), [](const FormFinding& finding) {
        return finding.kind == FormFindingKind::PageSwallowed && finding.severity == FindingSeverity::PageBroken;
    });
}

std::vector<std::filesystem::path> templates() {
    std::vector<std::filesystem::path> found;
    // OPTILOOM_TEMPLATES_DIR comes from the build. Only files ending in ".tem" are used.
    for (const auto& entry : std::filesystem::directory_iterator(OPTILOOM_TEMPLATES_DIR)) {
        if (entry.path().extension() == ".tem") {
            found.push_back(entry.path());
        }
    }
    // directory_iterator gives no fixed order, so sorting keeps the order of the tests and their
    // messages the same from run to run.
    std::sort(found.begin(), found.end());
    return found;
}

struct Paste {
    const char* what;
    const char* broken; // code that leaves something open
    const char* whole;  // the same code, closed
};

// A complete, closed form. Every pasted snippet comes after it, so whatever harms the page comes
// from the snippet alone.
constexpr const char* kForm = "<form action=\"https://x.example/s\" method=\"post\"><label>E-mail <input type=email "
                              "name=email></label><button>Join</button></form>";

// In each row, `broken` leaves open a comment, a raw-text or hiding element, a cut tag or a bogus
// comment, and the template's markup that follows lands inside it. `whole` is the same snippet
// with it closed.
const Paste kPastes[] = {
    {"comment", "<form action=\"https://x.example/s\"><!-- Begin signup", "<!-- Begin signup -->"},
    {"style", "<style>.signup { color: red; }", "<style>.signup { color: red; }</style>"},
    {"script", "<script>var list = 1;", "<script>var list = 1;</script>"},
    {"script with an escaped script inside", "<script><!-- document.write('<script>x()'); </script>",
     "<script><!-- document.write('<script>x()'); --></script>"},
    {"textarea", "<textarea name=note>Your note", "<textarea name=note>Your note</textarea>"},
    {"title", "<title>Sign up", "<title>Sign up</title>"},
    {"iframe", "<iframe src=\"https://x.substack.com/embed\">",
     "<iframe src=\"https://x.substack.com/embed\"></iframe>"},
    {"noembed", "<noembed>Sign up below", "<noembed>Sign up below</noembed>"},
    {"xmp", "<xmp>Sign up", "<xmp>Sign up</xmp>"},
    {"template", "<template><p>Hidden</p>", "<template><p>Hidden</p></template>"},
    {"tag cut without quote", "<input type=email name=EMAIL", "<input type=email name=EMAIL>"},
    {"tag cut inside a quoted value", "<input type=\"email\" name=\"EMA", "<input type=\"email\" name=\"EMAIL\">"},
    {"tag cut after its name", "<div", "<div>"},
    {"end tag cut", "<style>p{}</style", "<style>p{}</style>"},
    {"bogus comment", "<!DOCTYPE html", "<!DOCTYPE html>"},
    {"processing instruction", "<?php echo $form", "<?php echo $form ?>"},
};

class PageSurvives : public ::testing::TestWithParam<Paste> {};

// On every template: the check's word on the broken and the whole code agrees with what the finished page shows,
// the broken code harms the page and the whole code does not.
void expectTheCheckSaysWhatThePageShows(const Paste& paste, bool (*says)(const std::string& code),
                                        bool (*pageWhole)(const std::string& page)) {
    // Every template is checked, since each puts the code at its own place and in its own
    // surrounding markup.
    for (const auto& path : templates()) {
        const std::string templateBytes = ReadFileBytes(path);
        TPageSettings settings;
        // Both the broken and the whole variant are generated with the same settings object.
        // memAutoresponder is overwritten before each page, so the second page does not keep the
        // first code.
        for (const std::string& code : {std::string(kForm) + paste.broken, std::string(kForm) + paste.whole}) {
            settings.memAutoresponder = code;
            const bool whole = pageWhole(GeneratePage(templateBytes, settings));
            // The check must flag the code exactly when the finished page is not whole. Both wrong
            // answers fail: a finding on a whole page, and silence on a harmed one.
            EXPECT_EQ(says(code), !whole) << path.filename() << ": " << code;
        }
        settings.memAutoresponder = std::string(kForm) + paste.broken;
        EXPECT_FALSE(pageWhole(GeneratePage(templateBytes, settings))) << path.filename();
        settings.memAutoresponder = std::string(kForm) + paste.whole;
        EXPECT_TRUE(pageWhole(GeneratePage(templateBytes, settings))) << path.filename();
    }
}

TEST_P(PageSurvives, theCheckSaysWhatTheFinishedPageShows) {
    // The passed pair makes "harm" mean the page swallowed: only PageBroken findings, judged by
    // whether the note is shown at all.
    expectTheCheckSaysWhatThePageShows(GetParam(), saysPageBreaks, pageShowsPrivacyNote);
}

INSTANTIATE_TEST_SUITE_P(FormCheck, PageSurvives, ::testing::ValuesIn(kPastes), test::CaseName<Paste>);

// Whether the privacy note stands where the template put it: a child of the template's box around the form
// (class "optin"), inside no link and no element that hides what it holds.
const GumboNode* privacyNote(const GumboNode* node) {
    if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_DOCUMENT) {
        return nullptr;
    }
    if (node->type == GUMBO_NODE_ELEMENT && node->v.element.tag == GUMBO_TAG_P) {
        const GumboAttribute* className = gumbo_get_attribute(&node->v.element.attributes, "class");
        if (className != nullptr && std::string(className->value) == "privacy") {
            return node;
        }
    }
    const GumboVector& children =
        node->type == GUMBO_NODE_DOCUMENT ? node->v.document.children : node->v.element.children;
    for (unsigned i = 0; i < children.length; ++i) {
        if (const GumboNode* found = privacyNote(static_cast<const GumboNode*>(children.data[i]))) {
            return found;
        }
    }
    return nullptr;
}

// Spaces are removed from the style value so that "display: none" and "display :none" both reduce
// to "display:none". Letter case is left as it is. The hidden attribute counts whatever its value.
bool hides(const GumboNode* element) {
    const GumboAttribute* style = gumbo_get_attribute(&element->v.element.attributes, "style");
    std::string compact;
    for (const char c : style == nullptr ? std::string() : std::string(style->value)) {
        compact += c == ' ' ? "" : std::string(1, c);
    }
    return compact.find("display:none") != std::string::npos ||
           gumbo_get_attribute(&element->v.element.attributes, "hidden") != nullptr;
}

bool privacyNoteInPlace(const std::string& page) {
    GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, page.data(), page.size());
    const GumboNode* note = privacyNote(output->document);
    // The note's direct parent must be an element. Its class is then compared as one whole string,
    // so "optin" matches but "optin wide" does not.
    bool inPlace = note != nullptr && note->parent != nullptr && note->parent->type == GUMBO_NODE_ELEMENT;
    if (inPlace) {
        const GumboAttribute* box = gumbo_get_attribute(&note->parent->v.element.attributes, "class");
        inPlace = box != nullptr && std::string(box->value) == "optin";
    }
    // Walks from the note itself up through every element ancestor. Any <a> or hiding element on
    // the way makes the note count as out of place. The walk stops at the document node, which is
    // not an element, and does not start when the note was not found.
    for (const GumboNode* up = note; inPlace && up != nullptr && up->type == GUMBO_NODE_ELEMENT; up = up->parent) {
        inPlace = up->v.element.tag != GUMBO_TAG_A && !hides(up);
    }
    // Freed only after the walk, because `note` and its ancestors point into this output.
    gumbo_destroy_output(&kGumboDefaultOptions, output);
    return inPlace;
}

// Wider than saysPageBreaks: any PageSwallowed, ElementLeftOpen or StrayEndTag finding, at any
// severity, counts as harm.
bool saysPageIsHarmed(const std::string& code) {
    const auto findings = CheckFormCode(code);
    return std::any_of(findings.begin(), findings.end(), [](const FormFinding& finding) {
        return finding.kind == FormFindingKind::PageSwallowed || finding.kind == FormFindingKind::ElementLeftOpen ||
               finding.kind == FormFindingKind::StrayEndTag;
    });
}

// In these rows the open element, or the stray end tag, moves the note out of the "optin" box,
// into a link or into a hiding element. In the "stray end tags" row the whole variant is empty, so
// the page gets kForm alone.
const Paste kLeftOpen[] = {
    {"hidden div", "<div style=\"display:none\"><input name=b_1_2 tabindex=-1>",
     "<div style=\"display:none\"><input name=b_1_2 tabindex=-1></div>"},
    {"hidden attribute", "<div hidden><input name=hp>", "<div hidden><input name=hp></div>"},
    {"link", "<a href=\"https://x.example/privacy\">Privacy", "<a href=\"https://x.example/privacy\">Privacy</a>"},
    {"link with a link inside", "<a href=\"https://x.example/a\">A <a href=\"https://x.example/b\">B",
     "<a href=\"https://x.example/a\">A <a href=\"https://x.example/b\">B</a>"},
    {"container", "<div class=\"signup\"><p>Join", "<div class=\"signup\"><p>Join</div>"},
    {"table", "<table><tr><td>Join", "<table><tr><td>Join</table>"},
    {"one stray end tag", "<p>Join</p></div>", "<p>Join</p>"},
    {"stray end tags", "</div></div></div>", ""},
    {"stray end tag after a whole box", "<div><p>Join</p></div></div>", "<div><p>Join</p></div>"},
};

class LeftOpen : public ::testing::TestWithParam<Paste> {};

TEST_P(LeftOpen, theCheckSaysWhenThePrivacyNoteLeavesItsPlace) {
    // The same loop as for PageSurvives, but judged by the note's place rather than only its
    // presence.
    expectTheCheckSaysWhatThePageShows(GetParam(), saysPageIsHarmed, privacyNoteInPlace);
}

INSTANTIATE_TEST_SUITE_P(FormCheck, LeftOpen, ::testing::ValuesIn(kLeftOpen), test::CaseName<Paste>);

TEST(PageSurvives, realEmbedsLeaveThePageWhole) {
    // Scripts with "<!--" and markup in strings, svg icons with titles, comments and CDATA in svg.
    const std::string code =
        "<!-- Begin --><div class=\"x\"><svg viewBox=\"0 0 1 1\"><title>Icon</title><style>.a{}</style>"
        "<![CDATA[ x ]]><path d=\"M0 0\"/></svg>" +
        std::string(kForm) +
        "<script><!--\nif (a < b && c > d) { s = '</div>'; }\n//--></script><script>var t = '<!--';</script></div>";
    // Every template must still show the note with this code.
    for (const auto& path : templates()) {
        TPageSettings settings;
        settings.memAutoresponder = code;
        EXPECT_TRUE(pageShowsPrivacyNote(GeneratePage(ReadFileBytes(path), settings))) << path.filename();
    }
    // Both predicates must stay silent, so neither the strict nor the wide reading of harm may
    // flag code that a browser reads as whole.
    EXPECT_FALSE(saysPageBreaks(code));
    EXPECT_FALSE(saysPageIsHarmed(code));
    // The note must also stay in its box, outside any link or hidden element.
    for (const auto& path : templates()) {
        TPageSettings settings;
        settings.memAutoresponder = code;
        EXPECT_TRUE(privacyNoteInPlace(GeneratePage(ReadFileBytes(path), settings))) << path.filename();
    }
}

} // namespace
} // namespace optiloom
