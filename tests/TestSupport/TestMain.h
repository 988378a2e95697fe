#pragma once

#include "TestEnvironment.h"
#include "Waits.h"

#include <QTest>

// QtTest's QTRY_ macros poll for 5 s, which a slow or loaded machine can take; they poll up to the
// ceiling instead, and still go on as soon as the condition holds.
#undef QTRY_VERIFY
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, WaitCeilingMs)
#undef QTRY_VERIFY2
#define QTRY_VERIFY2(expr, messageExpression) QTRY_VERIFY2_WITH_TIMEOUT(expr, messageExpression, WaitCeilingMs)
#undef QTRY_COMPARE
#define QTRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT(expr, expected, WaitCeilingMs)
#undef QTRY_COMPARE_EQ
#define QTRY_COMPARE_EQ(left, right) QTRY_COMPARE_EQ_WITH_TIMEOUT(left, right, WaitCeilingMs)
#undef QTRY_COMPARE_NE
#define QTRY_COMPARE_NE(left, right) QTRY_COMPARE_NE_WITH_TIMEOUT(left, right, WaitCeilingMs)
#undef QTRY_COMPARE_LT
#define QTRY_COMPARE_LT(left, right) QTRY_COMPARE_LT_WITH_TIMEOUT(left, right, WaitCeilingMs)
#undef QTRY_COMPARE_LE
#define QTRY_COMPARE_LE(left, right) QTRY_COMPARE_LE_WITH_TIMEOUT(left, right, WaitCeilingMs)
#undef QTRY_COMPARE_GT
#define QTRY_COMPARE_GT(left, right) QTRY_COMPARE_GT_WITH_TIMEOUT(left, right, WaitCeilingMs)
#undef QTRY_COMPARE_GE
#define QTRY_COMPARE_GE(left, right) QTRY_COMPARE_GE_WITH_TIMEOUT(left, right, WaitCeilingMs)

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

#if defined(QT_WIDGETS_LIB)
#include "WindowTitles.h"
#define CW_CHECK_WINDOW_TITLES UntitledWindows untitled(&app);
#define CW_WINDOW_TITLES_RESULT(result) (result != 0 ? result : untitled.found().isEmpty() ? 0 : 1)
#else
#define CW_CHECK_WINDOW_TITLES
#define CW_WINDOW_TITLES_RESULT(result) result
#endif

#define CW_TEST_MAIN(TestObject)                                                                           \
    int main(int argc, char *argv[])                                                                       \
    {                                                                                                      \
        TestEnvironment environment;                                                                       \
        CW_TEST_APPLICATION app(argc, argv);                                                               \
        CW_CHECK_WINDOW_TITLES                                                                             \
        TestObject tc;                                                                                     \
        QTEST_SET_MAIN_SOURCE_PATH                                                                         \
        const int result = QTest::qExec(&tc, argc, argv);                                                  \
        return CW_WINDOW_TITLES_RESULT(result);                                                            \
    }
