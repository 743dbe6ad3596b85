// The one way the window shows a severity: the name a screen reader says before a finding, and a sign for each.
#include "severity_view.h"

#include <gtest/gtest.h>

#include <QImage>

namespace optiloom {
namespace {

TEST(SeverityView, namesEachSeverityAndReadsItBeforeTheFinding) {
    const struct {
        FindingSeverity severity;
        const char* text;
    } rows[] = {
        {FindingSeverity::PageBroken, "Page broken"},
        {FindingSeverity::FormBroken, "Form broken"},
        {FindingSeverity::Warning, "Warning"},
        {FindingSeverity::Note, "Note"},
    };
    // The accessible text is the visible name, ": ", then the finding, so a screen reader says the
    // severity first.
    for (const auto& row : rows) {
        EXPECT_EQ(SeverityText(row.severity), QString::fromLatin1(row.text));
        EXPECT_EQ(SeverityAccessibleText(row.severity, QStringLiteral("The form has no action.")),
                  QString::fromLatin1(row.text) + QStringLiteral(": The form has no action."));
    }
}

TEST(SeverityView, drawsADifferentSignForEachSeverity) {
    const FindingSeverity severities[] = {FindingSeverity::PageBroken, FindingSeverity::FormBroken,
                                          FindingSeverity::Warning, FindingSeverity::Note};
    std::vector<QImage> signs;
    for (FindingSeverity severity : severities) {
        const QIcon icon = SeverityIcon(severity);
        ASSERT_FALSE(icon.isNull());
        // Every icon is rendered at 32x32, so the images can be compared pixel for pixel at one
        // size.
        signs.push_back(icon.pixmap(32, 32).toImage());
    }
    // Each pair is compared once (i < j): four severities give six checks, and a failure names the
    // two indexes that look alike.
    for (size_t i = 0; i < signs.size(); ++i) {
        for (size_t j = i + 1; j < signs.size(); ++j) {
            EXPECT_NE(signs[i], signs[j]) << i << " and " << j;
        }
    }
}

TEST(SeverityView, summarisesAListOfFindingsForAScreenReader) {
    using S = FindingSeverity;
    const struct {
        std::vector<S> severities;
        const char* summary;
    } rows[] = {
        {{}, "No findings"},
        {{S::Note}, "1 finding: 1 note"},
        {{S::FormBroken, S::Warning, S::Warning}, "3 findings: 1 form broken, 2 warnings"},
        {{S::Note, S::PageBroken, S::Warning, S::Note}, "4 findings: 1 page broken, 1 warning, 2 notes"},
    };
    // Counts are grouped in the order page broken, form broken, warning, note, whatever the input
    // order; a severity that is absent is left out, a count above one takes the plural, and an
    // empty list has its own text.
    for (const auto& row : rows) {
        EXPECT_EQ(FindingsSummary(row.severities), QString::fromLatin1(row.summary));
    }
}

} // namespace
} // namespace optiloom
