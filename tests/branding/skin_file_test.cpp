/*
 * Tests the skin file format: a four-byte little-endian version, a four-byte little-endian length,
 * then that many bytes of zlib-compressed skin text. The helpers build such files by hand so
 * headers, lengths and compressed data can be damaged one at a time. PackSkin and ReadSkinFile or
 * UnpackSkin are checked against each other, and ParseSkinText and SkinText convert between the
 * skin text (header lines, an empty line, the style sheet) and a Skin.
 */
#include "branding/skin_file.h"
#include "support/temp_dir.h"
#include "utils/errors.h"
#include "utils/file_io.h"

#include <gtest/gtest.h>

#include <zlib.h>

namespace optiloom {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// The style sheet holds an empty line of its own, so only the first empty line may end the header.
const Skin kSkin{"Note", "Trouble", "Got it", "QWidget { color: #123456; }\n\nQPushButton { border: 1px; }\n"};

// Lowest byte first: 0x12345678 gives the bytes 78 56 34 12.
std::string le32(std::uint32_t value) {
    std::string bytes;
    for (int i = 0; i < 4; ++i) {
        bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
    return bytes;
}

// The buffer is sized by compressBound, then cut to what compress2 wrote; level 9 is used, and a
// failure only marks the test failed.
std::string zlibCompress(const std::string& text) {
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    std::string out(size, '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
                        static_cast<uLong>(text.size()), 9),
              Z_OK);
    out.resize(size);
    return out;
}

// The length is the data's true size; tests that need a false length build the header themselves.
std::string skinFile(std::uint32_t version, const std::string& data) {
    return le32(version) + le32(static_cast<std::uint32_t>(data.size())) + data;
}

TEST(SkinFile, packedSkinReadsBack) {
    TempDir dir;
    const std::string packed = PackSkin(kSkin);
    EXPECT_EQ(packed.substr(0, 4), le32(kSkinFormatVersion));
    // The length field counts everything after the eight header bytes.
    EXPECT_EQ(packed.substr(4, 4), le32(static_cast<std::uint32_t>(packed.size() - 8)));
    const fs::path file = dir.write("dbskin.dat", packed);
    EXPECT_EQ(ReadSkinFile(file), kSkin);
}

// Versions 0, 1 and 3 read alike; a later version gives nullopt rather than an error, and its
// remaining bytes are not read at all, since text stands where the length should.
TEST(SkinFile, versionsUpTo3AreReadAndLaterOnesIgnored) {
    const std::string data = zlibCompress(SkinText(kSkin));
    for (std::uint32_t version : {0u, 1u, 3u}) {
        EXPECT_EQ(UnpackSkin(skinFile(version, data), "x"), kSkin) << version;
    }
    EXPECT_EQ(UnpackSkin(skinFile(4, data), "x"), std::nullopt);
    EXPECT_EQ(UnpackSkin(le32(0xFFFFFFFFu) + "rest is never looked at", "x"), std::nullopt);
}

// Each damaged file raises DecodeError whose message gives both the reason and the file's path.
TEST(SkinFile, damagedFiles_throwDecodeErrorNamingTheFile) {
    TempDir dir;
    const std::string data = zlibCompress(SkinText(kSkin));
    const struct {
        const char* name;
        std::string bytes;
        std::string message;
    } rows[] = {
        {"empty", "", "too short"},
        {"short header", std::string("\x01\x00\x00\x00\x05\x00\x00", 7), "too short"},
        {"length beyond the file", le32(1) + le32(static_cast<std::uint32_t>(data.size() + 1)) + data,
         "announces " + std::to_string(data.size() + 1) + " bytes of skin data but holds only"},
        {"huge length", le32(1) + le32(0xFFFFFFFFu) + data, "announces 4294967295"},
        {"not compressed", skinFile(1, "QWidget { color: red; }"), "compressed data is damaged"},
        {"compressed data cut", skinFile(1, data.substr(0, data.size() / 2)), "ends early"},
        {"empty data", skinFile(1, ""), "ends early"},
        {"damaged skin text", skinFile(1, zlibCompress("Colour: red\n\nQWidget {}")), "line 1"},
    };
    for (const auto& row : rows) {
        const fs::path file = dir.write("dbskin.dat", row.bytes);
        try {
            ReadSkinFile(file);
            ADD_FAILURE() << row.name;
        } catch (const DecodeError& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find(row.message), std::string::npos) << row.name << ": " << message;
            EXPECT_NE(message.find(file.string()), std::string::npos) << row.name << ": " << message;
        }
    }
    // A missing file is a FileError, not a DecodeError.
    EXPECT_THROW(ReadSkinFile(dir.path() / "missing.dat"), FileError);
}

TEST(SkinFile, dataDecompressingBeyond16MiB_throwsLimitError) {
    // A few kilobytes that would inflate to 17 MiB; the announced length is honest, only the output is too big.
    const std::string bomb = zlibCompress(std::string(17u * 1024u * 1024u, ' '));
    ASSERT_LT(bomb.size(), 64u * 1024u);
    EXPECT_THROW(UnpackSkin(skinFile(1, bomb), "bomb"), LimitError);

    // A line break plus kMaxSkinBytes - 1 spaces is exactly kMaxSkinBytes bytes of text and is
    // accepted, giving a style sheet of kMaxSkinBytes - 1.
    const std::string atLimit = "\n" + std::string(kMaxSkinBytes - 1, ' ');
    EXPECT_EQ(UnpackSkin(skinFile(1, zlibCompress(atLimit)), "x")->styleSheet.size(), kMaxSkinBytes - 1);
    // With its header break, a style sheet of kMaxSkinBytes makes text over the limit, so packing
    // refuses it.
    EXPECT_THROW(PackSkin(Skin{"", "", "", std::string(kMaxSkinBytes, ' ')}), LimitError);
}

// Header names are matched in any case with blanks trimmed around name and value, a line of only
// blanks counts as the empty line, and the style sheet is kept byte for byte, CR LF included.
TEST(ParseSkinText, headerLinesThenAnEmptyLineThenTheStyleSheet) {
    const struct {
        const char* name;
        std::string text;
        Skin skin;
    } rows[] = {
        {"all fields",
         "Caption-Information: Note\nCaption-Error: Trouble\nButton-OK: Got it\n\nQWidget {}\n",
         {"Note", "Trouble", "Got it", "QWidget {}\n"}},
        {"names in any case, CR LF, blanks",
         "button-ok :\t Fine  \r\nCAPTION-ERROR:Oops\r\n  \r\nQLabel {}\r\n",
         {"", "Oops", "Fine", "QLabel {}\r\n"}},
        {"no header", "\nQWidget {}\n\nQLabel {}", {"", "", "", "QWidget {}\n\nQLabel {}"}},
        {"empty style sheet", "Button-OK: Yes\n\n", {"", "", "Yes", ""}},
        {"colon in a text", "Caption-Error: Error: 1\n\n", {"", "Error: 1", "", ""}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(ParseSkinText(row.text), row.skin) << row.name;
        // SkinText must write text that ParseSkinText reads back to the same Skin.
        EXPECT_EQ(ParseSkinText(SkinText(row.skin)), row.skin) << row.name;
    }
}

TEST(ParseSkinText, refusesWhatIsNotAHeader) {
    const std::pair<const char*, const char*> rows[] = {
        {"", "line 1: the empty line"},
        {"Button-OK: Yes", "line 2: the empty line"},
        {"QWidget { color: red; }\n", "line 1: expected"},
        {"Button-OK: Yes\nTitle: x\n\n", "line 2: expected"},
        {"Button-OK: Yes\nbutton-ok: No\n\n", "line 2: \"Button-OK\" is given twice"},
    };
    for (const auto& [text, message] : rows) {
        try {
            ParseSkinText(text);
            ADD_FAILURE() << text;
        } catch (const DecodeError& error) {
            EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << error.what();
        }
    }
    // A field with a line break would cut the header, so SkinText refuses it.
    EXPECT_THROW(SkinText(Skin{"two\nlines", "", "", ""}), DecodeError);
}

// The bundled sample skins must set all three message texts, style each listed selector, and
// survive a pack and unpack unchanged.
TEST(SampleSkins, styleEveryControlAndNameTheMessageTexts) {
    const fs::path skins = OPTILOOM_SKINS_DIR;
    for (const char* name : {"ocean.skin.txt", "graphite.skin.txt"}) {
        const Skin skin = ParseSkinText(ReadFileBytes(skins / name));
        EXPECT_FALSE(skin.captionInformation.empty()) << name;
        EXPECT_FALSE(skin.captionError.empty()) << name;
        EXPECT_FALSE(skin.buttonOk.empty()) << name;
        for (const char* selector :
             {"QWidget", "QPushButton", "QComboBox", "QComboBox QAbstractItemView", "QPlainTextEdit", "QLineEdit",
              "QCheckBox", "QRadioButton", "QLabel", "QGroupBox", "QFrame", "QScrollBar", "QAbstractSpinBox"}) {
            EXPECT_NE(skin.styleSheet.find(selector), std::string::npos) << name << " lacks " << selector;
        }
        EXPECT_EQ(UnpackSkin(PackSkin(skin), name), skin);
    }
}

} // namespace
} // namespace optiloom
