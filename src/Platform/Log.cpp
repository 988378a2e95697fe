/*
 * Turns each message into a single line and passes it to the installed sink, or to standard error
 * when there is none. One mutex guards both the sink and the output, so lines from different
 * threads do not mix.
 */
#include "Platform/Log.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>

#include <cstdio>
#include <unistd.h>

namespace {

QMutex &logMutex()
{
    static QMutex mutex;
    return mutex;
}

Log::Sink &currentSink()
{
    static Log::Sink sink;
    return sink;
}

// Keeps one failure on one line whatever the text carries.
QString oneLine(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        // A line feed becomes the two characters "\n", and a tab (0x09) becomes "\x09".
        // Backslashes already in the text stay as they are.
        if (c == u'\n')
            out += QLatin1String("\\n");
        else if (c == u'\r')
            out += QLatin1String("\\r");
        else if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

} // namespace

void Log::line(const QString &text)
{
    const QString clean = oneLine(text);
    QMutexLocker lock(&logMutex());
    if (currentSink()) {
        // The sink runs with the mutex held, so it must not call Log::line or Log::setSink: the
        // mutex is not recursive and the thread would block itself.
        currentSink()(clean);
        return;
    }
    const QString name = QCoreApplication::applicationName().isEmpty() ? QStringLiteral("cardwell")
                                                                       : QCoreApplication::applicationName();
    // The message is filled in last, so a "%1" inside it is not taken for a placeholder.
    const QByteArray out = QStringLiteral("%1[%2]: %3\n").arg(name).arg(::getpid()).arg(clean).toUtf8();
    std::fwrite(out.constData(), 1, size_t(out.size()), stderr);
    std::fflush(stderr);
}

void Log::setSink(Sink sink)
{
    // Waits for a line being written; once this returns, the previous sink is not called again.
    QMutexLocker lock(&logMutex());
    currentSink() = std::move(sink);
}
