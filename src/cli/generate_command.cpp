// optiloom-cli generate: one page from a template and the wizard's defaults changed by --set.
#include "cli_support.h"
#include "commands.h"
#include "page_inputs.h"
#include "publish_support.h"

#include "compose/page_generator.h"
#include "compose/page_output.h"
#include "compose/template_catalogue.h"
#include "compose/template_check.h"
#include "config/settings_file.h"
#include "desktop/launcher.h"
#include "desktop/local_page_server.h"
#include "settings/settings_fields.h"
#include "utils/errors.h"
#include "utils/escaped_text.h"
#include "utils/file_io.h"
#include "utils/text_encoding.h"

#include <chrono>

namespace optiloom::cli {

namespace {

// Fallback description for each field kind, used in the help's key table when a field has no help
// text of its own. A kind outside the switch gives an empty text.
std::string_view kindName(FieldKind kind) {
    switch (kind) {
    case FieldKind::Line:
        return "one-line text";
    case FieldKind::Text:
        return "text; a trailing CR LF is dropped in the page";
    case FieldKind::Colour:
        return "colour #RRGGBB; one the colour list lacks reads as #000000";
    case FieldKind::Font:
        return "font name, matched against the installed fonts";
    case FieldKind::Size:
        return "whole number, below 1 becomes 1";
    case FieldKind::Flag:
        return "flag: a number (0 is off) or True/False";
    }
    return {};
}

// Everything parse collects. The output choices (toStdout, outputFile, preview, publishing) are
// checked after parsing so that at most one is set. publishOptionSeen marks any publishing option
// other than --publish, so that these can be refused when --publish itself is absent.
struct GenerateOptions {
    std::optional<std::string> appDir;
    std::optional<std::string> templateName;
    std::vector<std::string> assignments;
    std::optional<std::string> settingsFile;
    std::optional<std::string> saveSettingsFile;
    bool toStdout = false;
    std::optional<std::string> outputFile;
    bool preview = false;
    // --publish URL and the publishing options.
    PublishOptions publish;
    bool publishing = false;
    bool publishOptionSeen = false;
    // No text conversion anywhere: bytes in, bytes out.
    bool raw = false;
    bool help = false;

    // --raw switches every conversion, for reading and for writing, to TextConversion::None.
    TextConversion conversion() const { return raw ? TextConversion::None : TextConversion::IntoTemplateEncoding; }
};

// Reads the arguments in order; each option that takes a value uses its "=" part or the next
// argument. The publishing options are tried only after every generate option, and --to is kept
// out of them because --publish URL supplies the destination. Once the loop ends, the combinations
// are checked: the output modes exclude each other, publishing options need --publish, and
// CheckPublishOptions validates the rest with "generate" naming the command in its messages.
GenerateOptions parse(const std::vector<std::string>& args) {
    GenerateOptions options;
    ArgReader reader(args);
    while (!reader.done()) {
        const std::string& arg = reader.next();
        if (reader.isOption("--app-dir")) {
            options.appDir = reader.value();
        } else if (reader.isOption("--template")) {
            options.templateName = reader.value();
        } else if (reader.isOption("--set")) {
            options.assignments.push_back(reader.value());
        } else if (reader.isOption("--settings")) {
            options.settingsFile = reader.value();
        } else if (reader.isOption("--save-settings")) {
            options.saveSettingsFile = reader.value();
        } else if (reader.isOption("--stdout")) {
            reader.noValue();
            options.toStdout = true;
        } else if (reader.isOption("--output")) {
            options.outputFile = reader.value();
            // "--output=" gives an empty name, which is refused here as bad usage instead of
            // failing later as a file error.
            if (options.outputFile->empty()) {
                throw UsageError("generate: --output needs a file name");
            }
        } else if (reader.isOption("--raw")) {
            reader.noValue();
            options.raw = true;
        } else if (reader.isOption("--preview")) {
            reader.noValue();
            options.preview = true;
        } else if (reader.isOption("--publish")) {
            options.publish.to = reader.value();
            options.publishing = true;
        } else if (reader.isOption("--help") || reader.isOption("-h")) {
            options.help = true;
        } else if (!reader.isOption("--to") && ReadPublishOption(reader, options.publish)) {
            options.publishOptionSeen = true;
        } else {
            throw UsageError("generate: unexpected argument \"" + arg + "\"");
        }
    }
    if (options.toStdout && options.outputFile) {
        throw UsageError("generate: --stdout and --output exclude each other");
    }
    if (options.preview && (options.toStdout || options.outputFile)) {
        throw UsageError("generate: --preview excludes --stdout and --output");
    }
    if (options.publishOptionSeen && !options.publishing) {
        throw UsageError("generate: the publishing options need --publish URL");
    }
    if (options.publishing) {
        if (options.toStdout || options.outputFile || options.preview) {
            throw UsageError("generate: --publish excludes --stdout, --output and --preview");
        }
        CheckPublishOptions(options.publish, "generate");
    }
    return options;
}

// The settings, and the origin of the settings file they started from, so --save-settings writes its encoding.
LoadedSettingsFile buildSettings(const GenerateOptions& options, const AppFolders& folders, std::ostream& err) {
    // The raw flag travels with the inputs, so under --raw the settings file and the --set values
    // are also read byte for byte.
    LoadedSettingsFile loaded = BuildPageSettings(
        {options.templateName, options.assignments, options.settingsFile, options.raw}, folders, "generate", err);
    // Output is always a file here; the clipboard belongs to the window.
    loaded.settings.rbtSaveWeb = true;
    loaded.settings.rbtClipboard = false;
    return loaded;
}

// --stdout: the bytes the page file would hold; --output: the page set with its page at that path (its folder
// created when missing), without the Output folder.
int writePageBytes(const GenerateOptions& options, const AppFolders& folders, const TPageSettings& settings,
                   std::ostream& out, std::ostream& err) {
    // The files folder beside an --output page is named after that page, as Finish names it after its own.
    TPageSettings named = settings;
    // Example: --output out/offer.htm sets the Filename to "offer.htm", so the files folder beside
    // it is named after offer.htm and not after the Filename in the settings. The copy leaves the
    // caller's settings untouched.
    if (options.outputFile) {
        named.edtFilename = std::filesystem::path(*options.outputFile).filename().string();
    }
    const PageSet set = PageSetFromFolder(TemplatesOf(folders), named, options.conversion());
    const std::string& bytes = set.page().bytes;
    // An empty page file is what the help describes as a missing or empty template. Nothing is
    // written, and the message names the template.
    if (bytes.empty()) {
        return ExitFailed(err, EmptyPageMessage(settings.cbxTemplates));
    }
    if (options.toStdout) {
        // Page bytes go out unescaped and untouched, unlike PrintLine text. The flush and the
        // stream check turn a closed or full standard output into kExitFailed.
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) {
            return ExitFailed(err, "cannot write the page to standard output");
        }
    } else {
        const std::filesystem::path target = *options.outputFile;
        // A bare file name has no parent path and is written in the current folder.
        // create_directories also succeeds when the folder already exists.
        if (target.has_parent_path()) {
            std::error_code error;
            std::filesystem::create_directories(target.parent_path(), error);
            if (error) {
                throw FileError("Cannot create folder", target.parent_path(), error.message());
            }
        }
        WritePageSet(target, set);
    }
    return kExitOk;
}

// How long --preview serves the page for the browser to fetch it.
constexpr std::chrono::seconds kPreviewWait{60};

// --preview: the page file's bytes served from 127.0.0.1 to the desktop's browser until it has fetched them.
int previewPage(const GenerateOptions& options, const AppFolders& folders, const TPageSettings& settings,
                std::ostream& out, std::ostream& err) {
    // Only the page file's bytes are served, not a page set with its files folder, so nothing is
    // written to disk.
    std::string bytes = PageFileFromFolder(TemplatesOf(folders), settings, options.conversion());
    if (bytes.empty()) {
        return ExitFailed(err, EmptyPreviewMessage(settings.cbxTemplates));
    }
    LocalPageServer server;
    // The server lives only inside this function, so every return below stops serving the page.
    const std::string address = server.addPage("preview.html", std::move(bytes));
    if (!SystemLauncher().openInBrowser(address)) {
        return ExitFailed(err, "no web browser could be started to show the preview");
    }
    // The address is printed only once a browser has started. It is flushed so that a script
    // reading standard output sees it while the command still waits.
    out << address << '\n';
    out.flush();
    // Waits until the browser fetches the address, or kPreviewWait (60 seconds) passes, which ends
    // the command with kExitFailed.
    if (!server.waitForFetch(address, kPreviewWait)) {
        return ExitFailed(err, "the browser did not fetch the preview within " + std::to_string(kPreviewWait.count()) +
                                   " seconds");
    }
    return kExitOk;
}

// --publish: the page file's bytes go to the web host under the file name, with no file in Output.
int publishPage(const GenerateOptions& options, const AppFolders& folders, const TPageSettings& settings,
                std::ostream& out, std::ostream& err) {
    // --name replaces the Filename from the settings as the remote name. A blank one fails before
    // any page is built.
    const std::string remoteName = options.publish.name.value_or(settings.edtFilename);
    if (IsBlankFileName(remoteName)) {
        return ExitFailed(err, kMsgBlankFileName);
    }
    const std::string bytes = PageFileFromFolder(TemplatesOf(folders), settings, options.conversion());
    if (bytes.empty()) {
        return ExitFailed(err, EmptyPageMessage(settings.cbxTemplates));
    }
    return PublishBytes(options.publish, bytes, remoteName, out, err);
}

// A %%NAME%% no step replaces is most often a misspelt placeholder: said once per name, the page left as it is.
void warnOfUnknownPlaceholders(const AppFolders& folders, const TPageSettings& settings, std::ostream& err) {
    const std::filesystem::path path = TemplateFilePath(TemplatesOf(folders), settings.cbxTemplates);
    // A missing template is skipped quietly here; the output step that follows reports it.
    if (!IsExistingFile(path)) {
        return;
    }
    // Reads the template's bytes a second time just for this check. Each reported name prints one
    // line on the error stream starting "optiloom-cli: warning:", and the exit status is
    // unaffected.
    for (const std::string& name : UnknownPlaceholders(ReadFileBytes(path))) {
        // The template name is decoded for display because it is kept in its stored encoding in
        // the settings.
        PrintError(err, "warning: the template \"" + DecodeText(settings.cbxTemplates) + "\" holds " + name +
                            ", which no step replaces: it stays in the page as written");
    }
}

} // namespace

std::string GenerateHelp() {
    std::string keys;
    // One line per settings key, indented eight spaces and padded to a 16-column field. A 5-letter
    // key gets 11 spaces. A key of 15 letters or more still gets one, so a 20-letter key gets 1.
    for (const SettingsField* field : AllSettingsFields()) {
        keys += "        " + std::string(field->key);
        keys.append(16 - std::min<size_t>(field->key.size(), 15), ' ');
        keys += std::string(field->help.empty() ? kindName(field->kind) : field->help) + "\n";
    }
    return R"(optiloom-cli generate [--app-dir DIR] [--template NAME] [--settings FILE] [--set KEY=VALUE]...
                      [--save-settings FILE] [--raw]
                      [--stdout | --output FILE | --preview | --publish URL [OPTIONS]]
    Builds one page from a template, starting from the wizard's defaults. Without --stdout or
    --output the page is saved like the wizard's Finish in save mode: to DIR/Output/<Filename>,
    the Output folder created when missing, and the confirmation printed on standard output.
    --app-dir DIR         the application folder (default: the folder of this program; installed,
                          templates from ../share/optiloom and $XDG_DATA_HOME/optiloom, the page
                          saved to $XDG_DATA_HOME/optiloom/Output)
    --template NAME       the template as "optiloom-cli templates" lists it (default: the one the
                          settings file names, else the first one)
    --settings FILE       load a settings file (settings.dat format) before any --set
    --set KEY=VALUE       set one field; repeatable, applied in order. KEY is a settings.dat key,
                          letter case ignored; the first "=" ends it, so VALUE may hold "=".
                          VALUE is read as a settings file would read it.
    --save-settings FILE  write the settings (after every --set) to FILE in settings.dat format
    --stdout              write the page file's bytes to standard output instead
    --output FILE         write the page file's bytes to FILE instead (replaced if it exists), its
                          folder created when missing, with the page's files beside it
    --preview             show the page in the default web browser instead, served from 127.0.0.1;
                          prints the address and exits once the browser has fetched the page
                          (at most 60 seconds). Nothing is written.
    --publish URL         publish the page to the web host instead, named by Filename (or --name),
                          with the options of "optiloom-cli publish" (--identity, --password-stdin,
                          --endpoint, --region, --path-style, --profile, --public-read, --branch,
                          --folder, --public-address, ...)
    --raw                 convert no text: settings files, VALUEs and template names are taken
                          and the page and --save-settings written byte for byte.
    Text encodings (unless --raw): a settings file is read as UTF-8 when it is valid UTF-8, else
    as Windows-1252, decided once for the file; --save-settings writes that encoding back (a file
    loaded and saved unchanged keeps its bytes; UTF-8 once a text needs it). VALUEs follow the same
    rule. Texts go into the page in the template's encoding: its <meta charset>, else UTF-8 or
    Windows-1252 by the same rule; a character it cannot hold goes in as &#NNNN; (font names as
    CSS escapes).
    Keys:
)" + keys +
           R"(    The page file ends every line with CR LF. A missing or empty template produces no page. A
    %%NAME%% in the template that no step replaces is warned of on standard error, once per name,
    and stays in the page as written.
    Exit status: 0 page written (or previewed or published); 1 the page could not be produced (blank
    file name, output folder, missing or empty template, file error, no browser or no fetch for
    --preview, publishing failed; the reason on standard error); 2 bad usage
    or a value that does not convert.
    Example:
        optiloom-cli generate --template Offer --set Title="Free report" --set HColor=#FF0000 \
            --set Bullet1="Ten tips" --set Filename=report.htm
)";
}

// Settings are built and placeholder warnings printed before any output. --save-settings is
// written next, so it happens even when the page later fails. Then exactly one output mode runs,
// tried in this order: preview, stdout or --output, publish. The default is the wizard's Finish
// into the Output folder.
int RunGenerateCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const GenerateOptions options = parse(args);
    if (options.help) {
        out << GenerateHelp();
        return kExitOk;
    }
    const AppFolders folders = FoldersOrDefault(options.appDir);
    const LoadedSettingsFile built = buildSettings(options, folders, err);
    const TPageSettings& settings = built.settings;
    warnOfUnknownPlaceholders(folders, settings, err);
    if (options.saveSettingsFile) {
        // With --raw the settings are saved with no origin, byte for byte. Otherwise the origin
        // makes the file keep the encoding it was loaded in.
        if (options.raw) {
            SaveSettingsFile(*options.saveSettingsFile, settings);
        } else {
            SaveSettingsFile(*options.saveSettingsFile, settings, built.origin);
        }
    }
    if (options.preview) {
        return previewPage(options, folders, settings, out, err);
    }
    if (options.toStdout || options.outputFile) {
        return writePageBytes(options, folders, settings, out, err);
    }
    if (options.publishing) {
        return publishPage(options, folders, settings, out, err);
    }
    const PageOutputResult result = FinishPage(TemplatesOf(folders), folders.userDir, settings, options.conversion());
    // Any outcome other than Saved ends with FinishPage's own message and kExitFailed.
    if (result.outcome != OutputOutcome::Saved) {
        return ExitFailed(err, result.message);
    }
    // The confirmation's own line break stays; the path in it, from the Filename, is escaped.
    out << SaveConfirmation(EscapeControlText(result.savedPath.string())) << '\n';
    return kExitOk;
}

} // namespace optiloom::cli
