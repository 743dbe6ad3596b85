// Fuzzes the page generator with template and inputs both taken from the input, and the page file's
// line ends. Input layout: parts separated by the byte 0x1E: a header of raw bytes (style flags, sizes,
// colours), the template, then title, meta tags, headline, introduction, bullets 1-6, autoresponder
// and the three font names. Missing parts are empty. The thank-you page of the same template and texts is made too.
#include "compose/page_generator.h"
#include "compose/page_output.h"
#include "compose/thanks_page.h"
#include "utils/text_lines.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace optiloom;

std::vector<std::string_view> splitParts(std::string_view input) {
    std::vector<std::string_view> parts;
    for (;;) {
        const size_t end = input.find('\x1E');
        parts.push_back(input.substr(0, end));
        if (end == std::string_view::npos) {
            break;
        }
        input.remove_prefix(end + 1);
    }
    parts.resize(17);
    return parts;
}

// Reads the header's bytes one after the other, zero once they run out.
class HeaderReader {
public:
    explicit HeaderReader(std::string_view bytes) : m_bytes(bytes) {}
    std::uint64_t next(int byteCount) {
        std::uint64_t value = 0;
        for (int i = 0; i < byteCount; ++i) {
            const std::uint8_t byte = m_at < m_bytes.size() ? static_cast<std::uint8_t>(m_bytes[m_at]) : 0;
            ++m_at;
            value = (value << 8) | byte;
        }
        return value;
    }

private:
    std::string_view m_bytes;
    size_t m_at = 0;
};

bool hasLoneLineBreak(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) {
            return true;
        }
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) {
            return true;
        }
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string_view> parts = splitParts(std::string_view(reinterpret_cast<const char*>(data), size));
    HeaderReader header(parts[0]);
    TPageSettings settings;
    const std::uint64_t flags = header.next(2);
    bool* const styleFlags[] = {&settings.chkHBold, &settings.chkHUnderline, &settings.chkHItalic,
                                &settings.chkIBold, &settings.chkIUnderline, &settings.chkIItalic,
                                &settings.chkBBold, &settings.chkBUnderline, &settings.chkBItalic};
    for (int i = 0; i < 9; ++i) {
        *styleFlags[i] = ((flags >> i) & 1u) != 0;
    }
    settings.cbxHSize = static_cast<SizeValue>(header.next(8));
    settings.cbxISize = static_cast<SizeValue>(header.next(8));
    settings.cbxBSize = static_cast<SizeValue>(header.next(8));
    settings.cbxHColor = static_cast<TColor>(header.next(4));
    settings.cbxIColor = static_cast<TColor>(header.next(4));
    settings.cbxBColor = static_cast<TColor>(header.next(4));
    const std::string_view templateBytes = parts[1];
    std::string* const texts[] = {&settings.edtTitle,        &settings.memMetatags,      &settings.memHeadline,
                                  &settings.memIntroduction, &settings.memBullet1,       &settings.memBullet2,
                                  &settings.memBullet3,      &settings.memBullet4,       &settings.memBullet5,
                                  &settings.memBullet6,      &settings.memAutoresponder, &settings.cbxHFont,
                                  &settings.cbxIFont,        &settings.cbxBFont};
    for (size_t i = 0; i < 14; ++i) {
        *texts[i] = std::string(parts[i + 2]);
    }

    const std::string page = GeneratePage(templateBytes, settings);
    // Text without a placeholder comes out with only its line ends made CR LF.
    if (templateBytes.find("%%") == std::string_view::npos && page != NormalizeLineBreaks(templateBytes)) {
        std::abort();
    }
    // The autoresponder's code goes in last and exactly as typed, less one trailing line break.
    if (templateBytes == "%%AUTORESPONDER%%" && page != StripTrailingLineBreak(settings.memAutoresponder) + "\r\n") {
        std::abort();
    }
    // The page file ends every line with CR LF and holds no lone CR or LF.
    const std::string file = PageFileBytes(page);
    if (hasLoneLineBreak(file) || (!file.empty() && !file.ends_with("\r\n"))) {
        std::abort();
    }

    // The thank-you page of the same template, its texts and link taken from the page's, with a download.
    settings.memThanksHeadline = settings.memHeadline;
    settings.memThanksText = settings.memIntroduction;
    settings.edtThanksLink = settings.edtTitle;
    settings.edtDownloadText = settings.memBullet1;
    const DownloadLink download{
        "squeeze-files/report-3fa9c2.pdf", settings.memBullet2, header.next(8), {"PDF", "application/pdf"}};
    const std::string thanks = PageFileBytes(GenerateThanksPage(templateBytes, settings, {}, download));
    if (hasLoneLineBreak(thanks) || !thanks.ends_with("\r\n")) {
        std::abort();
    }
    return 0;
}
