// The form code is checked once per code text: step 4's advice and the last page's form summary come from the
// same run, short code checked at once and long code on the worker threads alike.
#include "formcheck/form_check.h"
#include "pages/form_code_step.h"
#include "window_fixture.h"

#include <QListWidget>
#include <QSignalSpy>

namespace optiloom::test {
namespace {

class OneFormCheckTest : public WindowTest {
protected:
    void prepareAppDir() override {
        dir.write(std::filesystem::path("Templates") / "Offer.tem",
                  "<html><head><title>%%TITLE%%</title></head><body>%%AUTORESPONDER%%</body></html>");
    }

    QStringList rows(const char* list) const {
        QStringList lines;
        const auto* widget = find<QListWidget>(list);
        for (int i = 0; i < widget->count(); ++i) {
            lines << widget->item(i)->text();
        }
        return lines;
    }

    // The last page's row about the form code, or an empty string.
    QString formSummary() const {
        for (const QString& row : rows("lstPageCheck")) {
            if (row.startsWith(QStringLiteral("The form code: "))) {
                return row;
            }
        }
        return {};
    }
};

// Long enough to be checked on the worker threads.
std::string longCode(std::string code) {
    while (code.size() < 200 * 1024) {
        code += "<p>Join thousands of readers who get the weekly tips.</p>\r\n";
    }
    return code;
}

TEST_F(OneFormCheckTest, stepFoursAdviceAndTheLastPagesSummaryComeFromOneRun) {
    struct Row {
        const char* name;
        std::string code;
        bool visitStep4; // whether the check runs after the typing pause on step 4, or first for the last page
    };
    const std::string noSubmit = "<form action=\"http://x.example/s\" method=\"post\">"
                                 "<input type=\"email\" name=\"email\" placeholder=\"Email\"></form>";
    const Row table[] = {
        {"short, straight to the last page", noSubmit, false},
        {"short, checked on step 4 first", noSubmit + "<p>more</p>", true},
        {"long, straight to the last page", longCode(noSubmit), false},
        {"long, checked on step 4 first", longCode(noSubmit + "<p>other</p>"), true},
    };
    activate();
    click("btnStart");
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        window->selectPage(1);
        TPageSettings settings = window->readSettings();
        settings.memAutoresponder = row.code;
        const std::uint64_t before = FormCheckRuns();
        window->applySettings(settings);
        QSignalSpy checked(window->findChild<FormCodeStep*>(), &FormCodeStep::checked);
        if (row.visitStep4) {
            window->selectPage(4);
            ASSERT_TRUE(checked.wait(20000));
        }
        // Whatever the list shows from the code before goes, so the wait below sees this code's check.
        find<QListWidget>("lstPageCheck")->clear();
        window->selectPage(TfrmMain::kLastPage);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !formSummary().isEmpty(); }, 20000));
        EXPECT_EQ(FormCheckRuns() - before, 1u);
        EXPECT_EQ(checked.count(), 1);

        // The summary names the most severe of step 4's problems (notes aside) and counts the others.
        const auto* advice = find<QListWidget>("lstFormCheck");
        int problems = 0;
        for (int i = 0; i < advice->count(); ++i) {
            problems += advice->item(i)->data(Qt::UserRole).toInt() <= static_cast<int>(FindingSeverity::Warning);
        }
        ASSERT_GE(problems, 2);
        EXPECT_EQ(formSummary(), QStringLiteral("The form code: ") + advice->item(0)->text() +
                                     QStringLiteral(" (%1 more on step 4)").arg(problems - 1));
    }
    EXPECT_TRUE(errors.empty());
}

} // namespace
} // namespace optiloom::test
