// The form code check on snippets in the shape the big e-mail services publish, and on broken code.
#include "formcheck/form_check.h"

#include "support/case_name.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace optiloom {
namespace {

using Kind = FormFindingKind;

std::vector<Kind> kinds(std::string_view code) {
    std::vector<Kind> found;
    for (const FormFinding& finding : CheckFormCode(code)) {
        found.push_back(finding.kind);
    }
    return found;
}

struct Case {
    const char* what;
    const char* code;
    std::vector<Kind> expected;
};

// Mailchimp's embedded form: hosted action with &amp;, a labelled EMAIL field, an aria-hidden honeypot with
// tabindex -1, a submit input and the validation script.
constexpr const char* kMailchimp = R"(<!-- Begin Mailchimp Signup Form -->
<div id="mc_embed_signup">
<form action="https://example.us21.list-manage.com/subscribe/post?u=0123456789abcdef&amp;id=abcdef0123&amp;f_id=00aa" method="post" id="mc-embedded-subscribe-form" name="mc-embedded-subscribe-form" class="validate" target="_blank">
<div id="mc_embed_signup_scroll"><h2>Subscribe</h2>
<div class="mc-field-group"><label for="mce-EMAIL">Email Address <span class="asterisk">*</span></label>
<input type="email" name="EMAIL" class="required email" id="mce-EMAIL" required="" value=""></div>
<div id="mce-responses" class="clear foot"><div class="response" id="mce-error-response" style="display: none;"></div></div>
<div aria-hidden="true" style="position: absolute; left: -5000px;"><input type="text" name="b_0123456789abcdef_abcdef0123" tabindex="-1" value=""></div>
<div class="clear foot"><input type="submit" name="subscribe" id="mc-embedded-subscribe" class="button" value="Subscribe"></div>
</div></form></div>
<script type="text/javascript" src="//s3.amazonaws.com/downloads.mailchimp.com/js/mc-validate.js"></script>
<!--End mc_embed_signup-->)";

// Kit's HTML form: an aria-label instead of a label, the field named email_address.
constexpr const char* kKitHtml =
    R"(<form action="https://app.kit.com/forms/1234567/subscriptions" class="seva-form formkit-form" method="post" data-sv-form="1234567" data-uid="a1b2c3d4e5" data-format="inline" data-version="5">
<div data-style="clean"><ul class="formkit-alert formkit-alert-error" data-element="errors" data-group="alert"></ul>
<div data-element="fields" class="seva-fields formkit-fields"><div class="formkit-field">
<input class="formkit-input" name="email_address" aria-label="Email Address" placeholder="Email Address" required="" type="email"></div>
<button data-element="submit" class="formkit-submit"><span>Subscribe</span></button></div></div></form>)";

// Kit's JavaScript embed: the form exists only once the script has run.
constexpr const char* kKitScript =
    R"(<script async data-uid="a1b2c3d4e5" src="https://example.kit.com/a1b2c3d4e5/index.js"></script>)";

// AWeber's raw HTML form: hidden meta fields, a label for the email input, an older plain-http action.
constexpr const char* kAweberHttp =
    R"(<form method="post" class="af-form-wrapper" accept-charset="UTF-8" action="http://www.aweber.com/scripts/addlead.pl">
<div style="display: none;"><input type="hidden" name="meta_web_form_id" value="123456789" />
<input type="hidden" name="listname" value="awlist1234567" /><input type="hidden" name="redirect" value="https://www.aweber.com/thankyou-coi.htm?m=text" id="redirect_0a1b" />
<input type="hidden" name="meta_required" value="name,email" /></div>
<div id="af-form-123456789" class="af-form"><div id="af-body-123456789" class="af-body af-standards">
<div class="af-element"><label class="previewLabel" for="awf_field-1">Name:</label>
<input id="awf_field-1" type="text" name="name" class="text" value="" tabindex="500" /></div>
<div class="af-element"><label class="previewLabel" for="awf_field-2">Email:</label>
<input class="text" id="awf_field-2" type="email" name="email" value="" tabindex="501" /></div>
<input name="submit" class="submit" type="submit" value="Submit" tabindex="502" /></div></div></form>)";

// AWeber's JavaScript snippet: an inline loader that fetches the form from forms.aweber.com.
constexpr const char* kAweberScript = R"(<div class="AW-Form-123456789"></div>
<script type="text/javascript">(function(d, s, id) { var js, fjs = d.getElementsByTagName(s)[0];
if (d.getElementById(id)) return; js = d.createElement(s); js.id = id;
js.src = "//forms.aweber.com/form/89/123456789.js"; fjs.parentNode.insertBefore(js, fjs);
}(document, "script", "aweber-wjs-abcdef"));</script>)";

// GetResponse's plain form: unlabelled text input named email, no method.
constexpr const char* kGetResponse =
    R"(<form action="https://app.getresponse.com/add_subscriber.html" accept-charset="utf-8">
Email: <input type="text" name="email"/>
<input type="hidden" name="campaign_token" value="AbCdE" />
<input type="submit" value="Subscribe"/></form>)";

// MailerLite's embedded form: fields[email], aria-label, hidden inputs.
constexpr const char* kMailerLite =
    R"(<form class="ml-block-form" action="https://assets.mailerlite.com/jsonp/123456/forms/98765432/subscribe" data-code="" method="post" target="_blank">
<div class="ml-form-formContent"><div class="ml-form-fieldRow ml-last-item"><div class="ml-field-group ml-field-email ml-validate-email ml-validate-required">
<input aria-label="email" aria-required="true" type="email" class="form-control" data-inputmask="" name="fields[email]" placeholder="Email" autocomplete="email">
</div></div></div><input type="hidden" name="ml-submit" value="1"><div class="ml-form-embedSubmit">
<button type="submit" class="primary">Subscribe</button></div><input type="hidden" name="anticsrf" value="true"></form>)";

// Brevo's form: upper-case POST, a type=text EMAIL field with a label, a honeypot hidden by its class.
constexpr const char* kBrevo = R"(<div id="sib-form-container" class="sib-form-container">
<form id="sib-form" method="POST" action="https://a1b2c3.sibforms.com/serve/MUIFAAbbCC" data-type="subscription">
<div class="sib-input sib-form-block"><div class="form__entry entry_block"><div class="form__label-row">
<label class="entry__label" for="EMAIL" data-required="*">Enter your email address to subscribe</label>
<div class="entry__field"><input class="input" type="text" id="EMAIL" name="EMAIL" autocomplete="off" placeholder="EMAIL" data-required="true" required /></div>
</div></div></div>
<input type="text" name="email_address_check" value="" class="input--hidden">
<input type="hidden" name="locale" value="en">
<button class="sib-form-block__button" form="sib-form" type="submit">SUBSCRIBE</button>
</form></div>)";

// ActiveCampaign's form: hidden account fields, a labelled email input named "email".
constexpr const char* kActiveCampaign =
    R"(<form method="POST" action="https://example.activehosted.com/proc.php" id="_form_1_" class="_form _form_1 _inline-form _dark" novalidate>
<input type="hidden" name="u" value="1" /><input type="hidden" name="f" value="1" />
<input type="hidden" name="s" /><input type="hidden" name="c" value="0" /><input type="hidden" name="m" value="0" />
<input type="hidden" name="act" value="sub" /><input type="hidden" name="v" value="2" />
<div class="_form-content"><div class="_form_element _x123 _full_width"><label for="email" class="_form-label">Email*</label>
<div class="_field-wrapper"><input type="text" id="email" name="email" placeholder="Type your email" required/></div></div>
<div class="_button-wrapper _full_width"><button id="_form_1_submit" class="_submit" type="submit">Submit</button></div></div></form>)";

// ActiveCampaign's script embed.
constexpr const char* kActiveCampaignScript = R"(<div class="_form_1"></div>
<script src="https://example.activehosted.com/f/embed.php?id=1" type="text/javascript" charset="utf-8"></script>)";

const std::vector<Case>& cases() {
    static const std::vector<Case> kCases = {
        {"Mailchimp embed", kMailchimp, {Kind::AllWell}},
        {"Kit HTML form", kKitHtml, {Kind::AllWell}},
        {"Kit script embed", kKitScript, {Kind::ScriptOnlyForm, Kind::Service}},
        {"AWeber plain http form", kAweberHttp, {Kind::PlainHttpAction, Kind::Service}},
        {"AWeber script embed", kAweberScript, {Kind::ScriptOnlyForm, Kind::Service}},
        {"GetResponse without method or label",
         kGetResponse,
         {Kind::MethodNotPost, Kind::UnlabelledField, Kind::Service}},
        {"MailerLite embed", kMailerLite, {Kind::AllWell}},
        {"Brevo embed", kBrevo, {Kind::AllWell}},
        {"ActiveCampaign form", kActiveCampaign, {Kind::AllWell}},
        {"ActiveCampaign script embed", kActiveCampaignScript, {Kind::ScriptOnlyForm, Kind::Service}},
        {"bare form to an unknown host",
         R"(<form action="https://forms.example.org/join" method="post">
<label>Your e-mail <input type="email" name="addr"></label><button>Join</button></form>)",
         {Kind::AllWell}},
        {"no form at all", "<p>Sign up below!</p><input type=email placeholder=Email>", {Kind::NoForm}},
        {"form without action", "<form method=post><input type=email aria-label=Email></form>", {Kind::NoAction}},
        {"empty action",
         "<form action=\"  \" method=post><input type=email aria-label=Email></form>",
         {Kind::NoAction}},
        {"relative action",
         "<form action=\"/subscribe.php\" method=post><input type=email aria-label=E></form>",
         {Kind::RelativeAction}},
        {"mailto action",
         "<form action=\"MAILTO:me@example.com\" method=post><input type=email aria-label=E></form>",
         {Kind::NonWebAction}},
        {"protocol-relative action to a service",
         "<form action=\"//example.us1.list-manage.com/subscribe/post?u=1\" method=post>"
         "<input type=email aria-label=E></form>",
         {Kind::ProtocolRelativeAction, Kind::Service}},
        {"GET method",
         "<form action=https://x.example/s method=get><input type=email aria-label=E></form>",
         {Kind::MethodNotPost}},
        {"no email field",
         "<form action=https://x.example/s method=post><input name=first aria-label=Name></form>",
         {Kind::NoEmailField}},
        {"email field only as a honeypot",
         "<form action=https://x.example/s method=post><input name=email tabindex=-1></form>",
         {Kind::NoEmailField}},
        {"unclosed form",
         "<form action=https://x.example/s method=post><input type=email aria-label=E>",
         {Kind::UnbalancedForms}},
        {"nested form",
         "<form action=https://x.example/s method=post><form><input type=email aria-label=E></form>"
         "</form>",
         {Kind::UnbalancedForms}},
        {"duplicate ids",
         "<form action=https://x.example/s method=post id=f><input type=email id=f aria-label=E></form><p id=f>",
         {Kind::DuplicateId}},
        {"unlabelled fields, labels after the field count",
         "<form action=https://x.example/s method=post><input type=email id=e><input name=phone><select name=s>"
         "</select><textarea name=t></textarea><input type=checkbox name=ok></form><label for=e>E-mail</label>",
         {Kind::UnlabelledField, Kind::UnlabelledField, Kind::UnlabelledField, Kind::UnlabelledField}},
        {"form in a comment is no form",
         "<!-- <form action=https://x.example/s method=post></form> -->",
         {Kind::NoForm}},
        {"form written by a script's text is no form element",
         "<script>document.write('<form action=\"https://x.example\">')</script>",
         {Kind::ScriptOnlyForm}},
        {"quoted > in an attribute",
         R"(<form action="https://x.example/s?a=>b" method="post" data-x='<input>'>
<input type="email" aria-label="a > b"></form>)",
         {Kind::AllWell}},
        {"upper-case unquoted attributes",
         "<FORM ACTION=HTTPS://X.EXAMPLE/S METHOD=POST><INPUT TYPE=EMAIL "
         "PLACEHOLDER=Email></FORM>",
         {Kind::AllWell}},
        {"broken ending: the form's tag is cut off", "<p>Join:</p><form action=\"https://x.example/s", {Kind::NoForm}},
    };
    return kCases;
}

class FormCheckCases : public ::testing::TestWithParam<Case> {};

TEST_P(FormCheckCases, findsWhatMatters) {
    EXPECT_EQ(kinds(GetParam().code), GetParam().expected) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(FormCheck, FormCheckCases, ::testing::ValuesIn(cases()), test::CaseName<Case>);

std::vector<std::string> messages(std::string_view code) {
    std::vector<std::string> found;
    for (const FormFinding& finding : CheckFormCode(code)) {
        found.push_back(finding.message);
    }
    return found;
}

TEST(FormCheck, allWell_isOneLineNamingTheService) {
    EXPECT_EQ(messages(kMailchimp), std::vector<std::string>{"The form code looks right; it signs visitors up with "
                                                             "Mailchimp (example.us21.list-manage.com)."});
    EXPECT_EQ(messages("<form action=https://x.example/s method=post><input type=email aria-label=E></form>"),
              std::vector<std::string>{"The form code looks right."});
}

TEST(FormCheck, messagesNameTheProblem) {
    const auto found = messages(kGetResponse);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0], "The form has no method, so it sends with GET: e-mail services expect method=\"post\".");
    EXPECT_EQ(found[1], "The field \"email\" has no label, aria-label or placeholder: visitors and screen readers "
                        "cannot tell what to type there.");
    EXPECT_EQ(found[2], "The form signs visitors up with GetResponse (app.getresponse.com).");
    EXPECT_EQ(messages(kAweberScript)[0],
              "The form exists only as a script loaded from the network (forms.aweber.com): it will not show when "
              "the page is opened offline, and some web hosts strip scripts. Use your service's plain HTML form "
              "code if it offers one.");
    EXPECT_EQ(messages("<form action=\"mailto:a@b.c\" method=dialog><input type=email aria-label=E></form>"),
              (std::vector<std::string>{
                  "The form's action starts with \"mailto:\", not http:// or https://: browsers will not send the "
                  "sign-up to your e-mail service.",
                  "The form's method is \"dialog\": e-mail services expect method=\"post\"."}));
}

TEST(FormCheck, severalForms_areNumbered) {
    const auto found = messages("<form action=https://x.example/a method=post><input type=email aria-label=E>"
                                "</form><form action=/b method=post><input type=email aria-label=E></form>");
    EXPECT_EQ(found, std::vector<std::string>{"Form 2: The form's action is a relative address: on your page it "
                                              "points into your own site, not to your e-mail service."});
}

TEST(FormCheck, longListsAreSummedUp) {
    std::string code = "<form action=https://x.example/s method=post><input type=email aria-label=E>";
    for (int i = 0; i < 8; ++i) {
        code += "<input name=f" + std::to_string(i) + ">";
    }
    code += "</form>";
    const auto found = messages(code);
    ASSERT_EQ(found.size(), 6u);
    EXPECT_EQ(found.back(), "... and 3 more fields without a label.");
}

TEST(FormCheck, emptyCode_hasNoFindings) {
    EXPECT_TRUE(CheckFormCode("").empty());
    EXPECT_TRUE(CheckFormCode(" \r\n\t").empty());
}

TEST(FormCheck, serviceTable_matchesHostsAndTheirSubdomainsOnly) {
    EXPECT_EQ(EmailServiceOfHost("us1.list-manage.com"), "Mailchimp");
    EXPECT_EQ(EmailServiceOfHost("list-manage.com"), "Mailchimp");
    EXPECT_EQ(EmailServiceOfHost("www.aweber.com"), "AWeber");
    EXPECT_EQ(EmailServiceOfHost("x.sibforms.com"), "Brevo");
    EXPECT_EQ(EmailServiceOfHost("notaweber.com"), "");
    EXPECT_EQ(EmailServiceOfHost("aweber.com.evil.example"), "");
    EXPECT_EQ(EmailServiceOfHost(""), "");
}

TEST(FormCheck, deepAndBrokenNesting_staysLinear) {
    // Many open elements and many end tags that close nothing: each end tag must not search the whole stack.
    std::string code = "<form action=https://x.example/s method=post><input type=email aria-label=E></form>";
    for (int i = 0; i < 200000; ++i) {
        code += "<div>";
    }
    for (int i = 0; i < 200000; ++i) {
        code += "</span>";
    }
    EXPECT_EQ(kinds(code), std::vector<Kind>{Kind::AllWell});
}

} // namespace
} // namespace optiloom
