#include "LogCapture.h"
#include "TestMain.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Plugins/AddressBook/Controllers/AddressBookSaver.h"

#include <QScopeGuard>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>

class tst_AddressBookSaver : public QObject
{
    Q_OBJECT

private slots:
    void requestsDuringASaveGiveOneMore()
    {
        QSemaphore started;
        QSemaphore gate;
        std::atomic<int> saves = 0;
        std::atomic<int> running = 0;
        std::atomic<int> mostAtOnce = 0;
        {
            AddressBookSaver saver([&] {
                const int now = ++running;
                mostAtOnce = std::max(mostAtOnce.load(), now);
                ++saves;
                started.release();
                gate.acquire();
                --running;
                return Status::success();
            });
            saver.requestSave();
            started.acquire(); // the first save runs
            saver.requestSave();
            saver.requestSave();
            saver.requestSave();
            gate.release(3); // the first, the one more, and the last at quit
            QVERIFY(saver.saveNow()); // after the first, on this thread
            QVERIFY(saves.load() >= 2);
        } // the one more, waited for
        QCOMPARE(saves.load(), 3);
        QCOMPARE(mostAtOnce.load(), 1);
    }

    // Told once on the main thread when the background saves are over, the one more included,
    // and never before.
    void theEndOfTheBackgroundSavesIsTold()
    {
        QSemaphore started;
        QSemaphore gate;
        AddressBookSaver saver([&] {
            started.release();
            gate.acquire();
            return Status::success();
        });
        const auto unblock = qScopeGuard([&gate] { gate.release(3); }); // a failed check leaves no save waiting
        int told = 0;
        saver.setIdleHandler([&told] {
            QVERIFY(QThread::currentThread() == QCoreApplication::instance()->thread());
            ++told;
        });
        QVERIFY(!saver.isSaving());
        saver.requestSave();
        started.acquire();
        saver.requestSave(); // one more, after the running one
        QVERIFY(saver.isSaving());
        gate.release();
        started.acquire(); // the one more runs
        QCoreApplication::processEvents();
        QVERIFY(saver.isSaving());
        QCOMPARE(told, 0);
        gate.release();
        QTRY_COMPARE(told, 1);
        QVERIFY(!saver.isSaving());
        gate.release(); // for the save saveNow makes on this thread, which tells nothing
        QVERIFY(saver.saveNow());
        QCoreApplication::processEvents();
        QCOMPARE(told, 1);
    }

    void aFailureIsLoggedAndToldOnce()
    {
        LogCapture log;
        int told = 0;
        {
            AddressBookSaver saver([] { return Status::failure(QStringLiteral("disk full")); });
            saver.setFailureHandler([&told](const QString &reason) {
                QCOMPARE(reason, QStringLiteral("disk full"));
                ++told;
            });
            saver.requestSave();
            QVERIFY(!saver.saveNow());
        } // the worker, which reports once its save is over, waited for
        QCoreApplication::processEvents(); // the worker's report was queued before it ended
        QCOMPARE(told, 1);
        QCOMPARE(log.lines().filter(QStringLiteral("cannot save the address book: disk full")).size(), 2);
    }

    // Each save that succeeds tells, on the main thread, the last edit noted before it began:
    // an edit noted while it runs waits for the next save.
    void aSaveTellsTheEditsItHolds()
    {
        QSemaphore started;
        QSemaphore gate;
        std::atomic<bool> failing = false;
        QList<quint64> told;
        {
            AddressBookSaver saver([&] {
                started.release();
                gate.acquire();
                return failing ? Status::failure(QStringLiteral("disk full")) : Status::success();
            });
            saver.setSavedHandler([&told](quint64 notedUpTo) { told.append(notedUpTo); });
            QCOMPARE(saver.noteEdit(), quint64(1));
            saver.requestSave();
            started.acquire(); // the save has begun
            QCOMPARE(saver.noteEdit(), quint64(2));
            gate.release();
            QTRY_COMPARE(told, QList<quint64>{1});
            failing = true;
            gate.release();
            QVERIFY(!saver.saveNow());
            failing = false;
            gate.release();
            QVERIFY(saver.saveNow()); // on the main thread: told at once
            QCOMPARE(told, (QList<quint64>{1, 2}));
        }
        QCoreApplication::processEvents();
        QCOMPARE(told, (QList<quint64>{1, 2}));
    }

    // A commit counts edits kept beside the book as on the disk: it does not wait on the book
    // again while they are all kept, and tries it once more after a new edit.
    void aCommitDoesNotWaitOnTheBookWhileItsEditsAreKept()
    {
        LogCapture log;
        int saves = 0;
        bool kept = false;
        AddressBookSaver saver(
            [&] {
                ++saves;
                return Status::failure(QStringLiteral("database is locked"));
            },
            [&kept] { return kept; });
        QVERIFY(!saver.commit()); // nothing kept yet
        kept = true;
        QVERIFY(saver.commit());
        QVERIFY(saver.commit());
        QCOMPARE(saves, 1);
        QVERIFY(!saver.saveNow()); // the book itself is still not written
        QCOMPARE(saves, 2);
        kept = false; // an edit since
        QVERIFY(!saver.commit());
        QCOMPARE(saves, 3);
    }

    // A store that names contacts commits the book first: a save that fails there but keeps its
    // changes in the journal lets that store go on at once, the failure logged and told once
    // however many commits meet it.
    void aCommitWhoseFailedSaveKeptTheChangesGoesOn()
    {
        LogCapture log;
        int saves = 0;
        bool kept = false;
        QStringList told;
        AddressBookSaver saver(
            [&] {
                ++saves;
                kept = true; // the journal beside the book takes what the book could not
                return Status::failure(QStringLiteral("database is locked"));
            },
            [&kept] { return kept; });
        saver.setFailureHandler([&told](const QString &reason) { told.append(reason); });
        QVERIFY(saver.commit());
        QCOMPARE(saves, 1);
        QCOMPARE(log.lines().filter(QStringLiteral("cannot save the address book: database is locked")).size(), 1);
        kept = false; // an edit since
        QVERIFY(saver.commit());
        QCOMPARE(saves, 2);
        QCOMPARE(log.lines().filter(QStringLiteral("cannot save the address book: database is locked")).size(), 2);
        QCoreApplication::processEvents(); // the telling is queued for the main thread
        QCOMPARE(told, QStringList{QStringLiteral("database is locked")});
    }

    void editThenQuitAtOnceKeepsTheEdit()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("AddressBook.sqlite"));
        {
            QCKAddressBook book(path);
            AddressBookSaver saver([&book] { return book.save(); });
            QCKPersonPtr first = QCKPerson::create();
            first->setValueForProperty(QStringLiteral("Ann"), kABFirstNameProperty);
            QVERIFY(book.addRecord(first));
            saver.requestSave();
            QCKPersonPtr second = QCKPerson::create();
            second->setValueForProperty(QStringLiteral("Bob"), kABFirstNameProperty);
            QVERIFY(book.addRecord(second));
            QVERIFY(saver.saveNow());
        }
        QCKAddressBook reopened(path);
        QStringList names;
        for (const QCKPersonPtr &person : reopened.people())
            names << person->valueForProperty(kABFirstNameProperty).toString();
        names.sort();
        QCOMPARE(names, (QStringList{QStringLiteral("Ann"), QStringLiteral("Bob")}));
    }
};

CW_TEST_MAIN(tst_AddressBookSaver)
#include "tst_AddressBookSaver.moc"
