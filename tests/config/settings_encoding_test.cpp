// The settings file's encoding: decided once per file, remembered, written back; entries nobody edited keep
// their bytes.
#include "config/settings_file.h"
#include "support/settings_text.h"
#include "support/temp_dir.h"
#include "utils/errors.h"

#include <gtest/gtest.h>

#include <map>

namespace optiloom {
namespace {

using test::SettingsFileText;
using test::TempDir;

// One name holds a non-ASCII UTF-8 byte sequence, so an HFont value read from a Windows-1252 file
// can match a listed font only after conversion.
const FontList& testFonts() {
    static const FontList fonts({"Arial", "Verdana", "Caf\xC3\xA9 Sans"});
    return fonts;
}

const std::string kCafeUtf8 = "Caf\xC3\xA9 \xE2\x80\x93 50% off";
// The same text as kCafeUtf8, held in Windows-1252 bytes; the first test checks that loading this
// gives kCafeUtf8.
const std::string kCafe1252 = "Caf\xE9 \x96 50% off";

// A Windows-1252 file as the program on Windows saved it.
const std::string kWindowsFile = SettingsFileText({{"Title", kCafe1252},
                                                   {"Headline", "Gr\xFC\xDF"
                                                                "e \x80 5"},
                                                   {"Bullet1", "\x93quoted\x94\r\nsecond line \x81\x8D\x8F\x90\x9D"},
                                                   {"HFont", "Caf\xE9 Sans"},
                                                   {"Filename", "caf\xE9.htm"}});

TEST(SettingsEncoding, aWindows1252FileReadsAsUnicodeAndSavesBackByteForByte) {
    // Bytes outside ASCII that are not valid UTF-8 make the whole file load as Windows-1252.
    const LoadedSettingsFile loaded = ReadSettingsFile(kWindowsFile, TPageSettings{}, testFonts());
    EXPECT_EQ(loaded.origin.encoding(), TextEncoding::Windows1252);
    EXPECT_EQ(loaded.settings.edtTitle, kCafeUtf8);
    EXPECT_EQ(loaded.settings.memHeadline, "Gr\xC3\xBC\xC3\x9F"
                                           "e \xE2\x82\xAC 5");
    // The five single bytes at the end of Bullet1 each become a two-byte UTF-8 sequence in the
    // settings, and the save below turns them back into the same single bytes.
    EXPECT_EQ(loaded.settings.memBullet1,
              "\xE2\x80\x9Cquoted\xE2\x80\x9D\r\nsecond line \xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D");
    EXPECT_EQ(loaded.settings.cbxHFont, "Caf\xC3\xA9 Sans");
    EXPECT_EQ(loaded.settings.edtFilename, "caf\xC3\xA9.htm");

    // Nothing was edited, so the save reproduces the file exactly and keeps the Windows-1252
    // origin.
    const EncodedSettingsFile saved = EncodeSettingsFile(loaded.settings, loaded.origin);
    EXPECT_EQ(saved.bytes, kWindowsFile);
    EXPECT_EQ(saved.origin.encoding(), TextEncoding::Windows1252);
}

TEST(SettingsEncoding, editingOneFieldLeavesEveryOtherEntrysBytes) {
    const LoadedSettingsFile loaded = ReadSettingsFile(kWindowsFile, TPageSettings{}, testFonts());
    TPageSettings edited = loaded.settings;
    // Only Headline changes, and its new text fits Windows-1252.
    edited.memHeadline = "Neu \xE2\x80\x93 jetzt";
    const std::string expected = SettingsFileText({{"Title", kCafe1252},
                                                   {"Headline", "Neu \x96 jetzt"},
                                                   {"Bullet1", "\x93quoted\x94\r\nsecond line \x81\x8D\x8F\x90\x9D"},
                                                   {"HFont", "Caf\xE9 Sans"},
                                                   {"Filename", "caf\xE9.htm"}});
    // Only Headline is re-encoded, into Windows-1252; every other entry keeps its original bytes.
    EXPECT_EQ(EncodeSettingsFile(edited, loaded.origin).bytes, expected);
}

TEST(SettingsEncoding, aCharacterWindows1252CannotHoldMakesTheWholeFileUtf8) {
    const LoadedSettingsFile loaded = ReadSettingsFile(kWindowsFile, TPageSettings{}, testFonts());
    TPageSettings edited = loaded.settings;
    // A four-byte UTF-8 character that Windows-1252 cannot hold.
    edited.memHeadline = "Smile \xF0\x9F\x98\x80";
    const EncodedSettingsFile saved = EncodeSettingsFile(edited, loaded.origin);
    EXPECT_EQ(saved.origin.encoding(), TextEncoding::Utf8);
    // Every entry is rewritten in UTF-8, not only the edited one, so the file never mixes
    // encodings.
    EXPECT_EQ(saved.bytes, SettingsFileText({{"Title", kCafeUtf8},
                                             {"Headline", "Smile \xF0\x9F\x98\x80"},
                                             {"Bullet1", "\xE2\x80\x9Cquoted\xE2\x80\x9D\r\nsecond line "
                                                         "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},
                                             {"HFont", "Caf\xC3\xA9 Sans"},
                                             {"Filename", "caf\xC3\xA9.htm"}}));
    // The file is UTF-8 from now on and loads back to the same inputs.
    const LoadedSettingsFile again = ReadSettingsFile(saved.bytes, TPageSettings{}, testFonts());
    EXPECT_EQ(again.origin.encoding(), TextEncoding::Utf8);
    EXPECT_EQ(again.settings, edited);
    // A second save of the reloaded file changes nothing.
    EXPECT_EQ(EncodeSettingsFile(again.settings, again.origin).bytes, saved.bytes);
}

TEST(SettingsEncoding, asciiAndNewFilesAreWrittenInUtf8OnceTheyHoldMore) {
    const std::string asciiFile = SettingsFileText({{"Title", "Plain"}});
    const LoadedSettingsFile loaded = ReadSettingsFile(asciiFile, TPageSettings{}, testFonts());
    // A file that is only ASCII counts as UTF-8.
    EXPECT_EQ(loaded.origin.encoding(), TextEncoding::Utf8);
    EXPECT_EQ(EncodeSettingsFile(loaded.settings, loaded.origin).bytes, asciiFile);
    TPageSettings edited = loaded.settings;
    edited.edtTitle = kCafeUtf8;
    EXPECT_EQ(EncodeSettingsFile(edited, loaded.origin).bytes, SettingsFileText({{"Title", kCafeUtf8}}));
    // A default-constructed origin, as for a file never loaded, also writes UTF-8.
    EXPECT_EQ(EncodeSettingsFile(edited, SettingsFileOrigin{}).bytes, SettingsFileText({{"Title", kCafeUtf8}}));
}

TEST(SettingsEncoding, aUtf8FileStaysUtf8ByteForByte) {
    const std::string utf8File = SettingsFileText({{"Title", kCafeUtf8}, {"Bullet2", "\xF0\x9F\x98\x80"}});
    const LoadedSettingsFile loaded = ReadSettingsFile(utf8File, TPageSettings{}, testFonts());
    EXPECT_EQ(loaded.origin.encoding(), TextEncoding::Utf8);
    EXPECT_EQ(loaded.settings.edtTitle, kCafeUtf8);
    // UTF-8 in, the same UTF-8 out.
    EXPECT_EQ(EncodeSettingsFile(loaded.settings, loaded.origin).bytes, utf8File);
}

TEST(SettingsEncoding, anEntryWhoseTextShowingChangedKeepsItsBytesUntilEdited) {
    const std::string file = SettingsFileText({{"Title", "one\r\ntwo"}, {"Headline", "caf\xE9"}});
    LoadedSettingsFile loaded = ReadSettingsFile(file, TPageSettings{}, testFonts());
    // A one-line box shows the title without its line break.
    TPageSettings shown = loaded.settings;
    shown.edtTitle = "onetwo";
    // Tells the origin what the controls show; a value equal to the shown text counts as unedited.
    loaded.origin.setShownTexts(shown);
    // The shown title matches, so the original bytes, line break included, are written.
    EXPECT_EQ(EncodeSettingsFile(shown, loaded.origin).bytes, file);
    shown.edtTitle = "three";
    // A different title is written as given, while Headline keeps its Windows-1252 byte because it
    // was not edited.
    EXPECT_EQ(EncodeSettingsFile(shown, loaded.origin).bytes,
              SettingsFileText({{"Title", "three"}, {"Headline", "caf\xE9"}}));
}

TEST(SettingsEncoding, loadNormalisationsStayAsTheyAre) {
    const std::string file = SettingsFileText({{"Title", kCafe1252},
                                               {"HBold", "True"},
                                               {"HFont", "verdana"},
                                               {"HColor", "#ff0000"},
                                               {"Headline", "ends in a break\r\n"}});
    const LoadedSettingsFile loaded = ReadSettingsFile(file, TPageSettings{}, testFonts());
    // Load normalises these values: "True" becomes "-1", the font takes the list's spelling, the
    // colour is upper-cased and the trailing break is gone. A save with no edits writes the
    // normalised values, while Title keeps its Windows-1252 bytes.
    EXPECT_EQ(EncodeSettingsFile(loaded.settings, loaded.origin).bytes,
              SettingsFileText({{"Title", kCafe1252},
                                {"HBold", "-1"},
                                {"HFont", "Verdana"},
                                {"HColor", "#FF0000"},
                                {"Headline", "ends in a break"}}));
}

TEST(SettingsEncoding, aBadValueIsNamedAsItReads) {
    try {
        ReadSettingsFile(SettingsFileText({{"Title", kCafe1252}, {"HSize", "12\xE9"}}), TPageSettings{}, testFonts());
        FAIL() << "no error";
    } catch (const ConversionError& error) {
        // The message quotes the value converted to UTF-8, not the raw file bytes.
        EXPECT_EQ(std::string(error.what()),
                  "The settings entry HSize holds '12\xC3\xA9', which is not a valid whole number.");
    }
    // A long value is cut between characters.
    try {
        // 79 bytes, then a two-byte character, then five more: 86 bytes in all. A cut at 80 bytes
        // would split the character, so the quote stops after 79.
        ReadSettingsFile(SettingsFileText({{"HSize", std::string(79, '1') + "\xC3\xA9 more"}}), TPageSettings{},
                         testFonts());
        FAIL() << "no error";
    } catch (const ConversionError& error) {
        EXPECT_NE(std::string(error.what()).find("'" + std::string(79, '1') + "...' (86 bytes)"), std::string::npos)
            << error.what();
    }
}

TEST(SettingsEncoding, saveAndLoadThroughTheFolderRememberTheEncoding) {
    TempDir dir;
    dir.write("settings.dat", kWindowsFile);
    // Reads settings.dat from the application folder and returns the origin together with the
    // settings.
    const std::optional<LoadedSettingsFile> loaded = LoadConfigurationFile(dir.appDir(), TPageSettings{}, testFonts());
    ASSERT_TRUE(loaded.has_value());
    // LoadConfiguration gives the same settings, without the origin.
    EXPECT_EQ(LoadConfiguration(dir.appDir(), TPageSettings{}, testFonts()), loaded->settings);
    // The returned origin tells the caller which encoding the next save must keep.
    const SettingsFileOrigin written = SaveConfiguration(dir.appDir(), loaded->settings, loaded->origin);
    EXPECT_EQ(written.encoding(), TextEncoding::Windows1252);
    EXPECT_EQ(dir.read("settings.dat"), kWindowsFile);
}

} // namespace
} // namespace optiloom
