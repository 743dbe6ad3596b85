// The template list and the preview of the chosen template, on a real Templates folder.
#include "window_fixture.h"

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPixmap>

#include <filesystem>
#include <fstream>
#include <string>

namespace optiloom::test {
namespace {

namespace fs = std::filesystem;

// Reads a test data file whole, in binary, so image bytes pass unchanged; a file that fails to
// open gives an empty string.
std::string fixture(const char* name) {
    std::ifstream in(fs::path(OPTILOOM_TEST_DATA_DIR) / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class TemplatesTest : public WindowTest {
protected:
    // Image1 is the label that shows the preview picture.
    QComboBox* templates() const { return find<QComboBox>("cbxTemplates"); }
    QLabel* preview() const { return find<QLabel>("Image1"); }

    // Collects the listed texts in order for comparison as a whole list.
    QStringList entries() const {
        QStringList names;
        for (int i = 0; i < templates()->count(); ++i) {
            names << templates()->itemText(i);
        }
        return names;
    }

    // The colour in the middle of the picture Image1 holds.
    QColor previewCentre() const {
        // One pixel at the centre is enough to tell the red fixture from the grey one.
        const QImage image = preview()->pixmap().toImage();
        return image.pixelColor(image.width() / 2, image.height() / 2);
    }

    // Every template gets the same small body; only the file name matters to the list.
    void writeTemplate(const char* fileName) const { dir.write(fs::path("Templates") / fileName, "<p>%%TITLE%%</p>"); }
    void writePreview(const char* fileName, const char* fixtureName) const {
        // Copies a fixture image into Templates under the name given.
        dir.write(fs::path("Templates") / fileName, fixture(fixtureName));
    }
};

TEST_F(TemplatesTest, listsTemplateFilesByTheirNamesInFileNameOrder) {
    // The expected names show each ".tem" cut out and a capital first letter, so "my.template.tem"
    // gives "Myplate", while "offer.TEM" is listed but keeps ".TEM"; ".x.tem", "notes.txt" and the
    // .bak file are not listed.
    for (const char* name : {"beta.tem", "Alpha.tem", "offer.TEM", "my.template.tem", "1st offer.tem", ".x.tem",
                             "notes.txt", "beta.tem.bak"}) {
        writeTemplate(name);
    }
    // A directory whose name ends in ".tem" must not be listed as a template.
    fs::create_directory(dir.path() / "Templates" / "folder.tem");
    openWindow();
    EXPECT_EQ(entries(), (QStringList{QStringLiteral("1st offer"), QStringLiteral("Alpha"), QStringLiteral("Beta"),
                                      QStringLiteral("Myplate"), QStringLiteral("Offer.TEM")}));
    // The first entry is selected and reads as the template setting.
    EXPECT_EQ(templates()->currentIndex(), 0);
    EXPECT_EQ(window->readSettings().cbxTemplates, "1st offer");
    EXPECT_TRUE(errors.empty());
}

// Templates added or removed while the window runs are listed when step 1 shows or the list takes the focus; the
// template chosen stays chosen, and one that went away gives way to the first.
TEST_F(TemplatesTest, theFolderIsReadAgainWhenTheListIsShown_keepingTheChoice) {
    writeTemplate("Beta.tem");
    writeTemplate("Gamma.tem");
    openWindow();
    pickTemplate(1);
    ASSERT_EQ(window->readSettings().cbxTemplates, "Gamma");
    writeTemplate("Alpha.tem");
    // Next then Back shows step 1 again, which rereads the folder: Alpha appears first, and Gamma
    // stays chosen although its index moves from 1 to 2.
    click("btnNext");
    click("btnBack");
    EXPECT_EQ(entries(), (QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma")}));
    EXPECT_EQ(window->readSettings().cbxTemplates, "Gamma");

    fs::remove(dir.path() / "Templates" / "Gamma.tem");
    writeTemplate("Delta.tem");
    // Alpha's preview is written only now, so it can show only if the fallback loads it.
    writePreview("Alpha.jpg", "jpeg_valid_red_8x8.jpg");
    activate();
    // Focus goes to btnNext first, so the list's setFocus is a real change of focus.
    find<QWidget>("btnNext")->setFocus();
    templates()->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(entries(), (QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Delta")}));
    EXPECT_EQ(window->readSettings().cbxTemplates, "Alpha");
    EXPECT_TRUE(preview()->isVisible());
    EXPECT_TRUE(errors.empty());
}

TEST_F(TemplatesTest, theFirstTemplateIsSelectedAndItsPreviewShownAtItsOwnSize) {
    writeTemplate("beta.tem");
    writeTemplate("Alpha.tem");
    // Previews are found whatever the letter case of their names.
    writePreview("alpha.JPG", "jpeg_valid_red_8x8.jpg");
    openWindow();
    click("btnStart");
    EXPECT_EQ(templates()->currentText(), QStringLiteral("Alpha"));
    EXPECT_TRUE(preview()->isVisible());
    // The 8x8 fixture is shown at 8x8, with a strongly red centre.
    EXPECT_EQ(preview()->pixmap().size(), QSize(8, 8));
    EXPECT_GT(previewCentre().red(), 200);
    EXPECT_LT(previewCentre().green(), 60);
    // Not scaled: the label fills the Preview box and centres the picture in it.
    EXPECT_FALSE(preview()->hasScaledContents());
    EXPECT_EQ(preview()->alignment(), Qt::AlignCenter);
    // The label is wider than the picture, so it does not shrink to the image.
    EXPECT_GT(preview()->width(), 8);
    EXPECT_TRUE(errors.empty());
}

TEST_F(TemplatesTest, aTemplateWithoutPreviewHidesThePictureAndOneWithAPreviewShowsItAgain) {
    writeTemplate("Alpha.tem");
    writePreview("Alpha.jpg", "jpeg_valid_red_8x8.jpg");
    writeTemplate("Beta.tem");
    writeTemplate("Gamma.tem");
    writePreview("Gamma.jpg", "jpeg_gray_8x8.jpg");
    openWindow();
    // Beta has no jpg, so picking it hides the label.
    pickTemplate(1);
    EXPECT_FALSE(preview()->isVisible());
    EXPECT_EQ(preview()->pixmap().size(), QSize(8, 8)); // the hidden control keeps its picture
    pickTemplate(0);
    EXPECT_TRUE(preview()->isVisible());
    EXPECT_GT(previewCentre().red(), 200);
    pickTemplate(2);
    EXPECT_TRUE(preview()->isVisible());
    // Gamma's grey preview has equal red, green and blue at its centre, so the picture was
    // replaced and not just shown again.
    const QColor gray = previewCentre();
    EXPECT_EQ(gray.red(), gray.green());
    EXPECT_EQ(gray.green(), gray.blue());
    EXPECT_TRUE(errors.empty());
}

TEST_F(TemplatesTest, aDamagedPreviewIsReportedAndThePreviousPictureStays) {
    const struct {
        const char* fixtureName;
        const char* kind;
    } rows[] = {{"jpeg_truncated.jpg", "Decode error"},
                {"jpeg_not_a_jpeg.jpg", "Decode error"},
                {"jpeg_oversized_header.jpg", "Limit exceeded"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.fixtureName);
        // Each row rewrites the files and reopens the window; errors are cleared after opening, so
        // only the error from picking Beta is counted.
        writeTemplate("Alpha.tem");
        writePreview("Alpha.jpg", "jpeg_valid_red_8x8.jpg");
        writeTemplate("Beta.tem");
        writePreview("Beta.jpg", row.fixtureName);
        openWindow();
        errors.clear();
        pickTemplate(1);
        // Exactly one error, raised by the template change, and the label still shows Alpha's red
        // 8x8 picture.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].action, QStringLiteral("cbxTemplatesChange"));
        EXPECT_EQ(errors[0].kind, QString::fromLatin1(row.kind));
        EXPECT_TRUE(preview()->isVisible());
        EXPECT_EQ(preview()->pixmap().size(), QSize(8, 8));
        EXPECT_GT(previewCentre().red(), 200);
        // The window stays usable: the next choice works.
        pickTemplate(0);
        // Picking Alpha again adds no error.
        EXPECT_EQ(errors.size(), 1u);
        EXPECT_TRUE(preview()->isVisible());
    }
}

TEST_F(TemplatesTest, theDecodersMessageNamesTheDamagedFile) {
    writeTemplate("Alpha.tem");
    writePreview("Alpha.jpg", "jpeg_truncated.jpg");
    openWindow();
    // Opening selects Alpha at once, so its damaged preview is reported during openWindow, with no
    // pick.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].action, QStringLiteral("cbxTemplatesChange"));
    EXPECT_TRUE(errors[0].message.contains(QStringLiteral("Alpha.jpg"))) << errors[0].message.toStdString();
    // No picture was loaded before: the control is visible and empty.
    EXPECT_TRUE(preview()->pixmap().isNull());
}

TEST_F(TemplatesTest, aFirstTemplateNamedLikeTheDesignTextShowsNoPreviewAtStart) {
    writeTemplate("Template 1.tem");
    writePreview("Template 1.jpg", "jpeg_valid_red_8x8.jpg");
    writeTemplate("Zeta.tem");
    openWindow();
    // The first entry's text equals the box's design text, so selecting it at start changes no
    // shown text and no preview loads; the picture appears only after a move away and back.
    EXPECT_EQ(templates()->currentIndex(), 0);
    EXPECT_TRUE(preview()->pixmap().isNull());
    pickTemplate(1);
    EXPECT_FALSE(preview()->isVisible());
    pickTemplate(0);
    EXPECT_TRUE(preview()->isVisible());
    EXPECT_EQ(preview()->pixmap().size(), QSize(8, 8));
}

TEST_F(TemplatesTest, pickingAnotherEntryOfTheSameNameRaisesNothing) {
    // Two files that give the same name give two equal entries; moving between them changes no shown text.
    writeTemplate("offer.tem");
    writeTemplate("Offer.tem");
    writePreview("Offer.jpg", "jpeg_valid_red_8x8.jpg");
    openWindow();
    ASSERT_EQ(entries(), (QStringList{QStringLiteral("Offer"), QStringLiteral("Offer")}));
    ASSERT_FALSE(preview()->isHidden());
    preview()->setPixmap(QPixmap()); // would be filled again by another change event
    // Both entries read "Offer", so index 1 changes no shown text and the emptied picture stays
    // empty.
    pickTemplate(1);
    EXPECT_TRUE(preview()->pixmap().isNull());
}

TEST_F(TemplatesTest, aMissingTemplatesFolderIsReportedAndTheBoxKeepsItsDesignText) {
    fs::remove(dir.path() / "Templates");
    errors.clear();
    openWindow();
    // Without the folder, opening reports one File error from FormCreate naming Templates; the box
    // stays empty and reads its design text.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].action, QStringLiteral("FormCreate"));
    EXPECT_EQ(errors[0].kind, QStringLiteral("File error"));
    EXPECT_TRUE(errors[0].message.contains(QStringLiteral("Templates"))) << errors[0].message.toStdString();
    EXPECT_EQ(templates()->count(), 0);
    EXPECT_EQ(window->readSettings().cbxTemplates, "Template 1");
    EXPECT_TRUE(preview()->pixmap().isNull());
}

TEST_F(TemplatesTest, anEmptyTemplatesFolderListsNothingAndReportsNothing) {
    // The fixture's Templates folder has no files written to it here.
    EXPECT_EQ(templates()->count(), 0);
    EXPECT_EQ(window->readSettings().cbxTemplates, "Template 1");
    EXPECT_TRUE(errors.empty());
    // No other kind of message appears either.
    EXPECT_TRUE(messages.empty());
}

TEST_F(TemplatesTest, theBundledTemplatesAreListedWithTheirPreviews) {
    fs::remove(dir.path() / "Templates");
    // The bundled templates replace the test folder; each must load a preview that fits within 400
    // by 290, and none may carry the design text as its name.
    fs::copy(OPTILOOM_TEMPLATES_DIR, dir.path() / "Templates");
    openWindow();
    ASSERT_GE(templates()->count(), 5);
    for (int i = 0; i < templates()->count(); ++i) {
        SCOPED_TRACE(templates()->itemText(i).toStdString());
        EXPECT_NE(templates()->itemText(i), QStringLiteral("Template 1"));
        pickTemplate(i);
        EXPECT_TRUE(preview()->isVisible());
        EXPECT_LE(preview()->pixmap().width(), 400);
        EXPECT_LE(preview()->pixmap().height(), 290);
        EXPECT_GT(preview()->pixmap().width(), 0);
    }
    EXPECT_TRUE(errors.empty());
}

} // namespace
} // namespace optiloom::test
