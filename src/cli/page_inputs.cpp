#include "page_inputs.h"

#include "cli_support.h"

#include "compose/template_catalogue.h"
#include "settings/colors.h"
#include "settings/settings_fields.h"
#include "utils/errors.h"
#include "utils/file_io.h"
#include "utils/text_encoding.h"

#include <memory>

namespace optiloom::cli {

namespace {

// The installed fonts are asked for only when a font has to be matched.
class LazyFonts {
public:
    const FontList& get() {
        if (!m_fonts) {
            m_fonts = std::make_unique<FontList>(FontList::installed());
        }
        return *m_fonts;
    }

private:
    std::unique_ptr<FontList> m_fonts;
};

// A value that does not convert is bad usage: the message names the key and the value. Unless raw, the value is
// read by the encoding rule (UTF-8 when valid, else Windows-1252).
// Gives the field the assignment set.
const SettingsField& applyAssignment(TPageSettings& settings, const std::string& assignment, bool raw, LazyFonts& fonts,
                                     const std::string& command) {
    const size_t equals = assignment.find('=');
    if (equals == std::string::npos) {
        throw UsageError(command + ": --set needs KEY=VALUE, got \"" + assignment + "\"");
    }
    const std::string key = assignment.substr(0, equals);
    const std::string value = raw ? assignment.substr(equals + 1) : DecodeText(assignment.substr(equals + 1));
    const SettingsField* field = FindSettingsField(key);
    if (field == nullptr) {
        throw UsageError(command + ": unknown key \"" + key + "\" in --set (see optiloom-cli generate --help)");
    }
    // A settings file's colour entry is read leniently (a short text gives a shifted value); a colour typed here is
    // one the user means exactly, so anything but a whole colour is refused.
    if (field->kind == FieldKind::Colour) {
        const std::optional<TColor> colour = ParseColorChoice(value);
        if (!colour) {
            throw UsageError(command + ": invalid value \"" + value + "\" for " + std::string(field->key) +
                             ": a colour is #RRGGBB (six hexadecimal digits) or a name of the colour list, such as "
                             "clNavy");
        }
        settings.*field->colour = *colour;
        return *field;
    }
    try {
        static const FontList noFonts;
        ApplyFieldValue(settings, *field, value, field->kind == FieldKind::Font ? fonts.get() : noFonts);
    } catch (const ConversionError& error) {
        throw UsageError(command + ": invalid value \"" + value + "\" for " + std::string(field->key) + ": " +
                         error.what());
    }
    return *field;
}

} // namespace

const SettingsField& ApplyPageAssignment(TPageSettings& settings, const std::string& assignment, bool raw,
                                         std::string_view command) {
    LazyFonts fonts;
    return applyAssignment(settings, assignment, raw, fonts, std::string(command));
}

LoadedSettingsFile BuildPageSettings(const PageInputOptions& options, const AppFolders& folders,
                                     std::string_view commandName, std::ostream& err) {
    const std::string command(commandName);
    LoadedSettingsFile loaded;
    TPageSettings& settings = loaded.settings;
    // No template yet: the settings file or an assignment may name one.
    settings.cbxTemplates.clear();
    LazyFonts fonts;
    if (options.settingsFile) {
        const std::string bytes = ReadFileBytes(*options.settingsFile, kMaxSettingsFileBytes);
        try {
            if (options.raw) {
                settings = DecodeSettingsFile(bytes, settings, fonts.get());
            } else {
                loaded = ReadSettingsFile(bytes, settings, fonts.get());
            }
        } catch (const ConversionError& error) {
            throw UsageError(command + ": settings file \"" + *options.settingsFile + "\": " + error.what());
        }
    }
    bool templateAssigned = false;
    for (const std::string& assignment : options.assignments) {
        const SettingsField& field = applyAssignment(settings, assignment, options.raw, fonts, command);
        templateAssigned = templateAssigned || field.text == &TPageSettings::cbxTemplates;
    }
    const TemplateFolders templates = TemplatesOf(folders);
    const auto firstListed = [&] {
        const std::vector<std::string> names = ListTemplateNames(templates);
        if (names.empty()) {
            throw Error("No template to " + command + " from: \"" +
                        ResolveNoCase(folders.dataDir, "Templates").string() + "\" holds no template file");
        }
        return names.front();
    };
    // A template named on the command line is taken as named: a missing one makes no page, and says so.
    const std::optional<std::string> named = options.templateName ? options.templateName
                                             : templateAssigned   ? std::optional(settings.cbxTemplates)
                                                                  : std::nullopt;
    if (named) {
        settings.cbxTemplates = options.raw ? *named : FindTemplateName(templates, *named);
    } else if (settings.cbxTemplates.empty()) {
        settings.cbxTemplates = firstListed();
    } else if (std::optional<std::string> known = KnownTemplateName(templates, settings.cbxTemplates)) {
        settings.cbxTemplates = std::move(*known);
    } else {
        const std::string kept = firstListed();
        err << kProgramName << ": warning: " << UnknownTemplateMessage(settings.cbxTemplates, kept) << '\n';
        settings.cbxTemplates = kept;
    }
    return loaded;
}

} // namespace optiloom::cli
