// Saving all wizard inputs to settings.dat in the application folder and loading them back.
#pragma once

#include "settings/font_list.h"
#include "settings/page_settings.h"
#include "settings/settings_fields.h"
#include "utils/text_encoding.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace optiloom {

inline constexpr std::string_view kSettingsFileName = "settings.dat";
// Where a save keeps the file it replaces, so one save too many loses nothing.
inline constexpr std::string_view kSettingsBackupFileName = "settings.dat.bak";

// Thirty entries hold a few pages of text and one form's code; a bigger file is no settings file and
// is refused before it is read into memory (loading keeps about four copies of it).
inline constexpr std::uintmax_t kMaxSettingsFileBytes = 64u * 1024u * 1024u;

inline constexpr std::string_view kConfigurationSavedMessage = "Configuration saved successfully!";
inline constexpr std::string_view kConfigurationLoadedMessage = "Configuration loaded successfully!";
inline constexpr std::string_view kNoConfigurationMessage = "There is no saved configuration to load.";

// What the settings file held when it was last loaded or saved: its encoding, decided once for the whole file,
// and the bytes of its text entries. The next save writes that encoding again, and an entry whose text nobody
// edited keeps its bytes exactly. A default origin stands for a file made from scratch: UTF-8.
class SettingsFileOrigin {
public:
    // UTF-8 or Windows-1252.
    TextEncoding encoding() const { return m_encoding; }

    // The texts as the inputs show them right after the load stand for the file's entries: a save writes an
    // entry whose text still reads so with the bytes the file held, even where showing it changed the text. A
    // template shown other than the file names it (none of that name) is written as shown.
    void setShownTexts(const TPageSettings& shown);

private:
    friend struct SettingsFileCodec;

    struct Entry {
        std::string text;  // Unicode, as a save would write the value
        std::string bytes; // what the file holds for it
    };

    TextEncoding m_encoding = TextEncoding::Utf8;
    // By the index of AllSettingsFields.
    std::vector<std::optional<Entry>> m_entries;
};

// The file's bytes: the 30 entries "<%%Key%%>value<%%/Key%%>" in key order, then the added entries
// (AddedSettingsFields) in theirs, each followed by CR LF, every value written byte for byte as held, without any
// conversion. A reader that knows only the 30 reads the same 30 values from it as from a file of the 30 alone.
std::string EncodeSettingsFile(const TPageSettings& settings);

struct EncodedSettingsFile {
    std::string bytes;
    // The origin the written file has.
    SettingsFileOrigin origin;
};

// The file's bytes for settings whose texts are Unicode (UTF-8; other bytes read as Windows-1252), in origin's
// encoding: an unedited text entry keeps the bytes origin holds for it, the others are converted. When a text
// holds a character that Windows-1252 cannot hold, the whole file is written in UTF-8.
EncodedSettingsFile EncodeSettingsFile(const TPageSettings& settings, const SettingsFileOrigin& origin);

// current with every entry of the file applied by its field's rules. The 30 keys are looked for in key
// order only, and a missing one reads as the empty value; the added keys are found by name in any order after
// the 30 (TaggedText::ExtractEntries), and a missing one leaves its input as it was; entries of other keys are
// ignored. Tags match without regard to the case of a-z. All or nothing: the first value that does not convert
// throws ConversionError naming the key and the text, and nothing of the file is kept. The template is set from
// its entry as written, whether a template of that name exists or not (KnownTemplateName decides); the output
// choice is never touched.
TPageSettings DecodeSettingsFile(std::string_view bytes, const TPageSettings& current, const FontList& fonts);

struct LoadedSettingsFile {
    TPageSettings settings;
    SettingsFileOrigin origin;
};

// DecodeSettingsFile with every value read as Unicode: the file's encoding is decided once (UTF-8 when the
// bytes read are valid UTF-8, otherwise Windows-1252) and kept in the origin with the bytes of its entries.
LoadedSettingsFile ReadSettingsFile(std::string_view bytes, const TPageSettings& current, const FontList& fonts);

// Replaces file as a whole and atomically with the settings file of settings; on failure FileError names
// the path and the reason and the previous file stays intact. A value holding a NUL byte is refused with a
// ConversionError before anything is written: a load stops reading at the first NUL, so the file would not
// load back.
void SaveSettingsFile(const std::filesystem::path& file, const TPageSettings& settings);

// The same with the Unicode texts written in origin's encoding (EncodeSettingsFile); gives the origin of the file
// as written.
SettingsFileOrigin SaveSettingsFile(const std::filesystem::path& file, const TPageSettings& settings,
                                    const SettingsFileOrigin& origin);

// SaveSettingsFile with origin to appDir's settings.dat, whatever the letter case of its existing name. An existing
// settings.dat is first copied whole and atomically to settings.dat.bak, replacing an older copy; when that copy
// cannot be made, FileError names it and settings.dat stays as it was.
SettingsFileOrigin SaveConfiguration(const std::filesystem::path& appDir, const TPageSettings& settings,
                                     const SettingsFileOrigin& origin = {});

// The inputs loaded from appDir's settings.dat (ReadSettingsFile: values read as Unicode), or nothing when there is no
// such file (a folder or other non-file under that name counts as no file): the caller then leaves its inputs as they
// are. Throws FileError when the file cannot be read, LimitError above kMaxSettingsFileBytes and ConversionError for a
// bad value, always before anything is handed back.
std::optional<TPageSettings> LoadConfiguration(const std::filesystem::path& appDir, const TPageSettings& current,
                                               const FontList& fonts);

// Tells one state of a settings file from another: a save or another program's write changes it.
struct SettingsFileStamp {
    std::filesystem::file_time_type modified;
    std::uintmax_t size = 0;
    bool operator==(const SettingsFileStamp&) const = default;
};

// What a question about replacing appDir's settings.dat shows of it.
struct SavedConfigurationSummary {
    SettingsFileStamp stamp;
    // When it was last written.
    std::chrono::system_clock::time_point saved;
    // Its Title entry as Unicode (UTF-8), empty when it has none.
    std::string title;
};

// The state of appDir's settings.dat, or nothing when there is none (a folder or other non-file under that name
// counts as none). Throws FileError when it cannot be examined.
std::optional<SettingsFileStamp> StampOfConfiguration(const std::filesystem::path& appDir);

// The summary of appDir's settings.dat, or nothing when there is none. The title is read from the file's start as a
// load reads it, without converting any other entry, so a file that would not load still has one. Throws FileError
// when it cannot be read.
std::optional<SavedConfigurationSummary> SummarizeConfiguration(const std::filesystem::path& appDir);

// LoadConfiguration with the file's origin (ReadSettingsFile).
std::optional<LoadedSettingsFile> LoadConfigurationFile(const std::filesystem::path& appDir,
                                                        const TPageSettings& current, const FontList& fonts);

} // namespace optiloom
