// A settings file as a save writes it, for tests that need one with chosen bytes in some entries.
#pragma once

#include "settings/settings_fields.h"

#include <map>
#include <string>
#include <string_view>

namespace optiloom::test {

// Every entry of base as a save writes it (the 30, then the added keys), the keys named in values holding those
// bytes instead.
inline std::string SettingsFileText(const std::map<std::string_view, std::string>& values,
                                    const TPageSettings& base = {}) {
    std::string out;
    for (const SettingsField* field : AllSettingsFields()) {
        const auto it = values.find(field->key);
        out += "<%%" + std::string(field->key) + "%%>" +
               (it != values.end() ? it->second : EncodeFieldValue(base, *field)) + "<%%/" + std::string(field->key) +
               "%%>\r\n";
    }
    return out;
}

} // namespace optiloom::test
