#include "Modules/Metadata/QABMetadataCheckerController.h"

#include "Contracts/ClassNames.h"
#include "Contracts/Communications.h"
#include "Platform/ClassRegistry.h"

#include "TestMain.h"

#include <QDialog>
#include <QDir>
#include <QPointer>
#include <QProgressBar>

using Keeper = QABMetadataCheckerController::Keeper;

namespace {

// What the keepers were asked, and whether the panel was up when each one wrote.
struct Journal
{
    QStringList created;
    QList<bool> panelShown;
};

// Calls, chats, documents, faxes, then the task store, with the counts given.
QList<Keeper> keepers(const QList<qint64> &counts, QABMetadataCheckerController &checker, Journal &journal)
{
    const QStringList names{QStringLiteral("calls"), QStringLiteral("chats"), QStringLiteral("documents"),
                            QStringLiteral("faxes"), QStringLiteral("tasks")};
    QList<Keeper> list;
    for (int i = 0; i < names.size(); ++i) {
        const QString name = names.at(i);
        const qint64 count = counts.at(i);
        list.append({name, name == QLatin1String("tasks"), [count] { return count; },
                     [&journal, &checker, name](const std::function<void()> &done) {
                         journal.created << name;
                         journal.panelShown << (checker.metadataCheckerPanel && checker.metadataCheckerPanel->isVisible());
                         if (journal.created.size() == 1 && checker.metadataCheckerPanel) {
                             QDir(SCREENSHOTS).mkpath(QStringLiteral("."));
                             checker.metadataCheckerPanel->grab().save(QStringLiteral(SCREENSHOTS "/metadata-checker-panel.png"));
                         }
                         done();
                     }});
    }
    return list;
}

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
    void counts_data()
    {
        QTest::addColumn<QList<qint64>>("counts"); // calls, chats, documents, faxes, tasks
        QTest::addColumn<bool>("panel");
        QTest::addColumn<QStringList>("created");
        QTest::newRow("150 calls and 50 tasks: panel") << QList<qint64>{150, 0, 0, 0, 50} << true
                                                       << QStringList{"calls", "tasks"};
        QTest::newRow("199 in all: no panel, files written") << QList<qint64>{100, 0, 0, 99, 0} << false
                                                             << QStringList{"calls", "faxes"};
        QTest::newRow("nothing missing: nobody asked") << QList<qint64>{0, 0, 0, 0, 0} << false << QStringList{};
        QTest::newRow("tasks -4: neither counted nor asked") << QList<qint64>{203, 0, 0, 0, -4} << true
                                                             << QStringList{"calls"};
        QTest::newRow("every keeper, in order") << QList<qint64>{1, 2, 3, 4, 5} << false
                                                << QStringList{"calls", "chats", "documents", "faxes", "tasks"};
    }

    void counts()
    {
        QFETCH(QList<qint64>, counts);
        QFETCH(bool, panel);
        QFETCH(QStringList, created);
        QABMetadataCheckerController checker;
        Journal journal;
        checker.startCheckingKeepers(keepers(counts, checker, journal));
        const QPointer<QDialog> shown = checker.metadataCheckerPanel;
        QCOMPARE(shown != nullptr, panel);
        // Under the panel each keeper writes at a turn of its own; without it, all at once.
        if (panel)
            QTRY_COMPARE(journal.created, created);
        QCOMPARE(journal.created, created);
        QCOMPARE(journal.panelShown, QList<bool>(created.size(), panel));
        if (panel) {
            QTRY_VERIFY(!shown || !shown->isVisible());
            QVERIFY(QFileInfo::exists(QStringLiteral(SCREENSHOTS "/metadata-checker-panel.png")));
        }
    }

    // A keeper that writes on a worker (the task store) holds the next one and the panel until
    // it is done, even when the checker that began the check is gone meanwhile.
    void aKeeperDoneLaterKeepsThePanelUp()
    {
        std::function<void()> tasksDone;
        QStringList created;
        QList<Keeper> list{
            {QStringLiteral("tasks"), true, [] { return qint64(300); },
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
        QPointer<QDialog> panel;
        {
            QABMetadataCheckerController checker;
            checker.startCheckingKeepers(list);
            panel = checker.metadataCheckerPanel;
        }
        QVERIFY(created.isEmpty()); // at the next turn, the panel drawn
        QTRY_COMPARE(created, QStringList{QStringLiteral("tasks")});
        QVERIFY(panel && panel->isVisible());
        QVERIFY(tasksDone);
        tasksDone();
        QTRY_COMPARE(created, (QStringList{QStringLiteral("tasks"), QStringLiteral("after")}));
        QTRY_VERIFY(!panel); // let go with the check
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
        QCOMPARE(calls.created, 1);
        QCOMPARE(faxes.created, 0);
        ClassRegistry::unregisterClass(QString::fromLatin1(ClassName::QCMKCallManager));
        ClassRegistry::unregisterClass(QString::fromLatin1(ClassName::QCMKFaxManager));
    }
};

CW_TEST_MAIN(TestQABMetadataCheckerController)
#include "tst_QABMetadataCheckerController.moc"
