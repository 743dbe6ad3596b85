// GeneratePage on templates of 12.5 to 100 MB, to show it stays linear, against the floor of one memmem scan
// over the template for each of the 35 placeholder steps. `--write-template FILE MB` writes the same template
// to FILE instead, for bench/compare to run the Python and sed peers and optiloom-cli on.
#include "compose/page_generator.h"
#include "run_benchmarks.h"
#include "utils/text_lines.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

namespace {

// A mebibyte, 1,048,576 bytes: the template sizes, the template_MB counter and the MB argument of
// --write-template are all counted in it.
constexpr size_t kMegabyte = 1024u * 1024u;

// A squeeze page block using every placeholder, with CR LF line ends as the generator writes them, so a
// peer that only replaces gives the same page.
constexpr std::string_view kBlock =
    "<section style=\"color: %%HCOLOR%%; font-family: %%HFONT%%; font-size: %%HSIZE%%px;\">\r\n"
    "<h1 style=\"text-decoration: %%HUNDERLINE%%; font-style: %%HITALIC%%; font-weight: %%HBOLD%%;\">"
    "%%HEADLINE%%</h1>\r\n"
    "<p style=\"color: %%ICOLOR%%; font-family: %%IFONT%%; font-size: %%ISIZE%%px; text-decoration: "
    "%%IUNDERLINE%%; font-style: %%IITALIC%%; font-weight: %%IBOLD%%;\">%%INTRO%%</p>\r\n"
    "<ul style=\"color: %%BCOLOR%%; font-family: %%BFONT%%; font-size: %%BSIZE%%px; text-decoration: "
    "%%BUNDERLINE%%; font-style: %%BITALIC%%; font-weight: %%BBOLD%%;\">\r\n"
    "<li style=\"margin-top: 0px;\">%%BULLET1%%</li>\r\n"
    "<li>%%BULLET2%%</li>\r\n"
    "<li>%%BULLET3%%</li>\r\n"
    "<li>%%BULLET4%%</li>\r\n"
    "<li>%%BULLET5%%</li>\r\n"
    "<li>%%BULLET6%%</li>\r\n"
    "</ul>\r\n"
    "<title>%%TITLE%%</title>%%METATAGS%%\r\n"
    "<div class=\"form\">%%AUTORESPONDER%%</div>\r\n"
    "<p>Plain copy between the placeholders, as real pages have: 100% of it is copied byte for byte.</p>\r\n"
    "</section>\r\n";

// What the 35 steps search for, in their order: with every bullet empty, all of them apply.
constexpr std::array<std::string_view, 35> kSteps = {"%%HCOLOR%%",
                                                     "%%HFONT%%",
                                                     "%%HSIZE%%",
                                                     "%%HUNDERLINE%%",
                                                     "%%HITALIC%%",
                                                     "%%HBOLD%%",
                                                     "%%ICOLOR%%",
                                                     "%%IFONT%%",
                                                     "%%ISIZE%%",
                                                     "%%IUNDERLINE%%",
                                                     "%%IITALIC%%",
                                                     "%%IBOLD%%",
                                                     "%%BCOLOR%%",
                                                     "%%BFONT%%",
                                                     "%%BSIZE%%",
                                                     "%%BUNDERLINE%%",
                                                     "%%BITALIC%%",
                                                     "%%BBOLD%%",
                                                     "%%TITLE%%",
                                                     "%%METATAGS%%",
                                                     "%%HEADLINE%%",
                                                     "%%INTRO%%",
                                                     "<li style=\"margin-top: 0px;\">%%BULLET1%%</li>",
                                                     "<li>%%BULLET2%%</li>",
                                                     "<li>%%BULLET3%%</li>",
                                                     "<li>%%BULLET4%%</li>",
                                                     "<li>%%BULLET5%%</li>",
                                                     "<li>%%BULLET6%%</li>",
                                                     "%%BULLET1%%",
                                                     "%%BULLET2%%",
                                                     "%%BULLET3%%",
                                                     "%%BULLET4%%",
                                                     "%%BULLET5%%",
                                                     "%%BULLET6%%",
                                                     "%%AUTORESPONDER%%"};

// Appends whole blocks until the text reaches bytes, so the result overshoots by up to one block
// less a byte and never ends mid-placeholder; zero bytes gives an empty string.
std::string benchTemplate(size_t bytes) {
    std::string text;
    // Reserving one block beyond the target covers that overshoot, so the text is allocated once
    // and never moved while it grows.
    text.reserve(bytes + kBlock.size());
    while (text.size() < bytes) {
        text.append(kBlock);
    }
    return text;
}

// The values bench/compare gives optiloom-cli and the peers.
optiloom::TPageSettings benchSettings() {
    // Only these fields are set and no bullet is, so the bullet steps see the settings' defaults.
    optiloom::TPageSettings settings;
    settings.edtTitle = "Free report: ten ways to grow your list";
    settings.memMetatags = "<meta name=\"description\" content=\"Free report\">";
    settings.memHeadline = "Grow your list this week";
    settings.memIntroduction = "Everything you need to know, in twelve pages.";
    settings.memAutoresponder = "<form action=\"https://example.com/subscribe\" method=\"post\">"
                                "<input name=\"email\"><button>Send it</button></form>";
    settings.cbxHColor = 0x00800000u;
    settings.cbxIColor = 0x00000080u;
    settings.cbxBColor = 0x00008000u;
    settings.cbxHSize = 40;
    settings.chkHBold = true;
    settings.chkIItalic = true;
    settings.chkBUnderline = true;
    return settings;
}

size_t templateBytes(const benchmark::State& state) {
    return static_cast<size_t>(state.range(0)) * kMegabyte / 8;
}

// Bytes processed are iterations times the template's real size, not the requested one, so the
// rate and the template_MB counter both include the last block's overshoot.
void setThroughput(benchmark::State& state, size_t bytes) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
    state.counters["template_MB"] = static_cast<double>(bytes) / static_cast<double>(kMegabyte);
}

// The template and settings are built once, outside the timed loop; each iteration makes, and then
// frees, a whole new page.
void BM_GeneratePage(benchmark::State& state) {
    const std::string input = benchTemplate(templateBytes(state));
    const optiloom::TPageSettings settings = benchSettings();
    for (auto _ : state) {
        // page goes out of scope at the end of each iteration, so freeing the output is part of
        // the time measured.
        std::string page = optiloom::GeneratePage(input, settings);
        benchmark::DoNotOptimize(page.data());
    }
    setThroughput(state, input.size());
}

// The floor: each step has to find its placeholder at least once over the whole text.
void BM_MemmemFloor(benchmark::State& state) {
    const std::string input = benchTemplate(templateBytes(state));
    for (auto _ : state) {
        size_t hits = 0;
        for (std::string_view step : kSteps) {
            const char* at = input.data();
            const char* end = input.data() + input.size();
            // memmem returns null once no match is left in [at, end), which ends that step's loop;
            // an empty template gives zero hits.
            while (const void* found = ::memmem(at, static_cast<size_t>(end - at), step.data(), step.size())) {
                ++hits;
                // Resuming just past the match rather than one byte on keeps matches from
                // overlapping, as a replacement pass would.
                at = static_cast<const char*>(found) + step.size();
            }
        }
        benchmark::DoNotOptimize(hits);
    }
    setThroughput(state, input.size());
}

// The first of GeneratePage's passes: the line ends made CR LF.
void BM_NormalizeLineBreaks(benchmark::State& state) {
    const std::string input = benchTemplate(templateBytes(state));
    for (auto _ : state) {
        std::string page = optiloom::NormalizeLineBreaks(input);
        benchmark::DoNotOptimize(page.data());
    }
    setThroughput(state, input.size());
}

// Template sizes in eighths of a megabyte: 12.5, 25, 50 and 100 MB.
void sizes(benchmark::internal::Benchmark* bench) {
    // Arguments 100 to 800 are eighths of a mebibyte (see templateBytes); MinTime(2.0) makes each
    // size run for at least two seconds.
    bench->Arg(100)->Arg(200)->Arg(400)->Arg(800)->Unit(benchmark::kMillisecond)->MinTime(2.0);
}

BENCHMARK(BM_GeneratePage)->Apply(sizes);
BENCHMARK(BM_MemmemFloor)->Apply(sizes);
BENCHMARK(BM_NormalizeLineBreaks)->Apply(sizes);

} // namespace

int main(int argc, char** argv) {
    // Only the exact form `--write-template FILE MB` is taken; any other arguments go to the
    // benchmark runner.
    if (argc == 4 && std::strcmp(argv[1], "--write-template") == 0) {
        // atof allows fractions: 12.5 gives 13,107,200 bytes as the target. Text that is not a
        // number gives 0, so an empty file is written.
        const std::string text = benchTemplate(static_cast<size_t>(std::atof(argv[3]) * kMegabyte));
        std::ofstream out(argv[2], std::ios::binary);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        // The stream is false if the file could not be opened or the write failed; either way the
        // exit status is 1.
        return out ? 0 : 1;
    }
    return optiloom::bench::RunBenchmarks(argc, argv);
}
