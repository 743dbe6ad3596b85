// Errors that escape a handler reach the error reporter and leave the window usable; the message box.
#include "branding/link_addresses.h"
#include "error_dialog.h"
#include "link_label.h"
#include "utils/errors.h"
#include "window_fixture.h"

#include <QClipboard>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>

#include <stdexcept>

namespace optiloom::test {
namespace {

// The tests read the errors and messages lists the plain window fixture keeps.
class ErrorHandlingTest : public WindowTest {};

// A freshly started window must have shown no error report and no message.
TEST_F(ErrorHandlingTest, startUpReportsNothing) {
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(messages.empty());
}

// Link 1 keeps its default address and link 2 is given one. The opener receives each address in
// click order.
TEST_F(ErrorHandlingTest, aLinkOpensItsAddressThroughTheOpener) {
    std::vector<std::string> opened;
    window->setLinkOpener([&](const std::string& address) { opened.push_back(address); });
    find<LinkLabel>("lblLink2URL")->setAddress("https://example.org/two");
    QTest::mouseClick(find<LinkLabel>("lblLink1URL"), Qt::LeftButton);
    QTest::mouseClick(find<LinkLabel>("lblLink2URL"), Qt::LeftButton);
    EXPECT_EQ(opened, (std::vector<std::string>{std::string(kSearchEngineHomePage), "https://example.org/two"}));
}

// Each row throws one kind of exception from inside a link click. The report must give its kind
// and message, the action "lblLink1URL click", the build version and a time. Even a thrown int
// gets a report, with a fixed text.
TEST_F(ErrorHandlingTest, anEscapingErrorReachesTheReporterAndTheWindowStaysUsable) {
    struct Row {
        std::function<void()> raise;
        const char* kind;
        const char* message;
    };
    const Row rows[] = {
        {[] { throw FileError("Cannot open", "/no/such/file", "No such file or directory"); }, "File error",
         "Cannot open \"/no/such/file\": No such file or directory"},
        {[] { throw ConversionError("'x' is not a valid integer value"); }, "Conversion error",
         "'x' is not a valid integer value"},
        {[] { throw std::logic_error("broken"); }, "Unexpected error", "broken"},
        {[] { throw 42; }, "Unknown error", "An error of unknown kind occurred."},
    };
    // afterThrow is shared by every row, so it stays false only if no handler ran past its throw.
    bool afterThrow = false;
    for (const Row& row : rows) {
        // errors is cleared for each row, so each row expects exactly one report.
        errors.clear();
        // The opener captures row by reference. That holds because the click runs within the same
        // loop iteration.
        window->setLinkOpener([&](const std::string&) {
            row.raise();
            afterThrow = true;
        });
        QTest::mouseClick(find<LinkLabel>("lblLink1URL"), Qt::LeftButton);
        ASSERT_EQ(errors.size(), 1u) << row.kind;
        EXPECT_EQ(errors[0].kind, QString::fromLatin1(row.kind));
        EXPECT_EQ(errors[0].message, QString::fromLatin1(row.message));
        EXPECT_EQ(errors[0].action, QStringLiteral("lblLink1URL click"));
        EXPECT_EQ(errors[0].version, QStringLiteral(OPTILOOM_VERSION));
        EXPECT_FALSE(errors[0].time.isEmpty());
        EXPECT_FALSE(afterThrow); // the handler's remaining steps are skipped
    }
    // After four caught errors the wizard still moves: Start then Next shows notebook page 2.
    click("btnStart");
    click("btnNext");
    EXPECT_EQ(find<QStackedWidget>("ntbMain")->currentIndex(), 2);
}

// RunGuarded returns true when the step completes and false when it throws. The step still runs up
// to its throw, so steps reaches 2. The name passed in becomes the report's action.
TEST_F(ErrorHandlingTest, theGuardTellsWhetherTheStepRanToItsEnd) {
    int steps = 0;
    EXPECT_TRUE(RunGuarded(window.get(), "first", [&] { ++steps; }));
    EXPECT_FALSE(RunGuarded(window.get(), "second", [&] {
        ++steps;
        throw DecodeError("Damaged picture data");
    }));
    EXPECT_EQ(steps, 2);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].action, QStringLiteral("second"));
    EXPECT_EQ(errors[0].kind, QStringLiteral("Decode error"));
}

// describe builds the report without any dialog. Its text must contain the action, the kind, the
// formatted file message, the version and the report's own time.
TEST_F(ErrorHandlingTest, theReportNamesEveryDetail) {
    const FileError error("Cannot read", "/tmp/x", "Permission denied");
    const ErrorReport report = ErrorReporter::describe("btnLoadClick", &error);
    const QString text = report.text();
    for (const QString& part :
         {QStringLiteral("btnLoadClick"), QStringLiteral("File error"),
          QStringLiteral("Cannot read \"/tmp/x\": Permission denied"), QStringLiteral(OPTILOOM_VERSION), report.time}) {
        EXPECT_TRUE(text.contains(part)) << part.toStdString();
    }
}

// The details box starts hidden and appears after the details button. Copy puts the whole report
// text on the clipboard, and OK closes the dialog.
TEST_F(ErrorHandlingTest, theDialogShowsTheMessageAndCopiesTheReport) {
    const ConversionError error("'$000000GG' is not a valid integer value");
    const ErrorReport report = ErrorReporter::describe("btnLoadClick", &error);
    ErrorDialog dialog(report, window.get());
    EXPECT_EQ(dialog.objectName(), QStringLiteral("dlgError"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Error"));
    dialog.show();
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("lblErrorMessage"))->text(), report.message);
    auto* details = dialog.findChild<QPlainTextEdit*>(QStringLiteral("memErrorDetails"));
    EXPECT_FALSE(details->isVisible());
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("btnErrorDetails")), Qt::LeftButton);
    EXPECT_TRUE(details->isVisible());
    EXPECT_TRUE(details->toPlainText().contains(QStringLiteral("Conversion error")));
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("btnErrorCopy")), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), report.text());
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("btnErrorOk")), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
}

// With the test hook set, each show is recorded instead of opening a box. Each kind has a default
// caption until setCaption replaces it, and only later shows use the new caption.
TEST_F(ErrorHandlingTest, theMessageBoxHookRecordsKindCaptionAndText) {
    auto* box = window->findChild<MessageBox*>(QStringLiteral("msgMain"));
    ASSERT_NE(box, nullptr);
    box->show(MessageBox::Kind::Information, QStringLiteral("Saved."));
    box->show(MessageBox::Kind::Error, QStringLiteral("Failed."));
    box->setCaption(MessageBox::Kind::Information, QStringLiteral("Note"));
    box->show(MessageBox::Kind::Information, QStringLiteral("Skinned."));
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].caption, QStringLiteral("Information"));
    EXPECT_EQ(messages[0].text, QStringLiteral("Saved."));
    EXPECT_EQ(messages[1].kind, MessageBox::Kind::Error);
    EXPECT_EQ(messages[1].caption, QStringLiteral("Error"));
    EXPECT_EQ(messages[2].caption, QStringLiteral("Note"));
}

// With the hook cleared, show opens a real modal QMessageBox and does not return until it closes.
// The zero-delay timer fires inside that modal loop, reads the box and presses Escape so show can
// return.
TEST_F(ErrorHandlingTest, theRealMessageBoxHasOneOkButtonThatIsDefaultAndEscape) {
    MessageBox::setTestHook({});
    auto* box = window->findChild<MessageBox*>(QStringLiteral("msgMain"));
    QString caption;
    QStringList buttons;
    bool okIsDefaultAndEscape = false;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QTimer::singleShot(0, [&] {
        auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(shown, nullptr);
        caption = shown->windowTitle();
        icon = shown->icon();
        for (const QAbstractButton* button : shown->buttons()) {
            buttons << button->text();
        }
        // Comparing both with the first button shows that Enter and Escape go to the same button.
        okIsDefaultAndEscape =
            shown->defaultButton() == shown->buttons().value(0) && shown->escapeButton() == shown->buttons().value(0);
        QTest::keyClick(shown, Qt::Key_Escape);
    });
    box->show(MessageBox::Kind::Error, QStringLiteral("Can't create the output folder!"));
    EXPECT_EQ(caption, QStringLiteral("Error"));
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_EQ(buttons, QStringList{QStringLiteral("OK")});
    EXPECT_TRUE(okIsDefaultAndEscape);
}

} // namespace
} // namespace optiloom::test
