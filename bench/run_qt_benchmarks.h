// The main of the benchmarks that run the real window: offscreen unless a platform is given, under one
// QApplication for all of them.
#pragma once

#include "run_benchmarks.h"

#include <QApplication>

#include <cstdlib>

namespace optiloom::bench {

inline int RunQtBenchmarks(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QApplication application(argc, argv);
    return RunBenchmarks(argc, argv);
}

} // namespace optiloom::bench
