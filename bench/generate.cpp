// GeneratePage on a 100 MB template: every placeholder, repeated, to show each step stays linear.
#include "compose/page_generator.h"

#include <benchmark/benchmark.h>

namespace {

constexpr size_t kTemplateBytes = 100u * 1024u * 1024u;

// A squeeze page block using every placeholder, with LF line ends so the line reading works too.
constexpr std::string_view kBlock =
    R"(<section style="color: %%HCOLOR%%; font-family: %%HFONT%%; font-size: %%HSIZE%%px;">
<h1 style="text-decoration: %%HUNDERLINE%%; font-style: %%HITALIC%%; font-weight: %%HBOLD%%;">%%HEADLINE%%</h1>
<p style="color: %%ICOLOR%%; font-family: %%IFONT%%; font-size: %%ISIZE%%px; text-decoration: %%IUNDERLINE%%; font-style: %%IITALIC%%; font-weight: %%IBOLD%%;">%%INTRO%%</p>
<ul style="color: %%BCOLOR%%; font-family: %%BFONT%%; font-size: %%BSIZE%%px; text-decoration: %%BUNDERLINE%%; font-style: %%BITALIC%%; font-weight: %%BBOLD%%;">
<li style="margin-top: 0px;">%%BULLET1%%</li>
<li>%%BULLET2%%</li>
<li>%%BULLET3%%</li>
<li>%%BULLET4%%</li>
<li>%%BULLET5%%</li>
<li>%%BULLET6%%</li>
</ul>
<title>%%TITLE%%</title>%%METATAGS%%
<div class="form">%%AUTORESPONDER%%</div>
<p>Plain copy between the placeholders, as real pages have: 100% of it is copied byte for byte.</p>
</section>
)";

std::string bigTemplate() {
    std::string text;
    text.reserve(kTemplateBytes + kBlock.size());
    while (text.size() < kTemplateBytes) {
        text.append(kBlock);
    }
    return text;
}

optiloom::TPageSettings sampleSettings() {
    optiloom::TPageSettings settings;
    settings.edtTitle = "Free report: ten ways to grow your list";
    settings.memMetatags = "<meta name=\"description\" content=\"Free report\">\r\n";
    settings.memHeadline = "Grow your list this week\r\n";
    settings.memIntroduction = "Everything you need to know, in twelve pages.";
    settings.memBullet1 = "Why most opt-in pages fail";
    settings.memBullet2 = "The three lines that matter";
    settings.memBullet4 = "A checklist for launch day";
    settings.memAutoresponder = "<form action=\"https://example.com/subscribe\" method=\"post\">"
                                "<input name=\"email\"><button>Send it</button></form>";
    settings.chkHBold = true;
    return settings;
}

void BM_GeneratePage100MB(benchmark::State& state) {
    const std::string input = bigTemplate();
    const optiloom::TPageSettings settings = sampleSettings();
    size_t outputBytes = 0;
    for (auto _ : state) {
        std::string page = optiloom::GeneratePage(input, settings);
        outputBytes = page.size();
        benchmark::DoNotOptimize(page.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(input.size()));
    state.counters["output_MB"] = static_cast<double>(outputBytes) / (1024.0 * 1024.0);
}
BENCHMARK(BM_GeneratePage100MB)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
