// Reading the wizard's inputs from the window and putting them back.
#include "font_box.h"
#include "memo.h"
#include "support/every_field.h"
#include "window_fixture.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextCursor>
#include <QTextDocument>

namespace optiloom::test {
namespace {

// Adds nothing to WindowTest: every test below uses its window, find and errors unchanged.
class SettingsBindingTest : public WindowTest {};

TEST_F(SettingsBindingTest, aNewWindowHoldsTheDefaults) {
    // A default-built TPageSettings is the reference, so any widget whose starting state differs
    // from its field's default fails here, and the two must be changed together.
    EXPECT_EQ(window->readSettings(), TPageSettings{});
}

TEST_F(SettingsBindingTest, everyFieldSurvivesARoundTrip) {
    const FontList& fonts = FontBox::InstalledFonts();
    // Two names are needed because cbxIFont is given names()[1] below; ASSERT stops the test
    // before it indexes past a shorter list.
    ASSERT_GE(fonts.names().size(), 2u);
    // Starts from EveryFieldSet's settings, then the lines below override fields with harder
    // values.
    TPageSettings s = EveryFieldSet(fonts.names());
    // What only the window holds, beyond what the file round trip keeps: texts that end in line breaks, a no-break
    // space, an empty bullet, a system colour, a body size far up and a long form code.
    s.edtTitle = "  My \xC3\xA9 page  ";
    s.memHeadline = "Headline\r\n";
    s.memIntroduction = "One\r\n\r\nTwo\xC2\xA0words\r\n";
    s.cbxIColor = 0xFF00000Fu;
    s.cbxIFont = fonts.names()[1];
    s.memBullet2 = "";
    s.memBullet3 = "Third\r\nline";
    s.memBullet4 = "\t<b>Fourth</b> & more";
    // A bullet that is only a line break must read back as exactly "\r\n", not as empty.
    s.memBullet5 = "\r\n";
    // Far above the size boxes' defaults; sizes of 1 and above are left as they are, so this value
    // must come back unchanged.
    s.cbxBSize = 999999;
    s.memAutoresponder = std::string(40000, 'x') + "\r\n<form></form>";
    // The output pair is set to the clipboard here and flipped to the web in the second half, so
    // both states go through apply and read.
    s.rbtSaveWeb = false;
    s.edtFilename = " page with spaces.htm ";
    s.rbtClipboard = true;
    window->applySettings(s);
    // Compares the whole struct, so a field that was not touched here but is lost in apply or read
    // also fails.
    EXPECT_EQ(window->readSettings(), s);

    s.rbtSaveWeb = true;
    s.rbtClipboard = false;
    // The previous file name was not empty, so this checks that an empty line edit reads back as
    // "" and keeps nothing from before.
    s.edtFilename = "";
    s.edtTitle = std::string(50000, 't'); // a line has no length limit
    window->applySettings(s);
    EXPECT_EQ(window->readSettings(), s);
    // The radio buttons themselves must show the applied choice, not only the settings that
    // readSettings returns.
    EXPECT_TRUE(find<QRadioButton>("rbtSaveWeb")->isChecked());
    EXPECT_FALSE(find<QRadioButton>("rbtClipboard")->isChecked());
}

TEST_F(SettingsBindingTest, aLoneLineBreakReadsBackAsCrLf) {
    struct Row {
        const char* set;
        const char* read;
    };
    // Each lone "\n" or "\r" becomes "\r\n" and an existing "\r\n" stays one break: "a\r\r\nb" is
    // a lone CR then a pair, so it reads as two breaks.
    const Row rows[] = {
        {"a\nb", "a\r\nb"}, {"a\rb", "a\r\nb"}, {"a\r\n", "a\r\n"}, {"\n\n", "\r\n\r\n"}, {"a\r\r\nb", "a\r\n\r\nb"},
    };
    auto* memo = find<Memo>("memHeadline");
    for (const Row& row : rows) {
        // setText replaces the whole text, so no row depends on the row before it.
        memo->setText(row.set);
        EXPECT_EQ(memo->text(), row.read);
    }
}

TEST_F(SettingsBindingTest, typedLinesReadWithCrLf) {
    auto* memo = find<Memo>("memBullet1");
    // Return in the editor inserts a break, which must read with CRLF like text set by code; the
    // second Return gives the trailing "\r\n".
    QTest::keyClicks(memo, QStringLiteral("one"));
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, QStringLiteral("two"));
    QTest::keyClick(memo, Qt::Key_Return);
    // Read through readSettings, so the window's binding and the memo agree on line ends.
    EXPECT_EQ(window->readSettings().memBullet1, "one\r\ntwo\r\n");
}

// A paste goes in at the cursor as the toolkit's own paste puts it (a bare QPlainTextEdit is the reference),
// replaces the selection, and one undo takes it all back; every read follows the text through undo and redo.
TEST_F(SettingsBindingTest, aPasteReadsAsTheToolkitsAndOneUndoTakesItBack) {
    // The clipboard text mixes CRLF, LF and a lone CR, so the paste meets every kind of break.
    const QString pasted = QStringLiteral("a\r\nb\nc\rd\u00a0e\n");
    QGuiApplication::clipboard()->setText(pasted);
    QPlainTextEdit reference;
    reference.setPlainText(QStringLiteral("keep [old] keep"));
    auto* memo = find<Memo>("memAutoresponder");
    memo->setText("keep [old] keep");
    // Both editors get the same steps, so any difference comes from the memo; the static_cast
    // compiles because Memo derives from QPlainTextEdit.
    for (QPlainTextEdit* box : {&reference, static_cast<QPlainTextEdit*>(memo)}) {
        QTextCursor cursor = box->textCursor();
        // In "keep [old] keep", '[' is at 5 and ']' at 9, so anchor 5 and position 10 select
        // "[old]" and the paste replaces it.
        cursor.setPosition(5);
        cursor.setPosition(10, QTextCursor::KeepAnchor);
        box->setTextCursor(cursor);
        box->setFocus();
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    }
    // toRawText compares the stored documents character for character, paragraph separators
    // included.
    EXPECT_EQ(memo->document()->toRawText(), reference.document()->toRawText());
    // Read through text(), each break of the pasted text comes back as "\r\n", and the text on
    // both sides of the selection is kept.
    EXPECT_EQ(memo->text(), "keep a\r\nb\r\nc\r\nd\u00a0e\r\n keep");
    // The cursor must end where the stock paste leaves it.
    EXPECT_EQ(memo->textCursor().position(), reference.textCursor().position());

    // One Ctrl+Z must bring "[old]" back in full; a paste made of several edits would need more
    // than one undo.
    QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(memo->text(), "keep [old] keep");
    // readSettings must show the undone text, not the pasted one.
    EXPECT_EQ(window->readSettings().memAutoresponder, "keep [old] keep");
    // Redo through the slot, not a key, and the reading must follow it again.
    memo->redo();
    EXPECT_EQ(window->readSettings().memAutoresponder, "keep a\r\nb\r\nc\r\nd\u00a0e\r\n keep");
}

TEST_F(SettingsBindingTest, choicesFollowTheirRulesWhenApplied) {
    TPageSettings s;
    s.cbxHColor = 0x01123456u; // no colour at all: no selection
    s.cbxHFont = "No Such Font Family 42";
    s.cbxTemplates = "Not in the list";
    window->applySettings(s);
    const TPageSettings read = window->readSettings();
    // With nothing selected the colour reads as 0xFF000000, not the value that was applied.
    EXPECT_EQ(read.cbxHColor, 0xFF000000u);
    // An unknown font name reads back as Arial, not as the name that was given.
    EXPECT_EQ(read.cbxHFont, "Arial");
    // A name missing from the list leaves the box's text at "Template 1".
    EXPECT_EQ(read.cbxTemplates, "Template 1");
}

TEST_F(SettingsBindingTest, aTemplateIsChosenOnlyWhenTheListHasIt) {
    auto* templates = find<QComboBox>("cbxTemplates");
    // The list starts empty here; two entries are added by hand, and the count check at the end
    // shows that applying never adds one.
    templates->addItem(QStringLiteral("Alpha"));
    templates->addItem(QStringLiteral("Beta"));
    templates->setCurrentIndex(0);
    TPageSettings s = window->readSettings();
    s.cbxTemplates = "Beta";
    window->applySettings(s);
    EXPECT_EQ(window->readSettings().cbxTemplates, "Beta");
    // "beta" differs from the entry only in letter case; the reading stays "Beta" and the list
    // keeps two entries.
    s.cbxTemplates = "beta";
    window->applySettings(s);
    EXPECT_EQ(window->readSettings().cbxTemplates, "Beta");
    EXPECT_EQ(templates->count(), 2);
}

TEST_F(SettingsBindingTest, theOutputChoiceIsOneRadioGroup) {
    auto* web = find<QRadioButton>("rbtSaveWeb");
    auto* clipboard = find<QRadioButton>("rbtClipboard");
    // Shows the last page before the buttons are clicked.
    window->selectPage(TfrmMain::kLastPage);
    QTest::mouseClick(web, Qt::LeftButton);
    EXPECT_TRUE(web->isChecked());
    QTest::mouseClick(clipboard, Qt::LeftButton);
    EXPECT_TRUE(clipboard->isChecked());
    // Clicking the clipboard button clears the web button, so the two act as one exclusive group.
    EXPECT_FALSE(web->isChecked());
    const TPageSettings read = window->readSettings();
    EXPECT_TRUE(read.rbtClipboard);
    EXPECT_FALSE(read.rbtSaveWeb);
}

} // namespace
} // namespace optiloom::test
