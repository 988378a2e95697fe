/*
 * Checks how sendEmail() hands a message to a sender and reports back, with a recording sender in
 * place of a real one. The sender's worksOffMainThread() decides whether sendMessage() runs on a
 * worker or on the main thread, while the result callback is expected on the main thread both
 * times. Messages that cannot go out must end in a result with a reason, before the sender sees
 * them.
 */
#include "Kits/QuillEmailKit/QEMKSendEmail.h"
#include "QuillComKit/Classes/QCMKEmail.h"
#include "QuillComKit/Classes/QCMKRecordKeys.h"

#include "TestMain.h"

#include <QThread>

namespace {

// Keeps the messages it is handed and the thread each came on.
class RecordingSender : public QEMKSendEmailController
{
public:
    // The two flags are independent here; the tests combine them to stand for a mail program (main
    // thread, composes) or SMTP (worker, does not compose).
    explicit RecordingSender(bool offMainThread, bool mailProgram = false)
        : m_off(offMainThread), m_mailProgram(mailProgram)
    {
    }
    Result sendMessage(const MailMessage &message) override
    {
        messages.append(message);
        // With a worker this is written off the main thread and without a lock, so the tests read
        // the fields only after the result has come back.
        onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        return {State::Sent, {}};
    }
    bool worksOffMainThread() const override { return m_off; }
    bool composesInMailProgram() const override { return m_mailProgram; }

    QList<MailMessage> messages;
    bool onMainThread = false;

private:
    bool m_off;
    bool m_mailProgram;
};

// An empty argument leaves its property unset instead of storing an empty value. Setter results
// are dropped, so trouble with an address shows only in what sendEmail() reports.
std::unique_ptr<QCMKEmail> email(const QStringList &to, const QString &from)
{
    auto mail = std::make_unique<QCMKEmail>();
    if (!to.isEmpty())
        (void)mail->setValueForProperty(to, kQCMKEmailRecipientsProperty);
    if (!from.isEmpty())
        (void)mail->setValueForProperty(from, kQCMKEmailSenderProperty);
    return mail;
}

} // namespace

class TestQEMKSendEmail : public QObject
{
    Q_OBJECT

private slots:
    void handsTheMessageToTheChosenSender_data()
    {
        QTest::addColumn<bool>("offMainThread");
        QTest::newRow("mail program, main thread") << false;
        QTest::newRow("SMTP, worker") << true;
    }

    void handsTheMessageToTheChosenSender()
    {
        QFETCH(bool, offMainThread);
        auto sender = std::make_shared<RecordingSender>(offMainThread, !offMainThread);
        QList<QEMKSendEmailController::Result> results;
        bool doneOnMainThread = false;
        // The e-mail is a temporary that dies at the end of this statement, possibly while the
        // worker is still busy, so sendEmail() must have taken what it needs before it returns.
        QEMKSendEmail::sendEmail(*email({QStringLiteral("ann@example.org")}, QStringLiteral("me@example.org")), sender,
                                 [&](const QEMKSendEmailController::Result &result) {
                                     results.append(result);
                                     // thread() is the test object's thread, which is the main
                                     // one.
                                     doneOnMainThread = QThread::currentThread() == thread();
                                 });
        // Runs the event loop while waiting, without which a result posted from the worker would
        // not be delivered.
        QTRY_COMPARE(results.size(), 1);
        QVERIFY(results.first().ok());
        QVERIFY(doneOnMainThread);
        QCOMPARE(sender->onMainThread, !offMainThread);
        QCOMPARE(sender->messages.size(), 1);
        QCOMPARE(sender->messages.first().to.first().address, QStringLiteral("ann@example.org"));
    }

    void nothingLeavesWithoutAWayOrAValidMessage_data()
    {
        QTest::addColumn<bool>("withSender");
        QTest::addColumn<QStringList>("to");
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("state");
        const QStringList ann{QStringLiteral("ann@example.org")};
        QTest::newRow("no way out") << false << ann << QStringLiteral("me@example.org")
                                    << int(QEMKSendEmailController::State::NotSent);
        QTest::newRow("no recipient") << true << QStringList() << QStringLiteral("me@example.org")
                                      << int(QEMKSendEmailController::State::Refused);
        // Has an @ but starts with a hyphen, like a command-line option; a check for the @ alone
        // would let it through.
        QTest::newRow("invalid recipient") << true << QStringList{QStringLiteral("-oProxy@x")} << QStringLiteral("me@example.org")
                                           << int(QEMKSendEmailController::State::Refused);
        // This sender does not compose in a mail program, so nothing later could supply the
        // missing From address.
        QTest::newRow("SMTP without a sender") << true << ann << QString() << int(QEMKSendEmailController::State::Refused);
    }

    void nothingLeavesWithoutAWayOrAValidMessage()
    {
        QFETCH(bool, withSender);
        QFETCH(QStringList, to);
        QFETCH(QString, from);
        QFETCH(int, state);
        // A null sender means no way to send is set up. That gives NotSent, while a faulty message
        // gives Refused.
        auto sender = withSender ? std::make_shared<RecordingSender>(false) : nullptr;
        QList<QEMKSendEmailController::Result> results;
        QEMKSendEmail::sendEmail(*email(to, from), sender,
                                 [&](const QEMKSendEmailController::Result &result) { results.append(result); });
        // Compared at once, without running the event loop: these failures are reported before
        // sendEmail() returns, and exactly once.
        QCOMPARE(results.size(), 1);
        QCOMPARE(int(results.first().state), state);
        QVERIFY(!results.first().reason.isEmpty());
        if (sender)
            QVERIFY(sender->messages.isEmpty());
    }
};

CW_TEST_MAIN(TestQEMKSendEmail)
#include "tst_QEMKSendEmail.moc"
