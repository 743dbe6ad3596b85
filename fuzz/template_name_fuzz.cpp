// Fuzzes the rule that turns a template's file name into its listed name.
#include "compose/template_catalogue.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// The rule spelt out the slow way: a left-to-right scan that skips every ".tem" it meets.
std::string expectedName(std::string_view fileName) {
    std::string name;
    for (size_t at = 0; at < fileName.size();) {
        if (fileName.compare(at, 4, ".tem") == 0) {
            at += 4;
        } else {
            name += fileName[at++];
        }
    }
    if (!name.empty() && name[0] >= 'a' && name[0] <= 'z') {
        name[0] = static_cast<char>(name[0] - 32);
    }
    return name;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view fileName(reinterpret_cast<const char*>(data), size);
    const std::string name = optiloom::TemplateNameFromFile(fileName);
    // One pass only: a name like ".t.temem" keeps the ".tem" that the removal leaves behind.
    if (name != expectedName(fileName) || (fileName.size() - name.size()) % 4 != 0) {
        std::abort();
    }
    return 0;
}
