/*
 * Runs the form code check: one tokenizing pass feeds every token to visit, then each finding pass
 * adds to the list in a fixed order, and the list is sorted by severity. A process-wide atomic
 * counter records every start, blank code included.
 */
#include "formcheck/form_check.h"

#include "formcheck/form_checker.h"

#include <algorithm>
#include <atomic>

namespace optiloom {

namespace form_checking {

std::vector<FormFinding> Checker::run() {
    const HtmlLeftOpen open = ScanHtml(m_code, [this](const HtmlToken& token) { visit(token); });
    findForeignOpeners();
    pageSurvives(open);
    leftOpen();
    strayEnds();
    forms();
    fields();
    services();
    notes();
    phoneWidths();
    // stable_sort keeps the order of the passes above within one severity, so moving a call
    // changes the order the user reads findings in.
    std::stable_sort(m_found.begin(), m_found.end(),
                     [](const FormFinding& a, const FormFinding& b) { return a.severity < b.severity; });
    return std::move(m_found);
}

void Checker::phoneWidths() {
    for (const std::string& message : m_phoneWidth.findings()) {
        add(FindingSeverity::Warning, FormFindingKind::WiderThanPhone, message);
    }
}

void Checker::add(FindingSeverity severity, FormFindingKind kind, std::string message) {
    m_found.push_back({severity, kind, std::move(message)});
}

} // namespace form_checking

using form_checking::Cancelled;
using form_checking::Checker;

namespace {

std::atomic<std::uint64_t> runs{0};

} // namespace

std::uint64_t FormCheckRuns() {
    return runs.load();
}

std::vector<FormFinding> CheckFormCode(std::string_view code) {
    // Counted before the blank test, so blank code counts as a run.
    ++runs;
    if (TrimHtmlSpace(code).empty()) {
        return {};
    }
    return Checker(code, nullptr).run();
}

std::vector<FormFinding> CheckFormCode(std::string_view code, std::stop_token stop) {
    ++runs;
    if (TrimHtmlSpace(code).empty()) {
        return {};
    }
    try {
        // A Cancelled thrown from inside the run ends it; whatever was found so far is dropped and
        // the result is empty.
        return Checker(code, &stop).run();
    } catch (const Cancelled&) {
        return {};
    }
}

} // namespace optiloom
