// Step 5 in the real window: a picture chosen through Browse... or dropped, its thumbnail, Remove, the
// description and its decorative tick, the keyboard's way through the step, and Save and Load with a picture.
#include "pages/picture_step.h"
#include "publish/publish_settings.h"
#include "window_fixture.h"

#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>

#include <filesystem>
#include <memory>

namespace optiloom::test {
namespace {

namespace fs = std::filesystem;

// Index of step 5 in the window's page stack. Back from here reaches index 4, so each index
// matches its step number.
constexpr int kPicturePage = 5;

// Fixture that begins every test already on step 5, with a template that has a picture slot.
class PictureStepTest : public WindowTest {
protected:
    // The width and height in the slot are checked later, when the page written by Finish is
    // examined.
    void prepareAppDir() override {
        // A template with a picture slot, so Finish puts the picture on the page.
        dir.write(fs::path("Templates") / "Cover.tem",
                  "<html><head><title>%%TITLE%%</title></head><body>"
                  "%%PICTURE width=\"320\" height=\"420\"%%<h1>%%HEADLINE%%</h1>%%AUTORESPONDER%%</body></html>");
    }

    void SetUp() override {
        WindowTest::SetUp();
        // selectPage jumps straight to the step without clicking through steps 1 to 4; the ASSERT
        // checks that the jump landed.
        activate();
        window->selectPage(kPicturePage);
        ASSERT_EQ(window->pageIndex(), kPicturePage);
    }

    // A picture of width x height pixels written as a PNG in the test's folder.
    QString writePicture(const char* name, int width, int height) {
        // A solid colour is enough, because the tests look only at the picture's size and its
        // path.
        QImage picture(width, height, QImage::Format_RGB32);
        picture.fill(QColor(200, 40, 40));
        const QString path = QString::fromStdString((dir.path() / name).string());
        // EXPECT is used instead of ASSERT because gtest's ASSERT macros can be used only in
        // functions that return void.
        EXPECT_TRUE(picture.save(path, "PNG"));
        return path;
    }

    PictureStep* step() const {
        // The PictureStep object is found inside its page. It gives access to openChooser and
        // setPicture, which no widget on the page exposes.
        auto* page = find<QWidget>("PagePicture");
        return page->findChild<PictureStep*>();
    }
    QLineEdit* pictureBox() const { return find<QLineEdit>("edtPicture"); }
    QLabel* thumbnail() const { return find<QLabel>("imgPicture"); }

    // The thumbnail label shows either a pixmap or a text message; a null pixmap means a message
    // is being shown.
    bool showsThumbnail() const { return !thumbnail()->pixmap().isNull(); }

    // A drag of these addresses over the widget (the thumbnail unless named) and, when the step takes it, their
    // drop, as a file manager sends them: the addresses as a list and as text; whether it was taken.
    bool drop(const QList<QUrl>& urls, QWidget* onto = nullptr) {
        onto = onto != nullptr ? onto : thumbnail();
        // The events only point at the mime data and do not own it, so the unique_ptr keeps it
        // alive for the enter event and the drop event.
        auto data = std::make_unique<QMimeData>();
        data->setUrls(urls);
        // The first address is also set as text. This lets a test see that a line edit does not
        // paste the address as text.
        data->setText(urls.front().toString());
        const QPoint at = onto->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(onto, &enter);
        // A widget that refused the drag never receives a drop, so in that case no drop event is
        // sent.
        if (!enter.isAccepted()) {
            return false;
        }
        QDropEvent dropped(QPointF(at), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(onto, &dropped);
        return dropped.isAccepted();
    }
};

TEST_F(PictureStepTest, theStepStandsBetweenStep4AndTheLastPageWithNothingChosen) {
    // Read before any click, so the final comparison shows whether passing through step 5 changed
    // anything.
    const TPageSettings before = window->readSettings();
    click("btnStart");
    for (int page = 1; page < kPicturePage; ++page) {
        click("btnNext");
    }
    EXPECT_EQ(window->pageIndex(), kPicturePage);
    // Arriving at the step puts the focus in the picture's path box.
    EXPECT_EQ(focusName(), QStringLiteral("edtPicture"));
    EXPECT_EQ(thumbnail()->text(), QStringLiteral("No picture"));
    // With no picture chosen, Remove is disabled.
    EXPECT_FALSE(find<QPushButton>("btnPictureRemove")->isEnabled());
    click("btnBack");
    EXPECT_EQ(window->pageIndex(), 4);
    click("btnNext");
    // Two clicks of Next from step 4 pass step 5 and reach kPicturePage + 1; one more click
    // reaches the last page.
    click("btnNext");
    EXPECT_EQ(window->pageIndex(), kPicturePage + 1);
    click("btnNext");
    EXPECT_EQ(window->pageIndex(), TfrmMain::kLastPage);
    // Passing through it changes nothing: the template's defaults stay.
    EXPECT_EQ(window->readSettings(), before);
}

TEST_F(PictureStepTest, browseChoosesThePictureAndRemoveTakesItAway) {
    const QString path = writePicture("cover.png", 600, 300);
    click("btnPictureBrowse");
    // openChooser returns the dialog that the Browse click opened, so the test drives it directly
    // instead of a native file dialog.
    QFileDialog* chooser = step()->openChooser();
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->objectName(), QStringLiteral("dlgPicture"));
    EXPECT_TRUE(chooser->isVisible());
    chooser->selectFile(path);
    // QFileDialog declares accept as protected; calling it through a QDialog pointer reaches the
    // public virtual, which still runs the file dialog's own accept.
    static_cast<QDialog*>(chooser)->accept();

    EXPECT_EQ(pictureBox()->text(), path);
    EXPECT_EQ(window->readSettings().edtPicture, path.toStdString());
    ASSERT_TRUE(showsThumbnail());
    // Fitted in the thumbnail's square, the picture's proportions kept.
    EXPECT_EQ(thumbnail()->pixmap().size(), QSize(140, 70));
    EXPECT_TRUE(find<QPushButton>("btnPictureRemove")->isEnabled());

    click("btnPictureRemove");
    EXPECT_TRUE(pictureBox()->text().isEmpty());
    EXPECT_TRUE(window->readSettings().edtPicture.empty());
    EXPECT_FALSE(showsThumbnail());
    EXPECT_EQ(thumbnail()->text(), QStringLiteral("No picture"));
    // Remove only clears the choice; the file on disk stays.
    EXPECT_TRUE(fs::exists(path.toStdString())) << "the user's file stays";
    EXPECT_TRUE(errors.empty());
}

TEST_F(PictureStepTest, browseForTheCardAndTheIconFillsTheirBoxes) {
    // Pointers to members let one loop check both browse buttons against their settings fields.
    const struct {
        const char* button;
        const char* box;
        std::string TPageSettings::*field;
    } rows[] = {
        {"btnCardPictureBrowse", "edtCardPicture", &TPageSettings::edtCardPicture},
        {"btnIconBrowse", "edtIcon", &TPageSettings::edtIcon},
    };
    const QString path = writePicture("other.png", 64, 64);
    for (const auto& row : rows) {
        // SCOPED_TRACE adds the button's name to any failure inside the loop.
        SCOPED_TRACE(row.button);
        click(row.button);
        QFileDialog* chooser = step()->openChooser();
        ASSERT_NE(chooser, nullptr);
        chooser->selectFile(path);
        static_cast<QDialog*>(chooser)->accept();
        EXPECT_EQ(find<QLineEdit>(row.box)->text(), path);
        EXPECT_EQ(window->readSettings().*row.field, path.toStdString());
    }
    // The page's own picture is not touched.
    EXPECT_TRUE(window->readSettings().edtPicture.empty());
}

TEST_F(PictureStepTest, aDroppedFileBecomesThePicture) {
    const QString path = writePicture("dropped.png", 90, 120);
    // A web address is not a file, so the drag is refused and the path box stays empty.
    EXPECT_FALSE(drop({QUrl(QStringLiteral("https://example.com/cover.png"))})) << "only a file is taken";
    EXPECT_TRUE(pictureBox()->text().isEmpty());

    // With a web address first and a local file second, the step still finds the local file in the
    // list and takes it.
    ASSERT_TRUE(drop({QUrl(QStringLiteral("https://example.com/first.png")), QUrl::fromLocalFile(path)}));
    EXPECT_EQ(pictureBox()->text(), path);
    EXPECT_EQ(window->readSettings().edtPicture, path.toStdString());
    ASSERT_TRUE(showsThumbnail());
    // 90 x 120 already fits in the 140 square, so it is shown at its own size.
    EXPECT_EQ(thumbnail()->pixmap().size(), QSize(90, 120)) << "a small picture is not enlarged";
    EXPECT_TRUE(errors.empty());
}

TEST_F(PictureStepTest, aFileDroppedOnABoxIsAPictureNotText) {
    const QString card = writePicture("card.png", 120, 63);
    const QString cover = writePicture("cover.png", 30, 40);
    // Dropped on the card's box, the file fills that box, not the page's picture.
    ASSERT_TRUE(drop({QUrl::fromLocalFile(card)}, find<QLineEdit>("edtCardPicture")));
    EXPECT_EQ(find<QLineEdit>("edtCardPicture")->text(), card);
    EXPECT_TRUE(pictureBox()->text().isEmpty());
    // Dropped on the description, the file is the page's picture and the description stays as typed.
    auto* alt = find<QLineEdit>("edtPictureAlt");
    alt->setText(QStringLiteral("Cover"));
    ASSERT_TRUE(drop({QUrl::fromLocalFile(cover)}, alt));
    EXPECT_EQ(alt->text(), QStringLiteral("Cover"));
    EXPECT_EQ(pictureBox()->text(), cover);
    // A second file dropped on the path box replaces the path instead of being inserted at the
    // cursor, as plain text would be.
    ASSERT_TRUE(drop({QUrl::fromLocalFile(card)}, pictureBox()));
    EXPECT_EQ(pictureBox()->text(), card) << "replaced, not added to";
    EXPECT_TRUE(showsThumbnail());
}

TEST_F(PictureStepTest, aFileThatIsNotThereOrNoPictureSaysSoInPlaceOfTheThumbnail) {
    // A path that does not exist and a file whose contents are not a picture each get their own
    // message in place of the thumbnail.
    step()->setPicture(QString::fromStdString((dir.path() / "gone.jpg").string()));
    EXPECT_EQ(thumbnail()->text(), QStringLiteral("File not found"));
    dir.write("notes.jpg", "not a picture at all");
    step()->setPicture(QString::fromStdString((dir.path() / "notes.jpg").string()));
    EXPECT_EQ(thumbnail()->text(), QStringLiteral("No preview of this file"));
    EXPECT_FALSE(showsThumbnail());
}

TEST_F(PictureStepTest, theDecorativeTickSetsTheDescriptionAside) {
    auto* alt = find<QLineEdit>("edtPictureAlt");
    // The description is typed key by key, as the user would type it.
    QTest::keyClicks(alt, QStringLiteral("The e-book's cover"));
    click("chkPictureDecorative");
    EXPECT_FALSE(alt->isEnabled());
    TPageSettings read = window->readSettings();
    EXPECT_TRUE(read.chkPictureDecorative);
    // While the description box is disabled, the typed text is still read into the settings.
    EXPECT_EQ(read.edtPictureAlt, "The e-book's cover") << "kept for when the tick is taken off";
    click("chkPictureDecorative");
    EXPECT_TRUE(alt->isEnabled());
    EXPECT_FALSE(window->readSettings().chkPictureDecorative);
}

TEST_F(PictureStepTest, theKeyboardReachesEveryInputAndOpensTheChooser) {
    // A picture is chosen first so that Remove is enabled; a disabled button would be left out of
    // the tab order.
    step()->setPicture(writePicture("cover.png", 40, 40));
    pictureBox()->setFocus();
    const char* expected[] = {"edtPicture",           "btnPictureBrowse", "btnPictureRemove",     "edtPictureAlt",
                              "chkPictureDecorative", "edtCardPicture",   "btnCardPictureBrowse", "edtIcon",
                              "btnIconBrowse",        "edtPageAddress"};
    for (const char* name : expected) {
        EXPECT_EQ(focusName(), QString::fromLatin1(name));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    find<QPushButton>("btnPictureBrowse")->setFocus();
    // Space presses the focused button, which opens the chooser just as a click would.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    ASSERT_NE(step()->openChooser(), nullptr);
    step()->openChooser()->reject();
    // Rejecting the chooser must leave the chosen picture in place.
    EXPECT_EQ(pictureBox()->text().isEmpty(), false) << "a cancelled chooser changes nothing";
}

TEST_F(PictureStepTest, saveAndLoadKeepThePictureAndNameOneThatIsGone) {
    const QString picture = writePicture("cover.png", 300, 400);
    const QString icon = writePicture("icon.png", 64, 64);
    TPageSettings s = window->readSettings();
    s.edtTitle = "Free guide";
    s.edtPicture = picture.toStdString();
    s.edtPictureAlt = "The guide's cover";
    s.edtCardPicture = picture.toStdString();
    s.edtIcon = icon.toStdString();
    s.edtPageAddress = "https://example.com/offer/squeeze.htm";
    window->applySettings(s);
    click("btnSave");
    // The settings as saved, which are the reference that each Load must reproduce.
    const TPageSettings saved = window->readSettings();

    openWindow();
    window->selectPage(kPicturePage);
    // Save already produced a message, so the list is cleared to count only the one from Load.
    messages.clear();
    click("btnLoad");
    EXPECT_EQ(window->readSettings(), saved);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("Configuration loaded successfully!"));
    EXPECT_TRUE(showsThumbnail());

    // The picture moved away: it is named, and every input loads all the same.
    fs::remove(picture.toStdString());
    openWindow();
    messages.clear();
    click("btnLoad");
    // The missing path is still loaded as it was saved; only the message and the thumbnail report
    // it.
    EXPECT_EQ(window->readSettings(), saved);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].text.startsWith(QStringLiteral("Configuration loaded successfully!")));
    EXPECT_TRUE(
        messages[0].text.contains(QStringLiteral("The picture \"") + picture + QStringLiteral("\" was not found")))
        << messages[0].text.toStdString();
    EXPECT_TRUE(messages[0].text.contains(QStringLiteral("The share card picture \"") + picture));
    EXPECT_FALSE(messages[0].text.contains(icon)) << "the icon is there";
    EXPECT_EQ(thumbnail()->text(), QStringLiteral("File not found"));
    EXPECT_TRUE(errors.empty());
}

TEST_F(PictureStepTest, finishPutsTheChosenPictureIntoThePagesFilesFolder) {
    TPageSettings s = window->readSettings();
    // Cover is the only template in the folder, so it is the one already chosen.
    ASSERT_EQ(s.cbxTemplates, "Cover");
    s.edtPicture = writePicture("cover.png", 1280, 1680).toStdString();
    s.edtPictureAlt = "The guide's cover";
    window->applySettings(s);
    window->selectPage(TfrmMain::kLastPage);
    click("btnFinish");
    // gtest evaluates the streamed message only when the assertion fails, so front() is never
    // called on an empty list.
    ASSERT_TRUE(errors.empty()) << errors.front().message.toStdString();
    const fs::path files = dir.path() / "Output" / "squeeze-files";
    ASSERT_TRUE(fs::is_directory(files));
    std::string webp;
    // The name of the written picture is not fixed, so the folder is scanned for the one .webp
    // file.
    for (const fs::directory_entry& entry : fs::directory_iterator(files)) {
        if (entry.path().extension() == ".webp") {
            webp = entry.path().filename().string();
        }
    }
    ASSERT_FALSE(webp.empty());
    const std::string page = dir.read(fs::path("Output") / "squeeze.htm");
    // The page refers to the picture by a path relative to itself, inside squeeze-files.
    EXPECT_NE(page.find("src=\"squeeze-files/" + webp + "\""), std::string::npos) << page;
    EXPECT_NE(page.find("alt=\"The guide's cover\""), std::string::npos) << page;
    // The width and height written in the template's picture slot are copied onto the image tag.
    EXPECT_NE(page.find("width=\"320\" height=\"420\""), std::string::npos) << page;
}

TEST_F(PictureStepTest, aPageCheckFindingOnThePictureLeadsBackToStep5) {
    TPageSettings s = window->readSettings();
    s.edtPicture = writePicture("cover.png", 320, 420).toStdString();
    window->applySettings(s);
    // Activating the finding about a picture with no description must lead back to step 5, with
    // the focus on the description box.
    activateFinding(QStringLiteral("The picture has no description"));
    EXPECT_EQ(window->pageIndex(), kPicturePage);
    EXPECT_EQ(focusName(), QStringLiteral("edtPictureAlt"));
    EXPECT_TRUE(errors.empty());
}

TEST_F(PictureStepTest, theShareCardTakesThePagesAddressFromTheWebHostSettingsUnlessOneIsTyped) {
    PublishSettings host;
    host.host = "example.com";
    host.user = "marketer";
    host.publicAddress = "https://example.com/offer/";
    // The web host settings are saved into the test folder before Finish reads them.
    SavePublishSettings(dir.path() / kPublishSettingsFileName, host);
    TPageSettings s = window->readSettings();
    s.edtPicture = writePicture("cover.png", 640, 840).toStdString();
    s.edtPictureAlt = "The guide's cover";
    window->applySettings(s);
    window->selectPage(TfrmMain::kLastPage);
    click("btnFinish");
    ASSERT_TRUE(errors.empty()) << errors.front().message.toStdString();
    std::string page = dir.read(fs::path("Output") / "squeeze.htm");
    // og:url is the public address from the host settings followed by the output file name
    // squeeze.htm.
    EXPECT_NE(page.find("<meta property=\"og:url\" content=\"https://example.com/offer/squeeze.htm\">"),
              std::string::npos)
        << page;
    EXPECT_NE(page.find("<meta property=\"og:image\" content=\"https://example.com/offer/squeeze-files/card-"),
              std::string::npos)
        << page;
    // The address is taken from the host settings only for the output; the empty input box stays
    // empty.
    EXPECT_TRUE(window->readSettings().edtPageAddress.empty()) << "the input itself stays as typed";

    s.edtPageAddress = "https://pages.example.org/guide.htm";
    window->applySettings(s);
    click("btnFinish");
    page = dir.read(fs::path("Output") / "squeeze.htm");
    EXPECT_NE(page.find("content=\"https://pages.example.org/guide.htm\""), std::string::npos) << page;
    // Once an address is typed, it replaces the one from the host settings everywhere in the page.
    EXPECT_EQ(page.find("https://example.com/offer/"), std::string::npos) << page;
}

} // namespace
} // namespace optiloom::test
