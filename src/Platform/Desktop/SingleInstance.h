#pragma once

#include "Platform/Expected.h"

#include <QHash>
#include <QObject>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

// One running program per user. start() either makes this process the running instance, which
// holds the per-user lock for as long as it lives and listens on a per-user local socket, or
// hands the documents of this launch (or a plain reopen when there are none) to the instance
// already running, after which the caller exits. While a live instance holds the lock, a launch
// never becomes a second program, even when that instance does not answer. An instance that is
// quitting says so in its lock file (markQuitting): a launch then waits for it to end and runs
// in its place, documents and all, or hands them to the launch that took its place first. Both ends check that the other belongs to the same user. Call
// it first thing at start, before anything touches the program's files or its temporary folder.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    // Running: this process holds the lock. NotAnswering: a live instance holds it but did not
    // take the hand-over in time; the caller tells the user and exits.
    enum class Role { Running, HandedOver, NotAnswering };

    // $XDG_RUNTIME_DIR/com.cobaltwren.Cardwell.instance, or a per-user name in the temporary
    // folder when there is no runtime folder.
    static QString defaultSocketPath();
    // The launch arguments as absolute document paths; a missing one is logged and left out, and
    // its reason appended to `errors`.
    static QStringList documentArguments(const QStringList &arguments, QStringList *errors = nullptr);

    explicit SingleInstance(QString socketPath = defaultSocketPath(), QObject *parent = nullptr);
    ~SingleInstance() override;

    Expected<Role> start(const QStringList &documents);

    // Whether this process holds the lock: it is then the only running instance.
    bool holdsLock() const { return m_lockFd >= 0; }
    // How long a launch waits for the running instance to take its hand-over.
    void setAnswerTimeout(int msecs) { m_answerTimeoutMs = msecs; }
    // How long a launch waits for a quitting instance to end.
    void setQuitTimeout(int msecs) { m_quitTimeoutMs = msecs; }

    // The running instance begins its quit: it takes no more hand-overs, and later launches wait
    // for its end.
    void markQuitting();

signals:
    // In the running instance, once per document of a later launch, in their order.
    void openDocumentRequested(const QString &path);
    // In the running instance, when a later launch named no document.
    void reopenRequested();

private:
    enum class HandOver { Done, NotAnswering, Quitting, Failed };
    HandOver handOver(const QStringList &documents, int timeoutMs, QString &error);
    bool listen(QString &error);
    void accept();
    void receive(QLocalSocket *socket);

    enum class Lock { Taken, HeldByAnother, Unusable };
    Lock lock(QString &error);
    QString lockPath() const;
    // Whether the holder of the lock has said it is quitting.
    bool holderIsQuitting() const;

    QString m_socketPath;
    int m_lockFd = -1;
    int m_answerTimeoutMs = 5000;
    int m_quitTimeoutMs = 60000;
    QLocalServer *m_server = nullptr;
    QHash<QLocalSocket *, QByteArray> m_pending;
};
