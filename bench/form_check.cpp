// CheckFormCode on 2 MB pastes: a form followed by plain markup, and the worst nesting (every element left open).
#include "formcheck/form_check.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr std::size_t kPasteBytes = 2u * 1024u * 1024u;

std::string repeatedAfter(std::string text, std::string_view block) {
    while (text.size() < kPasteBytes) {
        text.append(block);
    }
    return text;
}

void checkPaste(benchmark::State& state, const std::string& code) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(optiloom::CheckFormCode(code));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(code.size()));
}

void BM_CheckFormCode_formAndMarkup(benchmark::State& state) {
    static const std::string code = repeatedAfter(
        "<form action=\"https://example.us1.list-manage.com/subscribe/post?u=1&amp;id=2\" method=\"post\">"
        "<label for=\"e\">Email</label><input type=\"email\" name=\"EMAIL\" id=\"e\"></form>\r\n",
        "<p class=\"note\">Join thousands of readers who get the <b>weekly</b> tips.</p>\r\n");
    checkPaste(state, code);
}

void BM_CheckFormCode_unclosedElements(benchmark::State& state) {
    static const std::string code = repeatedAfter("", "<div>") + repeatedAfter("", "</span>");
    checkPaste(state, code);
}

} // namespace

BENCHMARK(BM_CheckFormCode_formAndMarkup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckFormCode_unclosedElements)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
