// The window installed: bundled data read from the share folder, the user's files kept in their own folder.
#include "window_fixture.h"

#include <QComboBox>
#include <QLineEdit>

#include <filesystem>
#include <map>

namespace optiloom::test {
namespace {

namespace fs = std::filesystem;

// Every entry under root with its size (folders -1).
std::map<std::string, std::intmax_t> treeListing(const fs::path& root) {
    // Maps each path under root, relative to it, to its size in bytes, or to -1 for a folder, so
    // comparing two listings shows any file that was added, removed or changed in size.
    std::map<std::string, std::intmax_t> listing;
    // The walk goes through every subfolder, so a file written anywhere below root shows up in the
    // listing.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        listing[fs::relative(entry.path(), root).string()] =
            entry.is_regular_file() ? static_cast<std::intmax_t>(entry.file_size()) : -1;
    }
    return listing;
}

// dir plays the share folder; the user's folder does not exist until something is saved.
class InstalledModeTest : public WindowTest {
protected:
    // The bundled files go into dir. The user's own template goes into home. Together they set up
    // the case where both folders hold a template of the same name.
    void prepareAppDir() override {
        dir.write("Templates/Offer.tem", "<p>bundled %%TITLE%%</p>");
        // The bundled "Webinar.tem" and the user's "webinar.tem" differ only in the case of their
        // first letter.
        dir.write("Templates/Webinar.tem", "<p>webinar</p>");
        home.write("optiloom/Templates/webinar.tem", "<p>my webinar %%TITLE%%</p>");
        // The snapshot is taken after the bundled files are written. Every later comparison then
        // checks that the window wrote nothing into the share folder.
        shareBefore = treeListing(dir.path());
    }

    std::unique_ptr<TfrmMain> makeWindow() override {
        // Installed mode takes two folders: the share folder for bundled data, and the user's
        // folder for the files they save.
        return std::make_unique<TfrmMain>(AppFolders{AppMode::Installed, dir.appDir(), userDir()});
    }

    // Appending an empty part gives the path a trailing separator.
    fs::path userDir() const { return home.path() / "optiloom" / ""; }

    // Plays the user's home. The "optiloom" folder under it is the user's folder.
    TempDir home;
    // The share folder's listing taken before the window ran, used to compare against at the end
    // of each test.
    std::map<std::string, std::intmax_t> shareBefore;
};

TEST_F(InstalledModeTest, saveAndLoadUseTheUsersFolder) {
    // The title and first bullet are changed on the settings the window already holds, so every
    // other setting is saved as it was.
    TPageSettings saved = window->readSettings();
    saved.edtTitle = "Kept at home";
    saved.memBullet1 = "First";
    window->applySettings(saved);
    click("btnSave");
    // The error's message is streamed only when the assertion fails, and then errors holds at
    // least one entry.
    ASSERT_TRUE(errors.empty()) << errors.front().message.toStdString();
    EXPECT_TRUE(fs::is_regular_file(userDir() / "settings.dat"));

    // The next start loads what was saved.
    openWindow();
    // The reopened window starts from its defaults, so only a load from the user's folder can
    // bring back "Kept at home".
    click("btnLoad");
    ASSERT_TRUE(errors.empty());
    EXPECT_EQ(window->readSettings().edtTitle, "Kept at home");
    EXPECT_EQ(window->readSettings().memBullet1, "First");
    // Saving and loading left every file and folder in the share folder exactly as it was.
    EXPECT_EQ(treeListing(dir.path()), shareBefore);
}

TEST_F(InstalledModeTest, savingMakesTheUsersFolderWhenItIsMissing) {
    // Removing the user's folder also removes the user's template written in prepareAppDir, so
    // Save must create the folder itself.
    fs::remove_all(home.path() / "optiloom");
    click("btnSave");
    ASSERT_TRUE(errors.empty());
    EXPECT_TRUE(fs::is_regular_file(userDir() / "settings.dat"));
}

TEST_F(InstalledModeTest, listsTheUsersTemplatesAndSavesPagesInTheUsersOutput) {
    auto* box = find<QComboBox>("cbxTemplates");
    // Two entries, not three: the user's template and the bundled one count as one name.
    ASSERT_EQ(box->count(), 2);
    EXPECT_EQ(box->itemText(0), QStringLiteral("Offer"));
    // The user's "webinar.tem" replaces the bundled "Webinar.tem".
    EXPECT_EQ(box->itemText(1), QStringLiteral("Webinar"));

    pickTemplate(1);
    find<QLineEdit>("edtTitle")->setText(QStringLiteral("Mine"));
    // Four presses of Next, with the loop running for page 1 to 4.
    for (int page = 1; page < 5; ++page) {
        click("btnNext");
    }
    find<QLineEdit>("edtFilename")->setText(QStringLiteral("webinar.htm"));
    click("btnFinish");
    ASSERT_TRUE(errors.empty());
    const fs::path page = userDir() / "Output" / "webinar.htm";
    // The text comes from the user's template, with %%TITLE%% replaced by "Mine" and a CR LF at
    // the end. The bundled "<p>webinar</p>" would not contain the title.
    EXPECT_EQ(home.read("optiloom/Output/webinar.htm"), "<p>my webinar Mine</p>\r\n");
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().text,
              QStringLiteral("You have successful saved your file as:\n\r") + QString::fromUtf8(page.string()));
    EXPECT_EQ(treeListing(dir.path()), shareBefore);
}

} // namespace
} // namespace optiloom::test
