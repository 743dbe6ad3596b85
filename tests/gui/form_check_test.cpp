// The findings list on step 4 of the real window: updated after a paste, never in the way of the wizard.
#include "memo.h"
#include "window_fixture.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QListWidget>
#include <QTimer>

#include <string>
#include <vector>

namespace optiloom::test {
namespace {

// SetUp brings the real window to page 4, where memAutoresponder and its findings list
// lstFormCheck are shown. Every test starts from there.
class FormCheckWindowTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        activate();
        click("btnStart");
        // Start opens page 1, and three Next clicks reach page 4, which the assertion confirms
        // before any test runs.
        for (int page = 1; page < 4; ++page) {
            click("btnNext");
        }
        ASSERT_EQ(window->pageIndex(), 4);
    }

    // The text goes through the clipboard and Ctrl+V with the memo focused, so it arrives as a
    // user's paste would.
    void paste(const QString& text) {
        QGuiApplication::clipboard()->setText(text);
        auto* memo = find<Memo>("memAutoresponder");
        memo->setFocus();
        QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
    }

    // Item texts are read in display order, and the expectations depend on that order.
    QStringList findings() const {
        QStringList lines;
        const auto* list = window->findChild<QListWidget*>(QStringLiteral("lstFormCheck"));
        for (int i = 0; i < list->count(); ++i) {
            lines << list->item(i)->text();
        }
        return lines;
    }

    // Waits (with a generous bound, never a set time) until the list shows what is expected.
    void expectFindings(const QStringList& expected) {
        // qWaitFor returns as soon as the list matches, or after 10000 ms. The EXPECT_EQ that
        // follows then prints the list that was actually shown.
        EXPECT_TRUE(QTest::qWaitFor([&] { return findings() == expected; }, 10000));
        EXPECT_EQ(findings(), expected);
    }
};

// The list is replaced after each change, not added to. Here it first shows five findings ending
// with the note naming the service, then one, then none.
TEST_F(FormCheckWindowTest, pastedCode_isCheckedOnceTypingPauses) {
    EXPECT_TRUE(findings().isEmpty());
    paste(QStringLiteral("<form action=\"http://www.aweber.com/scripts/addlead.pl\" method=\"post\">"
                         "<input type=\"email\" name=\"email\" placeholder=\"Email\"></form>"));
    expectFindings({QStringLiteral("The form sends to AWeber without the hidden field \"listname\": the service "
                                   "cannot tell which list the sign-up is for and drops it. Copy the whole form code "
                                   "again from your service."),
                    QStringLiteral("The form has no button that sends it: add <button type=\"submit\">Subscribe"
                                   "</button> inside the form."),
                    QStringLiteral("The form's action is a plain http:// address: browsers warn visitors before "
                                   "sending it. Use https:// if your service offers it."),
                    QStringLiteral("This field's only label is a placeholder: \"email\". It vanishes as the visitor "
                                   "types and many screen readers skip it: add a <label> or an aria-label."),
                    QStringLiteral("The form signs visitors up with AWeber (www.aweber.com).")});

    // Typing on: the list follows the code.
    auto* memo = find<Memo>("memAutoresponder");
    // Replacing all the code with text that has no form leaves only the no-form finding.
    memo->selectAll();
    QTest::keyClicks(memo, QStringLiteral("<p>no form</p>"));
    expectFindings(
        {QStringLiteral("There is no <form> element: the code gives visitors nothing to send their address with.")});

    memo->selectAll();
    // Empty code gives no findings at all, not a no-form finding.
    QTest::keyClick(memo, Qt::Key_Delete);
    expectFindings({});
    EXPECT_TRUE(errors.empty());
}

// Each of the first three findings must fit wholly inside the list's viewport, and the list itself
// must end within its page's height.
TEST_F(FormCheckWindowTest, threeFindings_showWholeInsideThePage) {
    paste(QStringLiteral("<form action=\"http://example.com/join\" method=\"post\">"
                         "<input type=\"email\" name=\"email\" placeholder=\"Email\"></form>"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return findings().size() >= 3; }, 10000))
        << findings().join(QStringLiteral("\n")).toStdString();
    const auto* list = find<QListWidget>("lstFormCheck");
    const QRect room = list->viewport()->rect();
    for (int row = 0; row < 3; ++row) {
        const QRect shown = list->visualItemRect(list->item(row));
        EXPECT_TRUE(room.contains(shown))
            << row << ": " << shown.y() << "+" << shown.height() << " in " << room.height();
    }
    // The list ends inside its page.
    EXPECT_LE(list->geometry().bottom(), list->parentWidget()->height() - 1);
}

// The offscreen platform sends no accessibility events: the AT-SPI check hears the change itself.
TEST_F(FormCheckWindowTest, changedAdvice_isSummedUpInTheListsDescription) {
    // The description counts findings by severity. After the memo is emptied it goes back to "No
    // findings".
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(find<QListWidget>("lstFormCheck"));
    ASSERT_NE(list, nullptr);
    paste(QStringLiteral("<form action=\"http://example.com/join\" method=\"post\">"
                         "<input type=\"email\" name=\"email\" placeholder=\"Email\"></form>"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return findings().size() == 3; }, 10000));
    EXPECT_EQ(list->text(QAccessible::Description), QStringLiteral("3 findings: 1 form broken, 2 warnings"));

    auto* memo = find<Memo>("memAutoresponder");
    memo->selectAll();
    QTest::keyClick(memo, Qt::Key_Delete);
    EXPECT_TRUE(QTest::qWaitFor([&] { return findings().isEmpty(); }, 10000));
    EXPECT_EQ(list->text(QAccessible::Description), QStringLiteral("No findings"));
}

// The code is over two million characters. Next must move to page 5 at once, and on coming back
// the single expected finding shows. The length check means the stored text is longer than the
// memo's by one per newline, as each break takes two characters there.
TEST_F(FormCheckWindowTest, aLargePaste_isCheckedOnceAndNeverHoldsUpTheWizard) {
    QString code = QStringLiteral("<form action=\"https://example.us1.list-manage.com/subscribe/post?u=1&amp;id=2\" "
                                  "method=\"post\"><label for=\"mce-EMAIL\">Email</label>"
                                  "<input type=\"email\" name=\"EMAIL\" id=\"mce-EMAIL\"><button>Subscribe</button>"
                                  "</form>\n");
    const QString filler = QStringLiteral("<p class=\"note\">Join thousands of readers who get the weekly tips.</p>\n");
    // Filler is appended until the code reaches at least 2 * 1024 * 1024 UTF-16 units.
    while (code.size() < 2 * 1024 * 1024) {
        code += filler;
    }
    paste(code);
    // Next works at once, whatever the check is doing.
    click("btnNext");
    EXPECT_EQ(window->pageIndex(), 5);
    click("btnBack");
    expectFindings({QStringLiteral(
        "The form code looks right; it signs visitors up with Mailchimp (example.us1.list-manage.com).")});
    EXPECT_EQ(window->readSettings().memAutoresponder.size(),
              static_cast<std::size_t>(code.size()) + static_cast<std::size_t>(code.count(QLatin1Char('\n'))));
}

// Settings applied in code, not typed, also start a check. The service note comes before the two
// notes about network loads.
TEST_F(FormCheckWindowTest, loadedSettings_areCheckedToo) {
    TPageSettings settings = window->readSettings();
    settings.memAutoresponder = "<script src=\"https://example.kit.com/abc/index.js\"></script>";
    window->applySettings(settings);
    // A script-only embed that is otherwise right is a note, said after the service it signs up with.
    expectFindings({QStringLiteral("The form signs visitors up with Kit (ConvertKit) (example.kit.com)."),
                    QStringLiteral("The form exists only as a script loaded from the network (example.kit.com): it "
                                   "will not show when the page is opened offline, and some web hosts strip "
                                   "scripts. Use your service's plain HTML form code if it offers one."),
                    QStringLiteral("The code makes visitors' browsers load from other sites (scripts, frames, "
                                   "images, style sheets or fonts): example.kit.com. They learn each visitor's IP "
                                   "address, so your privacy note should name them.")});
}

// The code gives one finding of each severity, with the unclosed style as the page-broken one.
TEST_F(FormCheckWindowTest, eachSeverity_hasItsIconAndIsSaidFirst) {
    paste(QStringLiteral("<form action=http://x.example/s method=post><input type=email name=email aria-label=E>"
                         "</form><img src=https://pixel.example/p.gif><style>p { color: red }"));
    const auto* list = window->findChild<QListWidget*>(QStringLiteral("lstFormCheck"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->count() == 4; }, 10000));
    const QStringList said = {QStringLiteral("Page broken: "), QStringLiteral("Form broken: "),
                              QStringLiteral("Warning: "), QStringLiteral("Note: ")};
    std::vector<QImage> icons;
    for (int i = 0; i < list->count(); ++i) {
        const QListWidgetItem* item = list->item(i);
        // Most severe first: page broken, form broken, warning, note.
        EXPECT_EQ(item->data(Qt::UserRole).toInt(), i);
        // The accessible text puts the severity word before the finding, so it is said first.
        EXPECT_EQ(item->data(Qt::AccessibleTextRole).toString(), said[i] + item->text());
        ASSERT_FALSE(item->icon().isNull());
        icons.push_back(item->icon().pixmap(16, 16).toImage());
    }
    EXPECT_TRUE(list->item(0)->text().startsWith(QStringLiteral("The code leaves <style> open at line 1, column")));
    // Each pair of icons is compared once, so all four must differ.
    for (std::size_t i = 0; i < icons.size(); ++i) {
        for (std::size_t j = i + 1; j < icons.size(); ++j) {
            EXPECT_NE(icons[i], icons[j]) << i << " " << j;
        }
    }
    EXPECT_TRUE(errors.empty());
}

// The check of the huge tag is overtaken by the later edit. The list must settle on the finding
// for the new text, and no error may be reported.
TEST_F(FormCheckWindowTest, aNewerEdit_replacesTheCheckOfAHugeOne) {
    // One tag of 290,000 attributes: the check takes a while; the edit after it wins.
    QString hostile = QStringLiteral("<input");
    // The loop builds one input tag with 290,000 attributes, a0 through a289999, which is closed
    // only after the loop.
    for (int i = 0; i < 290000; ++i) {
        hostile += QStringLiteral(" a") + QString::number(i);
    }
    paste(hostile + QStringLiteral(">"));
    auto* memo = find<Memo>("memAutoresponder");
    memo->selectAll();
    QTest::keyClicks(memo, QStringLiteral("<p>no form</p>"));
    expectFindings(
        {QStringLiteral("There is no <form> element: the code gives visitors nothing to send their address with.")});
    EXPECT_TRUE(errors.empty());
}

} // namespace
} // namespace optiloom::test
