// The form check's finding on code that makes the page wider than a phone, on embeds in the shapes the services
// publish, and its silence on fluid code.
#include "formcheck/form_check.h"
#include "formcheck/phone_width.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace optiloom {
namespace {

// Keeps only the WiderThanPhone messages, in the order CheckFormCode returns them, and requires
// each to be a Warning.
std::vector<std::string> wideFindings(std::string_view code) {
    std::vector<std::string> messages;
    for (const FormFinding& finding : CheckFormCode(code)) {
        if (finding.kind == FormFindingKind::WiderThanPhone) {
            // A failure here is reported at this line rather than the caller's, so the row's
            // description streamed by the caller is what identifies the row.
            EXPECT_EQ(finding.severity, FindingSeverity::Warning);
            messages.push_back(finding.message);
        }
    }
    return messages;
}

// Mailchimp's classic embed with its form width set to 600 px, as the form builder writes it.
constexpr const char* kMailchimp600 = R"(<!-- Begin Mailchimp Signup Form -->
<link href="//cdn-images.mailchimp.com/embedcode/classic-061523.css" rel="stylesheet" type="text/css">
<style type="text/css">
	#mc_embed_signup{background:#fff; false;clear:left; font:14px Helvetica,Arial,sans-serif; width: 600px;}
	/* Add your own Mailchimp form style overrides in your site stylesheet or in this style block.
	   We recommend moving this block and the preceding CSS link to the HEAD of your HTML file. */
</style>
<div id="mc_embed_signup">
<form action="https://example.us21.list-manage.com/subscribe/post?u=0123456789abcdef&amp;id=abcdef0123" method="post" id="mc-embedded-subscribe-form" name="mc-embedded-subscribe-form" class="validate" target="_blank">
<div id="mc_embed_signup_scroll"><h2>Subscribe</h2>
<div class="mc-field-group"><label for="mce-EMAIL">Email Address</label>
<input type="email" name="EMAIL" class="required email" id="mce-EMAIL" required="" value=""></div>
<div aria-hidden="true" style="position: absolute; left: -5000px;"><input type="text" name="b_0123456789abcdef_abcdef0123" tabindex="-1" value=""></div>
<div class="clear"><input type="submit" name="subscribe" id="mc-embedded-subscribe" class="button" value="Subscribe"></div>
</div>
</form>
</div>
<!--End mc_embed_signup-->)";

// A hand-made wrapper that keeps its form at least 500 px wide.
constexpr const char* kMinWidthWrapper =
    R"(<div class="signup-box" style="min-width: 500px; padding: 20px; border: 1px solid #ccc">
<form method="post" action="https://www.aweber.com/scripts/addlead.pl">
<input type="hidden" name="listname" value="awlist123">
<label for="e">Email</label> <input id="e" type="email" name="email">
<input type="submit" value="Get it">
</form>
</div>)";

// Table layout from an older service's builder: a 550 px table, its cells fluid.
constexpr const char* kWideTable = R"(<form method="post" action="https://app.getresponse.com/add_subscriber.html">
<table width="550" cellpadding="4"><tr><td width="30%"><label for="em">Email:</label></td>
<td><input id="em" type="text" name="email"></td></tr>
<tr><td colspan="2"><input type="hidden" name="campaign_token" value="Ab12"><input type="submit" value="Sign up"></td></tr></table>
</form>)";

// A fluid form: capped at 600 px but never wider than its column, a frame capped likewise, rules for wide screens.
constexpr const char* kFluid = R"(<style>
.optin-form { max-width: 600px; width: 100%; margin: 0 auto; }
.optin-form input[type=email] { width: 100%; }
@media (min-width: 768px) { .optin-form { min-width: 640px; } }
</style>
<div class="optin-form" style="max-width: 600px; width: 100%">
<form method="post" action="https://example.us21.list-manage.com/subscribe/post?u=0123456789abcdef&amp;id=abcdef0123">
<label for="m">Email</label><input id="m" type="email" name="EMAIL"><input type="submit" value="Join">
</form>
</div>
<iframe width="540" height="305" title="Sign up" src="https://sibforms.com/serve/MUIFAxyz" frameborder="0" scrolling="auto" allowfullscreen style="display: block;margin-left: auto;margin-right: auto;max-width: 100%;"></iframe>
<div style="width: 320px; min-width: 18em">narrow enough</div>)";

TEST(PhoneWidth, flagsRealLookingEmbedsThatAreWiderThanAPhone) {
    const struct {
        const char* what;
        const char* code;
        std::vector<std::string> expected;
    } rows[] = {
        {"Mailchimp, form width 600 px",
         kMailchimp600,
         {"The code's style rule for #mc_embed_signup (the style sheet at line 3, column 24) is 600 px wide (width: "
          "600px): a phone's screen is 360 to 430 px wide, so the page scrolls sideways there and cuts off its "
          "headline and bullets. Change it to \"width: 100%; max-width: 600px\"."}},
        {"min-width wrapper",
         kMinWidthWrapper,
         {"The code's <div class=\"signup-box\"> (line 1, column 1) has min-width: 500px, so it is never narrower "
          "than 500 px: a phone's screen is 360 to 430 px wide, so the page scrolls sideways there and cuts off its "
          "headline and bullets. Remove the min-width, or write \"width: 100%; max-width: 500px\" instead."}},
        {"550 px table",
         kWideTable,
         {"The code's <table> (line 2, column 1) is 550 px wide (width=\"550\"): a phone's screen is 360 to 430 px "
          "wide, so the page scrolls sideways there and cuts off its headline and bullets. Change it to "
          "width=\"100%\" and add style=\"max-width: 550px\"."}},
        {"fluid code", kFluid, {}},
    };
    for (const auto& row : rows) {
        // Vectors are compared whole, so both a missing message and an extra one fail.
        EXPECT_EQ(wideFindings(row.code), row.expected) << row.what;
    }
}

TEST(PhoneWidth, readsLengthsInTheirUnits) {
    // em and rem count 16 px (30em is 480), pt counts 4/3 px (300pt is 400) and in counts 96 px
    // (5in is 480). Spaces around the value are ignored. A bare 0 is 0, while a bare 600, a
    // percentage, auto, vw and calc() all give -1, meaning no fixed pixel width.
    const std::pair<const char*, double> rows[] = {
        {"600px", 600}, {" 30em ", 480}, {"25rem", 400}, {"300pt", 400},           {"5in", 480}, {"0", 0},
        {"100%", -1},   {"auto", -1},    {"90vw", -1},   {"calc(100% - 2em)", -1}, {"600", -1},
    };
    for (const auto& [value, pixels] : rows) {
        // EXPECT_DOUBLE_EQ allows a difference of a few units in the last place, so unit
        // conversions that round slightly still pass.
        EXPECT_DOUBLE_EQ(form_checking::CssPixels(value), pixels) << value;
    }
}

TEST(PhoneWidth, namesTheFirstFewElementsOnly) {
    std::string code = "<form method=\"post\" action=\"https://example.com/s\"><input type=\"email\" name=\"email\" "
                       "aria-label=\"Email\"><input type=\"submit\" value=\"Go\"></form>\n";
    for (int i = 0; i < 20; ++i) {
        code += "<div id=\"w" + std::to_string(i) + "\" style=\"width: 700px\"></div>\n";
    }
    const std::vector<std::string> found = wideFindings(code);
    // Twenty 700 px divs yield five messages, so findings of this kind are capped and the earliest
    // elements are the ones named. ASSERT keeps front() from running on an empty vector.
    ASSERT_EQ(found.size(), 5u);
    EXPECT_TRUE(found.front().starts_with("The code's <div id=\"w0\"> (line 2, column 1) is 700 px wide"));
}

} // namespace
} // namespace optiloom
