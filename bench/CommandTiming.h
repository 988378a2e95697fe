#pragma once

// What a user waits for after a bulk command, the event loop turning as in the program:
// - the window's answer, from the command until the first turn of the event loop after it;
// - the longest time the event loop did not turn from then until everything was written (a
//   0 ms timer counts the gaps between its ticks);
// - the time until everything was written.

#include "QuillVCalKit/Classes/QVKTaskFileBatch.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>

class CommandTiming
{
public:
    struct Times
    {
        double answerMs = 0;
        double longestStallMs = 0;
        double writtenMs = 0;
    };

    struct Steps
    {
        // What the user does.
        std::function<void()> command;
        // Once after the first turn: what happens a while after the command while the user waits
        // (a delayed selection handling brought forward on a fake clock).
        std::function<void()> answered;
        // Asked at each turn: whether everything is written; by default the task file batch's
        // writes are done.
        std::function<bool()> written;
        // After the last turn, within the clock: a wait for a writer that tells nothing to the
        // event loop (a background save joined).
        std::function<void()> joinWriters;
    };

    static bool taskFilesWritten() { return QVKTaskFileBatch::sharedInstance()->pendingCount() == 0; }

    static Times run(const Steps &steps)
    {
        Times times;
        QElapsedTimer clock;
        QEventLoop loop;
        QTimer ticks;
        ticks.setInterval(0);
        qint64 lastTick = -1;
        const std::function<bool()> written = steps.written ? steps.written : &CommandTiming::taskFilesWritten;
        QObject::connect(&ticks, &QTimer::timeout, &loop, [&] {
            const qint64 now = clock.nsecsElapsed();
            if (lastTick < 0) {
                times.answerMs = double(now) / 1e6;
                if (steps.answered)
                    steps.answered();
            } else {
                times.longestStallMs = std::max(times.longestStallMs, double(now - lastTick) / 1e6);
            }
            lastTick = clock.nsecsElapsed();
            if (written())
                loop.quit();
        });
        clock.start();
        steps.command();
        ticks.start();
        loop.exec();
        ticks.stop();
        if (steps.joinWriters)
            steps.joinWriters();
        times.writtenMs = double(clock.nsecsElapsed()) / 1e6;
        return times;
    }
};

// A benchmark's counters over its iterations: the means of "answerMs" and "writtenMs", and the
// longest stall of them all, "longestStallMs".
class CommandTimes
{
public:
    void add(const CommandTiming::Times &times)
    {
        m_sum.answerMs += times.answerMs;
        m_sum.longestStallMs += times.longestStallMs;
        m_sum.writtenMs += times.writtenMs;
        m_worstStallMs = std::max(m_worstStallMs, times.longestStallMs);
        ++m_count;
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
