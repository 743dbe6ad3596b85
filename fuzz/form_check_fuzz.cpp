// Fuzzes the form code check and its tokenizer with arbitrary pasted code: no crash, every token's text inside
// the input, and a non-empty list of findings for any code that is not blank.
#include "formcheck/form_check.h"
#include "formcheck/html_tokenizer.h"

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
    const auto findings = optiloom::CheckFormCode(code);
    if (code.find_first_not_of(" \t\r\n\f") != std::string_view::npos && findings.empty()) {
        std::abort();
    }
    return 0;
}
