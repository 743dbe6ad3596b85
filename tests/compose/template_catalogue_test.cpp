/*
 * These tests cover how template files in a Templates folder become listed names, and how a name
 * leads back to its file and preview. Lookups of folder and file ignore letter case, but an exact
 * match wins. A name comes from TemplateNameFromFile, and the list is sorted by file name ignoring
 * case. With TemplateFolders, the user's folder joins the bundled one in a single list. A user
 * template replaces a bundled one whose name matches ignoring case, and a name that no file
 * matches is placed in the bundled folder.
 */
#include "compose/page_generator.h"
#include "compose/template_catalogue.h"
#include "support/temp_dir.h"
#include "utils/errors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace optiloom {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using Names = std::vector<std::string>;

// Each lowercase ".tem" is removed in one left-to-right pass, and a first letter from a to z is
// capitalised. "my.template.tem" loses both and gives "Myplate". The pass over "a.te.temm.tem"
// leaves "a.tem", which is capitalised to "A.tem".
TEST(TemplateNameFromFile, removesEveryDotTemAndCapitalisesAToZ) {
    const std::pair<const char*, const char*> rows[] = {
        {"offer.tem", "Offer"},
        {"1st offer.tem", "1st offer"},
        {"my.template.tem", "Myplate"},
        {"offer.TEM", "Offer.TEM"},
        {"offer.Tem", "Offer.Tem"},
        {".tem", ""},
        {".tem.tem", ""},
        {"Alpha.tem", "Alpha"},
        {"zeta", "Zeta"},
        // What a removal joins together is not searched again.
        {"a.te.temm.tem", "A.tem"},
        {"\xE9t\xE9.tem", "\xE9t\xE9"},
        {"_x.tem", "_x"},
        {"", ""},
    };
    for (const auto& [file, name] : rows) {
        EXPECT_EQ(TemplateNameFromFile(file), name) << file;
    }
}

TEST(ListTemplateNames, plainTemFilesSortedByFileNameIgnoringCase) {
    TempDir dir;
    // Only files ending in ".tem", in any letter case, with a name before it and no leading dot
    // are listed. A bare "tem", "x.tem.bak", a folder and a dangling link are passed over, but a
    // link to a file counts.
    for (const char* file : {"beta.tem", "Alpha.tem", "offer.TEM", "Zeta.Tem", "my.template.tem", "notes.txt",
                             "Alpha.jpg", "tem", "x.tem.bak", ".hidden.tem", ".tem"}) {
        dir.write(fs::path("Templates") / file, "<p>page</p>");
    }
    fs::create_directories(dir.path() / "Templates" / "folder.tem");
    fs::create_symlink("beta.tem", dir.path() / "Templates" / "linked.tem");
    fs::create_symlink("nowhere.tem", dir.path() / "Templates" / "dangling.tem");
    // A read-only file is listed all the same.
    fs::permissions(dir.path() / "Templates" / "beta.tem", fs::perms::owner_read);

    // The sort ignores case, so "beta" falls between "Alpha" and "linked".
    EXPECT_EQ(ListTemplateFiles(dir.appDir()),
              (Names{"Alpha.tem", "beta.tem", "linked.tem", "my.template.tem", "offer.TEM", "Zeta.Tem"}));
    EXPECT_EQ(ListTemplateNames(dir.appDir()), (Names{"Alpha", "Beta", "Linked", "Myplate", "Offer.TEM", "Zeta.Tem"}));
}

TEST(ListTemplateNames, equalNamesAreListedTwice) {
    TempDir dir;
    dir.write("Templates/offer.tem", "a");
    dir.write("Templates/Offer.tem", "b");
    // Two files that differ only in case give the same name twice; the list is not deduplicated.
    EXPECT_EQ(ListTemplateNames(dir.appDir()), (Names{"Offer", "Offer"}));
}

TEST(ListTemplateNames, emptyFolder_givesNoEntries) {
    TempDir dir;
    fs::create_directories(dir.path() / "Templates");
    EXPECT_TRUE(ListTemplateNames(dir.appDir()).empty());
}

TEST(ListTemplateNames, findsTheFolderWhateverItsLetterCase) {
    TempDir dir;
    dir.write("TEMPLATES/offer.tem", "a");
    EXPECT_EQ(ListTemplateNames(dir.appDir()), (Names{"Offer"}));
}

// The error names appDir/"Templates", even when no folder of any case exists, and carries the
// system's reason text.
TEST(ListTemplateNames, unreadableFolder_throwsFileErrorNamingFolderAndReason) {
    TempDir missing;
    TempDir fileInstead;
    fileInstead.write("Templates", "not a folder");
    const struct {
        fs::path appDir;
        std::string reason;
    } rows[] = {
        {missing.appDir(), "No such file or directory"},
        {fileInstead.appDir(), "Not a directory"},
    };
    for (const auto& row : rows) {
        try {
            ListTemplateNames(row.appDir);
            ADD_FAILURE() << "no error for " << row.appDir;
        } catch (const FileError& error) {
            EXPECT_EQ(error.path(), row.appDir / "Templates");
            EXPECT_EQ(error.reason(), row.reason);
            EXPECT_NE(std::string(error.what()).find((row.appDir / "Templates").string()), std::string::npos);
        }
    }
}

// Written in reverse order, so a listing that kept the folder's order would not come out sorted.
TEST(ListTemplateNames, tenThousandFilesAreListedInOrderAndUsable) {
    const TempDir dir;
    constexpr int kFiles = 10'000;
    for (int i = kFiles - 1; i >= 0; --i) {
        char name[32];
        // Zero-padding makes the file-name order match the numeric order, so entry 4321 is "Offer
        // 04321".
        std::snprintf(name, sizeof name, "offer %05d.tem", i);
        dir.write(fs::path("Templates") / name, "<p>%%TITLE%% " + std::to_string(i) + "</p>");
    }
    // Previews and a stray file do not count.
    dir.write("Templates/offer 00000.jpg", "not listed");
    const Names names = ListTemplateNames(dir.appDir());
    ASSERT_EQ(names.size(), static_cast<size_t>(kFiles));
    EXPECT_EQ(names.front(), "Offer 00000");
    EXPECT_EQ(names[4321], "Offer 04321");
    EXPECT_EQ(names.back(), "Offer 09999");
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));

    TPageSettings settings;
    // A listed name selects its file among all ten thousand, and its text gets "\r\n" added.
    settings.cbxTemplates = "Offer 07777";
    settings.edtTitle = "Deal";
    EXPECT_EQ(GeneratePageFromFolder(dir.appDir(), settings), "<p>Deal 7777</p>\r\n");
}

TEST(TemplateFilePath, findsTemplateAndPreviewWhateverTheirLetterCase) {
    TempDir dir;
    const fs::path templ = dir.write("templates/offer.tem", "a");
    const fs::path preview = dir.write("templates/OFFER.JPG", "jpeg");
    // The folder is "templates" here, and both lookups ignore case in folder and file names.
    EXPECT_EQ(TemplateFilePath(dir.appDir(), "Offer"), templ);
    EXPECT_EQ(PreviewFilePath(dir.appDir(), "Offer"), preview);
    // An exact name is taken as it is; a missing one is named as asked.
    const fs::path exact = dir.write("templates/Offer.tem", "b");
    EXPECT_EQ(TemplateFilePath(dir.appDir(), "Offer"), exact);
    // A name with no file becomes name plus ".tem" in the folder found; an empty name gives
    // ".tem".
    EXPECT_EQ(TemplateFilePath(dir.appDir(), "Webinar"), dir.path() / "templates" / "Webinar.tem");
    EXPECT_EQ(TemplateFilePath(dir.appDir(), ""), dir.path() / "templates" / ".tem");
    // A name that begins with a separator stays inside the templates folder.
    EXPECT_EQ(TemplateFilePath(dir.appDir(), "/etc/passwd"), dir.path() / "templates" / "etc" / "passwd.tem");
}

TEST(TemplateFilePath, listedNameLeadsBackToItsFile) {
    TempDir dir;
    dir.write("Templates/template 1.tem", "a");
    dir.write("Templates/my.template.tem", "b");
    const Names names = ListTemplateNames(dir.appDir());
    ASSERT_EQ(names, (Names{"Myplate", "Template 1"}));
    // "Template 1" goes back to "template 1.tem" through the case-insensitive lookup.
    EXPECT_TRUE(fs::exists(TemplateFilePath(dir.appDir(), names[1])));
    // Both ".tem" are gone from "Myplate", so no file of that name exists: the page comes out empty.
    EXPECT_FALSE(fs::exists(TemplateFilePath(dir.appDir(), names[0])));
}

// The installed layout: the bundled templates and the user's own.
class UserTemplates : public ::testing::Test {
protected:
    // Bundled folder first, user folder second.
    TemplateFolders folders() const { return TemplateFolders(bundled.appDir(), user.appDir()); }

    // Files in dir's Templates folder, each holding its own name.
    static void place(const TempDir& dir, std::initializer_list<const char*> files) {
        for (const char* file : files) {
            // Each file holds its own name, so a read would show which one was found.
            dir.write(fs::path("Templates") / file, file);
        }
    }

    TempDir bundled;
    TempDir user;
};

TEST_F(UserTemplates, listedWithTheBundledInOneSortedList) {
    place(bundled, {"Course.tem", "Webinar.tem"});
    place(user, {"my offer.tem", "Amazing.tem", ".hidden.tem"});
    // User and bundled names are merged into one sorted list, and the user's hidden file is left
    // out.
    EXPECT_EQ(ListTemplateNames(folders()), (Names{"Amazing", "Course", "My offer", "Webinar"}));
    EXPECT_EQ(TemplateFilePath(folders(), "My offer"), user.path() / "Templates" / "my offer.tem");
    EXPECT_EQ(TemplateFilePath(folders(), "Course"), bundled.path() / "Templates" / "Course.tem");
}

TEST_F(UserTemplates, replaceABundledOneOfTheSameNameWhateverItsLetterCase) {
    place(bundled, {"Offer.tem", "Offer.jpg", "Zeta.tem"});
    place(user, {"OFFER.tem", "zeta.TEM"});
    // "zeta.TEM" lists as "Zeta.TEM": another name, so both stay.
    EXPECT_EQ(ListTemplateNames(folders()), (Names{"OFFER", "Zeta", "Zeta.TEM"}));
    EXPECT_EQ(TemplateFilePath(folders(), "OFFER"), user.path() / "Templates" / "OFFER.tem");
    EXPECT_EQ(TemplateFilePath(folders(), "Offer"), user.path() / "Templates" / "OFFER.tem");
    // The preview belongs to the template that is used: the user's has none, the bundled one's is not shown.
    EXPECT_EQ(PreviewFilePath(folders(), "Offer"), user.path() / "Templates" / "Offer.jpg");
    EXPECT_FALSE(fs::exists(PreviewFilePath(folders(), "Offer")));
}

// A user folder that is missing raises no error.
TEST_F(UserTemplates, noUserTemplatesFolderAddsNothing) {
    bundled.write("Templates/Offer.tem", "bundled");
    EXPECT_EQ(ListTemplateNames(folders()), (Names{"Offer"}));
    EXPECT_EQ(TemplateFilePath(folders(), "Offer"), bundled.path() / "Templates" / "Offer.tem");
    // A missing template is named in the bundled folder.
    EXPECT_EQ(TemplateFilePath(folders(), "Gone"), bundled.path() / "Templates" / "Gone.tem");
}

// Both folders are the same directory, so "Offer" is not listed twice.
TEST_F(UserTemplates, aUserFolderEqualToTheBundledOneListsEachTemplateOnce) {
    bundled.write("Templates/Offer.tem", "bundled");
    EXPECT_EQ(ListTemplateNames(TemplateFolders(bundled.appDir(), bundled.path())), (Names{"Offer"}));
}

TEST_F(UserTemplates, aFileWhereTheUserTemplatesFolderBelongsIsPassedOver) {
    bundled.write("Templates/Offer.tem", "bundled");
    // A file named "templates" in the user's place is skipped without an error.
    user.write("templates", "a file where the folder belongs");
    EXPECT_EQ(ListTemplateNames(folders()), (Names{"Offer"}));
    EXPECT_EQ(TemplateFilePath(folders(), "Offer"), bundled.path() / "Templates" / "Offer.tem");
}

} // namespace
} // namespace optiloom
