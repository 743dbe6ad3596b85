/*
 * Turns the bytes of an INI file into an ordered list of sections, each holding its key and value
 * pairs in file order, and answers lookups against that list. read loads the file under a size cap
 * and hands its bytes to parse, which decides one encoding for the whole file and walks the lines
 * with nextLine. Every lookup goes through findSection. readText decodes the raw value that
 * readString returns, using that stored encoding.
 */
#include "ini_file.h"

#include "utils/conversions.h"
#include "utils/file_io.h"
#include "utils/trim.h"

namespace optiloom {

namespace {

// Both ends must carry the same quote, so "'a\"" stays as it is, and a single quote character
// alone (size 1) is returned unchanged.
std::string_view unquote(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

// The next line of bytes, without its line break; advances position past the break.
std::string_view nextLine(std::string_view bytes, std::size_t& position) {
    const std::size_t start = position;
    const std::size_t end = bytes.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
        position = bytes.size();
        return bytes.substr(start);
    }
    // A CR LF pair counts as one break: for "a\r\nb", end is 1 and position becomes 3, so no empty
    // line appears between them.
    position = end + ((bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n') ? 2 : 1);
    return bytes.substr(start, end - start);
}

} // namespace

IniFile IniFile::parse(std::string_view bytes) {
    // Editors on Windows start UTF-8 files with a byte order mark; it would otherwise hide the first section.
    constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";
    IniFile file;
    if (bytes.starts_with(kUtf8ByteOrderMark)) {
        bytes.remove_prefix(kUtf8ByteOrderMark.size());
        // The mark declares the file UTF-8, even where a byte in it is not.
        file.m_encoding = TextEncoding::Utf8;
    } else {
        file.m_encoding = DetectEncoding(bytes);
    }
    Section* current = nullptr;
    std::size_t position = 0;
    while (position < bytes.size()) {
        // Trimming first lets indented sections and comment lines be recognised.
        const std::string_view line = TrimBlanks(nextLine(bytes, position));
        if (line.empty() || line.front() == ';') {
            continue;
        }
        if (line.front() == '[') {
            const std::size_t close = line.find(']');
            // Without a closing bracket the rest of the line becomes the name ("[main" gives
            // "main"), and text after ']' is dropped.
            const std::string_view name = line.substr(1, close == std::string_view::npos ? line.npos : close - 1);
            // A repeated section name opens a second section that findSection never reaches.
            current = &file.m_sections.emplace_back(Section{std::string(TrimBlanks(name)), {}});
            continue;
        }
        const std::size_t equals = line.find('=');
        // Key lines above the first section and lines without '=' are skipped.
        if (current == nullptr || equals == std::string_view::npos) {
            continue;
        }
        // The value is everything after the first '=', so "a=b=c" gives key "a" and value "b=c".
        std::string_view value = unquote(TrimBlanks(line.substr(equals + 1)));
        // The cut comes after unquoting and counts bytes, so the quotes do not count toward the
        // limit.
        value = value.substr(0, kMaxIniValueLength);
        current->entries.emplace_back(std::string(TrimBlanks(line.substr(0, equals))), std::string(value));
    }
    return file;
}

IniFile IniFile::read(const std::filesystem::path& path) {
    return parse(ReadFileBytes(path, kMaxIniFileBytes));
}

const IniFile::Section* IniFile::findSection(std::string_view section) const {
    for (const Section& candidate : m_sections) {
        if (EqualsIgnoreAsciiCase(candidate.name, section)) {
            return &candidate;
        }
    }
    return nullptr;
}

std::string IniFile::readText(std::string_view section, std::string_view key) const {
    return DecodeText(readString(section, key), m_encoding);
}

bool IniFile::hasSection(std::string_view section) const {
    return findSection(section) != nullptr;
}

std::string IniFile::readString(std::string_view section, std::string_view key) const {
    const Section* found = findSection(section);
    if (found == nullptr) {
        return {};
    }
    // With a repeated key, the first one in the section wins.
    for (const auto& [name, value] : found->entries) {
        if (EqualsIgnoreAsciiCase(name, key)) {
            return value;
        }
    }
    return {};
}

} // namespace optiloom
