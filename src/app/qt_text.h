// Conversion between the core's byte text and Qt's strings, done only at the window's edge and only through the
// core's encoding rules: bytes read as UTF-8 when valid, else as Windows-1252; what the window hands back to the
// core is Unicode, as UTF-8.
#pragma once

#include "utils/text_encoding.h"

#include <QString>

#include <string>
#include <string_view>

namespace optiloom {

inline QString ToQString(std::string_view bytes, TextEncoding encoding) {
    const std::string unicode = DecodeText(bytes, encoding);
    return QString::fromUtf8(unicode.data(), static_cast<qsizetype>(unicode.size()));
}

inline QString ToQString(std::string_view bytes) {
    if (IsValidUtf8(bytes)) {
        return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    }
    return ToQString(bytes, TextEncoding::Windows1252);
}

inline std::string ToBytes(const QString& text) {
    return text.toUtf8().toStdString();
}

} // namespace optiloom
