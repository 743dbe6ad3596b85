#include "settings_file.h"

#include "settings/settings_fields.h"
#include "tagged_text.h"
#include "utils/errors.h"
#include "utils/file_io.h"
#include "utils/text_lines.h"

namespace optiloom {

namespace {

std::string openTag(std::string_view key) {
    return "<%%" + std::string(key) + "%%>";
}

std::string closeTag(std::string_view key) {
    return "<%%/" + std::string(key) + "%%>";
}

// A value long enough to fill the screen is cut in the message; its start is enough to find it.
std::string quotedForMessage(std::string_view value) {
    constexpr size_t kShownBytes = 80;
    if (value.size() <= kShownBytes) {
        return "'" + std::string(value) + "'";
    }
    return "'" + std::string(value.substr(0, kShownBytes)) + "...' (" + std::to_string(value.size()) + " bytes)";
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

} // namespace

std::string EncodeSettingsFile(const TPageSettings& settings) {
    std::string out;
    for (const SettingsField& field : kSettingsFields) {
        out += openTag(field.key);
        out += EncodeFieldValue(settings, field);
        out += closeTag(field.key);
        out += "\r\n";
    }
    return out;
}

TPageSettings DecodeSettingsFile(std::string_view bytes, const TPageSettings& current, const FontList& fonts) {
    TaggedText remaining(NormalizeLineBreaks(bytes));
    TPageSettings loaded = current;
    for (const SettingsField& field : kSettingsFields) {
        const std::string_view value = remaining.ExtractTagged(openTag(field.key), closeTag(field.key));
        try {
            ApplyFieldValue(loaded, field, value, fonts);
        } catch (const ConversionError& error) {
            throw badEntry(field, value, error);
        }
    }
    return loaded;
}

void SaveSettingsFile(const std::filesystem::path& file, const TPageSettings& settings) {
    for (const SettingsField& field : kSettingsFields) {
        if (EncodeFieldValue(settings, field).find('\0') != std::string::npos) {
            throw ConversionError("The settings entry " + std::string(field.key) +
                                  " holds a NUL character, which a settings file cannot keep: the entries after it "
                                  "would not load back. Remove it and save again; nothing was saved.");
        }
    }
    WriteFileAtomic(file, EncodeSettingsFile(settings));
}

void SaveConfiguration(const std::filesystem::path& appDir, const TPageSettings& settings) {
    SaveSettingsFile(ResolveNoCase(appDir, kSettingsFileName), settings);
}

std::optional<TPageSettings> LoadConfiguration(const std::filesystem::path& appDir, const TPageSettings& current,
                                               const FontList& fonts) {
    const std::filesystem::path path = ResolveNoCase(appDir, kSettingsFileName);
    if (!IsExistingFile(path)) {
        return std::nullopt;
    }
    return DecodeSettingsFile(ReadFileBytes(path, kMaxSettingsFileBytes), current, fonts);
}

} // namespace optiloom
