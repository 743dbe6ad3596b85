/*
 * Checks the thank-you page that is written beside the page. CheckThanksFromFolder first makes the
 * findings that need no page: Thanks off, clipboard mode, the opt-in, the "back to" link and the
 * download file. It then builds the thank-you page from the chosen template's bytes and passes it
 * to CheckThanksPage. CheckThanksPage runs CheckPage on those bytes with settings rewritten so
 * that the thank-you headline and text stand where the page's headline and introduction go, and it
 * keeps only the contrast and title findings, under "thanks-" codes. Both functions end with a
 * stable sort on severity, so findings of equal severity stay in the order they were found.
 */
#include "pagecheck/thanks_check.h"

#include "compose/download_file.h"
#include "compose/page_output.h"
#include "compose/page_set.h"
#include "compose/thanks_page.h"
#include "html/html_tokenizer.h"
#include "html/web_address.h"
#include "utils/errors.h"
#include "utils/file_io.h"

#include <algorithm>
#include <filesystem>

namespace optiloom {

namespace {

// The thank-you page's inputs are on step 6.
constexpr WizardStep kThanksStep = WizardStep::Step6;

// The prefix put on each relabelled contrast message. CheckThanksFromFolder matches on it to drop
// a thank-you finding whose text after the prefix equals a page finding's message.
const std::string kOnTheThanksPage = "On the thank-you page: ";

// True for empty text and for text made only of HTML whitespace, so an input holding only spaces
// counts as not given.
bool isBlank(std::string_view text) {
    return TrimHtmlSpace(text).empty();
}

} // namespace

std::vector<PageFinding> CheckThanksPage(std::string_view thanksPage, const TPageSettings& settings) {
    // The thank-you page's headline takes the headline's look and its text the introduction's: checked as those.
    TPageSettings shown = settings;
    shown.memHeadline = ThanksHeadlineOf(settings);
    shown.memIntroduction = ThanksTextOf(settings);
    // The bullets are emptied so that CheckPage has no bullet texts to judge on this page.
    for (std::string* bullet : {&shown.memBullet1, &shown.memBullet2, &shown.memBullet3, &shown.memBullet4,
                                &shown.memBullet5, &shown.memBullet6}) {
        bullet->clear();
    }
    // No form on the thank-you page, and nothing to check of one.
    shown.memAutoresponder = "-";
    // The form code given to CheckPage: the "-" autoresponder with nothing checked.
    const CheckedFormCode noForm{shown.memAutoresponder, {}};
    std::vector<PageFinding> findings;
    // Only four CheckPage codes survive. The two contrast findings are relabelled and prefixed,
    // and the two title findings are rewritten to point at the thank-you headline on step 6. Every
    // other finding is dropped.
    for (PageFinding& finding : CheckPage(thanksPage, shown, noForm)) {
        if (finding.code == "contrast-headline" || finding.code == "contrast-introduction") {
            finding.code = finding.code == "contrast-headline" ? "thanks-contrast-headline" : "thanks-contrast-text";
            finding.message = kOnTheThanksPage + finding.message;
            findings.push_back(std::move(finding));
        } else if (finding.code == "no-title") {
            findings.push_back({FindingSeverity::Warning, "thanks-no-title",
                                "The thank-you page has no title: its headline has no words, so browser tabs show "
                                "its address. Give the thank-you headline some text.",
                                kThanksStep, "ThanksHeadline"});
        } else if (finding.code == "long-title") {
            // Only the part of CheckPage's message after its first ": " is kept. For a message "X:
            // Y", the new message ends in "Y".
            findings.push_back({FindingSeverity::Note, "thanks-long-title",
                                "The thank-you page's title, its headline, is long: " +
                                    finding.message.substr(finding.message.find(':') + 2),
                                kThanksStep, "ThanksHeadline"});
        }
    }
    // A download is set, but the page holds no download attribute. This finding points at the
    // template input on step 1, because the template's thank-you layout gave the download no slot.
    if (!isBlank(settings.edtDownload) && thanksPage.find(" download=\"") == std::string_view::npos) {
        findings.push_back({FindingSeverity::Warning, "thanks-download-missing",
                            "The thank-you page does not offer the download: the template \"" + settings.cbxTemplates +
                                "\" has no download slot (%%DOWNLOAD%%) in its thank-you layout. Choose another "
                                "template, or add the slot to it.",
                            WizardStep::Step1, std::string(kTemplateInput)});
    }
    // A lower severity value sorts first. The sort is stable, so equal severities keep CheckPage's
    // order.
    std::stable_sort(findings.begin(), findings.end(),
                     [](const PageFinding& a, const PageFinding& b) { return a.severity < b.severity; });
    return findings;
}

std::vector<PageFinding> CheckThanksFromFolder(const TemplateFolders& templates, const TPageSettings& settings,
                                               const std::vector<PageFinding>& pageFindings) {
    if (!settings.chkThanks) {
        return {};
    }
    // In clipboard mode no thank-you page is made, so this note is the only finding and nothing
    // else is checked.
    if (!settings.rbtSaveWeb) {
        return {{FindingSeverity::Note, "thanks-clipboard",
                 "The thank-you page is made only when the page is saved as a web page: the clipboard gets the page "
                 "alone.",
                 WizardStep::LastPage, std::string(kOutputInput)}};
    }
    std::vector<PageFinding> findings;
    // An unknown opt-in only raises a warning; the page is still built and checked below.
    if (!IsKnownOptIn(settings.cbxThanksOptIn)) {
        findings.push_back({FindingSeverity::Warning, "thanks-opt-in",
                            "The opt-in \"" + settings.cbxThanksOptIn +
                                "\" is neither Double nor Single: the thank-you page has the texts of double opt-in.",
                            kThanksStep, "ThanksOptIn"});
    }
    if (!isBlank(settings.edtThanksLink)) {
        const WebAddress::Kind kind = ParseWebAddress(std::string_view(settings.edtThanksLink)).kind;
        // Only https, http and relative addresses pass. Any other kind that ParseWebAddress
        // reports raises a warning.
        if (kind != WebAddress::Kind::Https && kind != WebAddress::Kind::Http && kind != WebAddress::Kind::Relative) {
            findings.push_back({FindingSeverity::Warning, "thanks-link",
                                "The \"back to\" address \"" + settings.edtThanksLink +
                                    "\" is no web address: write it as https://...",
                                kThanksStep, "ThanksLink"});
        }
    }
    // Stays empty when there is no download or its file cannot be read; the page is then generated
    // without a download.
    std::optional<DownloadLink> download;
    if (!isBlank(settings.edtDownload)) {
        try {
            // The file is read relative to the working folder. The link points into the files
            // folder named after edtFilename, under the file's stored name.
            const DownloadFile file = ReadDownloadFile(settings.edtDownload, std::filesystem::current_path());
            download = DownloadLink{FilesFolderName(settings.edtFilename) + "/" + file.storedName, file.ownName,
                                    file.size, file.type};
        } catch (const FileError& error) {
            findings.push_back({FindingSeverity::PageBroken, "thanks-download",
                                std::string("The download cannot be offered, and Finish stops on it: ") + error.what(),
                                kThanksStep, "Download"});
        }
    }
    const std::filesystem::path path = TemplateFilePath(templates, settings.cbxTemplates);
    // With no template file there is no page to check, and only the findings above are returned.
    if (IsExistingFile(path)) {
        const std::string templateBytes = ReadFileBytes(path);
        const TextEncoding encoding = DetectPageEncoding(templateBytes);
        // The texts are converted to the template's own encoding before the page is generated, so
        // the checked bytes match what Finish writes.
        const TPageSettings texts = PageTextsInEncoding(settings, encoding);
        const std::string page = PageFileBytes(GenerateThanksPage(templateBytes, texts, {}, download, encoding));
        TPageSettings checked = settings;
        // When the download could not be read, edtDownload is blanked here. This keeps the
        // page-broken "thanks-download" finding from being followed by a "thanks-download-missing"
        // warning about the same file.
        checked.edtDownload = download ? settings.edtDownload : std::string();
        for (PageFinding& finding : CheckThanksPage(page, checked)) {
            // A thank-you finding is dropped when its message is the prefix plus some page
            // finding's message, for example the same colour on the same background already
            // reported for the page.
            const bool known = std::any_of(pageFindings.begin(), pageFindings.end(), [&](const PageFinding& seen) {
                return finding.message == kOnTheThanksPage + seen.message;
            });
            if (!known) {
                findings.push_back(std::move(finding));
            }
        }
    }
    std::stable_sort(findings.begin(), findings.end(),
                     [](const PageFinding& a, const PageFinding& b) { return a.severity < b.severity; });
    return findings;
}

} // namespace optiloom
