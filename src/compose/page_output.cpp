/*
 * Turns a finished page into what the user gets: a saved page set in the Output folder or text for
 * the clipboard, with the message to show. FinishPage applies the blank-name check in save mode
 * and delegates to ProducePage. ProducePage refuses names that leave the Output folder and makes
 * sure the folder exists. It then generates either a clipboard page with embedded files or,
 * through generateSet, a PageSet whose files are registered while the page is generated. Every
 * early exit goes through stop, which fills only the outcome, message and kind.
 */
#include "page_output.h"

#include "page_assets.h"
#include "page_generator.h"
#include "page_set.h"
#include "thanks_page.h"
#include "utils/file_io.h"
#include "utils/text_lines.h"

#include <algorithm>
#include <system_error>

namespace optiloom {

namespace fs = std::filesystem;

namespace {

PageOutputResult stop(OutputOutcome outcome, std::string message, MessageKind kind) {
    PageOutputResult result;
    result.outcome = outcome;
    result.message = std::move(message);
    result.kind = kind;
    return result;
}

} // namespace

std::string SaveConfirmation(const fs::path& savedPath) {
    return "You have successful saved your file as:\n\r" + savedPath.string();
}

std::string EmptyPageMessage(std::string_view templateName) {
    return "Nothing was saved: the template \"" + std::string(templateName) + "\" was not found or is empty.";
}

std::string EmptyPreviewMessage(std::string_view templateName) {
    return "Nothing to preview: the template \"" + std::string(templateName) + "\" was not found or is empty.";
}

bool IsBlankFileName(std::string_view fileName) {
    for (char c : fileName) {
        // Bytes are compared unsigned, so bytes of a UTF-8 letter (128 and up) count as content;
        // an empty name is blank.
        if (static_cast<unsigned char>(c) > 32) {
            return false;
        }
    }
    return true;
}

bool LeavesOutputFolder(std::string_view fileName) {
    // The loop runs to start == size so the last part is checked too. Only '/' separates parts:
    // "a/../b" is refused, while "..b" and "a..b" are not.
    for (std::size_t start = 0; start <= fileName.size();) {
        const std::size_t slash = std::min(fileName.find('/', start), fileName.size());
        if (fileName.substr(start, slash - start) == "..") {
            return true;
        }
        start = slash + 1;
    }
    return false;
}

std::string LeavingFileNameMessage(std::string_view fileName) {
    return "The output filename \"" + std::string(fileName) +
           "\" leads out of the Output folder. It may name a subfolder of Output, but no \"..\" part.";
}

fs::path OutputFolderPath(const fs::path& appDir) {
    return ResolveNoCase(appDir, "Output");
}

fs::path OutputFilePath(const fs::path& appDir, std::string_view fileName) {
    // Joined as text: path's operator/ would let a name starting with '/' replace the whole path.
    return fs::path(OutputFolderPath(appDir).string() + "/" + std::string(fileName));
}

std::string PageFileBytes(std::string_view page) {
    // Written, not read: a NUL inside an inserted text must not cut the rest of the page off.
    return EndLinesWithCrLf(page);
}

std::string PageFileFromFolder(const TemplateFolders& templates, const TPageSettings& settings,
                               TextConversion conversion) {
    return PageFileBytes(GeneratePageFromFolder(templates, settings, conversion));
}

namespace {

struct GeneratedSet {
    TemplatePage page;
    PageSet set;
};

// The page and its set together: the set names the pictures' files and the download before the pages that link them
// are made; the thank-you page joins the set beside the page.
GeneratedSet generateSet(const TemplateFolders& templates, const TPageSettings& settings, TextConversion conversion) {
    // Created with empty page bytes so the callbacks below can register the pictures and the
    // download in it while the page is being generated.
    PageSet set(settings.edtFilename, std::string());
    TemplatePage page = GenerateTemplatePages(
        templates, settings, conversion,
        [&set](std::string_view name, std::string_view, std::string bytes) { return set.addFile(name, bytes); },
        [&set](std::string_view name, const fs::path& source) { return set.addFileFrom(name, source); });
    if (!page.text.empty()) {
        // An empty page leaves the set's page bytes empty; ProducePage checks the page text and
        // writes nothing in that case.
        set.setPageBytes(PageFileBytes(page.text));
    }
    // A file name holding a NUL names no file: writing the page refuses it (CheckWritableTarget).
    if (!page.thanks.empty() && settings.edtFilename.find('\0') == std::string::npos) {
        set.addPage(ThanksFileName(settings.edtFilename), PageFileBytes(page.thanks));
    }
    return {std::move(page), std::move(set)};
}

} // namespace

PageSet PageSetFromFolder(const TemplateFolders& templates, const TPageSettings& settings, TextConversion conversion) {
    return generateSet(templates, settings, conversion).set;
}

PageOutputResult ProducePage(const TemplateFolders& templates, const fs::path& outputOwner,
                             const TPageSettings& settings, bool save, TextConversion conversion) {
    // A settings file from someone else must not make Finish replace a file of the user's elsewhere.
    if (save && LeavesOutputFolder(settings.edtFilename)) {
        return stop(OutputOutcome::LeavingName, LeavingFileNameMessage(settings.edtFilename), MessageKind::Error);
    }
    const fs::path folder = OutputFolderPath(outputOwner);
    // Whether creating reports success does not matter: the folder test below decides.
    std::error_code ignored;
    // The result is ignored: an existing folder and a folder created here both pass the check
    // below.
    fs::create_directories(folder, ignored);
    if (!IsExistingFolder(folder)) {
        return stop(OutputOutcome::FolderFailed, std::string(kMsgOutputFolderError), MessageKind::Error);
    }

    PageOutputResult result;
    if (!save) {
        // Clipboard mode embeds the prepared files (the AddPreparedFile comment describes data:
        // addresses) and passes no download callback, so it makes no thank-you page and writes
        // nothing.
        TemplatePage page = GenerateTemplatePage(templates, settings, conversion, EmbedPreparedFile);
        result.pageEncoding = page.encoding;
        result.page = std::move(page.text);
        result.outcome = OutputOutcome::Produced;
        result.message = std::string(kMsgClipboardDone);
        return result;
    }
    GeneratedSet generated = generateSet(templates, settings, conversion);
    result.pageEncoding = generated.page.encoding;
    if (generated.page.text.empty()) {
        // stop builds a fresh result, so nothing set on result above is returned.
        return stop(OutputOutcome::EmptyPage, EmptyPageMessage(settings.cbxTemplates), MessageKind::Information);
    }
    result.savedPath = OutputFilePath(outputOwner, settings.edtFilename);
    // The page goes to the typed name; WritePageSet places the set's other files relative to that
    // path.
    WritePageSet(result.savedPath, generated.set);
    result.page = std::move(generated.page.text);
    result.outcome = OutputOutcome::Saved;
    result.message = SaveConfirmation(result.savedPath);
    return result;
}

PageOutputResult ProducePage(const fs::path& appDir, const TPageSettings& settings, bool save,
                             TextConversion conversion) {
    return ProducePage(TemplateFolders(appDir), appDir, settings, save, conversion);
}

PageOutputResult FinishPage(const TemplateFolders& templates, const fs::path& outputOwner,
                            const TPageSettings& settings, TextConversion conversion) {
    if (settings.rbtSaveWeb) {
        // The blank check applies only to saving; clipboard mode needs no file name.
        if (IsBlankFileName(settings.edtFilename)) {
            return stop(OutputOutcome::BlankFileName, std::string(kMsgBlankFileName), MessageKind::Information);
        }
        return ProducePage(templates, outputOwner, settings, true, conversion);
    }
    return ProducePage(templates, outputOwner, settings, false, conversion);
}

PageOutputResult FinishPage(const fs::path& appDir, const TPageSettings& settings, TextConversion conversion) {
    return FinishPage(TemplateFolders(appDir), appDir, settings, conversion);
}

} // namespace optiloom
