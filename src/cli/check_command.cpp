// optiloom-cli check: the wizard's page check on the page a template and settings make.
#include "cli_support.h"
#include "commands.h"
#include "page_inputs.h"

#include "compose/template_catalogue.h"
#include "pagecheck/page_check.h"
#include "utils/errors.h"

namespace optiloom::cli {

namespace {

// The options of one check run. inputs carries the template name, the --set assignments in their
// given order and the settings file, all handed to BuildPageSettings. A later --app-dir,
// --template or --settings replaces an earlier one.
struct CheckOptions {
    std::optional<std::string> appDir;
    PageInputOptions inputs;
    bool clipboard = false;
    bool strict = false;
    bool help = false;
};

// Reads the arguments in order through ArgReader. An option that takes a value uses its "=" part
// or else the next argument; --clipboard and --strict refuse an "=value". Any other argument,
// including a bare word, throws UsageError. The template is required only when --help is absent,
// so "check --help" works without one.
CheckOptions parse(const std::vector<std::string>& args) {
    CheckOptions options;
    ArgReader reader(args);
    while (!reader.done()) {
        const std::string& arg = reader.next();
        if (reader.isOption("--app-dir")) {
            options.appDir = reader.value();
        } else if (reader.isOption("--template")) {
            options.inputs.templateName = reader.value();
        } else if (reader.isOption("--set")) {
            options.inputs.assignments.push_back(reader.value());
        } else if (reader.isOption("--settings")) {
            options.inputs.settingsFile = reader.value();
        } else if (reader.isOption("--clipboard")) {
            reader.noValue();
            options.clipboard = true;
        } else if (reader.isOption("--strict")) {
            reader.noValue();
            options.strict = true;
        } else if (reader.isOption("--help") || reader.isOption("-h")) {
            options.help = true;
        } else {
            throw UsageError("check: unexpected argument \"" + arg + "\"");
        }
    }
    if (!options.help && !options.inputs.templateName) {
        throw UsageError("check: --template NAME is needed");
    }
    return options;
}

// Suffix naming the wizard step that changes a finding. WizardStep::None gives an empty text and
// LastPage gives " (last page)". Any other step prints its underlying number, so a step whose enum
// value is 3 gives " (step 3)".
std::string whereText(const PageFinding& finding) {
    switch (finding.step) {
    case WizardStep::None:
        return "";
    case WizardStep::LastPage:
        return " (last page)";
    default:
        return " (step " + std::to_string(static_cast<int>(finding.step)) + ")";
    }
}

} // namespace

std::string CheckHelp() {
    return R"(optiloom-cli check --template NAME [--app-dir DIR] [--settings FILE] [--set KEY=VALUE]...
                   [--clipboard] [--strict]
    Checks the page the template and the settings make, exactly as Finish would write it, and
    prints what the web's audits would hold against it, one finding a line, the most severe first:
    SEVERITY [CODE] MESSAGE (WHERE). SEVERITY is "page broken", "form broken", "warning" or
    "note"; CODE names the check for scripts (contrast-headline, font-bullets, no-title,
    long-title, head-ended, no-description, no-form, form, plain-http, page-size, file-name,
    clipboard-size, thanks-contrast-text, thanks-download, ...); WHERE is the wizard's step that
    changes it.
    The checks: the contrast of the headline, introduction and bullets on the backgrounds the
    template declares (WCAG 2: 4.5:1, 3:1 for text of 24 px or 19 px bold), with the nearest of
    the 50 colours that passes; fonts Windows, macOS, Android or iOS lack and what their visitors
    see instead; an empty or long title, meta tags that end the page's head early, no
    description; the form code check (code wider than a phone too); the page's size and the hosts
    it loads from; a file name with spaces or capitals. The thank-you page beside the page (unless
    Thanks=False): the contrast of its headline and text, its title, the download it offers and
    its "back to" address.
    --settings FILE, --set KEY=VALUE and --app-dir as for "optiloom-cli generate".
    --clipboard           check for the clipboard (the size a paste can take) instead of a file
    --strict              exit with 3 when any warning or worse is found
    Exit status: 0 checked (3 with --strict and a warning or worse); 1 no page could be made
    (missing or empty template, file error); 2 bad usage or a value that does not convert.
)";
}

// Help is printed before folders or settings are touched. The settings are then built from the
// options, with their output mode forced to clipboard or file. They are checked against the
// template folder, and each finding is printed in the order CheckPageFromFolder returns it.
int RunCheckCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const CheckOptions options = parse(args);
    if (options.help) {
        out << CheckHelp();
        return kExitOk;
    }
    const AppFolders folders = FoldersOrDefault(options.appDir);
    TPageSettings settings = BuildPageSettings(options.inputs, folders, "check", err).settings;
    // The two output flags are set as a pair so exactly one is on. The check depends on which one
    // is on: it measures the paste size for the clipboard and the page file otherwise.
    settings.rbtClipboard = options.clipboard;
    settings.rbtSaveWeb = !options.clipboard;
    const std::vector<PageFinding> findings = CheckPageFromFolder(TemplatesOf(folders), settings);
    // A first finding coded "no-page" means no page could be made. It ends the run with
    // kExitFailed, and the remaining findings are not printed.
    if (!findings.empty() && findings.front().code == "no-page") {
        return ExitFailed(err, findings.front().message);
    }
    bool serious = false;
    for (const PageFinding& finding : findings) {
        PrintLine(out, std::string(SeverityName(finding.severity)) + " [" + finding.code + "] " + finding.message +
                           whereText(finding));
        // Counts Warning and every severity ordered before it in FindingSeverity, which the help
        // names as the more severe kinds. With --strict, one such finding turns the exit status
        // into kExitFindings.
        serious = serious || finding.severity <= FindingSeverity::Warning;
    }
    return options.strict && serious ? kExitFindings : kExitOk;
}

} // namespace optiloom::cli
