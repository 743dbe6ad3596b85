/*
 * Maps hosts, markup text, field names and script addresses to e-mail services through fixed
 * tables, each searched in table order with the first match winning. Host lookups go through
 * isHostOf, which accepts the domain itself or any subdomain of it. Marker and script-address
 * lookups find a row's text anywhere in the given text, while field names must match whole.
 * EmailServiceOfMarker and MarksInlineForm both go through markerIn, so both judge by the same
 * row. An empty view or a null pointer means no match.
 */
#include "formcheck/email_services.h"

#include <array>
#include <utility>

namespace optiloom {

namespace {

// One row of the host table: a domain that isHostOf tests a host against, and the service name
// returned for it.
struct ServiceHost {
    std::string_view domain;
    std::string_view service;
};

// Where the services receive their sign-up forms and serve their frames, scripts and pop-ups, older domains
// included, as their embed codes and help pages show them.
constexpr std::array<ServiceHost, 71> kServiceHosts = {{
    // CleverReach's form code posts to https://eu2.cleverreach.com/f/<ids>/wcs/ (its form editor's HTML export).
    {"cleverreach.com", "CleverReach"},
    {"list-manage.com", "Mailchimp"},
    {"mailchimp.com", "Mailchimp"},
    {"chimpstatic.com", "Mailchimp"},
    {"mcusercontent.com", "Mailchimp"},
    {"eepurl.com", "Mailchimp"},
    {"mailchi.mp", "Mailchimp"},
    {"kit.com", "Kit (ConvertKit)"},
    {"convertkit.com", "Kit (ConvertKit)"},
    {"ck.page", "Kit (ConvertKit)"},
    {"mailerlite.com", "MailerLite"},
    {"mlcdn.com", "MailerLite"},
    {"sibforms.com", "Brevo (Sendinblue)"},
    {"brevo.com", "Brevo (Sendinblue)"},
    {"sendinblue.com", "Brevo (Sendinblue)"},
    {"sibautomation.com", "Brevo (Sendinblue)"},
    {"aweber.com", "AWeber"},
    {"getresponse.com", "GetResponse"},
    {"getresponse360.com", "GetResponse"},
    {"gr-cdn.com", "GetResponse"},
    {"activehosted.com", "ActiveCampaign"},
    {"activecampaign.com", "ActiveCampaign"},
    {"app-us1.com", "ActiveCampaign"},
    {"trackcmp.net", "ActiveCampaign"},
    {"constantcontact.com", "Constant Contact"},
    {"constantcontactpages.com", "Constant Contact"},
    {"ctctcdn.com", "Constant Contact"},
    {"ctctusercontent.com", "Constant Contact"},
    {"roving.com", "Constant Contact"},
    {"emailoctopus.com", "EmailOctopus"},
    {"eocampaign1.com", "EmailOctopus"},
    {"buttondown.com", "Buttondown"},
    {"buttondown.email", "Buttondown"},
    {"substack.com", "Substack"},
    {"beehiiv.com", "beehiiv"},
    {"klaviyo.com", "Klaviyo"},
    {"kmail-lists.com", "Klaviyo"},
    {"hsforms.net", "HubSpot"},
    {"hsforms.com", "HubSpot"},
    {"hubspot.com", "HubSpot"},
    {"hs-scripts.com", "HubSpot"},
    {"hs-analytics.net", "HubSpot"},
    {"hscollectedforms.net", "HubSpot"},
    {"getdrip.com", "Drip"},
    {"drip.com", "Drip"},
    {"icontact.com", "iContact"},
    {"mailjet.com", "Mailjet"},
    {"mjt.lu", "Mailjet"},
    {"moosend.com", "Moosend"},
    {"stat-track.com", "Moosend"},
    {"m-pages.com", "Moosend"},
    {"mailendo.com", "Moosend"},
    {"sender.net", "Sender"},
    {"omnisend.com", "Omnisend"},
    {"omnisnippet1.com", "Omnisend"},
    {"omnisrc.com", "Omnisend"},
    {"sendpulse.com", "SendPulse"},
    {"webformscr.com", "SendPulse"},
    {"flodesk.com", "Flodesk"},
    {"createsend.com", "Campaign Monitor"},
    {"createsend1.com", "Campaign Monitor"},
    {"campaignmonitor.com", "Campaign Monitor"},
    {"cmail19.com", "Campaign Monitor"},
    {"cmail20.com", "Campaign Monitor"},
    {"maillist-manage.com", "Zoho Campaigns"},
    {"maillist-manage.eu", "Zoho Campaigns"},
    {"maillist-manage.in", "Zoho Campaigns"},
    {"maillist-manage.com.au", "Zoho Campaigns"},
    {"campaigns.zoho.com", "Zoho Campaigns"},
    {"campaigns.zoho.eu", "Zoho Campaigns"},
    {"mailpoet.com", "MailPoet"},
}};

// A row of the marker table; inlineForm is what MarksInlineForm reports when this row is the first
// to match.
struct Marker {
    std::string_view text;
    std::string_view service;
    bool inlineForm; // the place a script fills with the form
};

// What the services' form code carries in its classes, ids and data attributes.
constexpr std::array<Marker, 36> kMarkers = {{
    // CleverReach's exported form: <form class="layout_form cr_form cr_font">, fields in "cr_ipe_item" boxes.
    {"cr_form", "CleverReach", false},
    {"cr_ipe_item", "CleverReach", false},
    {"mc_embed_signup", "Mailchimp", false},
    {"mc-embedded-subscribe", "Mailchimp", false},
    {"formkit", "Kit (ConvertKit)", false},
    {"data-sv-form", "Kit (ConvertKit)", false},
    {"ml-embedded", "MailerLite", true},
    {"ml-form-embed", "MailerLite", false},
    {"ml-block-form", "MailerLite", false},
    {"sib-form", "Brevo (Sendinblue)", false},
    {"af-form", "AWeber", false},
    {"aw-form-", "AWeber", true},
    {"getresponse", "GetResponse", true},
    {"_inline-form", "ActiveCampaign", false},
    {"_form-content", "ActiveCampaign", false},
    {"ctct-inline-form", "Constant Contact", true},
    {"ctct-form", "Constant Contact", false},
    {"emailoctopus", "EmailOctopus", true},
    {"buttondown", "Buttondown", false},
    {"beehiiv", "beehiiv", false},
    {"klaviyo-form-", "Klaviyo", true},
    {"hbspt-form", "HubSpot", true},
    {"hs-form", "HubSpot", false},
    {"drip-embedded-form", "Drip", false},
    {"icpsignup", "iContact", false},
    {"data-w-type", "Mailjet", false},
    {"mooform", "Moosend", true},
    {"sender-form-field", "Sender", true},
    {"omnisend-form", "Omnisend", true},
    {"sp-form", "SendPulse", true},
    {"fd-form", "Flodesk", true},
    {"js-cm-form", "Campaign Monitor", false},
    {"zcampaign", "Zoho Campaigns", false},
    {"zcoptin", "Zoho Campaigns", false},
    {"mailpoet", "MailPoet", false},
    {"substack", "Substack", false},
}};

// One site-script row: a fragment searched for anywhere in a lowered address, and what a script
// loaded from there is.
struct SiteScriptAddress {
    std::string_view text;
    SiteScript kind;
};

// Scripts that put no form where they stand: they track visits, and some show pop-ups set up at the service.
constexpr std::array<SiteScriptAddress, 17> kSiteScripts = {{
    {"chimpstatic.com/mcjs-connected", SiteScript::Popups},
    {"static.klaviyo.com/onsite/js/", SiteScript::Popups},
    {"tag.getdrip.com", SiteScript::Popups},
    {"omnisnippet1.com", SiteScript::Popups},
    {"omnisrc.com", SiteScript::Popups},
    {"mailerlite.com/js/universal.js", SiteScript::Popups},
    {"sender.net/accounts_resources/universal.js", SiteScript::Popups},
    {"flodesk.com/universal", SiteScript::Popups},
    {"stat-track.com", SiteScript::Popups},
    {"hs-scripts.com", SiteScript::Tracking},
    {"hs-analytics.net", SiteScript::Tracking},
    {"hs-banner.com", SiteScript::Tracking},
    {"trackcmp.net", SiteScript::Tracking},
    {"diffuser-cdn.app-us1.com", SiteScript::Tracking},
    {"prism.app-us1.com", SiteScript::Tracking},
    {"sibautomation.com", SiteScript::Tracking},
    {"sendibt", SiteScript::Tracking},
}};

// One field-name row, compared with the whole lowered name, so "listname" matches but "mylistname"
// does not.
struct FieldName {
    std::string_view name;
    std::string_view service;
};

// Field names only one service's form code uses.
constexpr std::array<FieldName, 7> kFieldNames = {{
    // AWeber's raw HTML form (aweber.com/scripts/addlead.pl): hidden meta_web_form_id, listname, meta_adtracking.
    {"meta_web_form_id", "AWeber"},
    {"listname", "AWeber"},
    {"meta_adtracking", "AWeber"},
    // GetResponse's legacy form (app.getresponse.com/add_subscriber.html): the list's hidden campaign_token.
    {"campaign_token", "GetResponse"},
    // Campaign Monitor's form (createsend.com, class js-cm-form): the name field cm-name, consent cm-privacy-consent.
    {"cm-name", "Campaign Monitor"},
    {"cm-privacy-consent", "Campaign Monitor"},
    // CleverReach's exported form: the hidden field that names the form.
    {"cr_form_id", "CleverReach"},
}};

// Services that closed, and when, as they announced it: Mailchimp closed TinyLetter on 29 February 2024; Twitter
// closed Revue on 18 January 2023; Google ended FeedBurner's e-mail subscriptions in July 2021.
constexpr std::array<std::pair<std::string_view, ClosedService>, 3> kClosedServices = {{
    {"tinyletter.com", {"TinyLetter", "on 29 February 2024"}},
    {"getrevue.co", {"Revue", "on 18 January 2023"}},
    {"feedburner.google.com", {"FeedBurner's e-mail subscriptions", "in July 2021"}},
}};

bool isHostOf(std::string_view host, std::string_view domain) {
    // Every trailing dot goes, so "example.com.." still matches; a host of only dots becomes empty
    // and matches only an empty domain, which no table holds.
    while (!host.empty() && host.back() == '.') {
        host.remove_suffix(1);
    }
    // The size test keeps the index of the byte before the suffix in range and leaves the equal
    // case to the left operand.
    return host == domain ||
           (host.size() > domain.size() && host.ends_with(domain) && host[host.size() - domain.size() - 1] == '.');
}

// Rows are tried in table order, not by where their text occurs: "sib-form mc_embed_signup" yields
// the "mc_embed_signup" row, since it is listed earlier.
const Marker* markerIn(std::string_view lowerText) {
    for (const Marker& marker : kMarkers) {
        if (lowerText.find(marker.text) != std::string_view::npos) {
            return &marker;
        }
    }
    return nullptr;
}

} // namespace

// Linear scan over the host table; a host that matches no domain gives an empty view.
std::string_view EmailServiceOfHost(std::string_view host) {
    for (const ServiceHost& entry : kServiceHosts) {
        if (isHostOf(host, entry.domain)) {
            return entry.service;
        }
    }
    return {};
}

// Exact comparison only, so the caller must pass the name already lowered; an empty name matches
// no row.
std::string_view EmailServiceOfFieldName(std::string_view lowerName) {
    for (const FieldName& entry : kFieldNames) {
        if (lowerName == entry.name) {
            return entry.service;
        }
    }
    return {};
}

// The pointer is into a constant table of static storage, so it stays valid for the whole run;
// null when no closed service's domain covers host.
const ClosedService* ClosedServiceOfHost(std::string_view host) {
    for (const auto& [domain, closed] : kClosedServices) {
        if (isHostOf(host, domain)) {
            return &closed;
        }
    }
    return nullptr;
}

// Empty view when markerIn finds no row.
std::string_view EmailServiceOfMarker(std::string_view lowerText) {
    const Marker* marker = markerIn(lowerText);
    return marker == nullptr ? std::string_view() : marker->service;
}

// Only the first matching row counts: in "sib-form aw-form-x" the "sib-form" row comes first and
// has no inline flag, so the result is false though "aw-form-" would say true.
bool MarksInlineForm(std::string_view lowerText) {
    const Marker* marker = markerIn(lowerText);
    return marker != nullptr && marker->inlineForm;
}

// The first listed fragment found decides; an address matching none, such as a form embed script,
// gives None.
SiteScript SiteScriptOfAddress(std::string_view lowerAddress) {
    for (const SiteScriptAddress& entry : kSiteScripts) {
        if (lowerAddress.find(entry.text) != std::string_view::npos) {
            return entry.kind;
        }
    }
    return SiteScript::None;
}

} // namespace optiloom
