// Fuzzes the text encodings: bytes read by the rule write back as the same bytes, Windows-1252 reads every
// byte and writes it back, the escapes keep pages in their encoding, and the page pre-scan never fails.
#include "utils/text_encoding.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace optiloom;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto check = [](bool holds) {
        if (!holds) {
            std::abort();
        }
    };

    const std::string unicode = DecodeText(bytes);
    check(IsValidUtf8(unicode));
    check(EncodeTextExactly(unicode, DetectEncoding(bytes)) == bytes);

    const std::string latin = DecodeText(bytes, TextEncoding::Windows1252);
    check(IsValidUtf8(latin));
    check(EncodeTextExactly(latin, TextEncoding::Windows1252) == bytes);
    const std::string lenient = DecodeText(bytes, TextEncoding::Utf8);
    check(IsValidUtf8(lenient) && (lenient == bytes || !IsValidUtf8(bytes)));

    // Escaped text holds only what its encoding can, and a Windows-1252 page reads back to the same characters
    // when nothing needed escaping.
    for (const TextEncoding encoding : {TextEncoding::Utf8, TextEncoding::Windows1252, TextEncoding::OtherCharset}) {
        const std::string html = EncodeForHtml(unicode, encoding);
        const std::string css = EncodeForCss(unicode, encoding);
        if (encoding == TextEncoding::Utf8) {
            check(html == unicode && css == unicode);
        }
        if (encoding == TextEncoding::OtherCharset) {
            check(IsAscii(html) && IsAscii(css));
        }
        if (CanEncode(unicode, encoding)) {
            check(DecodeText(html, encoding == TextEncoding::OtherCharset ? TextEncoding::Utf8 : encoding) == unicode);
        }
    }
    DetectPageEncoding(bytes);
    return 0;
}
