/*
 * Checks six stores, one test row each, against a program that is killed while it saves.
 * KillDuringSave::run gets SAVE_LOOP, the store's name with a temporary folder, the number of
 * kills, and a callback that reads the store back. That callback reduces whatever is on disk to
 * one number: the generation saved in it, 0 for a store not saved yet, or -1 for one that cannot
 * be read as expected. A row passes when run returns an empty text and a last reading is above 0.
 */
#include "KillDuringSave.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Platform/Archive.h"
#include "Platform/Paths.h"
#include "Platform/PropertyList.h"
#include "Platform/UserDefaults.h"
#include "QuillComKit/Classes/QCMKCall.h"
#include "QuillComKit/Classes/QCMKRecordKeys.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarTodo.h"
#include "QuillVCalKit/Classes/QVKCalendarTodoManager.h"
#include "TestMain.h"

#include <QFileInfo>
#include <QTemporaryDir>

namespace {

constexpr int Kills = 12;

// Text such as "7" gives 7. A missing property arrives as an invalid QVariant, which does not
// convert, so it gives -1 and not the 0 that stands for a store never saved.
qint64 generation(const QVariant &value)
{
    bool ok = false;
    const qint64 number = value.toLongLong(&ok);
    return ok ? number : -1;
}

qint64 taskGeneration(const Expected<QVKCalendarTodoManager::Ptr> &tasks)
{
    // An archive that loads with no task, or with two, counts as damaged as well. The failed load
    // is tested first, so value() is reached only after a load that succeeded.
    if (!tasks || tasks.value()->todoArray().size() != 1)
        return -1;
    return generation(tasks.value()->todoArray().first()->objectForKey(kQVKSummaryProperty));
}

} // namespace

// Every store survives a kill at any moment of a save: it reads back as the last save that
// returned (or the one under way), never older and never damaged.
class TestKillDuringSave : public QObject
{
    Q_OBJECT

private slots:
    void storeKeepsTheLastSave_data()
    {
        QTest::addColumn<QString>("store");
        QTest::newRow("preferences") << "preferences";
        QTest::newRow("address book") << "addressbook";
        QTest::newRow("task archive") << "archive";
        QTest::newRow("calendar file") << "calendar";
        QTest::newRow("record file") << "record";
        QTest::newRow("enterprise groups") << "enterprise";
    }

    void storeKeepsTheLastSave()
    {
        QFETCH(QString, store);
        QTemporaryDir folder;
        const std::function<qint64()> readBack = [&]() -> qint64 {
            if (store == QLatin1String("preferences")) {
                // This path comes from Paths and not from the temporary folder, unlike the files
                // of the other stores.
                const QString file = Paths::preferencesFile(UserDefaults::ApplicationDomain);
                if (!QFileInfo::exists(file))
                    return 0;
                const Expected<QVariantMap> read = PropertyList::readDictionary(file);
                return read ? generation(read.value().value(QStringLiteral("Generation"))) : -1;
            }
            if (store == QLatin1String("addressbook")) {
                QCKAddressBook book(folder.filePath(QStringLiteral("AddressBook.sqlite")));
                // A book that opens but has no people counts as never saved, a book with an open
                // problem as damaged.
                if (!book.openProblem().isEmpty())
                    return -1;
                const QList<QCKPersonPtr> people = book.people();
                return people.isEmpty() ? 0 : generation(people.first()->valueForProperty(kABNoteProperty));
            }
            if (store == QLatin1String("archive")) {
                const QString file = folder.filePath(QStringLiteral("Tasks.data"));
                return QFileInfo::exists(file) ? taskGeneration(QVKCalendarTodoManager::initWithArchiveFile(file)) : 0;
            }
            if (store == QLatin1String("calendar")) {
                const QString file = folder.filePath(QStringLiteral("Tasks.ics"));
                return QFileInfo::exists(file) ? taskGeneration(QVKCalendarTodoManager::initWithContentsOfFile(file)) : 0;
            }
            if (store == QLatin1String("enterprise")) {
                const QString file = folder.filePath(QStringLiteral("EnterpriseGroup.data"));
                if (!QFileInfo::exists(file))
                    return 0;
                QVariantMap root;
                const Status read = Archive::read(file, "EnterpriseGroup", 1, [&root](QDataStream &in, quint32) {
                    return Archive::readValueMap(in, root);
                });
                if (!read || root.size() != 2)
                    return -1;
                // The two entries are told apart by type, not by key: the one that is a map
                // carries the generation under its organization property.
                for (const QVariant &value : std::as_const(root)) {
                    if (value.typeId() == QMetaType::QVariantMap)
                        return generation(value.toMap().value(kABOrganizationProperty));
                }
                return -1;
            }
            // Reached by "record", and by any name without a branch above, so a new row needs its
            // own branch before this point.
            const QString file = folder.filePath(QStringLiteral("call.cw7call"));
            if (!QFileInfo::exists(file))
                return 0;
            const auto call = QCMKRecord::fromFile<QCMKCall>(file);
            return call ? generation(call.value()->valueForProperty(kQCMKSummaryProperty)) : -1;
        };
        const QString fault = KillDuringSave::run(QStringLiteral(SAVE_LOOP), {store, folder.path()}, Kills, readBack);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        QVERIFY(readBack() > 0); // the check above did not pass over a store never saved
    }
};

CW_TEST_MAIN(TestKillDuringSave)
#include "tst_KillDuringSave.moc"
