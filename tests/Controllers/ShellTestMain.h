#pragma once

#include "Controllers/QABApplication.h"
#include "TestEnvironment.h"

#include <QtTest>

// Like CW_TEST_MAIN, with the program's own application object. The process's name (the test's)
// names its temporary folder, so no test empties the folder of a running Cardwell.
#define CW_SHELL_TEST_MAIN(TestObject)                                                                     \
    int main(int argc, char *argv[])                                                                       \
    {                                                                                                      \
        TestEnvironment environment;                                                                       \
        QABApplication app(argc, argv);                                                                    \
        TestObject tc;                                                                                     \
        QTEST_SET_MAIN_SOURCE_PATH                                                                         \
        return QTest::qExec(&tc, argc, argv);                                                              \
    }
