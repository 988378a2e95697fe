#pragma once

#include "TestEnvironment.h"

#include <QtTest>

// Like QTEST_MAIN, with the test environment set up before the application object. A test that
// needs another application class defines CW_TEST_APPLICATION before including this header.
#if defined(CW_TEST_APPLICATION)
#elif defined(QT_WIDGETS_LIB)
#include <QApplication>
#define CW_TEST_APPLICATION QApplication
#elif defined(QT_GUI_LIB)
#include <QGuiApplication>
#define CW_TEST_APPLICATION QGuiApplication
#else
#define CW_TEST_APPLICATION QCoreApplication
#endif

#define CW_TEST_MAIN(TestObject)                                                                           \
    int main(int argc, char *argv[])                                                                       \
    {                                                                                                      \
        TestEnvironment environment;                                                                       \
        CW_TEST_APPLICATION app(argc, argv);                                                               \
        TestObject tc;                                                                                     \
        QTEST_SET_MAIN_SOURCE_PATH                                                                         \
        return QTest::qExec(&tc, argc, argv);                                                              \
    }
