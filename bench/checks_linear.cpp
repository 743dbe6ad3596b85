// The checks on inputs of 1 and 10 MB, to show each stays linear: the page check (with the form check, as
// optiloom-cli check runs it) on a page loading from a different host per image, generate's unknown-placeholder
// warnings on a template of distinct unknown placeholders, and templates check on the same template as a file.
#include "compose/template_check.h"
#include "pagecheck/page_check.h"
#include "utils/file_io.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

constexpr std::size_t kMegabyte = 1024u * 1024u;

std::size_t inputBytes(const benchmark::State& state) {
    return static_cast<std::size_t>(state.range(0)) * kMegabyte;
}

void setThroughput(benchmark::State& state, std::size_t bytes) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
    state.counters["input_MB"] = static_cast<double>(bytes) / static_cast<double>(kMegabyte);
}

// Form code of images, each from a host of its own: every address is new to the check.
std::string imagesFromManyHosts(std::size_t bytes) {
    std::string code;
    for (std::size_t k = 0; code.size() < bytes; ++k) {
        code += "<img src=\"https://h" + std::to_string(k) + ".example/x.png\">";
    }
    return code;
}

// A template of distinct placeholders no step replaces.
std::string unknownPlaceholders(std::size_t bytes) {
    std::string text = "<title>%%TITLE%%</title>";
    for (std::size_t k = 0; text.size() < bytes; ++k) {
        text += "%%P" + std::to_string(k) + "%% ";
    }
    return text;
}

void BM_CheckPage_imagesFromManyHosts(benchmark::State& state) {
    optiloom::TPageSettings settings;
    settings.memAutoresponder = imagesFromManyHosts(inputBytes(state));
    const std::string page = "<html><head><title>T</title></head><body>" + settings.memAutoresponder + "</body></html>";
    for (auto _ : state) {
        benchmark::DoNotOptimize(optiloom::CheckPage(page, settings));
    }
    setThroughput(state, page.size());
}

void BM_UnknownPlaceholders(benchmark::State& state) {
    const std::string text = unknownPlaceholders(inputBytes(state));
    for (auto _ : state) {
        benchmark::DoNotOptimize(optiloom::UnknownPlaceholders(text));
    }
    setThroughput(state, text.size());
}

void BM_CheckTemplateFile_unknownPlaceholders(benchmark::State& state) {
    const std::string text = unknownPlaceholders(inputBytes(state));
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("optiloom-bench-" + std::to_string(::getpid()) + ".tem");
    optiloom::WriteFileAtomic(file, text);
    for (auto _ : state) {
        benchmark::DoNotOptimize(optiloom::CheckTemplateFile(file, {}));
    }
    std::filesystem::remove(file);
    setThroughput(state, text.size());
}

void sizes(benchmark::internal::Benchmark* bench) {
    bench->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_CheckPage_imagesFromManyHosts)->Apply(sizes);
BENCHMARK(BM_UnknownPlaceholders)->Apply(sizes);
BENCHMARK(BM_CheckTemplateFile_unknownPlaceholders)->Apply(sizes);
BENCHMARK_MAIN();
