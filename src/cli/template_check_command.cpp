// optiloom-cli templates check: what a template author must mend before a template works as meant.
#include "cli_support.h"
#include "commands.h"

#include "compose/template_check.h"
#include "utils/errors.h"

namespace optiloom::cli {

std::string TemplateCheckHelp() {
    return R"(optiloom-cli templates check [--bundled] FILE...
    Checks each template FILE (NAME.tem) and prints its problems, one a line after the file's name:
    a %%NAME%% no step replaces (it stays in the page as written), a bullet list item not written
    exactly as the generator removes it for an empty bullet, a placeholder the template does not
    use, no preview picture NAME.jpg of at most 400 x 290 beside it, no <meta charset>, no viewport
    meta tag, no <!DOCTYPE html> first, no lang on <html>, %%TITLE%% outside <title>, %%METATAGS%%
    outside the head, a comment, <style>, <script>, <title> or <textarea> left open, and a background
    declaration <meta name="optiloom:backgrounds"> that cannot be read (a colour that is not
    #RRGGBB, a part other than headline, introduction or bullets, a part named twice).
    --bundled   also the rules of the bundled templates: printable ASCII only, nothing loaded from
                another host, a favicon that needs no request, a media query for small screens, a
                background declaration naming a colour for each of the three parts
    Exit status: 0 no problem; 3 problems found; 1 a file cannot be read; 2 bad usage.
)";
}

// Reads all the options first, then checks every FILE in the order given, even after one fails, so
// one run reports on all of them. --help anywhere wins and checks nothing; any other argument
// starting with '-' is bad usage, and so is a run with no FILE.
int RunTemplateCheckCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    TemplateCheckOptions options;
    std::vector<std::string> files;
    ArgReader reader(args);
    while (!reader.done()) {
        const std::string& arg = reader.next();
        if (reader.isOption("--bundled")) {
            reader.noValue();
            options.bundledRules = true;
        } else if (reader.isOption("--help") || reader.isOption("-h")) {
            out << TemplateCheckHelp();
            return kExitOk;
        } else if (arg.starts_with("-")) {
            throw UsageError("templates check: unexpected argument \"" + arg + "\"");
        } else {
            files.push_back(arg);
        }
    }
    if (files.empty()) {
        throw UsageError("templates check: no FILE given");
    }
    // Becomes kExitFindings when a file has problems, but only while no file has failed yet; a
    // file that cannot be read sets whatever ExitFailed returns, and a later file with problems
    // does not replace that.
    int status = kExitOk;
    for (const std::string& file : files) {
        try {
            // Problems print one per line as "FILE: problem", in the order CheckTemplateFile
            // returns them; a file with none gets a single "FILE: ok" line, so every file named
            // shows up in the output.
            const std::vector<std::string> problems = CheckTemplateFile(file, options);
            for (const std::string& problem : problems) {
                PrintLine(out, file + ": " + problem);
            }
            if (problems.empty()) {
                PrintLine(out, file + ": ok");
            } else if (status == kExitOk) {
                status = kExitFindings;
            }
        } catch (const Error& error) {
            status = ExitFailed(err, error.what());
        }
    }
    return status;
}

} // namespace optiloom::cli
