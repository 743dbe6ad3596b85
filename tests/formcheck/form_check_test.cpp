// The form code check on snippets in the shape the big e-mail services publish, and on broken code.
#include "formcheck/form_check.h"

#include "support/case_name.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stop_token>
#include <string>
#include <vector>

namespace optiloom {
namespace {

using Kind = FormFindingKind;

// Reduces the findings to their kinds, in the order CheckFormCode returns them. A case's expected
// list therefore checks which findings appear and also their order.
std::vector<Kind> kinds(std::string_view code) {
    std::vector<Kind> found;
    // The one-argument call is used here, with no stop token.
    for (const FormFinding& finding : CheckFormCode(code)) {
        found.push_back(finding.kind);
    }
    return found;
}

// One table row: a description shown on failure, the code checked, and the kinds expected, in
// output order.
struct Case {
    const char* what;
    std::string code;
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

// Services' codes in the shapes their help pages and public sites show.
constexpr const char* kMailerLiteScript = R"(<div class="ml-embedded" data-form="AbCdE1"></div>
<script>(function(w,d,e,u,f,l,n){w[f]=w[f]||function(){(w[f].q=w[f].q||[]).push(arguments);},l=d.createElement(e),l.async=1,l.src=u,n=d.getElementsByTagName(e)[0],n.parentNode.insertBefore(l,n);})(window,document,'script','https://assets.mailerlite.com/js/universal.js','ml');
ml('account', '123456');</script>)";

// The same loader as kMailerLiteScript but with no embedded div for a form to appear in. The table
// expects PopupScript for it instead of Service and ScriptOnlyForm.
constexpr const char* kMailerLitePopup =
    R"(<script>(function(w,d,e,u,f,l,n){l=d.createElement(e),l.async=1,l.src=u,n=d.getElementsByTagName(e)[0],n.parentNode.insertBefore(l,n);})(window,document,'script','https://assets.mailerlite.com/js/universal.js','ml');
ml('account', '123456');</script>)";

// An iframe with no title attribute. It is 540 wide, yet the table expects no WiderThanPhone,
// unlike the 480-wide kSubstack; the sizing difference between the two is this frame's max-width:
// 100% style.
constexpr const char* kBrevoIframe =
    R"(<iframe width="540" height="305" src="https://a1b2c3.sibforms.com/serve/MUIFAAbbCC" frameborder="0" scrolling="auto" allowfullscreen style="display: block;margin-left: auto;margin-right: auto;max-width: 100%;"></iframe>)";

// The widget script's src begins with //, which the table reports as LoaderProtocolRelative ahead
// of the service and script-only findings.
constexpr const char* kConstantContactScript = R"(<!-- Begin Constant Contact Active Forms -->
<script> var _ctct_m = "0a1b2c3d4e5f"; </script>
<script id="signupScript" src="//static.ctctcdn.com/js/signup-form-widget/current/signup-form-widget.min.js" async defer></script>
<!-- End Constant Contact Active Forms -->
<div class="ctct-inline-form" data-form-id="0a1b2c3d-0000-1111-2222-333344445555"></div>)";

// The email input's only visible text sits in a font element beside it, not in a label, so the
// table expects UnlabelledField and then Service.
constexpr const char* kConstantContactLegacy =
    R"(<form name="ccoptin" action="https://visitor.r20.constantcontact.com/d.jsp" target="_blank" method="post">
<input type="hidden" name="llr" value="abcdefg"><input type="hidden" name="m" value="1100"><input type="hidden" name="p" value="oi">
<font face="Arial" size="2">Email:</font> <input type="text" name="ea" size="20" value="">
<input type="submit" name="go" value="Go" class="submit"></form>)";

// A lone async script with a data-form attribute; the table treats it as a form that exists only
// once the script runs.
constexpr const char* kEmailOctopusScript =
    R"(<script async src="https://eocampaign1.com/form/0a1b2c3d-0000-11ee-8888-0123456789ab.js" data-form="0a1b2c3d-0000-11ee-8888-0123456789ab"></script>)";

// A labelled email field plus an aria-hidden, tabindex -1 input with an hp-prefixed name. Only
// AllWell and Honeypot are expected, so the trap field must not be counted as an unlabelled field.
constexpr const char* kEmailOctopusForm =
    R"(<form method="post" action="https://emailoctopus.com/lists/0a1b2c3d-0000/members/embedded/1.3/add" class="emailoctopus-form">
<div class="emailoctopus-form-row"><label for="field_0">Email address</label><input id="field_0" name="field_0" type="email" placeholder="" required="required"></div>
<div aria-hidden="true" class="emailoctopus-form-row-hp"><input type="text" name="hpc4b27b6e-eb38-11e9-be00-06b4694bee2a" tabindex="-1" autocomplete="nope"></div>
<div class="emailoctopus-form-row-subscribe"><input type="hidden" name="successRedirectUrl"><button type="submit">Subscribe</button></div></form>)";

// The raw-string delimiter is html because the onsubmit text contains )" which would end a plain
// R"( literal early.
constexpr const char* kButtondown =
    R"html(<form action="https://buttondown.com/api/emails/embed-subscribe/example" method="post" target="popupwindow" onsubmit="window.open('https://buttondown.com/example', 'popupwindow')" class="embeddable-buttondown-form">
<label for="bd-email">Enter your email</label><input type="email" name="email" id="bd-email" />
<input type="submit" value="Subscribe" /><p><a href="https://buttondown.com/refer/example" target="_blank">Powered by Buttondown.</a></p></form>)html";

// 480 px wide and untitled, so IframeWithoutTitle and WiderThanPhone are expected before
// IframeEmbed; the frame's fields cannot be checked.
constexpr const char* kSubstack =
    R"(<iframe src="https://example.substack.com/embed" width="480" height="320" style="border:1px solid #EEE; background:white;" frameborder="0" scrolling="no"></iframe>)";

// Has a title and gives no width, so of the frame findings only IframeEmbed and ThirdPartyHosts
// are expected.
constexpr const char* kBeehiiv =
    R"(<iframe src="https://embeds.beehiiv.com/0a1b2c3d-1111-2222-3333-444455556666?slim=true" data-test-id="beehiiv-embed" height="52" title="Newsletter sign-up" frameborder="0" scrolling="no" style="margin: 0; border-radius: 0px !important; background-color: transparent;"></iframe>)";

// The loader script followed by a div whose class names a form. The same script without that div
// is expected as PopupScript in the table.
constexpr const char* kKlaviyo =
    R"(<script async type="text/javascript" src="https://static.klaviyo.com/onsite/js/klaviyo.js?company_id=AbC123"></script>
<div class="klaviyo-form-XyZ789"></div>)";

// Its action starts with // and its method is GET, giving ProtocolRelativeAction and
// MethodNotPost. No ThirdPartyHosts is expected, since nothing here loads from another site.
constexpr const char* kKlaviyoLegacy =
    R"(<form id="email_signup" class="klaviyo_styling klaviyo_gdpr_embed_AbC123" action="//manage.kmail-lists.com/subscriptions/subscribe" data-ajax-submit="//manage.kmail-lists.com/ajax/subscriptions/subscribe" method="GET" target="_blank" novalidate="novalidate">
<input type="hidden" name="g" value="AbC123"><div class="klaviyo_field_group"><label for="k_id_email">Newsletter</label>
<input type="email" value="" name="email" id="k_id_email" placeholder="Your email" /></div>
<div class="klaviyo_form_actions"><button type="submit" class="klaviyo_submit_button">Subscribe</button></div></form>)";

// A protocol-relative loader followed by an inline script that creates the form by calling into
// it.
constexpr const char* kHubSpot =
    R"(<script charset="utf-8" type="text/javascript" src="//js.hsforms.net/forms/embed/v2.js"></script>
<script>
  hbspt.forms.create({
    region: "na1",
    portalId: "1234567",
    formId: "0a1b2c3d-1111-2222-3333-444455556666"
  });
</script>)";

// A loader with no call that creates a form, expected as TrackingScript rather than any form
// finding.
constexpr const char* kHubSpotTracking =
    R"(<!-- Start of HubSpot Embed Code -->
<script type="text/javascript" id="hs-script-loader" async defer src="//js.hs-scripts.com/1234567.js"></script>
<!-- End of HubSpot Embed Code -->)";

// A honeypot with a label of its own, hidden by display:none and tabindex -1; apart from that the
// form is expected to be AllWell.
constexpr const char* kDrip =
    R"(<form action="https://www.getdrip.com/forms/123456789/submissions" method="post" data-drip-embedded-form="123456789">
<h3 data-drip-attribute="headline">Join the list</h3>
<div><label for="drip-email">Email Address</label><br /><input type="email" id="drip-email" name="fields[email]" value="" /></div>
<div style="display: none;" aria-hidden="true"><label for="website">Website</label><br /><input type="text" id="website" name="website" tabindex="-1" autocomplete="false" value="" /></div>
<div><input type="submit" value="Sign Up" data-drip-attribute="sign-up-button" /></div></form>)";

// The Email label neither wraps the input nor names an id, and the input has a placeholder, so
// PlaceholderOnlyLabel is expected. The bare & in the action is not expected to raise anything.
constexpr const char* kIContact =
    R"(<form id="ic_signupform" method="POST" action="https://app.icontact.com/icp/core/mycontacts/signup/designer/form/?id=123&cid=456&lid=789">
<div class="elcontainer"><div class="form-header"><label>Sign Up</label></div>
<div class="form-group" data-validation-type="1" data-label="Email"><label>Email</label><input type="text" placeholder="Email" name="data[email]"></div>
<div class="submit-container"><input type="submit" value="Submit" class="btn btn-submit"></div></div></form>)";

// An untitled iframe at width 100%, which is not expected to count as wider than a phone. The
// script beside it adds no form finding of its own.
constexpr const char* kMailjet =
    R"(<iframe data-w-type="embedded" frameborder="0" scrolling="no" marginheight="0" marginwidth="0" src="https://x1y2z.mjt.lu/wgt/x1y2z/0a1/form?c=1234abcd" width="100%" style="height: 0;"></iframe>
<script type="text/javascript" src="https://app.mailjet.com/pas-nc-embedded-v1.js"></script>)";

// The script address appears only as a // string inside the inline code, yet it is still expected
// to be reported as LoaderProtocolRelative.
constexpr const char* kMoosend = R"(<script>
!function(t,n,e,o,a){function d(t){var n=~~(Date.now()/3e5),o=document.createElement(e);o.async=!0,o.src=t+"?ts="+n;var a=document.getElementsByTagName(e)[0];a.parentNode.insertBefore(o,a)}t.MooTrackerObject=a,t[a]=t[a]||function(){return t[a].q?void t[a].q.push(arguments):void(t[a].q=[arguments])},window.attachEvent?window.attachEvent("onload",d.bind(this,o)):window.addEventListener("load",d.bind(this,o),!1)}(window,document,"script","//cdn.stat-track.com/statics/moosend-tracking.min.js","mootrack");
mootrack('loadForm', '0a1b2c3d');
</script>
<div data-mooform-id="0a1b2c3d-1111-2222-3333-444455556666"></div>)";

// An inline loader with an https address and a div carrying a form id: a script-only form with no
// protocol finding.
constexpr const char* kSender = R"(<script>
(function (s, e, n, d, er) { s['Sender'] = er; s[er] = s[er] || function () { (s[er].q = s[er].q || []).push(arguments) }, s[er].l = 1 * new Date(); var a = e.createElement(n), m = e.getElementsByTagName(n)[0]; a.async = 1; a.src = d; m.parentNode.insertBefore(a, m) })(window, document, 'script', 'https://cdn.sender.net/accounts_resources/universal.js', 'sender');
sender('0a1b2c3d4e5f')
</script>
<div style="text-align: left" class="sender-form-field" data-sender-form-id="ab12cd34"></div>)";

// A launcher that pushes settings but leaves no element for a form, expected as PopupScript.
constexpr const char* kOmnisend = R"(<script type="text/javascript">
window.omnisend = window.omnisend || []; omnisend.push(["accountID", "0a1b2c3d4e5f"]); omnisend.push(["track", "$pageViewed"]);
!function(){var e=document.createElement("script");e.type="text/javascript",e.async=!0,e.src="https://omnisnippet1.com/inshop/launcher-v2.js";var t=document.getElementsByTagName("script")[0];t.parentNode.insertBefore(e,t)}();
</script>)";

// The label is a sibling of the input, with neither for nor wrapping. There is no placeholder, so
// UnlabelledField is expected rather than PlaceholderOnlyLabel.
constexpr const char* kSendPulse =
    R"(<form action="https://login.sendpulse.com/forms/simple/u/eyJ1c2VyX2lkIjoxfQ==" method="post">
<label>Email</label><input type="email" required name="email" />
<input type="hidden" name="sender" value="news@example.com" /><input type="submit" value="Subscribe" /></form>)";

// The script element is created in code as a module with a computed src, and the form is placed
// into a div by a later call.
constexpr const char* kFlodesk = R"(<script>
(function(w, d, t, h, s, n) { w.FlodeskObject = n; var fn = function() { (w[n].q = w[n].q || []).push(arguments); }; w[n] = w[n] || fn; var f = d.getElementsByTagName(t)[0]; var v = '?v=' + Math.floor(new Date().getTime() / (120 * 1000)) * 60; var sm = d.createElement(t); sm.async = true; sm.type = 'module'; sm.src = h + s + '.mjs' + v; f.parentNode.insertBefore(sm, f); })(window, document, 'script', 'https://assets.flodesk.com', '/universal', 'fd');
</script>
<div id="fd-form-0a1b2c3d4e5f"></div>
<script>window.fd('form', { formId: '0a1b2c3d4e5f', containerEl: '#fd-form-0a1b2c3d4e5f' });</script>)";

// A labelled form with its companion script present: AllWell with ThirdPartyHosts for the script.
// A case further down, with a js-cm-form and no such script, expects RequiredScriptMissing
// instead.
constexpr const char* kCampaignMonitor =
    R"(<form class="js-cm-form" id="subForm" action="https://www.createsend.com/t/subscribeerror?description=" method="post" data-id="A61C50BEC994754B1D79C5819EC1255C">
<div><label>Email </label><input autocomplete="Email" aria-label="Email" class="js-cm-email-input qa-input-email" id="fieldEmail" maxlength="200" name="cm-yddtsd-yddtsd" required="" type="email"></div>
<button type="submit">Subscribe</button></form>
<script type="text/javascript" src="https://js.createsend1.com/javascript/copypastesubscribeformlogic.js"></script>)";

// Its only button is type=button, so nothing submits the form without the script, and NoSubmit
// leads the expected kinds.
constexpr const char* kZoho =
    R"(<form method="POST" id="zcampaignOptinForm" action="https://abcd-zcmp.maillist-manage.com/weboptin.zc" target="_zcSignup">
<input type="text" placeholder="Email" changeitem="SIGNUP_FORM_FIELD" name="CONTACT_EMAIL" id="EMBED_FORM_EMAIL_LABEL" aria-label="Email">
<input type="button" name="SIGNUP_SUBMIT_BUTTON" id="zcWebOptin" value="Join Now">
<input type="hidden" id="fieldBorder" value=""><input type="hidden" name="zc_trackCode" id="zc_trackCode" value="ZCFORMVIEW">
</form>
<script type="text/javascript" src="https://zc1.maillist-manage.com/js/optin.min.js"></script>)";

// The trap email input sits inside a label hidden by display:none !important, and the real field
// is named only by aria-label and title; AllWell with Honeypot is expected.
constexpr const char* kMailPoet =
    R"(<form target="_self" method="post" action="https://blog.example.org/wp-admin/admin-post.php?action=mailpoet_subscription_form" class="mailpoet_form mailpoet_form_form" novalidate>
<input type="hidden" name="data[form_id]" value="1" /><input type="hidden" name="token" value="0a1b2c3d" />
<label class="mailpoet_hp_email_label" style="display: none !important;">Please leave this field empty<input type="email" name="data[email]"/></label>
<div class="mailpoet_paragraph"><input type="email" class="mailpoet_text" name="data[form_field_MGI0NGM_email]" title="Email Address" value="" placeholder="Email Address *" aria-label="Email Address *" /></div>
<div class="mailpoet_paragraph"><input type="submit" class="mailpoet_submit" value="Subscribe!" /></div></form>)";

// A name field and an email field both labelled through for and id, and a display:none honeypot
// that has a label of its own.
constexpr const char* kSendy =
    R"(<form action="https://sendy.example.org/subscribe" method="POST" accept-charset="utf-8">
<label for="name">Name</label><br/><input type="text" name="name" id="name"/><br/>
<label for="email">Email</label><br/><input type="email" name="email" id="email"/><br/>
<div style="display:none;"><label for="hp">HP</label><br/><input type="text" name="hp" id="hp"/></div>
<input type="hidden" name="list" value="AbCdEf123"/><input type="hidden" name="subform" value="yes"/>
<input type="submit" name="submit" id="submit"/></form>)";

// The email and name inputs rely on placeholders alone, and the table expects a single
// PlaceholderOnlyLabel for both. The html delimiter is needed because "(optional)" followed by a
// quote would close an R"( literal.
constexpr const char* kListmonk =
    R"html(<form method="post" action="https://lists.example.org/subscription/form" class="listmonk-form">
<div><h3>Subscribe</h3><input type="hidden" name="nonce" />
<p><input type="email" name="email" required placeholder="E-mail" /></p>
<p><input type="text" name="name" placeholder="Name (optional)" /></p>
<p><input id="0a1b" type="checkbox" name="l" checked value="0a1b2c3d" /><label for="0a1b">Weekly news</label><br /></p>
<input type="submit" value="Subscribe" /></div></form>)html";

// A loader with no form container, expected as PopupScript.
constexpr const char* kMailchimpPopup =
    R"(<script id="mcjs">!function(c,h,i,m,p){m=c.createElement(h),p=c.getElementsByTagName(h)[0],m.async=1,m.src=i,p.parentNode.insertBefore(m,p)}(document,"script","https://chimpstatic.com/mcjs-connected/js/users/0a1b2c/3d4e5f.js");</script>)";

// Visitor-tracking setup calls with no form, expected as TrackingScript.
constexpr const char* kActiveCampaignTracking =
    R"(<script type="text/javascript">(function(e,t,o,n,p,r,i){e.visitorGlobalObjectAlias=n;e[e.visitorGlobalObjectAlias]=e[e.visitorGlobalObjectAlias]||function(){(e[e.visitorGlobalObjectAlias].q=e[e.visitorGlobalObjectAlias].q||[]).push(arguments)};r=t.createElement("script");r.src=o;r.async=true;i=t.getElementsByTagName("script")[0];i.parentNode.insertBefore(r,i)})(window,document,"https://diffuser-cdn.app-us1.com/diffuser/diffuser.js","vgo");
vgo('setAccount', '123456'); vgo('setTrackByDefault', true); vgo('process');</script>)";

// A single https script whose query names a web form, expected as a script-only form.
constexpr const char* kGetResponseScript =
    R"(<script type="text/javascript" src="https://app.getresponse.com/view_webform_v2.js?u=AbC&webforms_id=123456"></script>)";

// A small form that is right, to build the broken ones from.
std::string form(std::string_view attributes, std::string_view inside) {
    return "<form action=\"https://x.example/s\" method=\"post\"" + std::string(attributes) + ">" +
           std::string(inside) + "<button>Join</button></form>";
}

// A label tied to the input by for=e and id=e: the labelled, named email field that the broken
// variants alter.
constexpr const char* kEmailField = "<label for=e>E-mail</label><input type=email name=email id=e>";

// Both tables are function-local statics, built on the first call. kBuilt is declared first
// because kCases reads it by index while being initialised.
const std::vector<Case>& cases() {
    // By index: 0 is the valid form; 1 has an https: action with no slashes; 2 has an action of #;
    // 3 swaps the button for a type=button input. 4 is an email input with no name; 5 has a
    // placeholder as its only label; 6 a label with an empty for; 7 a label that neither wraps nor
    // points. 8 adds an unlabelled checkbox; 9 an off-screen honeypot; 10 a display:none honeypot;
    // 11 an image, a style sheet and an @import from three other hosts.
    static const std::vector<std::string> kBuilt = {
        form("", kEmailField),
        "<form action=\"https:x.example/s\" method=post>" + std::string(kEmailField) + "<button>Join</button></form>",
        "<form action=\"#\" method=post>" + std::string(kEmailField) + "<button>Join</button></form>",
        "<form action=\"https://x.example/s\" method=post>" + std::string(kEmailField) +
            "<input type=button value=Join></form>",
        form("", "<label>E-mail <input type=email></label>"),
        form("", "<input type=email name=email placeholder=E-mail>"),
        form("", "<label for=\"\">E-mail</label><input type=email name=email id=e>"),
        form("", "<label>E-mail</label><input type=email name=email id=e>"),
        form("", std::string(kEmailField) + "<input type=checkbox name=gdpr> I agree"),
        form("",
             std::string(kEmailField) + "<div style=\"position: absolute; left: -5000px\"><input name=b_1_2></div>"),
        form("", std::string(kEmailField) + "<input name=website style=\"display:none\">"),
        form("", std::string(kEmailField) + "<img src=\"https://pixel.example/p.gif\" width=1 height=1>"
                                            "<link rel=stylesheet href=\"https://cdn.example/f.css\">"
                                            "<style>@import url('https://fonts.example/css?family=A');</style>"),
    };
    // Each expected list is in output order. In this table Service never appears beside AllWell: a
    // clean form's AllWell line names the service, while a form with problems gets a separate
    // Service line after them. Honeypot and ThirdPartyHosts can follow AllWell. No list repeats a
    // kind, even where several fields share one, as kListmonk's two placeholder-only inputs show.
    static const std::vector<Case> kCases = {
        {"Mailchimp embed", kMailchimp, {Kind::AllWell, Kind::Honeypot, Kind::ThirdPartyHosts}},
        {"Mailchimp pop-up script", kMailchimpPopup, {Kind::PopupScript, Kind::ThirdPartyHosts}},
        {"Kit HTML form", kKitHtml, {Kind::AllWell}},
        {"Kit script embed", kKitScript, {Kind::Service, Kind::ScriptOnlyForm, Kind::ThirdPartyHosts}},
        {"AWeber plain http form", kAweberHttp, {Kind::PlainHttpAction, Kind::Service}},
        {"AWeber script embed",
         kAweberScript,
         {Kind::LoaderProtocolRelative, Kind::Service, Kind::ScriptOnlyForm, Kind::ThirdPartyHosts}},
        {"GetResponse without method or label",
         kGetResponse,
         {Kind::MethodNotPost, Kind::UnlabelledField, Kind::Service}},
        {"GetResponse script", kGetResponseScript, {Kind::Service, Kind::ScriptOnlyForm, Kind::ThirdPartyHosts}},
        {"MailerLite embed", kMailerLite, {Kind::AllWell}},
        {"MailerLite script embed", kMailerLiteScript, {Kind::Service, Kind::ScriptOnlyForm, Kind::ThirdPartyHosts}},
        {"MailerLite pop-up script", kMailerLitePopup, {Kind::PopupScript, Kind::ThirdPartyHosts}},
        {"Brevo embed", kBrevo, {Kind::AllWell, Kind::Honeypot}},
        {"Brevo iframe", kBrevoIframe, {Kind::IframeWithoutTitle, Kind::IframeEmbed, Kind::ThirdPartyHosts}},
        {"ActiveCampaign form", kActiveCampaign, {Kind::AllWell}},
        {"ActiveCampaign script embed",
         kActiveCampaignScript,
         {Kind::Service, Kind::ScriptOnlyForm, Kind::ThirdPartyHosts}},
        {"ActiveCampaign site tracking", kActiveCampaignTracking, {Kind::TrackingScript, Kind::ThirdPartyHosts}},
        {"Constant Contact script",
         kConstantContactScript,
         {Kind::LoaderProtocolRelative, Kind::Service, Kind::ScriptOnlyForm, Kind::ThirdPartyHosts}},
        {"Constant Contact legacy form", kConstantContactLegacy, {Kind::UnlabelledField, Kind::Service}},
        {"EmailOctopus script", kEmailOctopusScript, {Kind::Service, Kind::ScriptOnlyForm, Kind::ThirdPartyHosts}},
        {"EmailOctopus form", kEmailOctopusForm, {Kind::AllWell, Kind::Honeypot}},
        {"Buttondown form", kButtondown, {Kind::AllWell}},
        // Its frame is 480 px wide, more than a phone's screen.
        {"Substack iframe",
         kSubstack,
         {Kind::IframeWithoutTitle, Kind::WiderThanPhone, Kind::IframeEmbed, Kind::ThirdPartyHosts}},
        {"beehiiv iframe with a title", kBeehiiv, {Kind::IframeEmbed, Kind::ThirdPartyHosts}},
        {"Klaviyo embedded form", kKlaviyo, {Kind::Service, Kind::ScriptOnlyForm, Kind::ThirdPartyHosts}},
        {"Klaviyo script alone is pop-ups",
         R"(<script async src="https://static.klaviyo.com/onsite/js/klaviyo.js?company_id=A"></script>)",
         {Kind::PopupScript, Kind::ThirdPartyHosts}},
        {"Klaviyo legacy form", kKlaviyoLegacy, {Kind::ProtocolRelativeAction, Kind::MethodNotPost, Kind::Service}},
        {"HubSpot form script",
         kHubSpot,
         {Kind::LoaderProtocolRelative, Kind::Service, Kind::ScriptOnlyForm, Kind::ThirdPartyHosts}},
        {"HubSpot tracking code", kHubSpotTracking, {Kind::TrackingScript, Kind::ThirdPartyHosts}},
        {"Drip form", kDrip, {Kind::AllWell, Kind::Honeypot}},
        {"iContact form with a label that labels nothing", kIContact, {Kind::PlaceholderOnlyLabel, Kind::Service}},
        {"Mailjet iframe", kMailjet, {Kind::IframeWithoutTitle, Kind::IframeEmbed, Kind::ThirdPartyHosts}},
        {"Moosend form",
         kMoosend,
         {Kind::LoaderProtocolRelative, Kind::Service, Kind::ScriptOnlyForm, Kind::ThirdPartyHosts}},
        {"Sender form", kSender, {Kind::Service, Kind::ScriptOnlyForm, Kind::ThirdPartyHosts}},
        {"Omnisend launcher is pop-ups", kOmnisend, {Kind::PopupScript, Kind::ThirdPartyHosts}},
        {"SendPulse form with a loose label", kSendPulse, {Kind::UnlabelledField, Kind::Service}},
        {"Flodesk inline form", kFlodesk, {Kind::Service, Kind::ScriptOnlyForm, Kind::ThirdPartyHosts}},
        {"Campaign Monitor form", kCampaignMonitor, {Kind::AllWell, Kind::ThirdPartyHosts}},
        {"Zoho Campaigns form sent by its script", kZoho, {Kind::NoSubmit, Kind::Service, Kind::ThirdPartyHosts}},
        {"MailPoet form", kMailPoet, {Kind::AllWell, Kind::Honeypot}},
        {"Sendy form", kSendy, {Kind::AllWell, Kind::Honeypot}},
        {"listmonk form", kListmonk, {Kind::PlaceholderOnlyLabel, Kind::Service}},
        {"bare form to an unknown host",
         R"(<form action="https://forms.example.org/join" method="post">
<label>Your e-mail <input type="email" name="addr"></label><button>Join</button></form>)",
         {Kind::AllWell}},
        {"Brevo markup with an edited action",
         R"(<form id="sib-form" method="POST" action="https://forms.example.org/join"><label>E-mail <input type="email" name="EMAIL"></label><button>Join</button></form>)",
         {Kind::AllWell}},
        {"no form at all",
         "<p>Sign up below!</p><input type=email placeholder=Email>",
         {Kind::NoForm, Kind::PlaceholderOnlyLabel}},
        {"form without action",
         "<form method=post><input type=email name=e aria-label=Email><button>Go</button></form>",
         {Kind::NoAction}},
        {"empty action",
         "<form action=\"  \" method=post><input type=email name=e aria-label=Email><button>Go</button></form>",
         {Kind::NoAction}},
        {"relative action",
         "<form action=\"/subscribe.php\" method=post><input type=email name=e aria-label=E><button>Go</button></form>",
         {Kind::RelativeAction}},
        {"fragment action", kBuilt[2], {Kind::RelativeAction}},
        {"malformed https action", kBuilt[1], {Kind::MalformedAction}},
        {"mailto action",
         "<form action=\"MAILTO:me@example.com\" method=post><input type=email name=e "
         "aria-label=E><button>Go</button></form>",
         {Kind::NonWebAction}},
        {"PHP in the action",
         "<form action=\"<?php echo $list; ?>\" method=post><input type=email name=e "
         "aria-label=E><button>Go</button></form>",
         {Kind::ServerCodeAction, Kind::NotHtmlCode}},
        {"template tags in the action",
         "<form action=\"{{ signup_url }}\" method=post><input type=email name=e "
         "aria-label=E><button>Go</button></form>",
         {Kind::ServerCodeAction, Kind::NotHtmlCode}},
        {"protocol-relative action to a service",
         "<form action=\"//example.us1.list-manage.com/subscribe/post?u=1\" method=post>"
         "<input type=email name=EMAIL aria-label=E><button>Go</button></form>",
         {Kind::ProtocolRelativeAction, Kind::Service}},
        {"GET method",
         "<form action=https://x.example/s method=get><input type=email name=e aria-label=E><button>Go</button></form>",
         {Kind::MethodNotPost}},
        {"no email field",
         "<form action=https://x.example/s method=post><input name=first aria-label=Name><button>Go</button></form>",
         {Kind::NoEmailField}},
        {"email field only as a honeypot",
         "<form action=https://x.example/s method=post><input name=email tabindex=-1><button>Go</button></form>",
         {Kind::NoEmailField, Kind::Honeypot}},
        {"only a plain button", kBuilt[3], {Kind::NoSubmit}},
        {"email field without a name", kBuilt[4], {Kind::FieldWithoutName}},
        {"placeholder as the only label", kBuilt[5], {Kind::PlaceholderOnlyLabel}},
        {"empty label for", kBuilt[6], {Kind::UnlabelledField}},
        {"label neither wrapping nor pointing", kBuilt[7], {Kind::UnlabelledField}},
        {"checkbox without a label", kBuilt[8], {Kind::UnlabelledField}},
        {"honeypot off screen", kBuilt[9], {Kind::AllWell, Kind::Honeypot}},
        {"honeypot not displayed", kBuilt[10], {Kind::AllWell, Kind::Honeypot}},
        {"pixel, style sheet and font", kBuilt[11], {Kind::AllWell, Kind::ThirdPartyHosts}},
        {"unclosed form",
         "<form action=https://x.example/s method=post><input type=email name=e aria-label=E><button>Go</button>",
         {Kind::UnbalancedForms}},
        {"nested form",
         "<form action=https://x.example/s method=post><form><input type=email name=e "
         "aria-label=E><button>Go</button></form>"
         "</form>",
         {Kind::UnbalancedForms}},
        {"duplicate ids",
         "<form action=https://x.example/s method=post id=f><input type=email name=e id=f "
         "aria-label=E><button>Go</button></form><p id=f>",
         {Kind::DuplicateId}},
        {"unlabelled fields, labels after the field count",
         "<form action=https://x.example/s method=post><input type=email name=e id=e><input name=phone><select name=s>"
         "</select><textarea name=t></textarea><input type=checkbox name=ok><button>Go</button></form><label "
         "for=e>E-mail</label>",
         {Kind::UnlabelledField}},
        {"form in a comment is no form",
         "<!-- <form action=https://x.example/s method=post></form> -->",
         {Kind::NoForm}},
        {"form written by a script's text is no form element",
         "<script>document.write('<form action=\"https://x.example\">')</script>",
         {Kind::ScriptOnlyForm, Kind::ThirdPartyHosts}},
        {"quoted > in an attribute",
         R"(<form action="https://x.example/s?a=>b" method="post" data-x='<input>'>
<input type="email" name="e" aria-label="a > b"><button>Go</button></form>)",
         {Kind::AllWell}},
        {"upper-case unquoted attributes",
         "<FORM ACTION=HTTPS://X.EXAMPLE/S METHOD=POST><LABEL>Email <INPUT TYPE=EMAIL "
         "NAME=E></LABEL><BUTTON>Go</BUTTON></FORM>",
         {Kind::AllWell}},
        {"broken ending: the form's tag is cut off",
         "<p>Join:</p><form action=\"https://x.example/s",
         {Kind::PageSwallowed, Kind::NoForm}},
        {"unclosed comment", "<!-- Begin Signup Form\n<form></form>", {Kind::PageSwallowed, Kind::NoForm}},
        {"unclosed style after a form", (kBuilt[0] + "<style>.x{}"), {Kind::PageSwallowed}},
        {"unclosed template", (kBuilt[0] + "<template><p>"), {Kind::PageSwallowed}},
        {"PHP in the text", (kBuilt[0] + "<p><?= $count ?> readers</p>"), {Kind::NotHtmlCode}},
        {"ASP in the text", (kBuilt[0] + "<p><% Response.Write(n) %></p>"), {Kind::NotHtmlCode}},
        {"template tags in the text", (kBuilt[0] + "<p>{{ subscribers }} readers</p>"), {Kind::NotHtmlCode}},
        {"Svelte bindings",
         form("", "<label>E <input type=email name=e bind:value={email}></label>"),
         {Kind::NotHtmlCode}},
        {"JSX",
         form(" onSubmit={handleSubmit}", "<label className=\"l\">E <input type=email name=e></label>"),
         {Kind::NotHtmlCode}},
        {"Blade component", (kBuilt[0] + "<x-newsletter-form />"), {Kind::NotHtmlCode}},
        // Embeds the check had not seen, each in the shape its service documents or a public site carries it.
        // The action pasted with its scheme twice (a Mailchimp embed, mc-embedded-subscribe-form, edited by hand).
        {"doubled scheme in the action",
         R"(<form action="https://https://example.us21.list-manage.com/subscribe/post?u=1&amp;id=2" method="post" id="mc-embedded-subscribe-form"><label for="m">Email</label><input type="email" name="EMAIL" id="m"><input type="submit" value="Subscribe"></form>)",
         {Kind::MalformedAction, Kind::Service}},
        // MODX chunks on a public site (github leshapol/urban-myth-modx, core/elements/chunks/forms/section-form.tpl):
        // Campaign Monitor's js-cm-form with [[~22]] links and [[*field]] values, its script loaded elsewhere.
        {"MODX tags in a Campaign Monitor form without its script",
         R"(<form class="form js-cm-form" action="https://www.createsend.com/t/subscribeerror?description=" data-id="30FEA77E" method="post">
<label class="form__label">Email: <input type="email" id="fieldEmail" name="cm-jlkilrd-jlkilrd" class="js-cm-email-input" required /></label>
<label><input type="checkbox" name="cm-privacy-consent" required /> I accept the <a href="[[~22]]" target="_blank">Privacy Policy</a></label>
<input aria-label="campaignID" id="fielddldridu" name="cm-f-dldridu" type="hidden" value="[[*campaign-id]]" />
<button type="submit" class="js-cm-submit-button">Subscribe</button></form>)",
         {Kind::RequiredScriptMissing, Kind::NotHtmlCode, Kind::Service}},
        // The same site's newsletter chunk: a <select> written with two name attributes.
        {"select with two names",
         R"(<form class="js-cm-form" action="https://www.createsend.com/t/subscribeerror?description=" method="post">
<label>I am <select class="_select" name="subject" id="fieldtyurjdd" name="cm-fo-tyurjdd"><option value="1">Homeowner</option></select></label>
<label>Email <input type="email" name="cm-ihuhv-ihuhv" class="js-cm-email-input"></label><button type="submit">Join</button></form>
<script type="text/javascript" src="https://js.createsend1.com/javascript/copypastesubscribeformlogic.js"></script>)",
         {Kind::RepeatedAttribute, Kind::Service, Kind::ThirdPartyHosts}},
        {"Liquid in the action",
         "<form action=\"{{ routes.root_url }}contact#newsletter\" method=\"post\"><label>E <input type=email "
         "name=\"contact[email]\"></label><button>Join</button></form>",
         {Kind::ServerCodeAction, Kind::NotHtmlCode}},
        {"ERB in the action",
         "<form action=\"<%= newsletter_path %>\" method=\"post\"><label>E <input type=email name=email></label>"
         "<button>Join</button></form>",
         {Kind::ServerCodeAction, Kind::NotHtmlCode}},
        {"MODX link in the action",
         "<form action=\"[[~15]]\" method=\"post\"><label>E <input type=email name=email></label><button>Join</button>"
         "</form>",
         {Kind::ServerCodeAction, Kind::NotHtmlCode}},
        {"Blade's unescaped output in the text", (kBuilt[0] + "<p>{!! $privacy !!}</p>"), {Kind::NotHtmlCode}},
        {"Handlebars block in the text", (kBuilt[0] + "{{#if offer}}<p>Free</p>{{/if}}"), {Kind::NotHtmlCode}},
        // CleverReach's form editor export (action https://eu2.cleverreach.com/f/<ids>/wcs/, class cr_form), once
        // with its address and once with the address held in a template variable: the service is named from the markup.
        {"CleverReach form",
         R"(<form class="layout_form cr_form cr_font" action="https://eu2.cleverreach.com/f/123456-654321/wcs/" method="post" target="_blank">
<div class="cr_body cr_page cr_font formbox"><div id="4567" rel="email" class="cr_ipe_item ui-sortable musthave">
<label for="text4567" class="itemname">E-Mail*</label> <input id="text4567" name="email" value="" type="text" /></div>
<div class="cr_ipe_item ui-sortable submit_container"><button type="submit" class="cr_button">Anmelden</button></div></div></form>)",
         {Kind::AllWell}},
        {"CleverReach form with a templated address",
         R"(<form class="layout_form cr_form cr_font" action="{{ newsletter.action }}" method="post">
<div class="cr_ipe_item"><label for="t1">E-Mail</label><input id="t1" name="email" type="email"></div><button type="submit">Anmelden</button></form>)",
         {Kind::ServerCodeAction, Kind::NotHtmlCode, Kind::Service}},
        // TinyLetter's embed (tinyletter.com/<name>, closed by Mailchimp on 29 February 2024).
        {"TinyLetter form",
         R"(<form style="border:1px solid #ccc;padding:3px;text-align:center;" action="https://tinyletter.com/example" method="post" target="popupwindow" onsubmit="window.open('https://tinyletter.com/example', 'popupwindow', 'scrollbars=yes,width=800,height=600');return true">
<p><label for="tlemail">Enter your email address</label></p><p><input type="text" style="width:140px" name="email" id="tlemail" /></p>
<input type="hidden" value="1" name="embed"/><input type="submit" value="Subscribe" /></form>)",
         {Kind::ClosedService}},
        // Revue's profile embed (getrevue.co, closed by Twitter on 18 January 2023).
        {"Revue form",
         R"(<form action="https://www.getrevue.co/profile/example/add_subscriber" method="post" id="revue-form" name="revue-form" target="_blank">
<label for="member_email">Email address</label><input class="revue-form-field" type="email" name="member[email]" id="member_email">
<input type="submit" value="Subscribe" name="member[subscribe]" id="member_submit"></form>)",
         {Kind::ClosedService}},
        // AWeber's raw HTML form names the list in a hidden listname; here it was left out.
        {"AWeber form without its list",
         R"(<form method="post" class="af-form-wrapper" action="https://www.aweber.com/scripts/addlead.pl">
<input type="hidden" name="meta_web_form_id" value="123456789" /><label for="awf_field-2">Email:</label>
<input id="awf_field-2" type="email" name="email" /><input name="submit" type="submit" value="Submit" /></form>)",
         {Kind::ListFieldMissing, Kind::Service}},
        // GetResponse's legacy form posts to add_subscriber.html with the list's campaign_token.
        {"GetResponse form without its list",
         R"(<form action="https://app.getresponse.com/add_subscriber.html" accept-charset="utf-8" method="post">
<label>Email: <input type="email" name="email"/></label><input type="submit" value="Subscribe"/></form>)",
         {Kind::ListFieldMissing, Kind::Service}},
        // Mailchimp's action names the account (u) and the list (id).
        {"Mailchimp action without its list",
         R"(<form action="https://example.us21.list-manage.com/subscribe/post?u=0123456789abcdef" method="post"><label for="m">Email</label><input type="email" name="EMAIL" id="m"><input type="submit" value="Subscribe"></form>)",
         {Kind::ListFieldMissing, Kind::Service}},
        // Sendy's subscribe form (hidden list and subform=yes) without its list.
        {"Sendy form without its list",
         R"(<form action="https://newsletter.example.com/subscribe" method="POST" accept-charset="utf-8">
<label for="email">Email</label><input type="email" name="email" id="email"/>
<input type="hidden" name="subform" value="yes"/><input type="submit" name="submit" id="submit"/></form>)",
         {Kind::ListFieldMissing, Kind::Service}},
        {"button without text",
         "<form action=https://x.example/s method=post><label>E <input type=email name=e></label>"
         "<button type=submit><span class=icon></span></button></form>",
         {Kind::EmptyButton}},
        {"icon button with a label is fine",
         "<form action=https://x.example/s method=post><label>E <input type=email name=e></label>"
         "<button type=submit aria-label=Subscribe><svg viewBox=\"0 0 1 1\"></svg></button></form>",
         {Kind::AllWell}},
        {"address pasted inside the form tag",
         "<form https://x.example/s method=post><label>E <input type=email name=e></label><button>Go</button></form>",
         {Kind::NoAction, Kind::AddressInTag}},
        {"a look-alike of a service is no service",
         "<form action=\"https://mailchimp.example.org/subscribe/post\" method=post><label>E <input type=email "
         "name=EMAIL></label><button>Go</button></form>",
         {Kind::AllWell}},
        {"template-like brackets in a script are no template",
         form("", kEmailField) + "<script>var grid = [[1, 2], [3, 4]];</script>",
         {Kind::AllWell}},
    };
    // Returned by reference; ValuesIn copies the rows when the suite is instantiated.
    return kCases;
}

// TestWithParam<Case> turns each table row into a separate test, whose row GetParam returns.
class FormCheckCases : public ::testing::TestWithParam<Case> {};

TEST_P(FormCheckCases, findsWhatMatters) {
    // The row's description is streamed into the failure, so a mismatch names the snippet.
    EXPECT_EQ(kinds(GetParam().code), GetParam().expected) << GetParam().what;
}

// test::CaseName<Case> is passed as the generator of each instance's name.
INSTANTIATE_TEST_SUITE_P(FormCheck, FormCheckCases, ::testing::ValuesIn(cases()), test::CaseName<Case>);

// Like kinds, but keeps each finding's text, in output order.
std::vector<std::string> messages(std::string_view code) {
    std::vector<std::string> found;
    for (const FormFinding& finding : CheckFormCode(code)) {
        found.push_back(finding.message);
    }
    return found;
}

// An otherwise clean form gets exactly one line. When the action's host maps to a service, that
// line also names the service and the host; for x.example, which names no service, the short
// sentence stands alone.
TEST(FormCheck, allWell_isOneLineNamingTheService) {
    EXPECT_EQ(messages(kMailchimp)[0],
              "The form code looks right; it signs visitors up with Mailchimp (example.us21.list-manage.com).");
    EXPECT_EQ(messages(form("", kEmailField)), std::vector<std::string>{"The form code looks right."});
}

// kGetResponse gives three findings: the missing method, read as GET; the unlabelled field, quoted
// by its name; then the service line. The indexes into the other snippets follow their expected
// kinds in the case table. For kAweberScript, 0 is the protocol-relative loader and 2 the
// script-only form; for kSubstack, 2 is the frame; for kMailchimp, 1 is the honeypot.
TEST(FormCheck, messagesNameTheProblem) {
    const auto found = messages(kGetResponse);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0], "The form has no method, so it sends with GET: e-mail services expect method=\"post\", and the "
                        "address ends up in the address bar and server logs.");
    EXPECT_EQ(found[1], "This field has no label: \"email\". Visitors and screen readers cannot tell what to type or "
                        "tick there: add a <label for=...> that names the field's id, or wrap the field in a <label>.");
    EXPECT_EQ(found[2], "The form signs visitors up with GetResponse (app.getresponse.com).");
    EXPECT_EQ(messages(kAweberScript)[0],
              "The script that makes the form loads from \"//forms.aweber.com/form/89/123456789.js\", an address "
              "without https: (\"//\"): from a page opened as a file it loads nothing, so the form does not show. "
              "Start it with https://.");
    EXPECT_EQ(messages(kAweberScript)[2],
              "The form exists only as a script loaded from the network (forms.aweber.com): it will not show when "
              "the page is opened offline, and some web hosts strip scripts. Use your service's plain HTML form "
              "code if it offers one.");
    EXPECT_EQ(messages(kSubstack)[2], "The sign-up form is a frame from Substack (example.substack.com): it works on "
                                      "the page, but its fields cannot be checked from here.");
    EXPECT_EQ(messages(kMailchimp)[1], "The hidden field \"b_0123456789abcdef_abcdef0123\" is a trap for robots: "
                                       "visitors never see it. Leave it in the code, or the service may take sign-ups "
                                       "for spam.");
    // ThirdPartyHosts is the last line, and it lists the hosts in the order the code mentions
    // them: image, style sheet, then the @import inside the style element.
    EXPECT_EQ(messages(form("", std::string(kEmailField) + "<img src=\"https://pixel.example/p.gif\">"
                                                           "<link rel=stylesheet href=\"https://cdn.example/f.css\">"
                                                           "<style>@import url('https://fonts.example/a');</style>"))
                  .back(),
              "The code makes visitors' browsers load from other sites (scripts, frames, images, style sheets or "
              "fonts): pixel.example, cdn.example, fonts.example. They learn each visitor's IP address, so your "
              "privacy note should name them.");
}

TEST(FormCheck, thePageBreakingFinding_namesWhatIsOpenAndWhere) {
    const auto found = messages(form("", kEmailField) + "\r\n<p>Thanks</p>\r\n  <!-- tracking\r\n<img src=x>");
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found[0],
              "The code leaves a comment (\"<!--\") open at line 3, column 3: everything after it on the page "
              "(the privacy note, the footer, the end of the page) becomes part of the comment, which "
              "browsers do not show, and disappears. Add \"-->\" where the comment should end.");
    // Columns count characters, not bytes.
    EXPECT_TRUE(messages("<p>\xC3\xA9t\xC3\xA9</p><style>")[0].starts_with(
        "The code leaves <style> open at line 1, column 11: everything after it on the page"));
    // In the check before this one, <p> is 3 characters, then three characters written in five
    // bytes, then </p> is 4. That makes 10 characters, so <style> is at column 11, where counting
    // bytes would give 13. Here, a tag cut off inside a quoted value is placed at its <, column 1.
    EXPECT_TRUE(messages("<input name=\"EMA")[0].starts_with(
        "The code ends in the middle of the <input> tag at line 1, column 1: everything after it on the page"));
}

TEST(FormCheck, findings_comeMostSevereFirst) {
    // The plain-http warning is found before the missing e-mail field but shown after it.
    const auto found = CheckFormCode(
        "<form action=http://x.example/s method=post><input name=a aria-label=A><button>Go</button></form>");
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].severity, FindingSeverity::FormBroken);
    EXPECT_EQ(found[0].kind, Kind::NoEmailField);
    EXPECT_EQ(found[1].severity, FindingSeverity::Warning);
    EXPECT_EQ(found[1].kind, Kind::PlainHttpAction);
    // The sort check uses a.severity < b.severity, so a lower enumerator value means more severe
    // and comes first.
    for (const char* code : {kMailchimp, kSubstack, kZoho, kKitScript}) {
        const auto all = CheckFormCode(code);
        EXPECT_TRUE(std::is_sorted(all.begin(), all.end(),
                                   [](const FormFinding& a, const FormFinding& b) { return a.severity < b.severity; }));
    }
    // First severities: kMailchimp's all-well line is a Note; a bare <div> with no form leads with
    // FormBroken; an unclosed <script> after a good form leads with PageBroken.
    EXPECT_EQ(CheckFormCode(kMailchimp).at(0).severity, FindingSeverity::Note);
    EXPECT_EQ(CheckFormCode("<div>").at(0).severity, FindingSeverity::FormBroken);
    EXPECT_EQ(CheckFormCode(form("", kEmailField) + "<script>").at(0).severity, FindingSeverity::PageBroken);
}

TEST(FormCheck, severalForms_areNumbered) {
    // The second form posts to the relative /b. Its message is prefixed with Form 2:, and the
    // valid first form adds no line, so the whole result is that one sentence.
    const auto found =
        messages(form("", kEmailField) +
                 "<form action=/b method=post><input type=email name=e aria-label=E><button>Go</button></form>");
    EXPECT_EQ(found, std::vector<std::string>{"Form 2: The form's action is a relative address: on your page it points "
                                              "into your own site (the form posts to the page itself), not to your "
                                              "e-mail service."});
}

TEST(FormCheck, identicalFindings_areOneLineListingTheFields) {
    std::string code = "<form action=https://x.example/s method=post><input type=email name=e aria-label=E>";
    for (int i = 0; i < 8; ++i) {
        code += "<input name=f" + std::to_string(i) + ">";
    }
    code += "<button>Go</button></form>";
    // Worked example: eight unlabelled inputs, f0 to f7, merge into one line that quotes the first
    // five and counts the other 8 − 5 = 3. The email field has an aria-label, so it is not among
    // them.
    const auto found = messages(code);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_TRUE(found[0].starts_with(
        "These fields have no label: \"f0\", \"f1\", \"f2\", \"f3\", \"f4\" and 3 more. Visitors and screen readers"));
}

TEST(FormCheck, emptyCode_hasNoFindings) {
    // Empty or whitespace-only code gets no findings at all, not NoForm, unlike text that simply
    // holds no form.
    EXPECT_TRUE(CheckFormCode("").empty());
    EXPECT_TRUE(CheckFormCode(" \r\n\t").empty());
}

TEST(FormCheck, serviceTable_matchesHostsAndTheirSubdomainsOnly) {
    // A host matches an entry when it equals the entry or ends in a dot followed by it. A name
    // that only ends in the same letters, the entry followed by more labels, and the empty host
    // each give an empty string.
    EXPECT_EQ(EmailServiceOfHost("us1.list-manage.com"), "Mailchimp");
    EXPECT_EQ(EmailServiceOfHost("list-manage.com"), "Mailchimp");
    EXPECT_EQ(EmailServiceOfHost("www.aweber.com"), "AWeber");
    EXPECT_EQ(EmailServiceOfHost("x.sibforms.com"), "Brevo (Sendinblue)");
    EXPECT_EQ(EmailServiceOfHost("app.convertkit.com"), "Kit (ConvertKit)");
    EXPECT_EQ(EmailServiceOfHost("abc-zcmp.maillist-manage.eu"), "Zoho Campaigns");
    EXPECT_EQ(EmailServiceOfHost("notaweber.com"), "");
    EXPECT_EQ(EmailServiceOfHost("aweber.com.evil.example"), "");
    EXPECT_EQ(EmailServiceOfHost(""), "");
}

TEST(FormCheck, deepAndBrokenNesting_staysLinear) {
    // Many open elements and many end tags that close nothing: each end tag must not search the whole stack.
    std::string code = form("", kEmailField);
    // Worked example: with 200000 divs open, if each of the 200000 stray </span> tags searched the
    // whole stack, that would be 4 × 10^10 comparisons; the check must stay linear.
    for (int i = 0; i < 200000; ++i) {
        code += "<div>";
    }
    for (int i = 0; i < 200000; ++i) {
        code += "</span>";
    }
    // The divs left open take in the rest of the page: that, and only that, is said.
    EXPECT_EQ(kinds(code), std::vector<Kind>{Kind::ElementLeftOpen});
}

TEST(FormCheck, aStopRequest_givesUpTheCheck) {
    std::stop_source stop;
    // The stop is requested before the call, so the check gives up and returns nothing, an empty
    // result that matches what empty code gives.
    stop.request_stop();
    std::string code = form("", kEmailField);
    for (int i = 0; i < 5000; ++i) {
        code += "<p>x</p>";
    }
    EXPECT_TRUE(CheckFormCode(code, stop.get_token()).empty());
    // A token from a fresh stop_source is never stopped, so the same code runs to the single
    // finding the bare valid form gets.
    EXPECT_EQ(CheckFormCode(code, std::stop_source().get_token()).size(), 1u);
}

} // namespace
} // namespace optiloom
