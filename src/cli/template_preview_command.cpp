// optiloom-cli templates preview: the picture the template list shows, taken of the template filled with samples.
#include "cli_support.h"
#include "commands.h"
#include "page_inputs.h"

#include "compose/page_generator.h"
#include "compose/page_texts.h"
#include "compose/template_catalogue.h"
#include "desktop/child_process.h"
#include "html/template_backgrounds.h"
#include "pagecheck/color_contrast.h"
#include "utils/errors.h"
#include "utils/file_io.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace optiloom::cli {

namespace {

// Debian's programs by their full paths: another "convert" may stand first on PATH.
const std::filesystem::path kChromium = "/usr/bin/chromium";
const std::filesystem::path kConvert = "/usr/bin/convert";
// Taken at three times the size of the window's preview frame, then shrunk to it.
constexpr const char* kWindowSize = "--window-size=1200,870";
// One third of kWindowSize on each side (1200 / 3 = 400, 870 / 3 = 290), the largest size template
// check accepts for a preview picture.
constexpr const char* kPreviewSize = "400x290";
// The time each of the two tool runs is given through RunProgram.
constexpr std::chrono::seconds kToolDeadline{120};

// Fixed sample inputs: a title, a bold headline of two lines split by \r\n, an introduction, all
// four bullets and a subscribe form; --set values are applied over these.
TPageSettings sampleSettings() {
    TPageSettings settings;
    settings.edtTitle = "Free Report: The 7-Day Cash Flow Reset";
    settings.memHeadline = "The 7-Day Cash Flow Reset:\r\nHow Small Businesses Free Up Money Fast";
    settings.chkHBold = true;
    settings.memIntroduction = "Most owners lose 10-15% of their cash to leaks they never see. This free report "
                               "shows you where to look and what to fix first.";
    settings.memBullet1 = "The 3 invoices you should send today to get paid weeks sooner";
    settings.memBullet2 = "A one-page cash flow map you can fill in over a cup of coffee";
    settings.memBullet3 = "How to cut recurring costs without cancelling anything you need";
    settings.memBullet4 = "The pricing mistake that quietly eats your margins";
    settings.memAutoresponder = "<form method=\"post\" action=\"https://www.example.com/subscribe\">\r\n"
                                "<input type=\"email\" name=\"email\" placeholder=\"Your best e-mail address\">\r\n"
                                "<input type=\"submit\" value=\"Send Me The Free Report\">\r\n</form>";
    return settings;
}

// A private folder for the filled page and the screenshot, removed with the object.
class WorkFolder {
public:
    // mkdtemp replaces the trailing XXXXXX of the pattern in place, which is why the string's own
    // buffer is passed and why m_path is taken from it only afterwards; it creates the folder
    // readable only by its owner. Failure throws, so no WorkFolder exists without its folder.
    WorkFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "optiloom-preview-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw FileError("Cannot create the folder", pattern, std::strerror(errno));
        }
        m_path = pattern;
    }
    // The error_code overload keeps remove_all from throwing inside a destructor, which may run
    // while an exception from a failed tool unwinds.
    ~WorkFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    // No copies: two objects would remove the same folder, the first one while the other still
    // uses it.
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// The samples' text colours, each part black or white, whichever reads better on every background the template
// declares for it; black where it declares none.
void readableSampleColours(std::string_view templateBytes, TPageSettings& settings) {
    // Worst case per colour: black and white each keep their lowest contrast over the part's
    // declared backgrounds. Both start at 100, above any contrast ratio (those reach at most 21),
    // so a part with no backgrounds ties and gets black, because white wins only when it is
    // strictly better.
    const BackgroundDeclaration declaration = ReadBackgroundDeclaration(templateBytes);
    constexpr Rgb kBlack{0, 0, 0};
    constexpr Rgb kWhite{255, 255, 255};
    // Indexed below by each part's TextPart value, so this order must match the order of
    // TextPart's values.
    TColor* const colours[] = {&settings.cbxHColor, &settings.cbxIColor, &settings.cbxBColor};
    for (TextPart part : kTextParts) {
        double onBlack = 100;
        double onWhite = 100;
        for (const Rgb& behind : declaration.of(part)) {
            onBlack = std::min(onBlack, ContrastRatio(kBlack, behind));
            onWhite = std::min(onWhite, ContrastRatio(kWhite, behind));
        }
        *colours[static_cast<size_t>(part)] = onWhite > onBlack ? 0x00FFFFFFu : 0x00000000u;
    }
}

// Any nonzero status becomes an Error naming only the program's file name and the status.
void runTool(const std::filesystem::path& tool, const std::vector<std::string>& args) {
    if (const int status = RunProgram(tool, args, kToolDeadline); status != 0) {
        throw Error(tool.filename().string() + " failed (exit status " + std::to_string(status) + ")");
    }
}

} // namespace

std::string TemplatePreviewHelp() {
    return R"(optiloom-cli templates preview FILE [--set KEY=VALUE]... [--output JPG]
    Makes the preview picture of the template FILE (NAME.tem): the template filled with sample texts,
    taken at 1200 x 870 by Chromium (headless) and shrunk to 400 x 290 by ImageMagick, written as
    NAME.jpg beside it (NAME as the template list shows it), replacing one that is there.
    Needs the Debian packages chromium and imagemagick.
    --set KEY=VALUE  set an input as generate --set does, over the samples (repeatable); the
                     samples' texts are black, or white where the template's background
                     declaration names backgrounds white reads better on
    --output JPG     write the picture to JPG instead
    Exit status: 0 written; 1 the template cannot be read, a tool is missing or fails; 2 bad usage.
)";
}

// Order matters: arguments are checked first, then the two tools, and only then is the template
// read, so bad usage is reported without looking for the tools. Only one FILE is taken; a second
// positional argument is bad usage.
int RunTemplatePreviewCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::optional<std::string> file;
    std::optional<std::string> output;
    std::vector<std::string> assignments;
    ArgReader reader(args);
    while (!reader.done()) {
        const std::string& arg = reader.next();
        if (reader.isOption("--output")) {
            output = reader.value();
        } else if (reader.isOption("--set")) {
            // Checked at once: bad usage is said before the tools are looked for.
            assignments.push_back(reader.value());
            // A throwaway TPageSettings: here the assignment is only tried, and it is applied for
            // real once the samples exist.
            TPageSettings probe;
            ApplyPageAssignment(probe, assignments.back(), false, "templates preview");
        } else if (reader.isOption("--help") || reader.isOption("-h")) {
            out << TemplatePreviewHelp();
            return kExitOk;
        } else if (file || arg.starts_with("-")) {
            throw UsageError("templates preview: unexpected argument \"" + arg + "\"");
        } else {
            file = arg;
        }
    }
    if (!file) {
        throw UsageError("templates preview: no FILE given");
    }
    // Without --output the picture goes beside the template, named by TemplateNameFromFile so that
    // it matches the name the list shows; a file already there is replaced.
    const std::filesystem::path source(*file);
    const std::filesystem::path target =
        output ? std::filesystem::path(*output)
               : source.parent_path() / (TemplateNameFromFile(source.filename().string()) + ".jpg");
    std::string missing;
    // Every missing tool's package is named, space-separated, so one apt install line covers both.
    for (const auto& [tool, package] : {std::pair{kChromium, "chromium"}, std::pair{kConvert, "imagemagick"}}) {
        if (!IsExistingFile(tool)) {
            missing += std::string(missing.empty() ? "" : " ") + package;
        }
    }
    if (!missing.empty()) {
        return ExitFailed(err, "templates preview needs the Debian packages chromium and imagemagick; install "
                               "what is missing: apt install " +
                                   missing);
    }
    const std::string templateBytes = ReadFileBytes(source);
    TPageSettings settings = sampleSettings();
    // Colours are chosen before the --set assignments, so a colour given with --set overrides the
    // chosen black or white.
    readableSampleColours(templateBytes, settings);
    for (const std::string& assignment : assignments) {
        ApplyPageAssignment(settings, assignment, false, "templates preview");
    }
    // The texts are put into the encoding detected in the template before GeneratePage fills it.
    const std::string page =
        GeneratePage(templateBytes, PageTextsInEncoding(settings, DetectPageEncoding(templateBytes)));
    // Created only after the page is generated, so a failure before this point leaves no folder;
    // from here on an exception removes it through the destructor.
    WorkFolder work;
    const std::filesystem::path html = work.path() / "page.html";
    const std::filesystem::path png = work.path() / "page.png";
    const std::filesystem::path jpg = work.path() / "page.jpg";
    WriteFileAtomic(html, page);
    // The browser's profile is kept inside the work folder, so it is removed with the rest.
    runTool(kChromium,
            {"--headless", "--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking",
             "--disable-component-update", "--disable-sync", "--user-data-dir=" + (work.path() / "profile").string(),
             "--hide-scrollbars", kWindowSize, "--screenshot=" + png.string(), "file://" + html.string()});
    // A zero exit status is not taken as proof: the screenshot file must be there too.
    if (!IsExistingFile(png)) {
        throw Error("chromium took no picture of " + source.string());
    }
    // -resize 400x290 fits the picture within that box and keeps its proportions; -strip drops
    // metadata; the JPEG is first written inside the work folder.
    runTool(kConvert, {png.string(), "-resize", kPreviewSize, "-strip", "-sampling-factor", "4:2:0", "-quality", "85",
                       jpg.string()});
    // The target is written only after both tools have succeeded, so a failed run never touches
    // it.
    WriteFileAtomic(target, ReadFileBytes(jpg));
    PrintLine(out, target.string());
    return kExitOk;
}

} // namespace optiloom::cli
