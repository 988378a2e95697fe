#pragma once

#include "TestFiles.h"

#include <QStringList>
#include <QTest>

// Written text compared line by line with the expected text kept beside its input, so that a
// change in a writer's form shows in review. With CW_WRITE_GOLDEN=1 in the environment the
// expected file is written from what the writer gives instead (then read the diff).

// QVERIFY/QCOMPARE-style: returns from the calling test on the first difference.
#define CW_COMPARE_GOLDEN(actual, expectedPath)                                                                                 \
    do {                                                                                                                         \
        const QString goldenActual_ = (actual);                                                                                  \
        const QString goldenPath_ = (expectedPath);                                                                              \
        if (qEnvironmentVariableIntValue("CW_WRITE_GOLDEN") == 1) {                                                              \
            QVERIFY(TestFiles::write(goldenPath_, goldenActual_.toUtf8()));                                                      \
            QSKIP("golden file written");                                                                                        \
        }                                                                                                                        \
        const QByteArray goldenBytes_ = TestFiles::read(goldenPath_);                                                            \
        QVERIFY2(!goldenBytes_.isEmpty(), qPrintable(goldenPath_));                                                              \
        const QStringList goldenExpected_ = QString::fromUtf8(goldenBytes_).split(QStringLiteral("\n"));                         \
        const QStringList goldenLines_ = goldenActual_.split(QStringLiteral("\n"));                                              \
        for (qsizetype goldenLine_ = 0; goldenLine_ < qMin(goldenLines_.size(), goldenExpected_.size()); ++goldenLine_) {        \
            const QString goldenWhere_ = QStringLiteral("%1, line %2").arg(goldenPath_).arg(goldenLine_ + 1);                    \
            QVERIFY2(goldenLines_[goldenLine_] == goldenExpected_[goldenLine_],                                                  \
                     qPrintable(goldenWhere_ + QStringLiteral(": written \"") + goldenLines_[goldenLine_]                        \
                                + QStringLiteral("\", expected \"") + goldenExpected_[goldenLine_] + u'"'));                     \
        }                                                                                                                        \
        QCOMPARE(goldenLines_.size(), goldenExpected_.size());                                                                   \
    } while (false)

