#pragma once

// What a user waits for after a bulk command, the event loop turning as in the program:
// - the window's answer, from the command until the first turn of the event loop after it;
// - the longest time the event loop did not turn from the command until everything was written,
//   the command's own hold included, read from how late the ticks of a periodic timer come (to
//   within its period);
// - the time until everything was written.
// While it waits the loop sleeps as the program idles, woken only by events: whether everything
// is written is asked when a writer says it has finished and whenever the loop is about to
// sleep, never by turning the loop for nothing (which would take the only free core from the
// writers). A wait that never ends fails the benchmark after WaitCeilingMs.
//
// The benchmarks' own check sets CARDWELL_BENCH_PLANTED_STALL_MS: the main thread then stalls that
// many milliseconds at the first turn, once the answer is taken, which the longest stall must
// count.

#include "QuillVCalKit/Classes/QVKTaskFileBatch.h"

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>

class CommandTiming
{
public:
    // The period of the ticks whose lateness measures the stalls.
    static constexpr int TickMs = 5;
    static constexpr int WaitCeilingMs = 10 * 60 * 1000;

    struct Times
    {
        double answerMs = 0;
        double longestStallMs = 0;
        double writtenMs = 0;
        bool ended = true; // false: not everything was written within WaitCeilingMs
    };

    struct Steps
    {
        // What the user does.
        std::function<void()> command = {};
        // Once after the first turn: what happens a while after the command while the user waits
        // (a delayed selection handling brought forward on a fake clock).
        std::function<void()> answered = {};
        // Whether everything is written; by default the task file batch's writes are done.
        // Asked from the first turn on, as said above.
        std::function<bool()> written = {};
        // Connects `check` to the signals that tell the end of what `written` waits for, besides
        // the task file batch's finished() (a background save's end).
        std::function<void(QObject *context, const std::function<void()> &check)> watch = {};
        // After the wait, within the clock: a wait for a writer that tells nothing to the event
        // loop (a background save joined).
        std::function<void()> joinWriters = {};
    };

    static bool taskFilesWritten() { return QVKTaskFileBatch::sharedInstance()->pendingCount() == 0; }

    static Times run(const Steps &steps)
    {
        Times times;
        const std::function<bool()> written = steps.written ? steps.written : &CommandTiming::taskFilesWritten;
        QEventLoop loop;
        QObject waiting; // what the loop's handlers hang on: gone with the wait
        QElapsedTimer clock;
        QTimer firstTurn;
        firstTurn.setSingleShot(true);
        firstTurn.setInterval(0);
        QTimer ticks;
        ticks.setTimerType(Qt::PreciseTimer);
        ticks.setInterval(TickMs);
        qint64 lastTick = -1;
        bool answered = false;
        const auto noteStall = [&] {
            const qint64 now = clock.nsecsElapsed();
            times.longestStallMs = std::max(times.longestStallMs, double(now - lastTick) / 1e6 - TickMs);
            return now;
        };
        const auto check = [&] {
            if (!answered || !written())
                return;
            noteStall(); // the stretch since the last tick
            loop.quit();
        };
        QObject::connect(&firstTurn, &QTimer::timeout, &waiting, [&] {
            times.answerMs = double(clock.nsecsElapsed()) / 1e6;
            times.longestStallMs = times.answerMs; // the command's own hold
            answered = true;
            if (steps.answered)
                steps.answered();
            lastTick = clock.nsecsElapsed();
            ticks.start();
            stall(plantedStallMs());
            check();
        });
        QObject::connect(&ticks, &QTimer::timeout, &waiting, [&] { lastTick = noteStall(); });
        QObject::connect(QVKTaskFileBatch::sharedInstance(), &QVKTaskFileBatch::finished, &waiting, check);
        if (steps.watch)
            steps.watch(&waiting, check);
        QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &waiting, check);
        QTimer::singleShot(WaitCeilingMs, &waiting, [&] {
            times.ended = false;
            loop.quit();
        });
        clock.start();
        steps.command();
        firstTurn.start();
        loop.exec();
        ticks.stop();
        if (steps.joinWriters)
            steps.joinWriters();
        times.writtenMs = double(clock.nsecsElapsed()) / 1e6;
        return times;
    }

private:
    static int plantedStallMs() { return qEnvironmentVariableIntValue("CARDWELL_BENCH_PLANTED_STALL_MS"); }

    // The main thread held, the event loop with it.
    static void stall(int ms)
    {
        if (ms > 0)
            QThread::msleep(ms);
    }
};

// A benchmark's counters over its iterations: the means of "answerMs" and "writtenMs", and the
// longest stall of them all, "longestStallMs".
class CommandTimes
{
public:
    // One iteration's times, its manual time the time until everything was written; false (the
    // benchmark failed) when it never was.
    bool add(benchmark::State &state, const CommandTiming::Times &times)
    {
        if (!times.ended) {
            state.SkipWithError("not everything was written within the ceiling of the wait");
            return false;
        }
        state.SetIterationTime(times.writtenMs / 1e3);
        m_sum.answerMs += times.answerMs;
        m_sum.writtenMs += times.writtenMs;
        m_worstStallMs = std::max(m_worstStallMs, times.longestStallMs);
        ++m_count;
        return true;
    }

    void report(benchmark::State &state) const
    {
        const double runs = double(std::max(m_count, 1));
        state.counters["answerMs"] = m_sum.answerMs / runs;
        state.counters["longestStallMs"] = m_worstStallMs;
        state.counters["writtenMs"] = m_sum.writtenMs / runs;
    }

private:
    CommandTiming::Times m_sum;
    double m_worstStallMs = 0;
    int m_count = 0;
};
