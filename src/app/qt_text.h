// Conversion between the core's byte text (the system's code page) and Qt's strings, done only at the window's edge.
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace optiloom {

inline QString ToQString(std::string_view bytes) {
    return QString::fromLocal8Bit(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

inline std::string ToBytes(const QString& text) {
    return text.toLocal8Bit().toStdString();
}

} // namespace optiloom
