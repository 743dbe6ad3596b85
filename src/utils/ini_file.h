// Reading private-profile (INI) key files such as the branding file "dbconfig.dat" and publish.ini.
#pragma once

#include "utils/text_encoding.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace optiloom {

// A branding file beyond any real use is refused before memory is spent on it.
inline constexpr std::uintmax_t kMaxIniFileBytes = 1024u * 1024u;

// The longest value a key yields; longer values are cut.
inline constexpr std::size_t kMaxIniValueLength = 2047;

// The sections and keys of an INI file, read as bytes. Lookups follow the private-profile rules: section and
// key names match without regard to the case of a-z, the first section of a name and the first key of a name
// within it win, and an absent key reads as the empty text.
class IniFile {
public:
    // A UTF-8 byte order mark at the start is skipped. Lines end at CR LF, CR or LF. "[name]" opens a section;
    // "key=value" lines belong to the section above them; lines starting with ';' and lines before the first section
    // are ignored. Blanks around names and values are dropped, a value enclosed in a matching pair of double or single
    // quotes loses them, and a value is cut to kMaxIniValueLength bytes.
    static IniFile parse(std::string_view bytes);

    // Reads and parses the file; FileError when it cannot be read, LimitError above kMaxIniFileBytes.
    static IniFile read(const std::filesystem::path& path);

    bool hasSection(std::string_view section) const;

    // The value of key in section, or the empty text when either is absent.
    std::string readString(std::string_view section, std::string_view key) const;

    // The file's encoding, decided once for the whole file: UTF-8 when it starts with a UTF-8 byte order mark or
    // its bytes are valid UTF-8, else Windows-1252.
    TextEncoding encoding() const { return m_encoding; }

    // readString read in the file's encoding, as Unicode (UTF-8).
    std::string readText(std::string_view section, std::string_view key) const;

private:
    struct Section {
        std::string name;
        std::vector<std::pair<std::string, std::string>> entries;
    };

    const Section* findSection(std::string_view section) const;

    std::vector<Section> m_sections;
    TextEncoding m_encoding = TextEncoding::Utf8;
};

} // namespace optiloom
