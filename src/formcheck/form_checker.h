// The form code check's inner workings, shared by its parts: reading the code (form_reading.cpp), what the markup
// of one tag says (form_markup.cpp) and what is reported (form_findings.cpp). Only the form check includes it.
#pragma once

#include "formcheck/email_services.h"
#include "formcheck/form_check.h"
#include "formcheck/phone_width.h"
#include "html/html_tokenizer.h"
#include "html/web_address.h"

#include <cstddef>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace optiloom::form_checking {

// Fields named in one finding beyond this many are counted instead.
constexpr std::size_t kMaxListed = 5;
// Hosts named in the note on other sites beyond this many are counted instead.
constexpr std::size_t kMaxHostsListed = 8;

struct Cancelled {};

// What one tag or text says (form_markup.cpp).
// Lower-case letters and digits only: "E-Mail", "fields[email]" and "mce-EMAIL" all read as ...email...
std::string lettersAndDigits(std::string_view text);
// The text in lower case without HTML's space characters: "Display: None" reads as "display:none".
std::string withoutHtmlSpace(std::string_view text);
// An element that has no end tag (input, br, img, ...).
bool isVoidElement(std::string_view name);
// Where a byte of the code is in the code box: line and column, both from 1, a column counting characters.
std::string positionInCode(std::string_view code, std::size_t offset);
// Whether the tag has the attribute with more than space in it.
bool hasText(const HtmlToken& tag, std::string_view attributeName);
// The attribute's value without surrounding space; empty when the tag lacks it.
std::string trimmedAttribute(const HtmlToken& tag, std::string_view attributeName);
// Whether a style keeps an element from the visitor: not displayed, invisible, or pushed far off the screen.
bool styleHides(std::string_view style);
// Whether an element keeps its contents from the visitor.
bool hidesContent(const HtmlToken& tag);
// A container pages lay out with (div, section, table, ul, ...): an end tag of one closes the page's own.
bool closesPageContainer(std::string_view name);
// An element whose end tag may be left out: what follows it ends it (p, li, td, option, ...).
bool endsImplicitly(std::string_view name);
// The trap fields the services name their honeypots with.
bool hasTrapName(std::string_view name);
// A field name that asks for an e-mail address ("EMAIL", "fields[email]", "ea", "courriel", ...).
bool isEmailName(std::string_view value);

struct Form {
    WebAddress action;
    std::size_t offset = 0;
    std::string id;
    bool hasMethod = false;
    std::string method;     // lower case, trimmed
    std::string actionPath; // lower case, without query and fragment
    bool hasListField = false;
    bool hasEmailField = false;
    bool hasSubmit = false;
    bool hasPlainButton = false;
    std::string actionQuery;                    // lower case, after '?' without the fragment
    std::unordered_set<std::string> fieldNames; // every field's name, hidden ones too, lower case
    bool campaignMonitorScripted = false;       // class js-cm-form: Campaign Monitor's script sends it
};

struct Field {
    std::string description;
    std::string id;
    bool labelled = false;
    bool placeholder = false;
};

struct OpenElement {
    std::string name;
    std::size_t offset = 0;
    bool hidesContent = false;
    bool labelWithoutFor = false;
    bool foreign = false; // inside svg or math
};

// One pass over the code gathers forms, fields, hosts and markers; then each kind of finding is worked out.
class Checker {
public:
    Checker(std::string_view code, const std::stop_token* stop) : m_code(code), m_stop(stop), m_phoneWidth(code) {}

    std::vector<FormFinding> run();

private:
    void add(FindingSeverity severity, FormFindingKind kind, std::string message);
    void visit(const HtmlToken& token);
    void text(const HtmlToken& token);
    void templateTags(std::string_view text, std::size_t offset);

    // Inline scripts: the services' loaders name their hosts in the text, HubSpot's creates its form there.
    void scriptText(std::string_view text);
    void scriptAddress(std::string_view lowerAddress, const std::string& host);

    // Fonts and images a style sheet loads: url(...) and @import.
    void styleHosts(std::string_view css);
    void loadsFrom(const std::string& host);

    // Markup that belongs to a framework or a template engine, not to a static page.
    void frameworkAttributes(const HtmlToken& tag);
    static bool isKnownElement(std::string_view name);
    void markers(const HtmlToken& tag);
    void marker(std::string_view lowerText);
    void startTag(const HtmlToken& tag);
    void iframe(const HtmlToken& tag);
    void endTag(const std::string& name, std::size_t offset);
    void form(const HtmlToken& tag);
    Form* formOf(const HtmlToken& tag);
    void field(const HtmlToken& tag);

    // PHP and ASP openers, wherever they are: browsers read "<?" as a comment and "<%" as text.
    void findForeignOpeners();
    void pageSurvives(const HtmlLeftOpen& open);
    // Elements still open at the end of the code, and end tags that closed nothing of the code's.
    void leftOpen();
    void strayEnds();
    static std::string rawTextFate(const std::string& name);
    std::string formPrefix(std::size_t index) const;
    void forms();
    void listFields(const Form& form, const std::string& which);
    void tagShape(const HtmlToken& tag);
    void closedServices();
    void noForm();
    void action(const std::string& which, const WebAddress& action);
    static std::string listed(const std::vector<std::string>& names);
    void fields();
    void services();
    void phoneWidths();

    // The service the code signs visitors up with: by the form's action, the shape of a self-hosted one (Sendy,
    // listmonk), its markup, or its script.
    std::pair<std::string, std::string> serviceAndHost() const;
    void notes();

    struct FrameInfo {
        std::string host;
        std::string service;
        std::size_t offset = 0;
        bool titled = false;
    };

    std::string_view m_code;
    const std::stop_token* m_stop;
    std::size_t m_visited = 0;
    PhoneWidthReader m_phoneWidth;
    std::vector<FormFinding> m_found;

    std::vector<Form> m_forms;
    int m_currentForm = -1;
    int m_formStarts = 0;
    int m_formEnds = 0;
    bool m_nestedForm = false;
    bool m_strayFormEnd = false;
    std::vector<std::string> m_laterOwners;
    std::unordered_set<std::string> m_laterSubmitOwners;

    std::vector<Field> m_fields;
    std::vector<std::string> m_unnamed;
    bool m_unnamedEmail = false;
    std::unordered_set<std::string> m_labelTargets;
    std::string m_honeypot;
    bool m_anyHoneypot = false;
    std::unordered_map<std::string, int> m_idCounts;
    std::vector<std::string> m_duplicateIds;
    std::string_view m_fieldService;

    // The submit button being read, and buttons with nothing to read on them.
    bool m_inButton = false;
    bool m_buttonHasText = false;
    std::size_t m_buttonOffset = 0;
    std::optional<std::size_t> m_emptyButton;

    // The first attribute written twice where it matters, and the first address pasted inside a tag.
    std::string m_repeated;
    std::optional<std::size_t> m_repeatedOffset;
    std::string m_addressInTag;
    std::optional<std::size_t> m_addressInTagOffset;
    std::string m_protocolRelativeScript;
    std::unordered_set<std::string_view> m_scriptServices;
    std::vector<std::pair<std::string, std::size_t>> m_closedHosts;

    std::vector<OpenElement> m_stack;
    // End tags of containers the code never opened: on the page they close the template's own.
    std::unordered_map<std::string, int> m_strayEnds;
    std::vector<std::string> m_strayOrder;
    std::optional<std::size_t> m_firstStrayEnd;
    std::unordered_map<std::string, int> m_openCounts;
    int m_hiddenDepth = 0;
    int m_wrappingLabels = 0;
    int m_foreignDepth = 0;
    bool m_inScript = false;
    bool m_inStyle = false;

    bool m_anyScript = false;
    std::string m_scriptHost;
    std::string_view m_formScriptService;
    std::string m_formScriptHost;
    std::string_view m_popupService;
    std::string_view m_trackingService;
    std::string_view m_markerService;
    bool m_inlineFormMarked = false;
    std::vector<FrameInfo> m_frames;
    std::vector<std::string> m_hosts;
    std::unordered_set<std::string> m_hostsSeen;

    // Where code a static page does not run first shows.
    std::optional<std::size_t> m_php;
    std::optional<std::size_t> m_asp;
    std::optional<std::size_t> m_templateTags;
    std::optional<std::size_t> m_frameworkCode;
};

} // namespace optiloom::form_checking
