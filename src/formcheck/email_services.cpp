#include "formcheck/email_services.h"

#include <array>

namespace optiloom {

namespace {

struct ServiceHost {
    std::string_view domain;
    std::string_view service;
};

// Where the services receive their sign-up forms and serve their frames, scripts and pop-ups, older domains
// included, as their embed codes and help pages show them.
constexpr std::array<ServiceHost, 70> kServiceHosts = {{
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

struct Marker {
    std::string_view text;
    std::string_view service;
    bool inlineForm; // the place a script fills with the form
};

// What the services' form code carries in its classes, ids and data attributes.
constexpr std::array<Marker, 34> kMarkers = {{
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

const Marker* markerIn(std::string_view lowerText) {
    for (const Marker& marker : kMarkers) {
        if (lowerText.find(marker.text) != std::string_view::npos) {
            return &marker;
        }
    }
    return nullptr;
}

} // namespace

std::string_view EmailServiceOfHost(std::string_view host) {
    while (!host.empty() && host.back() == '.') {
        host.remove_suffix(1);
    }
    for (const ServiceHost& entry : kServiceHosts) {
        if (host == entry.domain || (host.size() > entry.domain.size() && host.ends_with(entry.domain) &&
                                     host[host.size() - entry.domain.size() - 1] == '.')) {
            return entry.service;
        }
    }
    return {};
}

std::string_view EmailServiceOfMarker(std::string_view lowerText) {
    const Marker* marker = markerIn(lowerText);
    return marker == nullptr ? std::string_view() : marker->service;
}

bool MarksInlineForm(std::string_view lowerText) {
    const Marker* marker = markerIn(lowerText);
    return marker != nullptr && marker->inlineForm;
}

SiteScript SiteScriptOfAddress(std::string_view lowerAddress) {
    for (const SiteScriptAddress& entry : kSiteScripts) {
        if (lowerAddress.find(entry.text) != std::string_view::npos) {
            return entry.kind;
        }
    }
    return SiteScript::None;
}

} // namespace optiloom
