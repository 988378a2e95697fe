/*
 * Each iteration names the package, then lets CommandTiming::run() give the answer and turn the
 * event loop until a result code has come and no task file is pending. A wait past the ceiling, or
 * a code other than Restored, fails the benchmark before its counters are reported.
 */
#pragma once

// Restores of a package, each timed from the question's answer until the restore has ended and
// the files that follow the stores it read are written.
#include "CommandTiming.h"

#include "Modules/Backup/QABDBBackupController.h"
#include "Platform/Gui/Alert.h"

#include <QObject>
#include <QString>

#include <benchmark/benchmark.h>

inline void timeRestores(benchmark::State &state, const QString &package)
{
    QABDBBackupController *controller = QABDBBackupController::sharedInstance();
    CommandTimes times;
    for (auto _ : state) {
        // Means "no result yet", so it must differ from every code restoreFinished can carry.
        int result = -100;
        // Connected before `watch` connects the check to the same signal: slots run in connection
        // order, so the check already sees the new code.
        const auto connection = QObject::connect(controller, &QABDBBackupController::restoreFinished,
                                                 [&](int code) { result = code; });
        controller->restoredFile = package;
        const CommandTiming::Times taken = CommandTiming::run(
            {.command = [controller] { controller->validationReturnCode(Alert::DefaultReturn); },
             .written = [&result] { return result != -100 && CommandTiming::taskFilesWritten(); },
             .watch = [controller](QObject *context, const std::function<void()> &check) {
                 QObject::connect(controller, &QABDBBackupController::restoreFinished, context, check);
             }});
        // The lambda holds a reference to this iteration's `result` and must not outlive it.
        QObject::disconnect(connection);
        if (!times.add(state, taken))
            return;
        if (result != QABDBBackupController::Restored) {
            state.SkipWithError("the restore failed");
            return;
        }
    }
    times.report(state);
}
