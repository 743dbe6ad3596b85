// The one way the window shows how badly a finding hurts: a drawn sign, the severity's name, and what a screen
// reader says for a finding, the same in the form code's list and the page check's.
#pragma once

#include "html/finding_severity.h"

#include <QIcon>
#include <QString>

#include <vector>

class QWidget;

namespace optiloom {

// A round or triangular sign in the severity's colour with its mark ("!!", "!", "i"): drawn, so it looks the same
// on every theme.
QIcon SeverityIcon(FindingSeverity severity);

// "Page broken", "Form broken", "Warning" or "Note": the severity's name as a list's tooltip shows it.
QString SeverityText(FindingSeverity severity);

// What a screen reader says for a finding: how much it matters before what it is, as the sign shows it
// ("Warning: The form has no ...").
QString SeverityAccessibleText(FindingSeverity severity, const QString& message);

// What a screen reader hears when a list of findings changes: how many and how bad ("3 findings: 1 form
// broken, 2 warnings"; "No findings").
QString FindingsSummary(const std::vector<FindingSeverity>& severities);

// Makes the summary the list's accessible description and, when it changed, tells screen readers: the toolkit
// has no announcement of its own, and Orca speaks a changed description.
void AnnounceFindings(QWidget* list, const std::vector<FindingSeverity>& severities);

} // namespace optiloom
