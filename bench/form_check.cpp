// CheckFormCode on 2 MB pastes: a plain paste (a form followed by plain markup) against hostile ones: one tag of
// 290,000 attributes, 100,000-deep nesting, an unclosed comment, and every element left open.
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

// One tag of 290,000 attributes, then 100,000-deep nesting and an unclosed comment, padded to 2 MB.
void BM_CheckFormCode_hostile(benchmark::State& state) {
    static const std::string code = [] {
        std::string text = "<input";
        for (int i = 0; i < 290000; ++i) {
            // Distinct four-letter names: " a0b3".
            text += ' ';
            for (int digit = 0, rest = i; digit < 4; ++digit, rest /= 36) {
                text += "abcdefghijklmnopqrstuvwxyz0123456789"[rest % 36];
            }
        }
        text += ">";
        for (int i = 0; i < 100000; ++i) {
            text += "<b>";
        }
        text += "<!-- ";
        return repeatedAfter(text, "x");
    }();
    checkPaste(state, code);
}

BENCHMARK(BM_CheckFormCode_formAndMarkup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckFormCode_hostile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckFormCode_unclosedElements)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
