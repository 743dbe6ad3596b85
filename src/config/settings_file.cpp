#include "settings_file.h"

#include "settings/settings_fields.h"
#include "tagged_text.h"
#include "utils/errors.h"
#include "utils/file_io.h"
#include "utils/text_encoding.h"
#include "utils/text_lines.h"

#include <array>
#include <limits>

namespace optiloom {

namespace {

std::string openTag(std::string_view key) {
    return "<%%" + std::string(key) + "%%>";
}

std::string closeTag(std::string_view key) {
    return "<%%/" + std::string(key) + "%%>";
}

// A value long enough to fill the screen is cut in the message; its start is enough to find it. A UTF-8 text is
// cut between characters, so the message stays readable.
std::string quotedForMessage(std::string_view value) {
    constexpr size_t kShownBytes = 80;
    if (value.size() <= kShownBytes) {
        return "'" + std::string(value) + "'";
    }
    size_t cut = kShownBytes;
    if (IsValidUtf8(value)) {
        while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0u) == 0x80u) {
            --cut;
        }
    }
    return "'" + std::string(value.substr(0, cut)) + "...' (" + std::to_string(value.size()) + " bytes)";
}

bool isTextKind(FieldKind kind) {
    return kind == FieldKind::Line || kind == FieldKind::Text;
}

// The bytes a save writes for a text entry that held value: what a save does to the text, done to its bytes.
std::string savedBytes(const SettingsField& field, std::string_view value) {
    return field.kind == FieldKind::Text ? StripTrailingLineBreak(value) : std::string(value);
}

ConversionError badEntry(const SettingsField& field, std::string_view value, const ConversionError& cause) {
    std::string message = "The settings entry " + std::string(field.key) + " holds " + quotedForMessage(value);
    switch (field.kind) {
    case FieldKind::Flag:
        message += ", which is not a valid truth value.";
        break;
    case FieldKind::Size:
        message += ", which is not a valid whole number.";
        break;
    default:
        // A colour names the number text it was read as, which differs from the entry's text.
        message += ", which is not a valid colour: " + std::string(cause.what()) + ".";
        break;
    }
    return ConversionError(message);
}

// A value holding a NUL is refused before anything is written: a load stops reading at the first NUL.
void refuseNul(const TPageSettings& settings) {
    for (const SettingsField* field : AllSettingsFields()) {
        if (EncodeFieldValue(settings, *field).find('\0') != std::string::npos) {
            throw ConversionError("The settings entry " + std::string(field->key) +
                                  " holds a NUL character, which a settings file cannot keep: the entries after it "
                                  "would not load back. Remove it and save again; nothing was saved.");
        }
    }
}

// A load stops reading at the first NUL, so an entry after it that cannot be empty fails: the NUL is what to name,
// with the entry it stands in.
void throwIfCutByNul(std::string_view bytes) {
    const size_t nul = bytes.find('\0');
    if (nul == std::string_view::npos) {
        return;
    }
    std::string_view holder;
    size_t holderAt = 0;
    for (const SettingsField& field : kSettingsFields) {
        const size_t at = bytes.rfind(openTag(field.key), nul);
        if (at != std::string_view::npos && (holder.empty() || at > holderAt)) {
            holder = field.key;
            holderAt = at;
        }
    }
    throw ConversionError(
        (holder.empty() ? std::string("The settings file") : "The settings entry " + std::string(holder)) +
        " holds a NUL character (byte " + std::to_string(nul + 1) +
        " of the file): a load stops reading there, so the entries after it are missing. Remove "
        "the NUL or load a copy saved before it came in.");
}

} // namespace

// Reading and writing the entries, with or without converting their values; the one place that knows the
// file's layout and the origin's entries.
struct SettingsFileCodec {
    // By the index of AllSettingsFields.
    using Values = std::vector<std::string>;

    static std::string join(const Values& values) {
        const std::vector<const SettingsField*>& fields = AllSettingsFields();
        std::string out;
        for (size_t i = 0; i < fields.size(); ++i) {
            out += openTag(fields[i]->key);
            out += values[i];
            out += closeTag(fields[i]->key);
            out += "\r\n";
        }
        return out;
    }

    // Applies every entry of the file to current, each value read in encoding when one is given; origin, when
    // given, gets the encoding and the text entries.
    static TPageSettings decode(std::string_view bytes, const TPageSettings& current, const FontList& fonts,
                                std::optional<TextEncoding> encoding, SettingsFileOrigin* origin) {
        const std::vector<const SettingsField*>& fields = AllSettingsFields();
        TaggedText remaining(NormalizeLineBreaks(bytes));
        if (origin != nullptr) {
            if (encoding) {
                origin->m_encoding = *encoding;
            }
            origin->m_entries.assign(fields.size(), std::nullopt);
        }
        TPageSettings loaded = current;
        const auto apply = [&](size_t i, std::string_view raw) {
            const SettingsField& field = *fields[i];
            const std::string value = encoding ? DecodeText(raw, *encoding) : std::string(raw);
            try {
                ApplyFieldValue(loaded, field, value, fonts);
            } catch (const ConversionError& error) {
                throwIfCutByNul(bytes);
                throw badEntry(field, value, error);
            }
            if (origin != nullptr && isTextKind(field.kind)) {
                origin->m_entries[i] =
                    SettingsFileOrigin::Entry{EncodeFieldValue(loaded, field), savedBytes(field, raw)};
            }
        };
        for (size_t i = 0; i < kSettingsFields.size(); ++i) {
            apply(i, remaining.ExtractTagged(openTag(fields[i]->key), closeTag(fields[i]->key)));
        }
        std::vector<std::string_view> addedKeys;
        for (const SettingsField& field : AddedSettingsFields()) {
            addedKeys.push_back(field.key);
        }
        const std::vector<std::optional<std::string_view>> added = remaining.ExtractEntries(addedKeys);
        for (size_t k = 0; k < added.size(); ++k) {
            if (added[k]) {
                apply(kSettingsFields.size() + k, *added[k]);
            }
        }
        return loaded;
    }

    static EncodedSettingsFile encode(const TPageSettings& settings, const SettingsFileOrigin& origin) {
        const std::vector<const SettingsField*>& fields = AllSettingsFields();
        Values texts(fields.size());
        for (size_t i = 0; i < fields.size(); ++i) {
            texts[i] = DecodeText(EncodeFieldValue(settings, *fields[i]));
        }
        const auto unedited = [&](size_t i) {
            return i < origin.m_entries.size() && origin.m_entries[i] && origin.m_entries[i]->text == texts[i];
        };
        // One text the file's encoding cannot hold makes the whole file UTF-8; its unedited entries then lose
        // their old bytes, not their characters.
        TextEncoding target = origin.m_encoding;
        for (size_t i = 0; i < texts.size() && target != TextEncoding::Utf8; ++i) {
            if (!unedited(i) && !CanEncode(texts[i], target)) {
                target = TextEncoding::Utf8;
            }
        }
        EncodedSettingsFile result;
        result.origin.m_encoding = target;
        result.origin.m_entries.assign(fields.size(), std::nullopt);
        Values values(fields.size());
        for (size_t i = 0; i < fields.size(); ++i) {
            if (target == origin.m_encoding && unedited(i)) {
                values[i] = origin.m_entries[i]->bytes;
            } else {
                values[i] = EncodeTextExactly(texts[i], target).value_or(texts[i]);
            }
            if (isTextKind(fields[i]->kind)) {
                result.origin.m_entries[i] = SettingsFileOrigin::Entry{texts[i], values[i]};
            }
        }
        result.bytes = join(values);
        return result;
    }
};

void SettingsFileOrigin::setShownTexts(const TPageSettings& shown) {
    const std::vector<const SettingsField*>& fields = AllSettingsFields();
    for (size_t i = 0; i < m_entries.size() && i < fields.size(); ++i) {
        if (!m_entries[i]) {
            continue;
        }
        const std::string text = DecodeText(EncodeFieldValue(shown, *fields[i]));
        // A template the list lacks is not shown at all: the one shown instead is the user's choice to save.
        if (fields[i]->text == &TPageSettings::cbxTemplates && text != m_entries[i]->text) {
            m_entries[i].reset();
        } else {
            m_entries[i]->text = text;
        }
    }
}

std::string EncodeSettingsFile(const TPageSettings& settings) {
    const std::vector<const SettingsField*>& fields = AllSettingsFields();
    SettingsFileCodec::Values values(fields.size());
    for (size_t i = 0; i < fields.size(); ++i) {
        values[i] = EncodeFieldValue(settings, *fields[i]);
    }
    return SettingsFileCodec::join(values);
}
EncodedSettingsFile EncodeSettingsFile(const TPageSettings& settings, const SettingsFileOrigin& origin) {
    return SettingsFileCodec::encode(settings, origin);
}

TPageSettings DecodeSettingsFile(std::string_view bytes, const TPageSettings& current, const FontList& fonts) {
    return SettingsFileCodec::decode(bytes, current, fonts, std::nullopt, nullptr);
}

LoadedSettingsFile ReadSettingsFile(std::string_view bytes, const TPageSettings& current, const FontList& fonts) {
    LoadedSettingsFile loaded;
    // Decided on what a load reads: the bytes before the first NUL.
    const TextEncoding encoding = DetectEncoding(bytes.substr(0, bytes.find('\0')));
    loaded.settings = SettingsFileCodec::decode(bytes, current, fonts, encoding, &loaded.origin);
    return loaded;
}

void SaveSettingsFile(const std::filesystem::path& file, const TPageSettings& settings) {
    refuseNul(settings);
    WriteFileAtomic(file, EncodeSettingsFile(settings));
}

SettingsFileOrigin SaveSettingsFile(const std::filesystem::path& file, const TPageSettings& settings,
                                    const SettingsFileOrigin& origin) {
    refuseNul(settings);
    EncodedSettingsFile encoded = EncodeSettingsFile(settings, origin);
    WriteFileAtomic(file, encoded.bytes);
    return std::move(encoded.origin);
}

SettingsFileOrigin SaveConfiguration(const std::filesystem::path& appDir, const TPageSettings& settings,
                                     const SettingsFileOrigin& origin) {
    const std::filesystem::path file = ResolveNoCase(appDir, kSettingsFileName);
    // Refused before the copy is made: a save that cannot be written leaves both files as they were.
    refuseNul(settings);
    if (IsExistingFile(file)) {
        // Whatever its size: a file too large to load is still the user's.
        WriteFileAtomic(ResolveNoCase(appDir, kSettingsBackupFileName),
                        ReadFileBytes(file, std::numeric_limits<std::uintmax_t>::max()));
    }
    return SaveSettingsFile(file, settings, origin);
}

std::optional<SettingsFileStamp> StampOfConfiguration(const std::filesystem::path& appDir) {
    const std::filesystem::path file = ResolveNoCase(appDir, kSettingsFileName);
    if (!IsExistingFile(file)) {
        return std::nullopt;
    }
    std::error_code error;
    SettingsFileStamp stamp;
    stamp.modified = std::filesystem::last_write_time(file, error);
    if (!error) {
        stamp.size = std::filesystem::file_size(file, error);
    }
    if (error) {
        throw FileError("Cannot examine file", file, error.message());
    }
    return stamp;
}

std::optional<SavedConfigurationSummary> SummarizeConfiguration(const std::filesystem::path& appDir) {
    const std::optional<SettingsFileStamp> stamp = StampOfConfiguration(appDir);
    if (!stamp) {
        return std::nullopt;
    }
    // The title is the first entry: the file's start holds it, however large the rest (a file too large to load
    // is still replaced, and asked about first).
    constexpr size_t kTitleSearchBytes = 64 * 1024;
    const std::string bytes = ReadFileStart(ResolveNoCase(appDir, kSettingsFileName), kTitleSearchBytes);
    const std::string_view read = std::string_view(bytes).substr(0, bytes.find('\0'));
    TaggedText remaining(NormalizeLineBreaks(read));
    const std::string_view title = remaining.ExtractTagged(openTag("Title"), closeTag("Title"));
    SavedConfigurationSummary summary;
    summary.stamp = *stamp;
    summary.saved = std::chrono::time_point_cast<std::chrono::system_clock::duration>(
        std::chrono::file_clock::to_sys(stamp->modified));
    summary.title = DecodeText(title, DetectEncoding(read));
    return summary;
}

std::optional<LoadedSettingsFile> LoadConfigurationFile(const std::filesystem::path& appDir,
                                                        const TPageSettings& current, const FontList& fonts) {
    const std::filesystem::path path = ResolveNoCase(appDir, kSettingsFileName);
    if (!IsExistingFile(path)) {
        return std::nullopt;
    }
    return ReadSettingsFile(ReadFileBytes(path, kMaxSettingsFileBytes), current, fonts);
}

std::optional<TPageSettings> LoadConfiguration(const std::filesystem::path& appDir, const TPageSettings& current,
                                               const FontList& fonts) {
    if (std::optional<LoadedSettingsFile> loaded = LoadConfigurationFile(appDir, current, fonts)) {
        return std::move(loaded->settings);
    }
    return std::nullopt;
}

} // namespace optiloom
