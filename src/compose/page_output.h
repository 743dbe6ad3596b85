// The output of a finished page: the file-name check, the Output folder, the page file, and the messages
// the user sees, shared by the window and the command-line tool.
#pragma once

#include "page_generator.h"
#include "page_set.h"
#include "page_texts.h"
#include "settings/page_settings.h"
#include "template_catalogue.h"
#include "utils/text_encoding.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace optiloom {

inline constexpr std::string_view kMsgBlankFileName = "Please provide a valid output filename.";
inline constexpr std::string_view kMsgOutputFolderError =
    "Can't create the output folder! Check the output path you provided.";
inline constexpr std::string_view kMsgClipboardDone = "You have successful copy your code to clipboard!";

// The confirmation after saving: the heading, LF then CR, and the full path of the page file.
std::string SaveConfirmation(const std::filesystem::path& savedPath);

// Why nothing was saved when the page came out empty.
std::string EmptyPageMessage(std::string_view templateName);

// Why there is nothing to preview when the page comes out empty.
std::string EmptyPreviewMessage(std::string_view templateName);

// True when the name holds nothing once characters of code 32 or less are trimmed from both ends.
bool IsBlankFileName(std::string_view fileName);

// True when a part of the name between separators is "..": joined to the Output folder, it would lead out of it.
bool LeavesOutputFolder(std::string_view fileName);

// Why a name that leaves the Output folder is refused.
std::string LeavingFileNameMessage(std::string_view fileName);

// appDir/Output, the folder name found without regard to letter case.
std::filesystem::path OutputFolderPath(const std::filesystem::path& appDir);

// The output folder, a separator and the file name exactly as typed (separators in it address
// subfolders, a leading separator included).
std::filesystem::path OutputFilePath(const std::filesystem::path& appDir, std::string_view fileName);

// The bytes of a page file: the page's lines each ended with CR LF, no byte order mark; every other byte of
// the page stays, a NUL in an inserted text too.
std::string PageFileBytes(std::string_view page);

// The bytes Finish writes in save mode: the page generated from the template's file, as a page file. Touches
// no Output folder; empty when the template is missing or empty. Throws FileError as GeneratePageFromFolder.
std::string PageFileFromFolder(const TemplateFolders& templates, const TPageSettings& settings,
                               TextConversion conversion = TextConversion::IntoTemplateEncoding);

// The page set Finish writes in save mode: the page file (PageFileBytes of the page generated from the template's
// file) named by settings.edtFilename, and the pictures the settings name, prepared, in its files folder; with
// settings.chkThanks the thank-you page beside it (ThanksFileName) and the download in the files folder. The page's
// bytes are empty when the template is missing or empty. Throws FileError as GeneratePageFromFolder, and the
// errors of a picture that cannot be read (GenerateTemplatePage).
PageSet PageSetFromFolder(const TemplateFolders& templates, const TPageSettings& settings,
                          TextConversion conversion = TextConversion::IntoTemplateEncoding);

enum class OutputOutcome {
    BlankFileName, // save mode, nothing to name the file by: nothing done
    LeavingName,   // save mode, a name that leads out of the Output folder: nothing done
    FolderFailed,  // the Output folder is missing after the attempt to create it: nothing generated
    EmptyPage,     // save mode, no template of that name or an empty one: nothing written
    Saved,         // save mode, the page file written to savedPath
    Produced,      // clipboard mode: page holds the text for the clipboard (possibly empty)
};

enum class MessageKind { Information, Error };

struct PageOutputResult {
    OutputOutcome outcome = OutputOutcome::Produced;
    std::string page;
    // The template's encoding: the clipboard gets the page read in it.
    TextEncoding pageEncoding = TextEncoding::Utf8;
    std::filesystem::path savedPath;
    // What to tell the user; for Produced, the confirmation to show once the page is on the clipboard.
    std::string message;
    MessageKind kind = MessageKind::Information;
};

// In save mode, refuses a file name that leaves the Output folder (LeavingName) before anything is done. Then makes
// sure of outputOwner's Output folder (with missing parents), generates the page from the templates
// (GenerateTemplatePage with conversion), and in save mode writes its page set (PageSetFor) with the page at
// OutputFilePath(outputOwner, settings.edtFilename) (WritePageSet). Throws FileError when the template cannot be
// read or a file of the set cannot be written (a folder, named pipe, device or socket stands in the page's place,
// a file in the files folder's); an existing page file is then left as it was.
PageOutputResult ProducePage(const TemplateFolders& templates, const std::filesystem::path& outputOwner,
                             const TPageSettings& settings, bool save,
                             TextConversion conversion = TextConversion::IntoTemplateEncoding);
// ProducePage with appDir's templates and Output folder (the portable layout).
PageOutputResult ProducePage(const std::filesystem::path& appDir, const TPageSettings& settings, bool save,
                             TextConversion conversion = TextConversion::IntoTemplateEncoding);

// What Finish does: in save mode (rbtSaveWeb) the blank-name check, then ProducePage with save;
// otherwise ProducePage for the clipboard.
PageOutputResult FinishPage(const TemplateFolders& templates, const std::filesystem::path& outputOwner,
                            const TPageSettings& settings,
                            TextConversion conversion = TextConversion::IntoTemplateEncoding);
// FinishPage with appDir's templates and Output folder (the portable layout).
PageOutputResult FinishPage(const std::filesystem::path& appDir, const TPageSettings& settings,
                            TextConversion conversion = TextConversion::IntoTemplateEncoding);

} // namespace optiloom
