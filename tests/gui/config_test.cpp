// Save Configuration and Load Configuration through the real window and settings.dat.
#include "font_box.h"
#include "settings/colors.h"
#include "settings/settings_fields.h"
#include "support/every_field.h"
#include "window_fixture.h"

#include <QCheckBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRadioButton>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>

namespace optiloom::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The texts of the information boxes shown after a save or a load that worked.
const QString kSaved = QStringLiteral("Configuration saved successfully!");
const QString kLoaded = QStringLiteral("Configuration loaded successfully!");

// Inputs that differ from the defaults in every field the file holds.
TPageSettings everyInputSet() {
    // Given the installed names, so the font fields name installed fonts and come back unchanged.
    return EveryFieldSet(FontBox::InstalledFonts().names());
}

// Other inputs, to be replaced by a load.
TPageSettings otherInputs() {
    // Only a few fields differ from the defaults, enough for a load's replacement of them to show.
    TPageSettings s;
    s.edtTitle = "other";
    s.memMetatags = "other";
    s.memHeadline = "other";
    s.memBullet3 = "other";
    s.cbxHColor = 0x00808080u;
    s.cbxHSize = 9;
    s.chkIBold = true;
    s.edtFilename = "other.htm";
    return s;
}

std::string upper(std::string text) {
    // The cast to unsigned char keeps toupper defined for bytes above 127, which are negative as
    // char.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// A settings file of s's values; raw replaces the value text of the keys it names.
std::string settingsFile(const TPageSettings& s, const std::map<std::string, std::string>& raw = {},
                         bool upperTags = false) {
    // Builds the expected file: one line per field in AllSettingsFields order, with each value
    // between "<%%Key%%>" and "<%%/Key%%>" and each line ending in CR LF. raw is looked up by the
    // key as spelled in the field, so overrides still apply with upperTags set.
    std::string out;
    for (const SettingsField* field : AllSettingsFields()) {
        const std::string key = upperTags ? upper(std::string(field->key)) : std::string(field->key);
        const auto replaced = raw.find(std::string(field->key));
        out += "<%%" + key + "%%>" + (replaced != raw.end() ? replaced->second : EncodeFieldValue(s, *field)) + "<%%/" +
               key + "%%>\r\n";
    }
    return out;
}

const QString kReplaceUnsaved = QStringLiteral("Replace your unsaved changes with the saved configuration?");

class ConfigTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // A question is answered by its first button (Load, Replace) unless a test says otherwise.
        MessageBox::setAnswerHook([this](const QString& text, const QStringList&) {
            asked << text;
            return 0;
        });
    }

    // The one message shown, questions aside.
    void expectOnlyMessage(const QString& text) {
        // Questions are removed first, so the check counts only information boxes; messages is
        // then cleared for the next step. A failed ASSERT ends only this helper, not the test.
        std::erase_if(messages, [](const ShownMessage& m) { return m.kind == MessageBox::Kind::Question; });
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].kind, MessageBox::Kind::Information);
        EXPECT_EQ(messages[0].text, text);
        EXPECT_TRUE(errors.empty());
        messages.clear();
    }

    // A toolbar shortcut clicks its button a moment later: waits until that click has shown that many real boxes.
    void pressShortcut(Qt::Key key, size_t boxes) {
        activate();
        QTest::keyClick(window.get(), key, Qt::ControlModifier);
        // seenBoxes counts every real box since it was last cleared, so callers clear it first;
        // waiting for at least that many, then asserting exactly, also catches a box too many.
        ASSERT_TRUE(QTest::qWaitFor([&] { return seenBoxes.size() >= boxes; }));
        ASSERT_EQ(seenBoxes.size(), boxes);
    }

    // The questions asked, in order.
    QStringList asked;
};

TEST_F(ConfigTest, savingAndLoadingRestoresEveryInput) {
    // Stops early on a machine with fewer than two installed fonts.
    ASSERT_GE(FontBox::InstalledFonts().names().size(), 2u);
    TPageSettings s = everyInputSet();
    // The exceptions: a system colour comes back as the custom colour of its low bytes; a text ending in a line
    // break comes back one CR LF shorter. A colour no entry has comes back as itself.
    s.cbxIColor = 0xFF00000Fu;
    s.cbxBColor = 0x00123456u;
    s.memIntroduction = "One\r\n\r\nTwo\r\n";
    window->applySettings(s);
    // Some inputs as the user sets them.
    click("btnStart");
    find<QLineEdit>("edtTitle")->clear();
    QTest::keyClicks(find<QLineEdit>("edtTitle"), QStringLiteral("Typed title"));
    click("chkHItalic");
    // The snapshot after the typing is what the file must match byte for byte.
    const TPageSettings saved = window->readSettings();
    ASSERT_EQ(saved.edtTitle, "Typed title");
    ASSERT_TRUE(saved.chkHItalic);
    ASSERT_EQ(saved.cbxBColor, 0x00123456u);

    click("btnSave");
    expectOnlyMessage(kSaved);
    EXPECT_EQ(dir.read("settings.dat"), settingsFile(saved));

    // Other inputs make the load a replacement of unsaved changes, so the question is asked once
    // and answered with its first button.
    window->applySettings(otherInputs());
    click("btnLoad");
    expectOnlyMessage(kLoaded);
    EXPECT_EQ(asked, QStringList{kReplaceUnsaved});

    TPageSettings expected = saved;
    // Only these two fields differ from what was saved: the system colour keeps its low bytes, and
    // the trailing CR LF of "One\r\n\r\nTwo\r\n" is dropped.
    expected.cbxIColor = 0x0000000Fu;
    expected.memIntroduction = "One\r\n\r\nTwo";
    EXPECT_EQ(window->readSettings(), expected);
}

TEST_F(ConfigTest, tagsInOtherLetterCaseLoadTheSameInputs) {
    const TPageSettings s = everyInputSet();
    dir.write("settings.dat", settingsFile(s, {}, true));
    click("btnLoad");
    expectOnlyMessage(kLoaded);
    EXPECT_EQ(window->readSettings(), s);
}

// The entries are read in field order, so the Headline entry, once moved in front of Metatags, is
// passed over and Headline comes back empty, not as otherInputs' "other"; the later entries still
// load.
TEST_F(ConfigTest, anEntryBeforeItsTurnIsNotFoundAndTheLaterOnesLoad) {
    const TPageSettings s = everyInputSet();
    // The Headline entry moved in front of the Metatags entry.
    std::string file = settingsFile(s);
    const std::string headline = "<%%Headline%%>Get it\r\ntoday<%%/Headline%%>\r\n";
    const size_t at = file.find(headline);
    // The literal depends on EveryFieldSet's headline text, so a change there stops the test here.
    ASSERT_NE(at, std::string::npos);
    file.erase(at, headline.size());
    file.insert(file.find("<%%Metatags%%>"), headline);
    dir.write("settings.dat", file);
    window->applySettings(otherInputs());

    click("btnLoad");
    expectOnlyMessage(kLoaded);
    TPageSettings expected = s;
    expected.memHeadline.clear();
    EXPECT_EQ(window->readSettings(), expected);
}

TEST_F(ConfigTest, loadingAppliesTheRulesOfEachKind) {
    const FontList& fonts = FontBox::InstalledFonts();
    const TPageSettings shown = window->readSettings();
    dir.write("settings.dat",
              settingsFile(everyInputSet(), {{"HColor", "#123456"},                   // no entry has it: as it is
                                             {"IColor", ""},                          // the empty text reads as black
                                             {"HFont", upper(fonts.names().front())}, // the list's spelling
                                             {"IFont", "No Such Font Family 42"},     // keeps the shown name
                                             {"HSize", "  12"},
                                             {"ISize", "0"}, // the size rule makes it 1
                                             {"BSize", "-5"},
                                             {"HBold", "TRUE"},
                                             {"HItalic", "0.5"},
                                             {"HUnderline", "false"}}));
    click("btnLoad");
    expectOnlyMessage(kLoaded);
    const TPageSettings read = window->readSettings();
    // "#123456" names red 12, green 34 and blue 56, so it is stored as 0x00563412 with red in the
    // low byte.
    EXPECT_EQ(read.cbxHColor, 0x00563412u);
    EXPECT_EQ(find<QComboBox>("cbxHColor")->currentText(), QStringLiteral("#123456"));
    EXPECT_EQ(read.cbxIColor, 0x00000000u);
    EXPECT_EQ(read.cbxHFont, fonts.names().front());
    EXPECT_EQ(read.cbxIFont, shown.cbxIFont);
    // Leading spaces are accepted, and any size below 1, 0 or -5, becomes 1; "TRUE" and "0.5" read
    // as true and "false" as false.
    EXPECT_EQ(read.cbxHSize, 12);
    EXPECT_EQ(read.cbxISize, 1);
    EXPECT_EQ(read.cbxBSize, 1);
    EXPECT_TRUE(read.chkHBold);
    EXPECT_TRUE(read.chkHItalic);
    EXPECT_FALSE(read.chkHUnderline);
}

// Each row holds one entry that is rejected: a trailing space, a fraction or an empty size, "yes"
// or an empty truth value, a non-hex digit in a colour. The load must report one conversion error
// and change no input at all.
TEST_F(ConfigTest, aBadEntryChangesNoInputAndIsReported) {
    const struct {
        const char* key;
        const char* value;
        const char* says;
    } rows[] = {
        {"ISize", "12 ", "not a valid whole number"}, {"ISize", "1.5", "not a valid whole number"},
        {"BSize", "", "not a valid whole number"},    {"IBold", "yes", "not a valid truth value"},
        {"BItalic", "", "not a valid truth value"},   {"BColor", "#12345G", "not a valid colour"},
    };
    window->applySettings(otherInputs());
    const TPageSettings before = window->readSettings();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.key);
        dir.write("settings.dat", settingsFile(everyInputSet(), {{row.key, row.value}}));
        errors.clear();
        click("btnLoad");
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].action, QStringLiteral("btnLoadClick"));
        EXPECT_EQ(errors[0].kind, QStringLiteral("Conversion error"));
        const QString message = errors[0].message;
        EXPECT_TRUE(message.contains(QString::fromLatin1(row.key))) << message.toStdString();
        // The value is quoted in single quotes, so even the empty value appears in the message as
        // ''.
        EXPECT_TRUE(message.contains(QStringLiteral("'%1'").arg(QString::fromLatin1(row.value))))
            << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromLatin1(row.says))) << message.toStdString();
        EXPECT_TRUE(messages.empty());
        EXPECT_EQ(window->readSettings(), before);
    }
}

// No file: an information box, unchanged inputs, and no file created by the attempt.
TEST_F(ConfigTest, withoutASettingsFileNothingChangesAndTheUserIsToldSo) {
    window->applySettings(otherInputs());
    const TPageSettings before = window->readSettings();
    click("btnLoad");
    expectOnlyMessage(QStringLiteral("There is no saved configuration to load."));
    EXPECT_EQ(window->readSettings(), before);
    EXPECT_FALSE(fs::exists(dir.path() / "settings.dat"));
}

TEST_F(ConfigTest, theTemplateIsRestoredAndTheOutputModeIsLeftAsItIs) {
    dir.write("Templates/Alpha.tem", "a");
    dir.write("Templates/Beta.tem", "b");
    // openWindow runs after the templates and Beta's image are written, so the new window lists
    // both and can show the preview.
    fs::copy_file(fs::path(OPTILOOM_TEST_DATA_DIR) / "jpeg_valid_red_8x8.jpg", dir.path() / "Templates/Beta.jpg");
    openWindow();
    // Saved while Beta and the clipboard were chosen...
    pickTemplate(1);
    TPageSettings s = everyInputSet();
    s.cbxTemplates = "Beta";
    s.rbtSaveWeb = false;
    s.rbtClipboard = true;
    window->applySettings(s);
    // The preview shown while Beta is chosen, kept to compare with the one shown after the load.
    const QImage preview = find<QLabel>("Image1")->pixmap().toImage();
    ASSERT_FALSE(preview.isNull());
    click("btnSave");
    expectOnlyMessage(kSaved);
    // ...loaded while Alpha and saving as a web page are.
    pickTemplate(0);
    window->applySettings(otherInputs());
    ASSERT_TRUE(find<QRadioButton>("rbtSaveWeb")->isChecked());

    click("btnLoad");
    expectOnlyMessage(kLoaded);
    const TPageSettings read = window->readSettings();
    // The template comes back from the file, selecting Beta at index 1 with its preview, while the
    // output choice stays the one the window had.
    EXPECT_EQ(read.cbxTemplates, "Beta");
    EXPECT_EQ(find<QComboBox>("cbxTemplates")->currentIndex(), 1);
    EXPECT_EQ(find<QLabel>("Image1")->pixmap().toImage(), preview);
    EXPECT_TRUE(read.rbtSaveWeb);
    EXPECT_FALSE(read.rbtClipboard);
    EXPECT_EQ(read.edtTitle, s.edtTitle);
}

TEST_F(ConfigTest, aSaveThatFailsIsReportedWithoutTheSuccessMessage) {
    // A folder with a file inside stands where settings.dat goes; the save must fail, name the
    // full path, show no success box and leave the folder's contents untouched.
    fs::create_directory(dir.path() / "settings.dat");
    dir.write("settings.dat/keep", "kept");
    click("btnSave");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].action, QStringLiteral("btnSaveClick"));
    EXPECT_EQ(errors[0].kind, QStringLiteral("File error"));
    EXPECT_TRUE(errors[0].message.contains(QString::fromUtf8(dir.path().string() + "/settings.dat")))
        << errors[0].message.toStdString();
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(dir.read("settings.dat/keep"), "kept");
}

TEST_F(ConfigTest, aSaveReplacesTheWholeFileKeepingTheReplacedOneAsBackupAndNothingElse) {
    dir.write("settings.dat", std::string(100000, 'x'));
    click("btnSave");
    expectOnlyMessage(kSaved);
    EXPECT_EQ(dir.read("settings.dat"), settingsFile(window->readSettings()));
    EXPECT_EQ(dir.read("settings.dat.bak"), std::string(100000, 'x'));
    // Exactly two regular files, settings.dat and settings.dat.bak, so the save leaves no other
    // file behind.
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        files += entry.is_regular_file() ? 1 : 0;
    }
    EXPECT_EQ(files, 2u);
}

// Ctrl+S right after start, with another run's settings.dat there: the question names it, and Enter keeps it.
TEST_F(ConfigTest, ctrlSAtStartAsksBeforeReplacingASavedFileAndEnterKeepsIt) {
    TPageSettings other;
    other.edtTitle = "Free Report";
    other.memHeadline = "Typed last week";
    const std::string file = settingsFile(other);
    dir.write("settings.dat", file);
    // The file time is cut to milliseconds, so it can be turned back into a QDateTime and shown in
    // the long locale format the question is expected to contain.
    const auto saved = std::chrono::time_point_cast<std::chrono::milliseconds>(
        std::chrono::file_clock::to_sys(fs::last_write_time(dir.path() / "settings.dat")));
    openWindow();
    activate();
    // With no answer given, the question stays on its default button, Cancel; the file must be
    // left as it was, with no backup.
    answerRealBoxes({});
    pressShortcut(Qt::Key_S, 1);
    EXPECT_EQ(seenBoxes[0].caption, QStringLiteral("Question"));
    EXPECT_TRUE(seenBoxes[0].text.contains(QStringLiteral("\"Free Report\""))) << seenBoxes[0].text.toStdString();
    const QString when =
        QLocale().toString(QDateTime::fromMSecsSinceEpoch(saved.time_since_epoch().count()), QLocale::LongFormat);
    EXPECT_TRUE(seenBoxes[0].text.contains(when)) << seenBoxes[0].text.toStdString() << " lacks " << when.toStdString();
    EXPECT_EQ(seenBoxes[0].buttons, (QStringList{QStringLiteral("Replace"), QStringLiteral("Cancel")}));
    EXPECT_EQ(seenBoxes[0].defaultButton, QStringLiteral("Cancel"));
    EXPECT_EQ(dir.read("settings.dat"), file);
    EXPECT_FALSE(fs::exists(dir.path() / "settings.dat.bak"));

    // Replace, chosen: saved, the old file kept beside; the file this run saved is then replaced without a word.
    seenBoxes.clear();
    answerRealBoxes({QStringLiteral("Replace")});
    // Two boxes this time: the question, then the success box. The third press shows only the
    // success box, since the file is the one this run saved.
    pressShortcut(Qt::Key_S, 2);
    EXPECT_EQ(seenBoxes[1].text, kSaved);
    EXPECT_EQ(dir.read("settings.dat"), settingsFile(window->readSettings()));
    EXPECT_EQ(dir.read("settings.dat.bak"), file);
    seenBoxes.clear();
    pressShortcut(Qt::Key_S, 1);
    EXPECT_EQ(seenBoxes[0].text, kSaved);
    EXPECT_TRUE(errors.empty());
}

// A settings.dat another program wrote after this run loaded it is asked about too.
TEST_F(ConfigTest, aFileChangedSinceTheLoadIsAskedAbout) {
    dir.write("settings.dat", settingsFile(everyInputSet()));
    click("btnLoad");
    std::string changed = settingsFile(otherInputs());
    dir.write("settings.dat", changed);
    // The file time is moved on by a second so the rewrite is seen even when it lands on the same
    // timestamp as the load.
    fs::last_write_time(dir.path() / "settings.dat", fs::last_write_time(dir.path() / "settings.dat") + 1s);
    // Answering 1 picks the question's second button; the file must then stay as the other program
    // wrote it, and the question quotes that file's title, "other".
    MessageBox::setAnswerHook([this](const QString& text, const QStringList&) {
        asked << text;
        return 1;
    });
    click("btnSave");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].startsWith(QStringLiteral("Replace the saved configuration?"))) << asked[0].toStdString();
    EXPECT_TRUE(asked[0].contains(QStringLiteral("\"other\""))) << asked[0].toStdString();
    EXPECT_EQ(dir.read("settings.dat"), changed);
}

// Ctrl+O over typed inputs asks; Enter keeps them, Load replaces them; with nothing typed nothing is asked.
TEST_F(ConfigTest, ctrlOWithEditsAsksAndEnterKeepsThem) {
    const TPageSettings s = everyInputSet();
    dir.write("settings.dat", settingsFile(s));
    activate();
    click("btnStart");
    // Typing into the title makes the inputs differ from the defaults, so Ctrl+O must ask before
    // replacing them.
    QTest::keyClicks(find<QLineEdit>("edtTitle"), QStringLiteral("Typed"));
    const TPageSettings typed = window->readSettings();
    answerRealBoxes({});
    pressShortcut(Qt::Key_O, 1);
    EXPECT_EQ(seenBoxes[0].caption, QStringLiteral("Question"));
    EXPECT_EQ(seenBoxes[0].text, kReplaceUnsaved);
    EXPECT_EQ(seenBoxes[0].buttons, (QStringList{QStringLiteral("Load"), QStringLiteral("Cancel")}));
    EXPECT_EQ(seenBoxes[0].defaultButton, QStringLiteral("Cancel"));
    EXPECT_EQ(window->readSettings(), typed);

    seenBoxes.clear();
    answerRealBoxes({QStringLiteral("Load")});
    // With Load chosen, two boxes appear, the question and the success box, and the inputs become
    // the file's.
    pressShortcut(Qt::Key_O, 2);
    EXPECT_EQ(seenBoxes[1].text, kLoaded);
    EXPECT_EQ(window->readSettings(), s);

    // Nothing typed since the load: loaded again without a question.
    seenBoxes.clear();
    // The inputs now match the file just loaded, so the load runs with no question.
    pressShortcut(Qt::Key_O, 1);
    EXPECT_EQ(seenBoxes[0].text, kLoaded);
    EXPECT_TRUE(errors.empty());
}

} // namespace
} // namespace optiloom::test
