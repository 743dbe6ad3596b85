// The page check on the last page of the real window: the list, its way to the controls, and Publish's question.
#include "settings/colors.h"
#include "window_fixture.h"

#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace optiloom::test {
namespace {

// Linear search of kColorEntries by name. The name must be in the table; a missing name gives an
// index one past its end.
TColor colour(std::string_view name) {
    return kColorEntries[static_cast<size_t>(std::find_if(kColorEntries.begin(), kColorEntries.end(),
                                                          [&](const ColorEntry& e) { return e.name == name; }) -
                                             kColorEntries.begin())]
        .value;
}

// Uses the shipped Minimal.tem, a yellow headline that breaks the page, and a form with an email
// field. It stops on the last page, and a hook records each question and answers it by index.
class PageCheckWindowTest : public WindowTest {
protected:
    // Copies the template's bytes in binary mode so that its line endings stay as shipped.
    void prepareAppDir() override {
        std::ifstream in(std::filesystem::path(OPTILOOM_TEMPLATES_DIR) / "Minimal.tem", std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        dir.write("Templates/Minimal.tem", bytes.str());
    }

    void SetUp() override {
        WindowTest::SetUp();
        // Records every question's text. When answer is left at -1 it picks the last button, which
        // in Publish's question leaves the destination settings closed.
        MessageBox::setAnswerHook([this](const QString& text, const QStringList& buttons) {
            questions.push_back(text);
            return answer < 0 ? static_cast<int>(buttons.size()) - 1 : answer;
        });
        activate();
        TPageSettings settings = window->readSettings();
        settings.edtTitle = "Free guide";
        settings.memMetatags = "<meta name=\"description\" content=\"A free guide.\">";
        settings.memHeadline = "Hello";
        // The yellow headline is the finding the tests expect first, starting "The headline's
        // colour clYellow (#FFFF00)".
        settings.cbxHColor = colour("clYellow");
        settings.memAutoresponder = "<form action=\"https://x.example/s\" method=\"post\">"
                                    "<input type=\"email\" aria-label=\"E-mail\"></form>";
        window->applySettings(settings);
        click("btnStart");
        // From page 1 this takes kPageCount - 2 clicks of Next, reaching page kPageCount - 1, the
        // last page.
        for (int page = 1; page < TfrmMain::kPageCount - 1; ++page) {
            click("btnNext");
        }
        ASSERT_EQ(window->pageIndex(), TfrmMain::kPageCount - 1);
        list = find<QListWidget>("lstPageCheck");
    }

    // The hook's lambda captures this, so it is cleared before the fixture goes away.
    void TearDown() override {
        MessageBox::setAnswerHook({});
        WindowTest::TearDown();
    }

    QStringList findings() const {
        QStringList lines;
        for (int i = 0; i < list->count(); ++i) {
            lines << list->item(i)->text();
        }
        return lines;
    }

    // Returns the index of the first row with the given prefix, or -1 when none has it.
    int rowStarting(const QString& start) const {
        const QStringList lines = findings();
        for (int i = 0; i < lines.size(); ++i) {
            if (lines[i].startsWith(start)) {
                return i;
            }
        }
        return -1;
    }

    QListWidget* list = nullptr;
    // The button index the hook returns; -1 selects the last button.
    int answer = -1;
    std::vector<QString> questions;
};

// The list sits below the destination line and inside its parent. The page-breaking colour comes
// first, with an icon and "Page broken: " for screen readers, and the page file row comes last.
TEST_F(PageCheckWindowTest, theListShowsTheFindingsMostSevereFirstBelowTheDestinationLine) {
    EXPECT_GE(list->y(), 185);
    EXPECT_LE(list->geometry().bottom(), list->parentWidget()->height());
    EXPECT_EQ(list->accessibleName(), QStringLiteral("Page check"));
    ASSERT_GE(list->count(), 2) << findings().join(u'\n').toStdString();
    EXPECT_TRUE(findings().front().startsWith(QStringLiteral("The headline's colour clYellow (#FFFF00)")));
    EXPECT_FALSE(list->item(0)->icon().isNull());
    EXPECT_TRUE(list->item(0)->data(Qt::AccessibleTextRole).toString().startsWith(QStringLiteral("Page broken: ")));
    EXPECT_TRUE(findings().back().startsWith(QStringLiteral("The page file is ")));
    EXPECT_TRUE(errors.empty());
}

// The file-name row is absent before typing. The wait allows up to ten seconds for the check that
// runs once typing pauses.
TEST_F(PageCheckWindowTest, aChangeOnTheLastPageIsCheckedOnceTypingPauses) {
    EXPECT_EQ(rowStarting(QStringLiteral("The file name")), -1);
    auto* name = find<QLineEdit>("edtFilename");
    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("My Page.htm"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return rowStarting(QStringLiteral("The file name")) >= 0; }, 10000));
}

TEST_F(PageCheckWindowTest, enterOnAFindingGoesToItsStepAndFocusesTheControl) {
    list->setFocus();
    list->setCurrentRow(0);
    // Enter on the colour finding jumps to the headline page, page 2, and focuses its colour box.
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(window->pageIndex(), 2);
    EXPECT_EQ(focusName(), QStringLiteral("cbxHColor"));

    // Back on the last page, a double click does the same.
    for (int page = 2; page < TfrmMain::kPageCount - 1; ++page) {
        click("btnNext");
    }
    // Setting this name makes a "The file name" row appear, and that row belongs to the last page.
    find<QLineEdit>("edtFilename")->setText(QStringLiteral("My Page.htm"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowStarting(QStringLiteral("The file name")) >= 0; }, 10000));
    QListWidgetItem* item = list->item(rowStarting(QStringLiteral("The file name")));
    list->scrollToItem(item);
    const QRect row = list->visualItemRect(item);
    // A double click as the toolkit delivers it: a press and release, then the second press as a double click.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row.center());
    // The finding's control is on the last page, so the page stays where it is and only the focus
    // moves.
    EXPECT_EQ(window->pageIndex(), TfrmMain::kPageCount - 1);
    EXPECT_EQ(focusName(), QStringLiteral("edtFilename"));
    EXPECT_TRUE(errors.empty());
}

// Publish... then Enter: the question is a question, and Enter goes to what breaks the page instead of publishing.
TEST_F(PageCheckWindowTest, enterInTheBrokenPageQuestionGoesToTheFinding) {
    activate();
    // Real message boxes are shown and recorded in seenBoxes with their caption, text, buttons and
    // default button.
    answerRealBoxes({});
    click("btnPublish");
    ASSERT_EQ(seenBoxes.size(), 1u);
    EXPECT_EQ(seenBoxes[0].caption, QStringLiteral("Question"));
    EXPECT_TRUE(seenBoxes[0].text.contains(QStringLiteral("would break the page")));
    EXPECT_EQ(seenBoxes[0].buttons.size(), 3);
    EXPECT_TRUE(seenBoxes[0].buttons.contains(QStringLiteral("Publish")));
    EXPECT_EQ(seenBoxes[0].defaultButton, QStringLiteral("Go to the finding"));
    // Leaving the question went to the finding's step instead of opening the publish settings.
    EXPECT_EQ(window->pageIndex(), 2);
    // The window is activated again so that the focus check sees it active after the box.
    activate();
    EXPECT_EQ(focusName(), QStringLiteral("cbxHColor"));
    EXPECT_EQ(window->findChild<QDialog*>(QStringLiteral("frmPublishSettings")), nullptr);
    EXPECT_TRUE(errors.empty());
}

// With answer at -1 the first question is cancelled. Finish and Preview then ask nothing, and
// Preview opens the page once through the launcher.
TEST_F(PageCheckWindowTest, publishAsksBeforeABrokenPage_finishAndPreviewNever) {
    click("btnPublish");
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_TRUE(questions.front().contains(QStringLiteral("would break the page")));
    EXPECT_TRUE(questions.front().contains(QStringLiteral("The headline's colour clYellow")));
    // Cancelled: the destination settings do not open.
    EXPECT_EQ(window->findChild<QDialog*>(QStringLiteral("frmPublishSettings")), nullptr);

    click("btnFinish");
    click("btnPreview");
    EXPECT_EQ(questions.size(), 1u);
    EXPECT_EQ(launcher.opened.size(), 1u);

    // A readable headline: Publish goes on without asking.
    TPageSettings settings = window->readSettings();
    // A navy headline removes the page-breaking finding, so Publish opens its settings dialog
    // without asking.
    settings.cbxHColor = colour("clNavy");
    window->applySettings(settings);
    click("btnPublish");
    EXPECT_EQ(questions.size(), 1u);
    EXPECT_NE(window->findChild<QDialog*>(QStringLiteral("frmPublishSettings")), nullptr);
}

} // namespace
} // namespace optiloom::test
