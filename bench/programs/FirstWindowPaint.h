#pragma once

// What the start-up programs share: they write "painted <milliseconds from main> <peak MiB>" on
// their standard output once the first main window shown has been exposed and painted, then
// leave as the program would.

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QMainWindow>
#include <QWindow>

#include <cstdio>
#include <functional>

class FirstWindowPaint : public QObject
{
public:
    // `leave` runs once the line is written.
    FirstWindowPaint(const QElapsedTimer &sinceMain, std::function<void()> leave)
        : m_sinceMain(sinceMain), m_leave(std::move(leave))
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A widget window paints while it handles its first expose: what is queued after it runs
        // once the window is on screen.
        if (event->type() == QEvent::Expose && !m_seen && isMainWindow(watched)) {
            m_seen = true;
            QMetaObject::invokeMethod(this, [this] { report(); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    static bool isMainWindow(QObject *watched)
    {
        const auto *window = qobject_cast<QWindow *>(watched);
        if (!window || !window->isExposed())
            return false;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<QMainWindow *>(widget) && widget->windowHandle() == window)
                return true;
        }
        return false;
    }

    // VmHWM of /proc/self/status, in MiB.
    static double peakMiB()
    {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return 0;
        for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
        }
        return 0;
    }

    void report()
    {
        std::printf("painted %.3f %.1f\n", double(m_sinceMain.nsecsElapsed()) / 1e6, peakMiB());
        std::fflush(stdout);
        m_leave();
    }

    const QElapsedTimer &m_sinceMain;
    std::function<void()> m_leave;
    bool m_seen = false;
};
