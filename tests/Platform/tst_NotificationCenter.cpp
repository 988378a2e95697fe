/*
 * Exercises NotificationCenter with local centers and handlers that note what reached them. An
 * observation pairs an observer with a name and a sender, either of which can be left open, and
 * posting runs the matching handlers before it returns, on the posting thread. The other tests
 * cover what ends an observation: removal by observer or by name and sender, also in the middle of
 * a delivery, and the death of the observer or the sender. The handlers capture locals by
 * reference, which works because each center is itself local to its test.
 */
#include "Platform/NotificationCenter.h"
#include "TestMain.h"

#include <QThread>

class TestNotificationCenter : public QObject
{
    Q_OBJECT

private slots:
    void matchesByNameAndSender()
    {
        NotificationCenter center;
        QObject observer, senderA, senderB;
        QStringList seen;
        center.addObserver(&observer, QStringLiteral("Changed"), nullptr, [&](const Notification &n) { seen << QStringLiteral("any:") + n.name; });
        center.addObserver(&observer, QStringLiteral("Changed"), &senderA, [&](const Notification &) { seen << QStringLiteral("fromA"); });
        // With QString() as the name, this handler receives whatever senderB posts.
        center.addObserver(&observer, QString(), &senderB, [&](const Notification &n) { seen << QStringLiteral("allOfB:") + n.name; });

        center.postNotification(QStringLiteral("Changed"), &senderA);
        // The two handlers run in the order in which they were added; the one bound to senderB
        // stays silent.
        QCOMPARE(seen, (QStringList{QStringLiteral("any:Changed"), QStringLiteral("fromA")}));
        seen.clear();
        center.postNotification(QStringLiteral("Other"), &senderB);
        QCOMPARE(seen, QStringList{QStringLiteral("allOfB:Other")});
        seen.clear();
        // A post without a sender reaches the handler open to any sender, but not the one tied to
        // senderA.
        center.postNotification(QStringLiteral("Changed"));
        QCOMPARE(seen, QStringList{QStringLiteral("any:Changed")});
    }

    void userInfoArrives()
    {
        NotificationCenter center;
        QObject observer;
        QVariantMap received;
        center.addObserver(&observer, QStringLiteral("LabelChanged"), nullptr, [&](const Notification &n) { received = n.userInfo; });
        center.postNotification(QStringLiteral("LabelChanged"), nullptr, {{QStringLiteral("LabelUids"), QStringList{QStringLiteral("1")}}});
        QCOMPARE(received.value(QStringLiteral("LabelUids")).toStringList(), QStringList{QStringLiteral("1")});
    }

    void removalDuringDelivery()
    {
        NotificationCenter center;
        QObject first, second, third;
        QStringList seen;
        center.addObserver(&first, QStringLiteral("N"), nullptr, [&](const Notification &) {
            seen << QStringLiteral("first");
            center.removeObserver(&first);  // itself
            center.removeObserver(&second); // one still to come
            // An observer added while a notification is being delivered must wait for the next
            // post.
            center.addObserver(&third, QStringLiteral("N"), nullptr, [&](const Notification &) { seen << QStringLiteral("third"); });
        });
        center.addObserver(&second, QStringLiteral("N"), nullptr, [&](const Notification &) { seen << QStringLiteral("second"); });
        center.postNotification(QStringLiteral("N"));
        // `second` was still to come when it was removed, so its registration has to be checked
        // again just before its turn; a plain copy of the list taken at the start would still call
        // it.
        QCOMPARE(seen, QStringList{QStringLiteral("first")});
        seen.clear();
        center.postNotification(QStringLiteral("N"));
        QCOMPARE(seen, QStringList{QStringLiteral("third")});
    }

    void removeByNameAndSender()
    {
        NotificationCenter center;
        QObject observer, sender;
        int a = 0, b = 0;
        center.addObserver(&observer, QStringLiteral("A"), &sender, [&](const Notification &) { ++a; });
        center.addObserver(&observer, QStringLiteral("B"), nullptr, [&](const Notification &) { ++b; });
        // Removal takes out only the observation with this name and sender; the same observer's
        // "B" goes on working.
        center.removeObserver(&observer, QStringLiteral("A"), &sender);
        center.postNotification(QStringLiteral("A"), &sender);
        center.postNotification(QStringLiteral("B"));
        QCOMPARE(a, 0);
        QCOMPARE(b, 1);
    }

    void destroyedObserversAndSendersAreForgotten()
    {
        NotificationCenter center;
        int calls = 0;
        auto *observer = new QObject;
        center.addObserver(observer, QStringLiteral("N"), nullptr, [&](const Notification &) { ++calls; });
        // The center has to notice the destruction by itself, as removeObserver is not called.
        delete observer;
        center.postNotification(QStringLiteral("N"));
        QCOMPARE(calls, 0);

        QObject keeper;
        auto *sender = new QObject;
        center.addObserver(&keeper, QStringLiteral("N"), sender, [&](const Notification &) { ++calls; });
        delete sender;
        auto *newcomer = new QObject; // may reuse the address of the dead sender
        center.postNotification(QStringLiteral("N"), newcomer);
        delete newcomer;
        // The observation must be dropped along with its sender. If the sender were merely set to
        // null, the handler would match any sender, and this post would reach it.
        QCOMPARE(calls, 0);
    }

    void deliveredOnThePostingThread()
    {
        NotificationCenter center;
        QObject observer;
        QThread *deliveredOn = nullptr;
        center.addObserver(&observer, QStringLiteral("N"), nullptr, [&](const Notification &) { deliveredOn = QThread::currentThread(); });
        QThread *worker = QThread::create([&] { center.postNotification(QStringLiteral("N")); });
        worker->start();
        // wait returns once the worker has finished, so `deliveredOn` can then be read without a
        // lock.
        QVERIFY(worker->wait(10000));
        // `observer` belongs to the main thread, yet its handler runs on the worker: delivery is
        // not queued to the observer's thread, so a handler must cope with the thread of whoever
        // posts.
        QCOMPARE(deliveredOn, worker);
        delete worker;
    }

    void defaultCenterIsShared()
    {
        QVERIFY(NotificationCenter::defaultCenter());
        // Two calls must give the same object, or posts and observers in different places would
        // miss each other.
        QCOMPARE(NotificationCenter::defaultCenter(), NotificationCenter::defaultCenter());
    }
};

CW_TEST_MAIN(TestNotificationCenter)
#include "tst_NotificationCenter.moc"
