#include "Modules/Metadata/QABMetadataCheckerController.h"

#include "Contracts/ClassNames.h"
#include "Contracts/Communications.h"
#include "Contracts/Shell.h"
#include "FakeClock.h"
#include "Platform/ClassRegistry.h"
#include "Widgets/QABMainWindow.h"

#include "TestMain.h"

#include <QDialog>
#include <QDir>
#include <QPointer>
#include <QProgressBar>
#include <QScopeGuard>

using Keeper = QABMetadataCheckerController::Keeper;

namespace {

// Calls, chats, documents, faxes, then the task store, with the counts given; each writes at once
// and notes its name.
QList<Keeper> keepers(const QList<qint64> &counts, QStringList &created)
{
    const QStringList names{QStringLiteral("calls"), QStringLiteral("chats"), QStringLiteral("documents"),
                            QStringLiteral("faxes"), QStringLiteral("tasks")};
    QList<Keeper> list;
    for (int i = 0; i < names.size(); ++i) {
        const QString name = names.at(i);
        const qint64 count = counts.at(i);
        list.append({name, name == QLatin1String("tasks"), [count] { return count; },
                     [&created, name](const std::function<void()> &done) {
                         created << name;
                         done();
                     }});
    }
    return list;
}

// Stands in for the shell, with its main window.
class FakeShell : public QObject, public MainWindowController
{
public:
    QABMainWindow window;

    QABMainWindow *mainWindow() const override { return const_cast<QABMainWindow *>(&window); }
    QLineEdit *searchTextField() const override { return nullptr; }
    void tintin(const QString &) override {}
    void resetSearch() override {}
    void enableSearchTextField() override {}
    void findActivated(QObject *) override {}
    void disableSearchTextField() override {}
    void reloadMainWindow() override {}
    void displayBadgeWithNumber(const QString &) override {}
};

} // namespace

// Stands in for a record manager.
class FakeKeeper : public QObject, public MetadataKeeper
{
    Q_OBJECT

public:
    explicit FakeKeeper(unsigned missing) : missing(missing) {}
    unsigned checkMetadataFiles() override { return missing; }
    bool createLackingMetadataFiles() override
    {
        ++created;
        missing = 0;
        return true;
    }
    unsigned missing;
    int created = 0;
};

class TestQABMetadataCheckerController : public QObject
{
    Q_OBJECT

private slots:
    // Every keeper that lacks files writes, in order, one at a turn of the event loop; a check
    // that ends within a second shows no panel, however many files it wrote.
    void counts_data()
    {
        QTest::addColumn<QList<qint64>>("counts"); // calls, chats, documents, faxes, tasks
        QTest::addColumn<QStringList>("created");
        QTest::newRow("150 calls and 50 tasks") << QList<qint64>{150, 0, 0, 0, 50} << QStringList{"calls", "tasks"};
        QTest::newRow("199 in all") << QList<qint64>{100, 0, 0, 99, 0} << QStringList{"calls", "faxes"};
        QTest::newRow("nothing missing: nobody asked") << QList<qint64>{0, 0, 0, 0, 0} << QStringList{};
        QTest::newRow("tasks -4: neither counted nor asked") << QList<qint64>{203, 0, 0, 0, -4} << QStringList{"calls"};
        QTest::newRow("every keeper, in order") << QList<qint64>{1, 2, 3, 4, 5}
                                                << QStringList{"calls", "chats", "documents", "faxes", "tasks"};
    }

    void counts()
    {
        QFETCH(QList<qint64>, counts);
        QFETCH(QStringList, created);
        FakeClock clock(QDateTime(QDate(2026, 3, 10), QTime(12, 0)));
        QABMetadataCheckerController checker;
        QStringList asked;
        checker.startCheckingKeepers(keepers(counts, asked));
        QTRY_COMPARE(asked, created);
        clock.advance(QABMetadataCheckerController::PanelDelayMsecs);
        QCoreApplication::processEvents();
        QVERIFY(!checker.metadataCheckerPanel);
    }

    // A keeper that writes on a worker (the task store) holds the next one until it is done, even
    // when the checker that began the check is gone meanwhile. From 200 missing files on, a
    // writing that lasts a second shows the panel over the main window until the end.
    void aKeeperDoneLaterKeepsThePanelUp_data()
    {
        QTest::addColumn<qint64>("missing");
        QTest::addColumn<bool>("panel");
        QTest::newRow("300 missing: panel") << qint64(300) << true;
        QTest::newRow("199 missing: none") << qint64(198) << false;
    }
    void aKeeperDoneLaterKeepsThePanelUp()
    {
        QFETCH(qint64, missing);
        QFETCH(bool, panel);
        FakeClock clock(QDateTime(QDate(2026, 3, 10), QTime(12, 0)));
        FakeShell shell;
        ClassRegistry::registerObject<FakeShell, MainWindowController>(ClassName::QABController, &shell);
        const auto unregister = qScopeGuard([] { ClassRegistry::unregisterClass(ClassName::QABController); });
        shell.window.resize(900, 600);
        shell.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shell.window));

        std::function<void()> tasksDone;
        QStringList created;
        QList<Keeper> list{
            {QStringLiteral("tasks"), true, [missing] { return missing; },
             [&](std::function<void()> done) {
                 created << QStringLiteral("tasks");
                 tasksDone = std::move(done);
             }},
            {QStringLiteral("after"), false, [] { return qint64(1); },
             [&](const std::function<void()> &done) {
                 created << QStringLiteral("after");
                 done();
             }},
        };
        {
            QABMetadataCheckerController checker;
            checker.startCheckingKeepers(list);
        }
        QCOMPARE(created, QStringList{QStringLiteral("tasks")});
        QVERIFY(tasksDone);
        // Nothing within the second.
        clock.advance(QABMetadataCheckerController::PanelDelayMsecs - 1);
        QCoreApplication::processEvents();
        QVERIFY(!shell.window.findChild<QDialog *>(QStringLiteral("QABMetadataChecker")));
        clock.advance(1);
        QPointer<QDialog> shown;
        if (panel) {
            QTRY_VERIFY((shown = shell.window.findChild<QDialog *>(QStringLiteral("QABMetadataChecker"))));
            QTRY_VERIFY(shown->isVisible());
            QVERIFY(QTest::qWaitForWindowExposed(shown));
            QCOMPARE(shown->parentWidget(), &shell.window);
            QVERIFY(shown->findChild<QProgressBar *>()->maximum() == 0);
            QDir(SCREENSHOTS).mkpath(QStringLiteral("."));
            QVERIFY(shown->grab().save(QStringLiteral(SCREENSHOTS "/metadata-checker-panel.png")));
        } else {
            QCoreApplication::processEvents();
            QVERIFY(!shell.window.findChild<QDialog *>(QStringLiteral("QABMetadataChecker")));
        }
        tasksDone();
        QTRY_COMPARE(created, (QStringList{QStringLiteral("tasks"), QStringLiteral("after")}));
        if (panel) {
            QTRY_VERIFY(!shown); // closed and let go with the check
        }
    }

    // Made by name, it asks the record managers the registry holds.
    void registeredKeepers()
    {
        FakeKeeper calls(3);
        FakeKeeper faxes(0);
        ClassRegistry::registerObject<FakeKeeper, MetadataKeeper>(QString::fromLatin1(ClassName::QCMKCallManager), &calls);
        ClassRegistry::registerObject<FakeKeeper, MetadataKeeper>(QString::fromLatin1(ClassName::QCMKFaxManager), &faxes);
        const std::unique_ptr<MetadataChecker> checker =
            ClassRegistry::create<MetadataChecker>(ClassName::QABMetadataCheckerController);
        QVERIFY(checker);
        checker->startCheckingMetadataFiles();
        QTRY_COMPARE(calls.created, 1);
        QCOMPARE(faxes.created, 0);
        ClassRegistry::unregisterClass(QString::fromLatin1(ClassName::QCMKCallManager));
        ClassRegistry::unregisterClass(QString::fromLatin1(ClassName::QCMKFaxManager));
    }

    // At start, two record kinds lacking files (enough for the panel): each kind's files are
    // written in turn, and no panel stays up once the last is.
    void everyKindLackingFilesIsWrittenAndThePanelCloses()
    {
        FakeKeeper calls(150);
        FakeKeeper chats(0);
        FakeKeeper documents(0);
        FakeKeeper faxes(60);
        const QList<std::pair<const char *, FakeKeeper *>> kinds{{ClassName::QCMKCallManager, &calls},
                                                                 {ClassName::QCMKChatManager, &chats},
                                                                 {ClassName::QCMKDocManager, &documents},
                                                                 {ClassName::QCMKFaxManager, &faxes}};
        for (const auto &[name, keeper] : kinds)
            ClassRegistry::registerObject<FakeKeeper, MetadataKeeper>(QString::fromLatin1(name), keeper);
        const auto unregister = qScopeGuard([&kinds] {
            for (const auto &[name, keeper] : kinds)
                ClassRegistry::unregisterClass(QString::fromLatin1(name));
        });
        QABMetadataCheckerController checker;
        checker.startCheckingMetadataFiles();
        QTRY_COMPARE((QList<int>{calls.created, chats.created, documents.created, faxes.created}), (QList<int>{1, 0, 0, 1}));
        // Written within the panel's delay: none shown, or closed with the last kind.
        QTRY_VERIFY(!checker.metadataCheckerPanel || !checker.metadataCheckerPanel->isVisible());
    }
};

CW_TEST_MAIN(TestQABMetadataCheckerController)
#include "tst_QABMetadataCheckerController.moc"
