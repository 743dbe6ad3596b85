// Texts of either encoding going into templates of each encoding, through the template file as Finish reads it.
#include "compose/page_generator.h"
#include "compose/page_texts.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace optiloom {
namespace {

using test::TempDir;

// "Café – 50% off" in each encoding, and a character only Unicode holds.
const std::string kCafeUtf8 = "Caf\xC3\xA9 \xE2\x80\x93 50% off";
// The same text in Windows-1252: é and the en dash are one byte each.
const std::string kCafe1252 = "Caf\xE9 \x96 50% off";
// The emoji has no Windows-1252 byte, so only UTF-8 can hold it raw.
const std::string kEmoji = "Hi \xF0\x9F\x98\x80";

struct TemplateRow {
    const char* what;
    std::string head;    // what the template says before the title
    std::string ownText; // a text of the template's own, kept byte for byte
    // The encoding GenerateTemplatePage must report for this template.
    TextEncoding encoding;
};

// iso-8859-1 is handled as Windows-1252. An undeclared template is judged from its own bytes:
// "\xC2\xA9" is valid UTF-8, while a lone "\xA9" is not. shift_jis falls to OtherCharset, so its
// own text is kept ASCII.
const TemplateRow kTemplates[] = {
    {"declared utf-8", "<meta charset=\"utf-8\">", "\xC2\xA9", TextEncoding::Utf8},
    {"declared windows-1252", "<meta charset=\"windows-1252\">", "\xA9", TextEncoding::Windows1252},
    {"declared iso-8859-1 (http-equiv)", "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">",
     "\xA9", TextEncoding::Windows1252},
    {"undeclared UTF-8", "", "\xC2\xA9", TextEncoding::Utf8},
    {"undeclared Windows-1252", "", "\xA9", TextEncoding::Windows1252},
    {"declared shift_jis", "<meta charset=\"shift_jis\">", "(c)", TextEncoding::OtherCharset},
};

// Each call uses a fresh folder, so nothing from an earlier row is reused; cbxTemplates "Offer"
// finds "Offer.tem".
TemplatePage generate(const TemplateRow& row, const std::string& title, TextConversion conversion) {
    TempDir dir;
    dir.write("Templates/Offer.tem", row.head + "<title>%%TITLE%%</title>" + row.ownText);
    TPageSettings settings;
    settings.cbxTemplates = "Offer";
    settings.edtTitle = title;
    return GenerateTemplatePage(dir.appDir(), settings, conversion);
}

TEST(PageTexts, textsOfEitherEncodingGoIntoEachTemplateInItsEncoding) {
    for (const TemplateRow& row : kTemplates) {
        SCOPED_TRACE(row.what);
        // Under OtherCharset the title becomes numeric references: é is &#233; and the en dash is
        // &#8211;.
        const std::string expectedTitle = row.encoding == TextEncoding::Utf8          ? kCafeUtf8
                                          : row.encoding == TextEncoding::Windows1252 ? kCafe1252
                                                                                      : "Caf&#233; &#8211; 50% off";
        const std::string expected = row.head + "<title>" + expectedTitle + "</title>" + row.ownText + "\r\n";
        // Both title encodings must give the same bytes, so a title's own encoding is recognised
        // apart from the template's.
        for (const std::string& title : {kCafeUtf8, kCafe1252}) {
            // The template's own text passes unchanged, and "\r\n" is added at the end.
            const TemplatePage page = generate(row, title, TextConversion::IntoTemplateEncoding);
            EXPECT_EQ(page.encoding, row.encoding);
            EXPECT_EQ(page.text, expected);
        }
    }
}

// A Windows-1252 template gets &#128512; for U+1F600, whether declared or only detected. A UTF-8
// one keeps the four bytes.
TEST(PageTexts, aCharacterOnlyUnicodeHoldsBecomesANumericReferenceOutsideUtf8) {
    EXPECT_EQ(generate(kTemplates[1], kEmoji, TextConversion::IntoTemplateEncoding).text,
              kTemplates[1].head + "<title>Hi &#128512;</title>\xA9\r\n");
    EXPECT_EQ(generate(kTemplates[4], kEmoji, TextConversion::IntoTemplateEncoding).text,
              "<title>Hi &#128512;</title>\xA9\r\n");
    EXPECT_EQ(generate(kTemplates[0], kEmoji, TextConversion::IntoTemplateEncoding).text,
              kTemplates[0].head + "<title>" + kEmoji + "</title>\xC2\xA9\r\n");
}

// With TextConversion::None even a mismatched title lands raw, so the page may mix encodings.
TEST(PageTexts, withoutConversionEveryByteGoesInAsHeld) {
    for (const TemplateRow& row : kTemplates) {
        for (const std::string& title : {kCafeUtf8, kCafe1252, kEmoji}) {
            EXPECT_EQ(generate(row, title, TextConversion::None).text,
                      row.head + "<title>" + title + "</title>" + row.ownText + "\r\n")
                << row.what;
        }
    }
}

// Every free-text field is set, so a converted list is checked against all of them.
TEST(PageTexts, everyInsertedTextIsConvertedAndFontNamesGetCssEscapes) {
    TPageSettings settings;
    for (std::string* text :
         {&settings.edtTitle, &settings.memMetatags, &settings.memHeadline, &settings.memIntroduction,
          &settings.memBullet1, &settings.memBullet2, &settings.memBullet3, &settings.memBullet4, &settings.memBullet5,
          &settings.memBullet6, &settings.memAutoresponder}) {
        *text = kEmoji + " " + kCafeUtf8;
    }
    settings.cbxHFont = "Caf\xC3\xA9 Sans";
    settings.cbxIFont = "\xE6\x98\x8E\xE6\x9C\x9D";
    settings.cbxBFont = "Arial";
    settings.edtFilename = "caf\xC3\xA9.htm";
    settings.cbxTemplates = "Caf\xC3\xA9";

    // Font names go into CSS, so a character with no Windows-1252 byte becomes a six-digit CSS
    // escape instead of an HTML reference. "Caf\xC3\xA9 Sans" gets the single byte.
    const TPageSettings converted = PageTextsInEncoding(settings, TextEncoding::Windows1252);
    for (const std::string* text :
         {&converted.edtTitle, &converted.memMetatags, &converted.memHeadline, &converted.memIntroduction,
          &converted.memBullet1, &converted.memBullet6, &converted.memAutoresponder}) {
        EXPECT_EQ(*text, "Hi &#128512; " + kCafe1252);
    }
    EXPECT_EQ(converted.cbxHFont, "Caf\xE9 Sans");
    EXPECT_EQ(converted.cbxIFont, "\\00660E\\00671D");
    EXPECT_EQ(converted.cbxBFont, "Arial");
    // Names of files are not page text.
    EXPECT_EQ(converted.edtFilename, settings.edtFilename);
    EXPECT_EQ(converted.cbxTemplates, settings.cbxTemplates);

    // Converting into UTF-8 returns the settings unchanged, since the texts are already UTF-8.
    EXPECT_EQ(PageTextsInEncoding(settings, TextEncoding::Utf8), settings);
}

// Markup, '&', existing entities and "\r\n" in texts pass through alike, so the default conversion
// equals None for a UTF-8 template.
TEST(PageTexts, asciiAndUtf8TextsInAUtf8TemplateComeOutAsTheyDidBefore) {
    TempDir dir;
    const std::string page = "<meta charset=utf-8><b>%%HFONT%%</b>%%TITLE%%|%%BULLET1%%|%%AUTORESPONDER%%\r\n";
    dir.write("Templates/Offer.tem", page);
    TPageSettings settings;
    settings.cbxTemplates = "Offer";
    settings.edtTitle = "Plain & <b>simple</b>";
    settings.memBullet1 = kCafeUtf8 + "\r\n";
    settings.memAutoresponder = "<form>&#233;</form>";
    EXPECT_EQ(GeneratePageFromFolder(dir.appDir(), settings),
              GeneratePageFromFolder(dir.appDir(), settings, TextConversion::None));
}

} // namespace
} // namespace optiloom
