#pragma once

#include <QCoreApplication>

#include <benchmark/benchmark.h>

// Runs the benchmarks the command line asks for; the caller has made the application object
// and prepared what its benchmarks need.
inline int cwRunBenchmarks(int &argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// BENCHMARK_MAIN with the application object the code under test needs.
#define CW_BENCHMARK_MAIN_WITH(Application)                                                               \
    int main(int argc, char **argv)                                                                        \
    {                                                                                                      \
        Application app(argc, argv);                                                                       \
        return cwRunBenchmarks(argc, argv);                                                                \
    }

#define CW_BENCHMARK_MAIN() CW_BENCHMARK_MAIN_WITH(QCoreApplication)
