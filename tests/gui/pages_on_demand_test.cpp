// The window starts with the start page and step 1 built; steps 2 to 4 and the final page are built the first
// time they are needed, and then behave as if they had been there from the start.
#include "config/settings_file.h"
#include "window_fixture.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedWidget>

namespace optiloom::test {
namespace {

// Fixture that clears buildAllPages in its constructor, which runs before SetUp, so the tests see
// the window with most pages not yet built.
class PagesOnDemandTest : public WindowTest {
protected:
    PagesOnDemandTest() { buildAllPages = false; }

    // A single template named Offer, so the template list has exactly one entry and the combo box
    // shows it without its .tem extension.
    void prepareAppDir() override { dir.write(std::filesystem::path("Templates") / "Offer.tem", "<p>%%TITLE%%</p>"); }

    // A page that is not built has no child widgets, so a name that cannot be found under the
    // window means its page has not been built yet.
    bool built(const char* name) const { return window->findChild<QWidget*>(QString::fromLatin1(name)) != nullptr; }
};

TEST_F(PagesOnDemandTest, atStart_onlyStep1IsBuiltAndTheTemplateListIsFilled) {
    EXPECT_TRUE(built("cbxTemplates"));
    EXPECT_EQ(find<QComboBox>("cbxTemplates")->currentText(), QStringLiteral("Offer"));
    // Controls from pages built later must not exist yet; each failure message names the control
    // that was found.
    for (const char* name : {"edtTitle", "memBullet1", "memAutoresponder", "btnFinish"}) {
        EXPECT_FALSE(built(name)) << name;
    }
    // The stack already counts every page while most of them are still unbuilt.
    EXPECT_EQ(find<QStackedWidget>("ntbMain")->count(), TfrmMain::kPageCount);
    EXPECT_EQ(window->pageIndex(), 0);
    EXPECT_TRUE(errors.empty());
}

TEST_F(PagesOnDemandTest, nextFromStep1_buildsTheStepsWithTheirDesignValuesAndTabOrder) {
    click("btnStart");
    // Start alone builds nothing more; only the Next that leaves step 1 builds the later steps.
    EXPECT_FALSE(built("edtTitle"));
    activate();
    click("btnNext");
    ASSERT_EQ(window->pageIndex(), 2);
    auto* title = find<QLineEdit>("edtTitle");
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->isVisible());
    // Tab follows the designed order on the new page.
    title->setFocus();
    QTest::keyClick(title, Qt::Key_Tab);
    EXPECT_EQ(focusName(), QStringLiteral("memMetatags"));
    // Pages built on demand must read back the design defaults, with the template set to the only
    // entry in the list.
    TPageSettings expected;
    expected.cbxTemplates = "Offer";
    EXPECT_EQ(window->readSettings(), expected);
    EXPECT_TRUE(errors.empty());
}

TEST_F(PagesOnDemandTest, buildingTwiceBuildsOnce) {
    window->ensurePages();
    window->ensurePages();
    // Two calls in a row must leave one copy of each control; a second build would give two
    // children with this name.
    EXPECT_EQ(window->findChildren<QPlainTextEdit*>(QStringLiteral("memAutoresponder")).size(), 1);
}

TEST_F(PagesOnDemandTest, loadConfigurationBeforeTheWizard_fillsThePagesBuiltForIt) {
    TPageSettings saved;
    saved.edtTitle = "Loaded title";
    saved.memBullet3 = "Third";
    saved.cbxHSize = 44;
    // The file is written into the app folder, which btnLoad then reads.
    SaveConfiguration(dir.appDir(), saved);
    click("btnLoad");
    ASSERT_EQ(messages.size(), 1u);
    // Load builds the pages it fills but stays on the start page.
    EXPECT_EQ(window->pageIndex(), 0);
    EXPECT_EQ(find<QLineEdit>("edtTitle")->text(), QStringLiteral("Loaded title"));
    EXPECT_EQ(window->readSettings().memBullet3, "Third");
    EXPECT_EQ(window->readSettings().cbxHSize, 44);
    EXPECT_TRUE(errors.empty());
}

TEST_F(PagesOnDemandTest, saveConfigurationBeforeTheWizard_savesTheDesignValues) {
    click("btnSave");
    ASSERT_EQ(messages.size(), 1u);
    TPageSettings other;
    // Because other holds a title that differs from the design value, the test fails if the loaded
    // result keeps other's title instead of the saved one.
    other.edtTitle = "Not the design value";
    const auto loaded = LoadConfiguration(dir.appDir(), other, FontList({"Arial"}));
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->edtTitle, TPageSettings{}.edtTitle);
    EXPECT_EQ(loaded->cbxHSize, TPageSettings{}.cbxHSize);
    EXPECT_TRUE(errors.empty());
}

TEST_F(PagesOnDemandTest, theHandlersOfTheBuiltPagesRun) {
    click("btnStart");
    // Start lands on page 1, so kLastPage - 1 clicks of Next reach the last page, building each
    // page on the way.
    for (int i = 1; i < TfrmMain::kLastPage; ++i) {
        click("btnNext");
    }
    ASSERT_EQ(window->pageIndex(), TfrmMain::kLastPage);
    click("btnFinish");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].text.contains(QStringLiteral("Output"))) << messages[0].text.toStdString();
    // In the default output mode, Finish writes the file named by the default edtFilename into
    // Output.
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "Output" / TPageSettings{}.edtFilename));
    EXPECT_TRUE(errors.empty());
}

} // namespace
} // namespace optiloom::test
