#include "KillDuringSave.h"

#include <QProcess>
#include <QRandomGenerator>

namespace {

// The child's start and its saves are waited for without a bound of their own: how long they take
// depends on the machine, and CTest's timeout stops a child that hangs.
constexpr int NoBound = -1;

// The last whole line the child wrote, as a number; `previous` when there is none.
qint64 lastReported(const QByteArray &output, qint64 previous)
{
    const QList<QByteArray> lines = output.split('\n');
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        bool ok = false;
        const qint64 value = lines.at(i).toLongLong(&ok);
        // Only a line ended by its line feed was written whole.
        if (ok && i < lines.size() - 1)
            return value;
    }
    return previous;
}

} // namespace

QString KillDuringSave::run(const QString &program, const QStringList &arguments, int kills,
                            const std::function<qint64()> &readBack)
{
    qint64 stored = readBack();
    if (stored < 0)
        stored = 0;
    for (int kill = 0; kill < kills; ++kill) {
        QProcess child;
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(program, arguments + QStringList{QString::number(stored + 1)});
        if (!child.waitForStarted(NoBound))
            return QStringLiteral("cannot start %1: %2").arg(program, child.errorString());
        // The kill comes at a random moment: after the first save or a few more, while the
        // child is somewhere in the next one.
        const int saves = QRandomGenerator::global()->bounded(1, 4);
        QByteArray output;
        while (output.count('\n') < saves) {
            if (!child.waitForReadyRead(NoBound))
                return QStringLiteral("the child saved nothing: %1").arg(QString::fromLocal8Bit(child.readAllStandardError()));
            output += child.readAllStandardOutput();
        }
        child.kill();
        child.waitForFinished(NoBound);
        output += child.readAllStandardOutput();
        const qint64 last = lastReported(output, stored);
        const qint64 found = readBack();
        if (found != last && found != last + 1)
            return QStringLiteral("after kill %1 the store holds generation %2, the last completed save was %3")
                .arg(kill + 1)
                .arg(found)
                .arg(last);
        stored = found;
    }
    return {};
}
