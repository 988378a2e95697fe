#pragma once

#include <QCoreApplication>

#include <benchmark/benchmark.h>

// BENCHMARK_MAIN with the application object the code under test needs.
#define CW_BENCHMARK_MAIN()                                                                                \
    int main(int argc, char **argv)                                                                        \
    {                                                                                                      \
        QCoreApplication app(argc, argv);                                                                  \
        benchmark::Initialize(&argc, argv);                                                                \
        if (benchmark::ReportUnrecognizedArguments(argc, argv))                                            \
            return 1;                                                                                      \
        benchmark::RunSpecifiedBenchmarks();                                                               \
        benchmark::Shutdown();                                                                             \
        return 0;                                                                                          \
    }
