// The Google Benchmark main shared by the benchmark executables that need a main of their own.
#pragma once

#include <benchmark/benchmark.h>

namespace optiloom::bench {

inline int RunBenchmarks(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace optiloom::bench
