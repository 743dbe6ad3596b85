// Fuzzes the form code check and its tokenizer with arbitrary pasted code: no crash, every token's text inside
// the input, what is left open inside the input, a non-empty list of findings for any code that is not blank,
// most severe first.
#include "formcheck/form_check.h"
#include "html/html_tokenizer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view code(reinterpret_cast<const char*>(data), size);
    for (const optiloom::HtmlToken& token : optiloom::TokenizeHtml(code)) {
        if (token.offset > size ||
            (!token.text.empty() &&
             (token.text.data() < code.data() || token.text.data() + token.text.size() > code.data() + size))) {
            std::abort();
        }
    }
    const optiloom::HtmlLeftOpen open = optiloom::ScanHtml(code, [](const optiloom::HtmlToken&) {});
    if (open.kind != optiloom::HtmlLeftOpen::Kind::Nothing && open.offset >= size) {
        std::abort();
    }
    const auto findings = optiloom::CheckFormCode(code);
    if (code.find_first_not_of(" \t\r\n\f") != std::string_view::npos && findings.empty()) {
        std::abort();
    }
    for (std::size_t i = 1; i < findings.size(); ++i) {
        if (findings[i].severity < findings[i - 1].severity) {
            std::abort();
        }
    }
    return 0;
}
