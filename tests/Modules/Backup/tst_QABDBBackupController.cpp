#include "Modules/Backup/QABDBBackupController.h"

#include "BackupFakes.h"
#include "FileSizeLimit.h"
#include "SmallFileSystem.h"
#include "LogCapture.h"
#include "TestMain.h"

#include "Contracts/ClassNames.h"
#include "Contracts/Communications.h"
#include "Kits/QuillComKit/QCMKRecordArchive.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Modules/Backup/BackupPackage.h"
#include "Modules/Backup/BackupProgressDialog.h"
#include "Modules/Backup/RestoreJournal.h"
#include "Platform/Archive.h"
#include "Platform/ClassRegistry.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Paths.h"
#include "Platform/UserDefaults.h"
#include "QuillComKit/Classes/QCMKCall.h"
#include "QuillComKit/Classes/QCMKEmail.h"
#include "QuillComKit/Classes/QCMKRecordFactory.h"
#include "QuillComKit/Classes/QCMKRecordKeys.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarTodo.h"
#include "QuillVCalKit/Classes/QVKCalendarTodoManager.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDirIterator>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <optional>

namespace {

// Long enough for a loaded machine; the tests wait for signals, never for time.
constexpr int Patience = 60000;

QCMKRecordPtr record(const QString &className, const QString &uid)
{
    QVariantMap values{{kQCMKUIDProperty, uid}, {kQCMKDirectionProperty, qint64(0)}};
    values.insert(className == QCMKEmail::ClassName ? kQCMKEmailReceptionDateProperty : kQCMKDateProperty,
                  QDateTime(QDate(2026, 3, 4), QTime(10, 0)));
    return QCMKRecordPtr(QCMKRecordFactory::makeRecord(className, values));
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Every folder and file under `folder`, files with their bytes. The address book's own folder,
// which sits in the data folder, is left out: the book is compared by its persons.
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    const QString book = Paths::addressBookFolder();
    while (it.hasNext()) {
        const QString path = it.next();
        if (path == book || path.startsWith(book + u'/'))
            continue;
        const QString relative = QDir(folder).relativeFilePath(path);
        entries.insert(relative, it.fileInfo().isDir() ? QByteArray("<folder>") : readAll(path));
    }
    return entries;
}

// Empties the data folder but for the address book's own folder, which the open book uses.
bool clearDataFolder()
{
    const QFileInfoList entries =
        QDir(Paths::dataFolder()).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if (entry.absoluteFilePath() != QFileInfo(Paths::addressBookFolder()).absoluteFilePath() &&
            !BackupPackage::removeAll(entry.absoluteFilePath()))
            return false;
    }
    return true;
}

// The persons of the address book, one line each.
QStringList bookRows()
{
    QStringList rows;
    for (const QCKPersonPtr &person : QCKAddressBook::sharedAddressBook()->people())
        rows << person->uniqueId() + u' ' + person->valueForProperty(kABFirstNameProperty).toString();
    rows.sort();
    return rows;
}

void setPeople(const QStringList &names)
{
    QCKAddressBook *book = QCKAddressBook::sharedAddressBook();
    for (const QCKPersonPtr &person : book->people())
        QVERIFY(book->removeRecord(person));
    for (const QString &name : names) {
        const QCKPersonPtr person = QCKPerson::create();
        person->setValueForProperty(name, kABFirstNameProperty);
        QVERIFY(book->addRecord(person));
    }
    QVERIFY(book->save());
}

QList<QMessageBox *> openAlerts()
{
    QList<QMessageBox *> alerts;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
            alerts << box;
    }
    return alerts;
}

void closeAlerts()
{
    for (QMessageBox *box : openAlerts())
        box->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Clicks the one open alert's default button (or its second one).
void answerAlert(bool ok)
{
    const QList<QMessageBox *> alerts = openAlerts();
    QCOMPARE(alerts.size(), 1);
    QMessageBox *box = alerts.first();
    QAbstractButton *button = ok ? box->defaultButton() : box->buttons().value(1);
    QVERIFY(button);
    button->click();
    QCoreApplication::sendPostedEvents(); // the answer is taken once the click has returned
}

QFileDialog *fileDialog()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<QFileDialog *>(widget); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// The progress windows on screen.
int visibleProgressWindows()
{
    int count = 0;
    for (QWidget *widget : QApplication::topLevelWidgets())
        count += qobject_cast<BackupProgressDialog *>(widget) && widget->isVisible();
    return count;
}

QString onlyAlertTitle()
{
    const QList<QMessageBox *> alerts = openAlerts();
    return alerts.size() == 1 ? alerts.first()->text() : QStringLiteral("%1 alerts").arg(alerts.size());
}

// A task archive of about 2 MiB in the data folder, larger than the small limits the tests set.
bool writeLargeTaskArchive()
{
    QVKCalendarTodoManager tasks;
    auto task = std::make_shared<QVKCalendarTodo>();
    task->setObjectForKey(QString(1024 * 1024, u'n'), kQVKDescriptionProperty);
    tasks.addTodo(task);
    tasks.setArchivePath(Paths::dataFile(QStringLiteral("CardwellTodo.data")));
    return bool(tasks.saveToArchive());
}

// The entries beside `path`, itself left out.
QStringList besides(const QString &path)
{
    const QFileInfo info(path);
    QStringList names = QDir(info.absolutePath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    names.removeAll(info.fileName());
    return names;
}

} // namespace

class TestQABDBBackupController : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_packages;
    FakeCategories m_categories;
    FakeTemplates m_templates;
    FakeTemplates m_groups;
    FakeContactMode m_contacts;
    FakeTasks m_tasks;
    FakeWindows m_windows[4];
    FakeTrash m_trash[2];
    QString m_package; // a backup of the profile writeProfile makes
    std::function<qint64(const QString &)> m_freeBytesAt; // the real answer

    QABDBBackupController *controller() { return QABDBBackupController::sharedInstance(); }

    // A profile of every member, e-mails included, and two persons.
    void writeProfile()
    {
        QVERIFY(clearDataFolder());
        QVERIFY(QDir().mkpath(Paths::communicationsFolder() + QStringLiteral("/Emails")));
        QVERIFY(PropertyList::writeFile(Paths::dataFile(QStringLiteral("contactRating.plist")), QVariantMap{{"p1", 3}}));
        QVERIFY(PropertyList::writeFile(Paths::dataFile(QStringLiteral("contactTemplate.plist")),
                                        QVariantMap{{"p1", QVariantList{"Phone"}}}));
        QVERIFY(Archive::write(Paths::dataFile(QStringLiteral("EnterpriseGroup.data")), "EnterpriseGroups", 1,
                               [](QDataStream &out) { out << QStringLiteral("Acme"); }));
        QVKCalendarTodoManager store;
        auto task = std::make_shared<QVKCalendarTodo>();
        task->setObjectForKey(QStringLiteral("Call Ann"), kQVKSummaryProperty);
        store.addTodo(task);
        store.setArchivePath(Paths::dataFile(QStringLiteral("CardwellTodo.data")));
        QVERIFY(store.saveToArchive());
        QVERIFY(QCMKRecordArchive::write(Paths::communicationsFolder() + QStringLiteral("/Calls.data"),
                                         {record(QCMKCall::ClassName, QStringLiteral("call-1"))}));
        QVERIFY(QCMKRecordArchive::write(Paths::communicationsFolder() + QStringLiteral("/Emails/Emails.data"),
                                         {record(QCMKEmail::ClassName, QStringLiteral("mail-1"))}));
        setPeople({QStringLiteral("Ann"), QStringLiteral("Bob")});
    }

    bool backUp(const QString &chosen, bool cancel = false)
    {
        QSignalSpy finished(controller(), &QABDBBackupController::backupFinished);
        controller()->writeBackupToPath(BackupPackage::packagePathForChosenPath(chosen));
        if (cancel)
            controller()->cancelBackup();
        if (finished.isEmpty() && !finished.wait(Patience))
            return false;
        return finished.first().first().toBool();
    }

    // Restores after confirming; answers how it ended.
    int restore(const QString &package)
    {
        QSignalSpy finished(controller(), &QABDBBackupController::restoreFinished);
        controller()->restoreDBFromFile(package);
        answerAlert(true);
        if (finished.isEmpty() && !finished.wait(Patience))
            return 99;
        return finished.first().first().toInt();
    }

    // A copy of the profile's backup, for a test to change.
    QString packageCopy(const QString &name)
    {
        const QString copy = m_packages.filePath(name + BackupPackage::Suffix);
        BackupPackage::removeAll(copy);
        [&] { QVERIFY(BackupPackage::copy(m_package, copy, {}, nullptr)); }();
        return copy;
    }

private slots:
    void initTestCase()
    {
        m_freeBytesAt = controller()->freeBytesAt;
        ClassRegistry::registerObject<FakeCategories, CategoryService>(ClassName::QABLabelController, &m_categories);
        m_templates.name = ClassName::QABContactTemplateController;
        m_groups.name = ClassName::QABEnterpriseGroupController;
        ClassRegistry::registerObject<FakeTemplates, ContactTemplates>(ClassName::QABContactTemplateController, &m_templates);
        ClassRegistry::registerObject<FakeTemplates, EnterpriseGroupStore>(ClassName::QABEnterpriseGroupController, &m_groups);
        ClassRegistry::registerObject<FakeContactMode, ContactModeController>(ClassName::QABAddressBookController, &m_contacts);
        ClassRegistry::registerObject<FakeTasks, TaskModel>(ClassName::QABTaskLocalModel, &m_tasks);
        ClassRegistry::registerObject<FakeTasks, TaskListController>(ClassName::QABTaskLocalController, &m_tasks);
        const char *windows[] = {ClassName::QABComCenterWindowController, ClassName::QABContactWindowController,
                                 ClassName::QABGroupWindowController, ClassName::QABTaskWindowController};
        for (int i = 0; i < 4; ++i) {
            m_windows[i].name = windows[i];
            ClassRegistry::registerObject<FakeWindows, ItemWindowManager>(windows[i], &m_windows[i]);
        }
        m_trash[0].name = ClassName::QABTrashController;
        m_trash[1].name = ClassName::QABTrashTaskController;
        for (FakeTrash &trash : m_trash)
            ClassRegistry::registerObject<FakeTrash, TrashService>(trash.name, &trash);
        ClassRegistry::registerCreatable<FakeMetadataChecker, MetadataChecker>(ClassName::QABMetadataCheckerController);
        for (const char *name : {"ReloadBrowser", "AsynchronousNewRecords"}) {
            NotificationCenter::defaultCenter()->addObserver(this, QString::fromLatin1(name), nullptr,
                                                             [](const Notification &notification) {
                                                                 Journal::calls() << notification.name;
                                                             });
        }

        QVERIFY(m_packages.isValid());
        writeProfile();
        m_package = m_packages.filePath(QStringLiteral("Profile"));
        QVERIFY(backUp(m_package));
        m_package += BackupPackage::Suffix;
        QVERIFY(openAlerts().isEmpty());
    }

    void cleanup()
    {
        closeAlerts();
        Journal::calls().clear();
        Journal::onRecord() = {};
        m_categories.backupAnswer = m_categories.restoreAnswer = true;
        m_categories.onRestore = {};
        for (FakeWindows &windows : m_windows) {
            windows.answer = true;
            windows.onClose = {};
        }
        QVERIFY(!controller()->isBusy());
        controller()->freeBytesAt = m_freeBytesAt;
    }

    void packageNames_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("package");
        QTest::newRow("plain") << "/x/Monday" << "/x/Monday.cw7backup";
        QTest::newRow("suffix not doubled") << "/x/X.cw7backup" << "/x/X.cw7backup";
        QTest::newRow("a dot in the name") << "/x/Mr.Smith" << "/x/Mr.Smith.cw7backup";
    }

    void packageNames()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, package);
        QCOMPARE(BackupPackage::packagePathForChosenPath(chosen), package);
    }

    void backupMembers()
    {
        QStringList members = QDir(m_package).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        members.sort();
        QStringList expected;
        for (const BackupPackage::Member &member : BackupPackage::members())
            expected << member.name;
        expected.sort();
        QCOMPARE(members, expected);
        QVERIFY(QFileInfo::exists(m_package + QStringLiteral("/Communications/Calls.data")));
        QVERIFY(!QFileInfo::exists(m_package + QStringLiteral("/Communications/Emails")));
        QCOMPARE(readAll(m_package + QStringLiteral("/CardwellTodo.data")),
                 readAll(Paths::dataFile(QStringLiteral("CardwellTodo.data"))));
        // Nothing is left beside the package.
        QCOMPARE(QDir(m_packages.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{QFileInfo(m_package).fileName()});
    }

    // The menu's commands, reached by name from the menu's data.
    void panels()
    {
        QVERIFY(ClassRegistry::respondsTo(controller(), "backupDB"));
        QVERIFY(ClassRegistry::respondsTo(controller(), "restoreDB"));

        controller()->backupDB();
        QFileDialog *save = fileDialog();
        QVERIFY(save);
        QCOMPARE(save->windowTitle(), QStringLiteral("Choose the destination"));
        QCOMPARE(save->acceptMode(), QFileDialog::AcceptSave);
        QVERIFY(save->testOption(QFileDialog::DontConfirmOverwrite));
        QCOMPARE(save->directory().absolutePath(), QDir::homePath());
        QSignalSpy written(controller(), &QABDBBackupController::backupFinished);
        save->selectFile(m_packages.filePath(QStringLiteral("Mr.Smith")));
        QVERIFY(QMetaObject::invokeMethod(save, "accept", Qt::DirectConnection));
        QVERIFY(written.wait(Patience));
        const QString package = m_packages.filePath(QStringLiteral("Mr.Smith.cw7backup"));
        QVERIFY(QFileInfo(package + QStringLiteral("/ab.abbu")).isDir());
        QVERIFY(BackupPackage::removeAll(package));
        Journal::calls().clear();

        // Cancelled at the confirmation: nothing happens.
        controller()->restoreDB();
        QFileDialog *open = fileDialog();
        QVERIFY(open);
        QCOMPARE(open->fileMode(), QFileDialog::Directory);
        open->selectFile(m_package);
        QVERIFY(QMetaObject::invokeMethod(open, "accept", Qt::DirectConnection));
        QCOMPARE(onlyAlertTitle(), QStringLiteral("Are you sure you want to restore data from file."));
        QVERIFY(openAlerts().first()->informativeText().contains(QStringLiteral("the backup \"%1\" holds").arg(m_package)));
        QCOMPARE(controller()->restoredFile, m_package);
        answerAlert(false);
        QVERIFY(!controller()->isBusy());
        QVERIFY(Journal::calls().isEmpty());
    }

    void existingPackageReplacedAtTheEnd()
    {
        const QString package = m_packages.filePath(QStringLiteral("Monday.cw7backup"));
        QVERIFY(QDir().mkpath(package));
        QVERIFY(writeBytes(package + QStringLiteral("/earlier"), "earlier"));

        // Asked about the real path, then cancelled while copying: the earlier package stays.
        controller()->backupDBToChosenPath(m_packages.filePath(QStringLiteral("Monday")));
        QVERIFY(onlyAlertTitle().contains(package));
        closeAlerts();
        QVERIFY(!backUp(package, true));
        QCOMPARE(readAll(package + QStringLiteral("/earlier")), QByteArray("earlier"));
        QCOMPARE(QDir(package).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"earlier"});

        QVERIFY(backUp(package));
        QVERIFY(!QFileInfo::exists(package + QStringLiteral("/earlier")));
        QVERIFY(QFileInfo::exists(package + QStringLiteral("/ab.abbu")));
        QCOMPARE(QDir(m_packages.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(), 2);
        QVERIFY(BackupPackage::removeAll(package));
    }

    void failedMemberToldOnce()
    {
        LogCapture log;
        m_categories.backupAnswer = false;
        const QString package = m_packages.filePath(QStringLiteral("Partial"));
        QVERIFY(backUp(package));
        QVERIFY(log.contains(QStringLiteral("Labels NOK")));
        QVERIFY(log.contains(QStringLiteral("AddressBook OK")));
        const QList<QMessageBox *> alerts = openAlerts();
        QCOMPARE(alerts.size(), 1);
        QVERIFY(alerts.first()->informativeText().contains(QStringLiteral("labels.plist")));
        QVERIFY(BackupPackage::removeAll(package + BackupPackage::Suffix));
    }

    // A member that cannot be written whole (past the file-size limit) is left out, nothing of it
    // in the package, and named once. The package restores every other member, and the current
    // data of the kind it lacks stays: the confirmation says which kinds it holds and lacks.
    void failedMemberLeftOutAndTheRestRestored_data()
    {
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("logged");
        QTest::addColumn<QString>("lacking");
        QTest::newRow("task archive") << "CardwellTodo.data" << "Tasks NOK" << "It holds no tasks";
        QTest::newRow("address book") << "ab.abbu" << "AddressBook NOK" << "It holds no contacts";
    }

    void failedMemberLeftOutAndTheRestRestored()
    {
        QFETCH(QString, member);
        QFETCH(QString, logged);
        QFETCH(QString, lacking);
        writeProfile();
        const bool tasksFail = member == QLatin1String("CardwellTodo.data");
        if (tasksFail) {
            QVERIFY(writeLargeTaskArchive());
        } else {
            const QCKPersonPtr person = QCKAddressBook::sharedAddressBook()->people().first();
            QVERIFY(person->setValueForProperty(QString(1024 * 1024, u'n'), kABNoteProperty)); // 2 MiB stored
            QVERIFY(QCKAddressBook::sharedAddressBook()->save());
        }
        const QMap<QString, QByteArray> profile = snapshot(Paths::dataFolder());
        const QStringList rows = bookRows();
        const QString package = m_packages.filePath(QStringLiteral("Limited") + BackupPackage::Suffix);

        LogCapture log;
        const bool written = [&] {
            const FileSizeLimit limit(1024 * 1024);
            return backUp(package);
        }();
        QVERIFY(written);
        QVERIFY(log.contains(logged));
        QCOMPARE(openAlerts().size(), 1);
        QVERIFY2(openAlerts().first()->informativeText().contains(member), qPrintable(openAlerts().first()->informativeText()));
        closeAlerts();
        // Nothing of the failed member, not a part of it, is in the package.
        QStringList expected;
        for (const BackupPackage::Member &each : BackupPackage::members()) {
            if (each.name != member)
                expected << each.name;
        }
        expected.sort();
        QCOMPARE(QDir(package).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name), expected);

        // The current data changed since: the kind the package lacks stays as it is now.
        QVERIFY(clearDataFolder());
        setPeople({QStringLiteral("Zed")});
        const QStringList currentRows = bookRows();
        QVKCalendarTodoManager current;
        for (int i = 0; i < 7; ++i) {
            auto task = std::make_shared<QVKCalendarTodo>();
            task->setObjectForKey(QStringLiteral("Now %1").arg(i), kQVKSummaryProperty);
            current.addTodo(task);
        }
        current.setArchivePath(Paths::dataFile(QStringLiteral("CardwellTodo.data")));
        QVERIFY(current.saveToArchive());
        const QByteArray currentTasks = readAll(Paths::dataFile(QStringLiteral("CardwellTodo.data")));

        QSignalSpy finished(controller(), &QABDBBackupController::restoreFinished);
        controller()->restoreDBFromFile(package);
        QCOMPARE(openAlerts().size(), 1);
        const QString confirmation = openAlerts().first()->informativeText();
        QVERIFY2(confirmation.contains(lacking) && confirmation.contains(QStringLiteral("categories")), qPrintable(confirmation));
        answerAlert(true);
        QVERIFY(!finished.isEmpty() || finished.wait(Patience));
        QCOMPARE(finished.first().first().toInt(), int(QABDBBackupController::Restored));
        QVERIFY(openAlerts().isEmpty());
        for (const char *restored : {"contactRating.plist", "contactTemplate.plist", "EnterpriseGroup.data",
                                     "Communications/Calls.data"})
            QCOMPARE(readAll(Paths::dataFile(QLatin1String(restored))), profile.value(QLatin1String(restored)));
        QVERIFY(Journal::calls().contains(QStringLiteral("QABLabelController.restoreDBFromPath(package)")));
        if (tasksFail) {
            QCOMPARE(readAll(Paths::dataFile(QStringLiteral("CardwellTodo.data"))), currentTasks);
            QVERIFY(!Journal::calls().contains(QStringLiteral("QABTaskLocalModel.restoreFromFile(CardwellTodo.data)")));
            QCOMPARE(bookRows(), rows);
        } else {
            QCOMPARE(readAll(Paths::dataFile(QStringLiteral("CardwellTodo.data"))), profile.value(QStringLiteral("CardwellTodo.data")));
            QCOMPARE(bookRows(), currentRows);
        }
        QVERIFY(BackupPackage::removeAll(package));
    }

    // A member written on a full disk: the system's reason is logged and told.
    void fullDiskToldWithItsReason()
    {
        writeProfile();
        QVERIFY(writeLargeTaskArchive());
        const SmallFileSystem disk(m_packages.filePath(QStringLiteral("small")), 1024 * 1024);
        QVERIFY2(disk.isMounted(), qPrintable(disk.error()));
        const QString package = disk.path() + QStringLiteral("/Full") + BackupPackage::Suffix;

        LogCapture log;
        QVERIFY(backUp(package));
        QVERIFY(log.contains(QStringLiteral("Tasks NOK")));
        QVERIFY(log.contains(QStringLiteral("No space left on device")));
        QCOMPARE(openAlerts().size(), 1);
        const QString told = openAlerts().first()->informativeText();
        QVERIFY2(told.contains(QStringLiteral("CardwellTodo.data: cannot write %1/CardwellTodo.data: No space left on device").arg(package)),
                 qPrintable(told));
        closeAlerts();
        QVERIFY(!QFileInfo::exists(package + QStringLiteral("/CardwellTodo.data")));
        QVERIFY(QFileInfo::exists(package + QStringLiteral("/contactRating.plist")));
        QVERIFY(BackupPackage::removeAll(package));
    }

    // Records a manager could not write are left out with their folder, and told.
    void unsavedRecordsLeftOut()
    {
        writeProfile();
        RecordKindManager *calls = ClassRegistry::find<RecordKindManager>(ClassName::QCMKCallManager);
        QVERIFY(calls);
        const QCMKRecordPtr large = record(QCMKCall::ClassName, QStringLiteral("call-large"));
        QVERIFY(large->setValueForProperty(QString(1024 * 1024, u'n'), QString(kQCMKCommentProperty)));
        QVERIFY(calls->storeRecordSaveDatas(large, false));
        const QString package = m_packages.filePath(QStringLiteral("Unsaved") + BackupPackage::Suffix);
        const bool written = [&] {
            const FileSizeLimit limit(1024 * 1024);
            return backUp(package);
        }();
        QVERIFY(written);
        QCOMPARE(openAlerts().size(), 1);
        QVERIFY2(openAlerts().first()->informativeText().contains(QStringLiteral("Communications")),
                 qPrintable(openAlerts().first()->informativeText()));
        closeAlerts();
        QVERIFY(!QFileInfo::exists(package + QStringLiteral("/Communications")));
        QVERIFY(QFileInfo::exists(package + QStringLiteral("/CardwellTodo.data")));
        QVERIFY(calls->restoreData()); // forgets the record that was never written
        QVERIFY(BackupPackage::removeAll(package));
    }

    void notAPackage_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("withAddressBook");
        QTest::newRow("no suffix") << "Plain" << true;
        QTest::newRow("none of the members") << "Empty.cw7backup" << false;
    }

    void notAPackage()
    {
        QFETCH(QString, name);
        QFETCH(bool, withAddressBook);
        const QString folder = m_packages.filePath(name);
        QVERIFY(QDir().mkpath(withAddressBook ? folder + QStringLiteral("/ab.abbu") : folder));
        QSignalSpy finished(controller(), &QABDBBackupController::restoreFinished);
        controller()->restoreDBFromFile(folder);
        QCOMPARE(onlyAlertTitle(), QStringLiteral("This is not a Cardwell backup"));
        QVERIFY(!controller()->isBusy());
        QVERIFY(finished.isEmpty());
        QVERIFY(BackupPackage::removeAll(folder));
    }

    // Refused before anything changes: the data folder byte for byte, the book row for row.
    void refusedBeforeAnyChange_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("alert");
        QTest::newRow("edited window") << "" << int(QABDBBackupController::EditedWindowsOpen) << "Edited windows open";
        QTest::newRow("damaged address book") << "ab.abbu/AddressBook.sqlite"
                                              << int(QABDBBackupController::Refused) << "ab.abbu";
        QTest::newRow("truncated task archive") << "CardwellTodo.data" << int(QABDBBackupController::Refused)
                                                << "CardwellTodo.data";
        QTest::newRow("plist that is none") << "contactRating.plist" << int(QABDBBackupController::Refused)
                                            << "contactRating.plist";
        QTest::newRow("damaged record archive") << "Communications/Calls.data" << int(QABDBBackupController::Refused)
                                                << "Communications";
        QTest::newRow("damaged enterprise groups") << "EnterpriseGroup.data" << int(QABDBBackupController::Refused)
                                                   << "EnterpriseGroup.data";
        QTest::newRow("symbolic link") << "link" << int(QABDBBackupController::Refused) << "cannot be read";
        QTest::newRow("member larger than the free space") << "sparse" << int(QABDBBackupController::Refused)
                                                           << "only 1048576 bytes free";
        QTest::newRow("task archive past its kind's bound") << "huge CardwellTodo.data"
                                                            << int(QABDBBackupController::Refused)
                                                            << "\"CardwellTodo.data\" in the backup is larger";
        QTest::newRow("property list past its kind's bound") << "huge contactRating.plist"
                                                             << int(QABDBBackupController::Refused)
                                                             << "\"contactRating.plist\" in the backup is larger";
    }

    void refusedBeforeAnyChange()
    {
        QFETCH(QString, damage);
        QFETCH(int, result);
        QFETCH(QString, alert);
        writeProfile();
        setPeople({QStringLiteral("Carl")});
        const QMap<QString, QByteArray> before = snapshot(Paths::dataFolder());
        const QStringList rows = bookRows();
        const QString package = packageCopy(QStringLiteral("Damaged"));
        std::optional<FileSizeLimit> limit;
        if (damage.isEmpty()) {
            m_windows[2].answer = false;
        } else if (damage == QLatin1String("sparse")) {
            // 256 MiB that cost no disk, for a data folder's disk with 1 MiB free.
            QFile member(package + QStringLiteral("/Communications/Calls.data"));
            QVERIFY(member.open(QIODevice::ReadWrite));
            QVERIFY(member.resize(256LL * 1024 * 1024));
            member.close();
            controller()->freeBytesAt = [](const QString &) { return qint64(1024 * 1024); };
        } else if (damage.startsWith(QLatin1String("huge "))) {
            // Far past what such a store reaches, costing no disk, on a disk with room. The
            // process may write only 16 MiB: a copy of it would fail part way.
            QFile member(package + u'/' + damage.mid(5));
            QVERIFY(member.open(QIODevice::ReadWrite));
            QVERIFY(member.resize(member.fileName().endsWith(QLatin1String(".plist")) ? 100LL * 1024 * 1024
                                                                                       : 3LL * 1024 * 1024 * 1024));
            member.close();
            controller()->freeBytesAt = [](const QString &) { return qint64(1) << 40; };
            limit.emplace(16 * 1024 * 1024);
        } else if (damage == QLatin1String("link")) {
            QVERIFY(QFile::remove(package + QStringLiteral("/contactTemplate.plist")));
            QVERIFY(QFile::link(Paths::dataFile(QStringLiteral("contactTemplate.plist")),
                                package + QStringLiteral("/contactTemplate.plist")));
        } else {
            const QByteArray bytes = readAll(package + u'/' + damage);
            QVERIFY(writeBytes(package + u'/' + damage,
                               damage.endsWith(QLatin1String(".plist")) ? QByteArray("not a property list")
                                                                       : bytes.left(bytes.size() / 2)));
        }

        QCOMPARE(restore(package), result);
        QCOMPARE(openAlerts().size(), 1);
        QVERIFY2(openAlerts().first()->text().contains(alert) || openAlerts().first()->informativeText().contains(alert),
                 qPrintable(openAlerts().first()->informativeText()));
        QCOMPARE(snapshot(Paths::dataFolder()), before);
        QCOMPARE(bookRows(), rows);
        QVERIFY(!Journal::calls().contains(QStringLiteral("QABLabelController.restoreDBFromPath(package)")));
        // Nothing is left beside the data folder.
        controller()->waitForRemovals();
        QCOMPARE(QDir(Paths::dataFolder() + QStringLiteral("/..")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{QFileInfo(Paths::dataFolder()).fileName()});
    }

    // A task import under way would add its tasks to the store the restore replaces: a restore
    // asked meanwhile, or confirmed once an import has begun, is refused and changes nothing.
    void refusedWhileTasksAreImported_data()
    {
        QTest::addColumn<bool>("beforeTheQuestion");
        QTest::newRow("import under way when asked") << true;
        QTest::newRow("import begun while the question is up") << false;
    }

    void refusedWhileTasksAreImported()
    {
        QFETCH(bool, beforeTheQuestion);
        FakeTaskImport import;
        ClassRegistry::registerObject<FakeTaskImport, TaskImport>(ClassName::QABTaskImportController, &import);
        const auto unregister =
            qScopeGuard([] { ClassRegistry::unregisterClass(QString::fromLatin1(ClassName::QABTaskImportController)); });
        writeProfile();
        setPeople({QStringLiteral("Carl")});
        const QMap<QString, QByteArray> before = snapshot(Paths::dataFolder());
        QSignalSpy finished(controller(), &QABDBBackupController::restoreFinished);
        import.importing = beforeTheQuestion;
        controller()->restoreDBFromFile(m_package);
        if (!beforeTheQuestion) {
            import.importing = true;
            answerAlert(true);
            QVERIFY(finished.wait(Patience));
            QCOMPARE(finished.first().first().toInt(), int(QABDBBackupController::Refused));
        } else {
            QVERIFY(finished.isEmpty());
        }
        QCOMPARE(onlyAlertTitle(), QStringLiteral("The backup cannot be restored now"));
        QVERIFY(!controller()->isBusy());
        QCOMPARE(snapshot(Paths::dataFolder()), before);
        QCOMPARE(bookRows().size(), 1);
        QVERIFY(!Journal::calls().contains(QStringLiteral("QABLabelController.restoreDBFromPath(package)")));
    }

    // Failures once the data is being replaced: everything set aside is put back.
    void rolledBack_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("alert");
        QTest::newRow("categories answer false") << "categories" << int(QABDBBackupController::CategoriesError)
                                                 << "Error while restoring categories";
        QTest::newRow("failing revert") << "revert" << int(QABDBBackupController::ContactsError)
                                        << "Error while restoring contacts";
        QTest::newRow("failing swap") << "swap" << int(QABDBBackupController::OtherError) << "An error occured";
    }

    void rolledBack()
    {
        QFETCH(QString, fault);
        QFETCH(int, result);
        QFETCH(QString, alert);
        writeProfile();
        setPeople({QStringLiteral("Dora"), QStringLiteral("Eve")});
        const QMap<QString, QByteArray> before = snapshot(Paths::dataFolder());
        const QStringList rows = bookRows();
        const QString package = packageCopy(QStringLiteral("Good"));
        if (fault == QLatin1String("categories")) {
            m_categories.restoreAnswer = false;
        } else if (fault == QLatin1String("revert")) {
            m_categories.onRestore = [](const QString &folder) {
                if (folder.endsWith(QLatin1String("/package"))) // not when the categories are put back
                    QVERIFY(writeBytes(folder + QStringLiteral("/ab.abbu/AddressBook.sqlite"), "damaged"));
            };
        } else {
            // The task archive cannot be set aside: a folder stands in its way.
            m_categories.onRestore = [](const QString &folder) {
                if (folder.endsWith(QLatin1String("/package")))
                    QVERIFY(QDir().mkpath(folder + QStringLiteral("/../aside/CardwellTodo.data/in-the-way")));
            };
        }

        QCOMPARE(restore(package), result);
        QCOMPARE(onlyAlertTitle(), alert);
        QCOMPARE(snapshot(Paths::dataFolder()), before);
        QCOMPARE(bookRows(), rows);
        QCOMPARE(Journal::calls().count(QStringLiteral("QABLabelController.restoreDBFromPath(categories)")),
                 fault == QLatin1String("categories") ? 0 : 1);
        QVERIFY(!Journal::calls().contains(QStringLiteral("QABTrashController.emptyTrash")));
        controller()->waitForRemovals();
        QCOMPARE(QDir(Paths::dataFolder() + QStringLiteral("/..")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{QFileInfo(Paths::dataFolder()).fileName()});
    }

    // Once the data is changing, each step of a restore runs on a turn of the event loop of its
    // own, where the window's due timers and events run too (a timer due at once stands for them),
    // so that the window answers and paints the step under way; the cursor shows the wait.
    void eachStepOnATurnOfItsOwn()
    {
        writeProfile();
        bool turned = true;
        QTimer due;
        due.setSingleShot(true);
        due.setTimerType(Qt::PreciseTimer);
        connect(&due, &QTimer::timeout, this, [&turned] { turned = true; });
        QStringList seen;
        Journal::onRecord() = [&](const QString &call) {
            const QCursor *cursor = QGuiApplication::overrideCursor();
            seen << QStringLiteral("%1, %2%3%4")
                        .arg(call, controller()->progress ? controller()->progress->step() : QStringLiteral("no progress"),
                             cursor && cursor->shape() == Qt::WaitCursor ? QStringLiteral(", busy") : QString(),
                             turned ? QString() : QStringLiteral(", same turn"));
            turned = false;
            due.start(0);
        };
        QCOMPARE(restore(m_package), int(QABDBBackupController::Restored));
        Journal::onRecord() = {};
        QCOMPARE(seen, QStringList({
                           "QABComCenterWindowController.closeAllWindows, Closing windows…, busy",
                           "QABContactWindowController.closeAllWindows, Closing windows…, busy, same turn",
                           "QABGroupWindowController.closeAllWindows, Closing windows…, busy, same turn",
                           "QABTaskWindowController.closeAllWindows, Closing windows…, busy, same turn",
                           "QABLabelController.backupDBToPath(categories), Setting the current data aside…, busy, same turn",
                           "QABLabelController.restoreDBFromPath(package), Restoring categories and contacts…, busy",
                           "QABContactTemplateController.suicideReload, Reloading…, busy",
                           "QABAddressBookController.suicideReload, Reloading…, busy",
                           "QABEnterpriseGroupController.suicideReload, Reloading…, busy",
                           "QABTaskLocalModel.restoreFromFile(CardwellTodo.data), Reloading…, busy",
                           "QABTaskLocalController.fullReload, Reloading…, busy",
                           "QABMetadataCheckerController.startCheckingMetadataFiles, Updating search metadata…, busy",
                           "QABTrashController.emptyTrash, Updating search metadata…, busy, same turn",
                           "QABTrashTaskController.emptyTrash, Updating search metadata…, busy, same turn",
                       }));
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    // A quit asked at any point of a restore that has begun changing the data (its worker
    // running, a step waiting for its turn, the removals under way) carries it to its end: the
    // restored data and no journal, and what it replaced removed by the next start at the latest.
    void quitDuringTheChanges_data()
    {
        QTest::addColumn<QString>("call"); // the quit is asked as this call returns
        QTest::newRow("setting aside") << "QABLabelController.backupDBToPath(categories)";
        QTest::newRow("reverting the book") << "QABLabelController.restoreDBFromPath(package)";
        QTest::newRow("between reloads") << "QABAddressBookController.suicideReload";
        QTest::newRow("removing") << "QABTrashTaskController.emptyTrash";
    }
    void quitDuringTheChanges()
    {
        QFETCH(QString, call);
        const QMap<QString, QByteArray> package = snapshot(m_package);
        writeProfile();
        setPeople({QStringLiteral("Zed")});
        QVERIFY(QDir().mkpath(Paths::metadataFolder() + QStringLiteral("/Stale")));
        QObject quitter;
        bool quit = false;
        bool busyAfterTheQuit = true;
        int progressAfterTheQuit = -1;
        Journal::onRecord() = [&](const QString &made) {
            if (made == call)
                QMetaObject::invokeMethod(&quitter, [&] {
                    quit = true;
                    controller()->stopForQuit();
                    busyAfterTheQuit = controller()->isBusy();
                    progressAfterTheQuit = visibleProgressWindows();
                }, Qt::QueuedConnection);
        };
        QCOMPARE(restore(m_package), int(QABDBBackupController::Restored));
        if (!quit) // the removals: the restore ended on the call's turn
            QVERIFY(QTest::qWaitFor([&quit] { return quit; }, Patience));
        QVERIFY(!busyAfterTheQuit); // the quit returns once the restore has ended
        QCOMPARE(progressAfterTheQuit, 0);
        QVERIFY(!QFileInfo::exists(Paths::dataFile(QStringLiteral("Restore.unfinished"))));
        QCOMPARE(readAll(Paths::dataFile(QStringLiteral("CardwellTodo.data"))), package.value(QStringLiteral("CardwellTodo.data")));
        QCOMPARE(bookRows().size(), 2);
        QVERIFY(!QFileInfo::exists(Paths::metadataFolder() + QStringLiteral("/Stale")));

        // The next start.
        const QMap<QString, QByteArray> restored = snapshot(Paths::dataFolder());
        controller()->undoInterruptedRestore();
        controller()->waitForRemovals();
        QCOMPARE(snapshot(Paths::dataFolder()), restored);
        QCOMPARE(besides(Paths::dataFolder()), QStringList());
        QCOMPARE(besides(Paths::metadataFolder()), QStringList());
    }

    // What a stop left beside the data: the rest of a removal under way, a restore's folder that
    // no journal names. The next start removes it in the background, but for a restore's folder
    // beside a journal it cannot read, which may hold the user's data.
    void startRemovesWhatAStopLeft_data()
    {
        QTest::addColumn<bool>("unreadableJournal");
        QTest::newRow("no journal") << false;
        QTest::newRow("unreadable journal") << true;
    }
    void startRemovesWhatAStopLeft()
    {
        QFETCH(bool, unreadableJournal);
        writeProfile();
        const QMap<QString, QByteArray> before = snapshot(Paths::dataFolder());
        const auto leftover = [](const QString &folder) {
            QVERIFY(QDir().mkpath(folder + QStringLiteral("/aside/Communications")));
            QVERIFY(writeBytes(folder + QStringLiteral("/aside/Communications/Calls.data"), "calls"));
        };
        const QString cut = BackupPackage::makePrivateFolderBeside(Paths::dataFolder(), QStringLiteral("restore"));
        leftover(cut);
        for (const QString &path : {Paths::dataFolder(), Paths::metadataFolder()}) {
            QVERIFY(QDir().mkpath(path));
            leftover(BackupPackage::makePrivateFolderBeside(path, QStringLiteral("removing")) + QStringLiteral("/old"));
        }
        const QString journal = Paths::dataFile(QStringLiteral("Restore.unfinished"));
        if (unreadableJournal)
            QVERIFY(writeBytes(journal, "<plist"));
        const auto cleanUp = qScopeGuard([cut] {
            BackupPackage::removeAll(cut);
            for (const QString &aside : QDir(Paths::dataFolder()).entryList({QStringLiteral("Restore.unfinished*")}, QDir::Files))
                QFile::remove(Paths::dataFile(aside));
        });

        controller()->undoInterruptedRestore();
        controller()->waitForRemovals();
        QCOMPARE(besides(Paths::dataFolder()), unreadableJournal ? QStringList{QFileInfo(cut).fileName()} : QStringList());
        QCOMPARE(besides(Paths::metadataFolder()), QStringList());
        QCOMPARE(readAll(Paths::dataFile(QStringLiteral("CardwellTodo.data"))), before.value(QStringLiteral("CardwellTodo.data")));
    }

    // A restore stopped once the task archive was swapped in, and the record the start finds:
    // one naming its folder as written, or by another path to the same place (a home reached
    // through a link), puts the user's archive back; one the start cannot use (emptied, naming a
    // link to a folder elsewhere) moves nothing, is kept aside and told, and no later start
    // takes the restore's folder for a leftover.
    void interruptedRestoreRecord_data()
    {
        QTest::addColumn<QString>("record");
        QTest::newRow("as written") << "as written";
        QTest::newRow("through a linked home") << "through a linked home";
        QTest::newRow("emptied") << "emptied";
        QTest::newRow("its folder a link elsewhere") << "link";
    }
    void interruptedRestoreRecord()
    {
        QFETCH(QString, record);
        writeProfile();
        const QString archive = Paths::dataFile(QStringLiteral("CardwellTodo.data"));
        const QByteArray users = readAll(archive);
        const QString parent = QFileInfo(Paths::dataFolder()).absolutePath();
        const QString work = BackupPackage::makePrivateFolderBeside(Paths::dataFolder(), QStringLiteral("restore"));
        const QString elsewhere = m_packages.filePath(QStringLiteral("elsewhere"));
        const QString linkedHome = m_packages.filePath(QStringLiteral("linked-home"));
        const auto cleanUp = qScopeGuard([&] {
            BackupPackage::removeAll(work);
            BackupPackage::removeAll(elsewhere);
            QFile::remove(linkedHome);
            for (const QString &aside : QDir(Paths::dataFolder()).entryList({QStringLiteral("Restore.unfinished*")}, QDir::Files))
                QFile::remove(Paths::dataFile(aside));
        });
        // What the restore set aside, and the package's archive in its place.
        QVERIFY(QDir().mkpath(work + QStringLiteral("/aside")) && QDir().mkpath(work + QStringLiteral("/package")));
        QVERIFY(QFile::rename(archive, work + QStringLiteral("/aside/CardwellTodo.data")));
        QVERIFY(writeBytes(archive, "the package's"));
        RestoreJournal journal;
        journal.work = work;
        journal.members = QStringList{QStringLiteral("CardwellTodo.data")};
        if (record == QLatin1String("through a linked home")) {
            QVERIFY(QFile::link(parent, linkedHome));
            journal.work = linkedHome + u'/' + QFileInfo(work).fileName();
        } else if (record == QLatin1String("link")) {
            // The same name, but a link to a folder that holds another archive.
            QVERIFY(QDir().mkpath(elsewhere + QStringLiteral("/aside")) && QDir().mkpath(elsewhere + QStringLiteral("/package")));
            QVERIFY(writeBytes(elsewhere + QStringLiteral("/aside/CardwellTodo.data"), "another's"));
            QVERIFY(QFile::rename(work, elsewhere + QStringLiteral("/kept")));
            QVERIFY(QFile::link(elsewhere, work));
        }
        QVERIFY(journal.write());
        if (record == QLatin1String("emptied"))
            QVERIFY(writeBytes(RestoreJournal::path(), {}));
        const bool usable = record == QLatin1String("as written") || record.startsWith(QLatin1String("through"));

        controller()->undoInterruptedRestore();
        controller()->waitForRemovals();
        QVERIFY(!QFileInfo::exists(RestoreJournal::path()));
        if (usable) {
            QCOMPARE(readAll(archive), users);
            QVERIFY(openAlerts().isEmpty());
            QCOMPARE(besides(Paths::dataFolder()), QStringList());
            return;
        }
        QCOMPARE(readAll(archive), QByteArrayLiteral("the package's"));
        QCOMPARE(onlyAlertTitle(), QStringLiteral("A restore that was stopped could not be undone."));
        const QStringList kept = QDir(Paths::dataFolder()).entryList({QStringLiteral("Restore.unfinished.unreadable-*")}, QDir::Files);
        QCOMPARE(kept.size(), 1);
        QVERIFY(openAlerts().first()->informativeText().contains(Paths::dataFile(kept.first())));
        closeAlerts();
        // A later start leaves the restore's folder, and what a link named, as they are.
        controller()->undoInterruptedRestore();
        controller()->waitForRemovals();
        QCOMPARE(besides(Paths::dataFolder()), QStringList{QFileInfo(work).fileName()});
        QCOMPARE(readAll(record == QLatin1String("link") ? elsewhere + QStringLiteral("/aside/CardwellTodo.data")
                                                         : work + QStringLiteral("/aside/CardwellTodo.data")),
                 record == QLatin1String("link") ? QByteArrayLiteral("another's") : users);
        QVERIFY(openAlerts().isEmpty());
    }

    // A restore on a wiped profile puts every member back, keeps the current e-mails and has the
    // subsystems reload in order.
    void fullRestore()
    {
        const QMap<QString, QByteArray> package = snapshot(m_package);
        QVERIFY(clearDataFolder());
        QVERIFY(QDir().mkpath(Paths::communicationsFolder() + QStringLiteral("/Emails")));
        QVERIFY(writeBytes(Paths::communicationsFolder() + QStringLiteral("/Emails/Emails.data"), "today's mail"));
        QVERIFY(writeBytes(Paths::communicationsFolder() + QStringLiteral("/Calls.data"), "gone"));
        setPeople({QStringLiteral("Zed")});
        UserDefaults::standardUserDefaults()->setIntegerForKey(7, QStringLiteral("2.5_MetadataFiles_QCMKCallManager_Count"));
        QVERIFY(QDir().mkpath(Paths::metadataFolder() + QStringLiteral("/Stale")));
        m_windows[0].onClose = [this] {
            QVERIFY(controller()->progress);
            QDir(SCREENSHOTS).mkpath(QStringLiteral("."));
            QVERIFY(controller()->progress->grab().save(QStringLiteral(SCREENSHOTS "/backup-progress.png")));
        };

        QCOMPARE(restore(m_package), int(QABDBBackupController::Restored));
        QVERIFY(openAlerts().isEmpty());
        for (const QString &member : BackupPackage::dataFolderMembers()) {
            if (member != BackupPackage::Communications)
                QCOMPARE(readAll(Paths::dataFile(member)), package.value(member));
        }
        QCOMPARE(readAll(Paths::communicationsFolder() + QStringLiteral("/Calls.data")),
                 package.value(QStringLiteral("Communications/Calls.data")));
        QCOMPARE(readAll(Paths::communicationsFolder() + QStringLiteral("/Emails/Emails.data")), QByteArray("today's mail"));
        QStringList names;
        for (const QString &row : bookRows())
            names << row.section(u' ', 1);
        names.sort();
        QCOMPARE(names, QStringList({"Ann", "Bob"}));
        QVERIFY(!QFileInfo::exists(Paths::metadataFolder() + QStringLiteral("/Stale")));
        for (const QString &folder : {QStringLiteral("Tasks"), QStringLiteral("Communications/Calls"),
                                      QStringLiteral("Communications/Chats"), QStringLiteral("Communications/Faxes"),
                                      QStringLiteral("Communications/Documents")})
            QVERIFY2(QFileInfo(Paths::metadataFolder() + u'/' + folder).isDir(), qPrintable(folder));
        QVERIFY(!UserDefaults::standardUserDefaults()->objectForKey(QStringLiteral("2.5_MetadataFiles_QCMKCallManager_Count")).isValid());
        QCOMPARE(Journal::calls(), QStringList({
                                       "QABComCenterWindowController.closeAllWindows",
                                       "QABContactWindowController.closeAllWindows",
                                       "QABGroupWindowController.closeAllWindows",
                                       "QABTaskWindowController.closeAllWindows",
                                       "QABLabelController.backupDBToPath(categories)",
                                       "QABLabelController.restoreDBFromPath(package)",
                                       "QABContactTemplateController.suicideReload",
                                       "QABAddressBookController.suicideReload",
                                       "QABEnterpriseGroupController.suicideReload",
                                       "QABTaskLocalModel.restoreFromFile(CardwellTodo.data)",
                                       "QABTaskLocalController.fullReload",
                                       "ReloadBrowser",
                                       "AsynchronousNewRecords",
                                       "QABMetadataCheckerController.startCheckingMetadataFiles",
                                       "QABTrashController.emptyTrash",
                                       "QABTrashTaskController.emptyTrash",
                                   }));
        QVERIFY(QFileInfo::exists(QStringLiteral(SCREENSHOTS "/backup-progress.png")));
    }

    // A restore begun while the tasks' archive write is held back (its book commit waits):
    // the restore waits for it before the first file changes, so that it never lands over the
    // package's tasks.
    void restoreWaitsForAHeldTaskSave()
    {
        const QMap<QString, QByteArray> package = snapshot(m_package);
        const QString archive = Paths::dataFile(QStringLiteral("CardwellTodo.data"));
        m_tasks.heldSave = [archive] {
            QVKCalendarTodoManager today;
            auto task = std::make_shared<QVKCalendarTodo>();
            task->setObjectForKey(QStringLiteral("Today's task"), kQVKSummaryProperty);
            today.addTodo(task);
            today.setArchivePath(archive);
            QVERIFY(today.saveToArchive());
        };
        const auto letGo = qScopeGuard([this] { m_tasks.heldSave = {}; });

        QCOMPARE(restore(m_package), int(QABDBBackupController::Restored));
        if (m_tasks.heldSave)
            std::exchange(m_tasks.heldSave, {})(); // the book lets it go only now
        QCOMPARE(readAll(archive), package.value(QStringLiteral("CardwellTodo.data")));
        QVERIFY(Journal::calls().contains(QStringLiteral("QABTaskLocalModel.restoreFromFile(CardwellTodo.data)")));
    }

    // The current data of a kind the package lacks stays as it is, e-mails and all; the
    // confirmation says which kinds it holds and which it lacks.
    void lackingMembers()
    {
        writeProfile();
        // In the home: the question names it from "~".
        const QString package = Paths::home() + QStringLiteral("/Lacking") + BackupPackage::Suffix;
        QVERIFY(QDir().rename(packageCopy(QStringLiteral("Lacking")), package));
        const auto removePackage = qScopeGuard([package] { BackupPackage::removeAll(package); });
        for (const char *member : {"contactRating.plist", "labels.plist", "labelsProperties.plist"})
            QVERIFY(QFile::remove(package + u'/' + QLatin1String(member)));
        QVERIFY(BackupPackage::removeAll(package + QStringLiteral("/Communications")));
        QVERIFY(PropertyList::writeFile(Paths::dataFile(QStringLiteral("contactRating.plist")), QVariantMap{{"p2", 5}}));
        QVERIFY(writeBytes(Paths::communicationsFolder() + QStringLiteral("/Calls.data"), "today's calls"));
        const QMap<QString, QByteArray> before = snapshot(Paths::dataFolder());

        QSignalSpy finished(controller(), &QABDBBackupController::restoreFinished);
        controller()->restoreDBFromFile(package);
        QCOMPARE(onlyAlertTitle(), QStringLiteral("Are you sure you want to restore data from file."));
        QCOMPARE(openAlerts().first()->informativeText(),
                 QStringLiteral("Your actual data will be overwritten: the backup \"~/Lacking.cw7backup\" holds contacts, company cards, card templates, "
                                "tasks. It holds no categories, contact ratings, communications: your current ones are kept."));
        answerAlert(true);
        QVERIFY(!finished.isEmpty() || finished.wait(Patience));
        QCOMPARE(finished.first().first().toInt(), int(QABDBBackupController::Restored));
        const QMap<QString, QByteArray> after = snapshot(Paths::dataFolder());
        for (const QString &kept : {QStringLiteral("contactRating.plist"), QStringLiteral("Communications/Calls.data"),
                                    QStringLiteral("Communications/Emails/Emails.data")})
            QCOMPARE(after.value(kept), before.value(kept));
        QVERIFY(QFileInfo::exists(Paths::dataFile(QStringLiteral("contactTemplate.plist"))));
        QVERIFY(!Journal::calls().contains(QStringLiteral("ReloadBrowser")));
        QVERIFY(!Journal::calls().contains(QStringLiteral("QABLabelController.restoreDBFromPath(package)")));
        QVERIFY(!Journal::calls().contains(QStringLiteral("QABLabelController.backupDBToPath(categories)")));
    }

    // The progress window goes as the work ends; its Cancel and its close stop a backup under
    // way, and nothing of it is left: no package, no folder beside it.
    void backupProgressEnds_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("finished") << "finished";
        QTest::newRow("Cancel button") << "cancel";
        QTest::newRow("window closed") << "close";
        QTest::newRow("quit") << "quit";
    }
    void backupProgressEnds()
    {
        QFETCH(QString, how);
        writeProfile();
        // A profile large enough that copying it takes a while.
        const QString documents = Paths::communicationsFolder() + QStringLiteral("/Large");
        QVERIFY(QDir().mkpath(documents));
        const QByteArray block(256 * 1024, 'x');
        for (int i = 0; i < 200; ++i)
            QVERIFY(writeBytes(documents + QStringLiteral("/%1.bin").arg(i), block));
        QTemporaryDir destination;
        const QString package = destination.filePath(QStringLiteral("Large") + BackupPackage::Suffix);
        QSignalSpy finished(controller(), &QABDBBackupController::backupFinished);
        int visibleAtTheEnd = -1;
        QObject row;
        connect(controller(), &QABDBBackupController::backupFinished, &row,
                [&visibleAtTheEnd] { visibleAtTheEnd = visibleProgressWindows(); });

        controller()->writeBackupToPath(package);
        QVERIFY(controller()->progress && controller()->progress->isVisible());
        if (how == QLatin1String("cancel"))
            controller()->progress->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
        else if (how == QLatin1String("close"))
            controller()->progress->close();
        else if (how == QLatin1String("quit"))
            controller()->stopForQuit();
        if (how == QLatin1String("quit"))
            QVERIFY(!controller()->isBusy()); // the quit waits for the work to stop
        QVERIFY(!finished.isEmpty() || finished.wait(Patience));
        QCOMPARE(visibleAtTheEnd, 0);
        QVERIFY(!controller()->progress);
        const bool written = how == QLatin1String("finished");
        QCOMPARE(finished.first().first().toBool(), written);
        QCOMPARE(QFileInfo::exists(package), written);
        QCOMPARE(QDir(destination.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(),
                 written ? 1 : 0);
        QVERIFY(BackupPackage::removeAll(documents));
    }

    // A quit while a restore has changed nothing cancels it; the data stays as it was.
    void quitBeforeRestoreChanges()
    {
        writeProfile();
        const QMap<QString, QByteArray> before = snapshot(Paths::dataFolder());
        QSignalSpy finished(controller(), &QABDBBackupController::restoreFinished);
        controller()->restoreDBFromFile(m_package);
        answerAlert(true);
        QVERIFY(controller()->isBusy());
        controller()->stopForQuit();
        QVERIFY(!controller()->isBusy());
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toInt(), int(QABDBBackupController::Cancelled));
        QCOMPARE(visibleProgressWindows(), 0);
        QCOMPARE(snapshot(Paths::dataFolder()), before);
    }

    void cancelledBeforeChanges()
    {
        writeProfile();
        const QMap<QString, QByteArray> before = snapshot(Paths::dataFolder());
        QSignalSpy finished(controller(), &QABDBBackupController::restoreFinished);
        controller()->restoreDBFromFile(m_package);
        answerAlert(true);
        QVERIFY(controller()->progress && controller()->progress->isCancellable());
        controller()->progress->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
        QVERIFY(finished.wait(Patience));
        QCOMPARE(finished.first().first().toInt(), int(QABDBBackupController::Cancelled));
        QVERIFY(Journal::calls().isEmpty());
        QCOMPARE(snapshot(Paths::dataFolder()), before);
    }
};

CW_TEST_MAIN(TestQABDBBackupController)
#include "tst_QABDBBackupController.moc"
