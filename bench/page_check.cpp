// The page check on a page holding 2 MB of form code: running the form code check itself, against taking the
// findings Step 4's check already made on the same code (the last page's way), which leaves the page's own checks.
#include "pagecheck/page_check.h"
#include "compose/page_generator.h"
#include "formcheck/form_check.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// A paste of at least 2 MiB; settings() grows the form code until it reaches this.
constexpr std::size_t kPasteBytes = 2u * 1024u * 1024u;

// Built once, on the first call, and shared by both benchmarks. The autoresponder code is a form
// followed by repeated paragraphs, as a long paste would be.
const optiloom::TPageSettings& settings() {
    static const optiloom::TPageSettings value = [] {
        optiloom::TPageSettings s;
        s.edtTitle = "The 7-Day Cash Flow Reset";
        s.memMetatags = "<meta name=\"description\" content=\"A free seven-day plan.\">";
        s.memHeadline = "How Small Businesses Free Up Money Fast";
        s.memAutoresponder = "<form action=\"https://example.us1.list-manage.com/subscribe/post?u=1&amp;id=2\" "
                             "method=\"post\"><label for=\"e\">Email</label><input type=\"email\" name=\"EMAIL\" "
                             "id=\"e\"></form>\r\n";
        while (s.memAutoresponder.size() < kPasteBytes) {
            s.memAutoresponder += "<p class=\"note\">Join thousands of readers who get the <b>weekly</b> tips.</p>\r\n";
        }
        return s;
    }();
    return value;
}

// Generated once, on the first call: whichever benchmark runs first pays for it in its first timed
// iteration. The template uses only some placeholders.
const std::string& page() {
    static const std::string value = optiloom::GeneratePage(
        "<html><head><meta name=\"optiloom:backgrounds\" content=\"headline: #ffffff; introduction: #ffffff; "
        "bullets: #ffffff\"><title>%%TITLE%%</title>%%METATAGS%%</head><body><h1 style=\"color: %%HCOLOR%%\">"
        "%%HEADLINE%%</h1>%%AUTORESPONDER%%</body></html>",
        settings());
    return value;
}

void BM_CheckPage_runningTheFormCheck(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(optiloom::CheckPage(page(), settings()));
    }
}

void BM_CheckPage_givenTheFormFindings(benchmark::State& state) {
    // The form check runs once, before timing, and the result is handed to CheckPage, so the loop
    // times only the page's own checks.
    const optiloom::CheckedFormCode form{settings().memAutoresponder,
                                         optiloom::CheckFormCode(settings().memAutoresponder)};
    for (auto _ : state) {
        benchmark::DoNotOptimize(optiloom::CheckPage(page(), settings(), form));
    }
}

} // namespace

BENCHMARK(BM_CheckPage_runningTheFormCheck)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckPage_givenTheFormFindings)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
