/*
 * Defines the table of keyed settings fields, each row naming one member of TPageSettings through
 * a member pointer chosen by its kind, and the operations that walk it: lookup by key, comparison,
 * encoding to text and applying text back. The 30 original rows and the added rows live in two
 * static arrays; AllSettingsFields joins them once into a vector of pointers that every other
 * function iterates, so a new row in either array reaches find, compare, encode and apply without
 * further code.
 */
#include "settings_fields.h"

#include "colors.h"

namespace optiloom {

namespace {

using P = TPageSettings;

// Each helper sets exactly one member pointer and leaves the other three null; SameKeyedValues and
// the encode and apply switches rely on that to know which member to use.
constexpr SettingsField textField(std::string_view key, FieldKind kind, std::string P::*member,
                                  std::string_view help = {}) {
    return {key, kind, member, nullptr, nullptr, nullptr, help};
}
constexpr SettingsField colourField(std::string_view key, TColor P::*member) {
    return {key, FieldKind::Colour, nullptr, member, nullptr, nullptr, {}};
}
constexpr SettingsField sizeField(std::string_view key, SizeValue P::*member) {
    return {key, FieldKind::Size, nullptr, nullptr, member, nullptr, {}};
}
constexpr SettingsField flagField(std::string_view key, bool P::*member, std::string_view help = {}) {
    return {key, FieldKind::Flag, nullptr, nullptr, nullptr, member, help};
}

} // namespace

// Row order is the settings file's order, so moving a row moves where its key is written; the
// flags go Underline, Italic, Bold for each part.
const std::array<SettingsField, kSettingsFieldCount> kSettingsFields = {{
    textField("Title", FieldKind::Line, &P::edtTitle),
    textField("Metatags", FieldKind::Text, &P::memMetatags),
    textField("Headline", FieldKind::Text, &P::memHeadline),
    textField("Introduction", FieldKind::Text, &P::memIntroduction),
    colourField("HColor", &P::cbxHColor),
    textField("HFont", FieldKind::Font, &P::cbxHFont),
    sizeField("HSize", &P::cbxHSize),
    colourField("IColor", &P::cbxIColor),
    textField("IFont", FieldKind::Font, &P::cbxIFont),
    sizeField("ISize", &P::cbxISize),
    colourField("BColor", &P::cbxBColor),
    textField("BFont", FieldKind::Font, &P::cbxBFont),
    sizeField("BSize", &P::cbxBSize),
    textField("Bullet1", FieldKind::Text, &P::memBullet1),
    textField("Bullet2", FieldKind::Text, &P::memBullet2),
    textField("Bullet3", FieldKind::Text, &P::memBullet3),
    textField("Bullet4", FieldKind::Text, &P::memBullet4),
    textField("Bullet5", FieldKind::Text, &P::memBullet5),
    textField("Bullet6", FieldKind::Text, &P::memBullet6),
    textField("Autoresponder", FieldKind::Text, &P::memAutoresponder),
    textField("Filename", FieldKind::Line, &P::edtFilename, "the page file's name in Output, as typed"),
    flagField("HUnderline", &P::chkHUnderline),
    flagField("HItalic", &P::chkHItalic),
    flagField("HBold", &P::chkHBold),
    flagField("IUnderline", &P::chkIUnderline),
    flagField("IItalic", &P::chkIItalic),
    flagField("IBold", &P::chkIBold),
    flagField("BUnderline", &P::chkBUnderline),
    flagField("BItalic", &P::chkBItalic),
    flagField("BBold", &P::chkBBold),
}};

namespace {

// Rows here are written after the 30 in this order; each key must differ, ignoring letter case,
// from every other key, or FindSettingsField would never reach it.
constexpr SettingsField kAddedFields[] = {
    textField("Template", FieldKind::Line, &P::cbxTemplates, "the template's name as the template list shows it"),
    textField("Picture", FieldKind::Line, &P::edtPicture, "the page's picture: a JPEG, PNG, WebP, GIF or HEIC file"),
    textField("PictureAlt", FieldKind::Line, &P::edtPictureAlt, "what the picture shows, for those who cannot see it"),
    flagField("PictureDecorative", &P::chkPictureDecorative, "True: the picture is decoration only (alt=\"\")"),
    textField("CardPicture", FieldKind::Line, &P::edtCardPicture, "the share card's own picture (else the picture's)"),
    textField("Icon", FieldKind::Line, &P::edtIcon, "the picture the page's icons are made from"),
    textField("PageAddress", FieldKind::Line, &P::edtPageAddress,
              "the page's public address (https://...), for the share card's absolute addresses"),
    flagField("Thanks", &P::chkThanks, "False: no thank-you page beside the page (written by default)"),
    textField("ThanksOptIn", FieldKind::Line, &P::cbxThanksOptIn,
              "Double (the default) or Single: which texts the thank-you page has unless typed"),
    textField("ThanksHeadline", FieldKind::Text, &P::memThanksHeadline, "the thank-you page's headline (HTML)"),
    textField("ThanksText", FieldKind::Text, &P::memThanksText, "the thank-you page's text (HTML)"),
    textField("Download", FieldKind::Line, &P::edtDownload,
              "a file the thank-you page offers for download (PDF, EPUB, ZIP, MP3, ...)"),
    textField("DownloadText", FieldKind::Line, &P::edtDownloadText, "the download link's words (plain text)"),
    textField("ThanksLink", FieldKind::Line, &P::edtThanksLink, "the thank-you page's \"back to\" address"),
    textField("ThanksLinkText", FieldKind::Line, &P::edtThanksLinkText, "the \"back to\" link's words"),
};

} // namespace

std::span<const SettingsField> AddedSettingsFields() {
    return kAddedFields;
}

const std::vector<const SettingsField*>& AllSettingsFields() {
    // Built once on the first call; the pointers refer into the two static arrays and stay valid
    // for the program's life.
    static const std::vector<const SettingsField*> all = [] {
        std::vector<const SettingsField*> fields;
        for (const SettingsField& field : kSettingsFields) {
            fields.push_back(&field);
        }
        for (const SettingsField& field : kAddedFields) {
            fields.push_back(&field);
        }
        return fields;
    }();
    return all;
}

const SettingsField* FindSettingsField(std::string_view key) {
    // First match in file order, so "title" finds the Title row.
    for (const SettingsField* field : AllSettingsFields()) {
        if (EqualsIgnoreAsciiCase(field->key, key)) {
            return field;
        }
    }
    return nullptr;
}

bool SameKeyedValues(const TPageSettings& a, const TPageSettings& b) {
    for (const SettingsField* keyed : AllSettingsFields()) {
        const SettingsField& field = *keyed;
        // The template row is recognised by its member pointer rather than by its key.
        if (field.text == &TPageSettings::cbxTemplates) {
            continue;
        }
        // The non-null pointer picks the comparison; flag is the fallback, so every row must set
        // one of the four.
        const bool same = field.text != nullptr     ? a.*field.text == b.*field.text
                          : field.colour != nullptr ? a.*field.colour == b.*field.colour
                          : field.size != nullptr   ? a.*field.size == b.*field.size
                                                    : a.*field.flag == b.*field.flag;
        if (!same) {
            return false;
        }
    }
    return true;
}

std::string EncodeFieldValue(const TPageSettings& settings, const SettingsField& field) {
    switch (field.kind) {
    case FieldKind::Line:
    case FieldKind::Font:
        return settings.*field.text;
    case FieldKind::Text:
        // Text kinds drop one trailing line break, so a memo ending in CR LF and the same memo
        // without it write the same value.
        return StripTrailingLineBreak(settings.*field.text);
    case FieldKind::Colour:
        // The value goes through ColorChoiceValue first, so a stored value that is neither an
        // entry nor a custom colour writes the text of kNoColorSelected.
        return ColorToHtml(ColorChoiceValue(settings.*field.colour));
    case FieldKind::Size:
        return std::to_string(settings.*field.size);
    case FieldKind::Flag:
        return settings.*field.flag ? "-1" : "0";
    }
    // Reached only for a kind value outside the enum's listed ones.
    return {};
}

void ApplyFieldValue(TPageSettings& settings, const SettingsField& field, std::string_view value,
                     const FontList& fonts) {
    // Each case converts the text before assigning, so a conversion that throws leaves the member
    // as it was.
    switch (field.kind) {
    case FieldKind::Line:
    case FieldKind::Text:
        settings.*field.text = std::string(value);
        return;
    case FieldKind::Font:
        // The current font name is passed as the shown one, so an unknown font keeps the choice as
        // it was, while a known one takes the list's spelling.
        settings.*field.text = fonts.select(value, settings.*field.text);
        return;
    case FieldKind::Colour:
        settings.*field.colour = HtmlToColor(value);
        return;
    case FieldKind::Size:
        // For example "-5" and "0" become 1, while "34" stays 34.
        settings.*field.size = ApplySizeRule(StrToInt(value));
        return;
    case FieldKind::Flag:
        settings.*field.flag = StrToBool(value);
        return;
    }
}

} // namespace optiloom
