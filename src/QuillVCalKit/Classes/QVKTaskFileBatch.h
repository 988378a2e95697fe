#pragma once

#include "QuillVCalKit/Classes/QVKGlobal.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

// The files of many tasks changed at once (their display pages, their search-metadata files),
// written a slice at a time between turns of the event loop, so that a change of thousands of
// tasks does not hold the window. Both kinds are caches made again when lost; what is still
// pending when the application quits is written then.
//
// A file is named by its path: scheduling it again replaces the pending write, and a write or
// removal made at once by its owner cancels it, so an older content never lands over a newer
// one. Whoever shows a file finishes its pending write first. Main thread only.
class QVK_EXPORT QVKTaskFileBatch : public QObject
{
    Q_OBJECT

public:
    static QVKTaskFileBatch *sharedInstance();

    // `write` makes the file at `path`, at a later turn of the event loop.
    void schedule(const QString &path, std::function<void()> write);
    void cancel(const QString &path);
    // Runs the pending write of `path` now; false when none was pending.
    bool finish(const QString &path);
    void finishAll();
    qsizetype pendingCount() const { return m_pending.size(); }

signals:
    // Nothing is pending any longer.
    void finished();

private:
    explicit QVKTaskFileBatch(QObject *parent = nullptr);
    void writeSlice();
    void askForTurn();
    void settle();

    QHash<QString, std::function<void()>> m_pending;
    QList<QString> m_order; // paths as first scheduled; a path no longer pending is passed over
    qsizetype m_next = 0;
    bool m_turnAsked = false;
};
