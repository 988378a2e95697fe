#pragma once

#include "Contracts/ContractTypes.h"
#include "Kits/QuillEmailKit/QEMKSendEmailController.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// Sends messages one after the other: over the network on a worker thread, to the mail program
// on the main thread. A refused recipient does not stop it; a failure of the way out does, and
// so does cancel(), always after the message in flight, never inside one. Every message is sent
// at most once; the journal tells, per recipient, how far its message got.
class QMEKMailing : public QObject
{
    Q_OBJECT

public:
    struct Recipient
    {
        QString name;
        QString address;
        MailMessage message;
    };
    struct Entry
    {
        enum class State { Waiting, Sent, Refused, NotSent, MayHaveGoneOut };
        QString name;
        QString address;
        State state = State::Waiting;
        QString reason;
    };
    struct Plan
    {
        QList<Recipient> recipients;
        QStringList withoutAddress; // names of the contacts left out
    };

    // One personalised message per contact with a primary e-mail address, from the template
    // record: its subject, send mode (below 2 To, else Bcc), attachments and both bodies filled
    // for that contact; `sender` is the message's sender.
    static Plan plan(const QCMKEmail &templateEmail, const QList<QCKPersonPtr> &contacts, const MailAddress &sender,
                     const QDateTime &now);

    QMEKMailing(std::shared_ptr<QEMKSendEmailController> sender, QList<Recipient> recipients,
                QObject *parent = nullptr);
    // Stops after the message in flight and waits for it.
    ~QMEKMailing() override;

    // Starts sending; `finished` follows, on the main thread, once it ended.
    void start();
    // Stops after the message in flight; the others are not sent.
    void cancel();
    // cancel(), then waits until the message in flight is done (at quit).
    void stopAndWait();
    bool isRunning() const { return m_running; }
    int count() const { return int(m_recipients.size()); }
    // Safe to read once finished.
    QList<Entry> journal() const;

    // Runs on the sending thread just before message `index` goes out.
    std::function<void(int index)> willSendMessage;

signals:
    void progressed(int sent, int total);
    void finished();

private:
    void run();
    // Sends message `index`; false when the mailing must stop.
    bool sendOne(int index);
    void stopRest(int from, const QString &reason);
    void end();

    std::shared_ptr<QEMKSendEmailController> m_sender;
    QList<Recipient> m_recipients;
    mutable std::mutex m_lock;
    QList<Entry> m_journal;
    std::atomic<bool> m_cancelled{false};
    bool m_running = false;
    std::thread m_worker;
};
