// One run that makes every store of the profile under a permissive umask, then a walk of the
// whole test HOME (the XDG folders included): nothing the program made there may be readable
// by others, files at most 0600 and folders at most 0700.
#include "Kits/QuillComKit/QCMKRecordManager.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKGroup.h"
#include "Kits/QuillContactKit/QCKOrganizationGroup.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Modules/Categories/QABLabelController.h"
#include "Modules/EmailTemplates/QABAddressBookMailTemplates.h"
#include "Modules/Enterprise/QABEnterpriseGroupController.h"
#include "Modules/FileAttachment/QABAttachmentModel.h"
#include "Platform/Paths.h"
#include "Platform/UserDefaults.h"
#include "Plugins/PrintTray/PrintTrayFile.h"
#include "QuillComKit/Classes/QCMKCall.h"
#include "QuillComKit/Classes/QCMKRecordFactory.h"
#include "QuillComKit/Classes/QCMKRecordKeys.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarTodo.h"
#include "QuillVCalKit/Classes/QVKCalendarTodoManager.h"
#include "TestMain.h"
#include "TaskFileWaits.h"

#include <QDateTime>
#include <QDirIterator>
#include <QSet>

#include <sys/stat.h>

namespace {

// Every entry below `folder`, links not followed.
QSet<QString> entriesBelow(const QString &folder)
{
    QSet<QString> found;
    // Without Hidden the dot folders would be missed, and without System the links whose target is
    // gone, sockets and pipes.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found.insert(it.next());
    return found;
}

} // namespace

class TestPrivateProfile : public QObject
{
    Q_OBJECT

private slots:
    // The order matters: the umask and the first listing come before any store is opened, the
    // second listing after the last write. With umask 022 a file created with mode 0666 ends as
    // 0644 and a folder created with 0777 as 0755, so a store that leaves its modes to the umask
    // is caught.
    void everythingMadeUnderTheProfileIsPrivate()
    {
        ::umask(022);
        // Entries listed here are skipped in the walk below, so a store opened earlier would
        // escape the check.
        const QSet<QString> before = entriesBelow(Paths::home());

        // Contacts.
        QCKAddressBook *book = QCKAddressBook::sharedAddressBook();
        // The person is used again by the category link, the attachment and the print tray, the
        // group by the enterprise group, so both are made and saved first.
        const QCKPersonPtr person = QCKPerson::create();
        person->setValueForProperty(QStringLiteral("Ada"), kABFirstNameProperty);
        QVERIFY(book->addRecord(person));
        const QCKGroupPtr group = QCKGroup::create();
        QVERIFY(book->addRecord(group));
        QVERIFY(book->save().ok());

        // Tasks with their search metadata.
        QVKCalendarTodoManager tasks;
        tasks.setMustCreateMetadata(true);
        tasks.setArchivePath(Paths::dataFile(QStringLiteral("CardwellTodo.data")));
        auto todo = std::make_shared<QVKCalendarTodo>();
        todo->setObjectForKey(QStringLiteral("Call Ada"), kQVKSummaryProperty);
        tasks.addTodo(todo);
        QVERIFY(tasks.saveToArchive().ok());
        QVERIFY(checkMetadataFilesAndWrite(tasks));
        // An empty folder would let the walk pass without having looked at a metadata file.
        QVERIFY(!QDir(Paths::taskMetadataFolder()).isEmpty());

        // Records with their search metadata.
        const QCMKRecordPtr call(QCMKRecordFactory::makeRecord(
            QCMKCall::ClassName, {{kQCMKUIDProperty, QStringLiteral("call-1")},
                                  {kQCMKDateProperty, QDateTime::currentDateTimeUtc()}}));
        QVERIFY(QCMKRecordManager::sharedInstance()->storeRecord(call, true).ok());
        QVERIFY(!QDir(Paths::communicationsMetadataFolder()).isEmpty());

        // Categories, e-mail templates, attachments, enterprise groups, print trays, settings.
        QABLabelController *categories = QABLabelController::sharedInstance();
        categories->addLinkForKey(QStringLiteral("1"), person->uniqueId());
        categories->savePreferences();
        QVERIFY(!QABAddressBookMailTemplates::sharedInstance()->templateDictionary().isEmpty());
        QABAttachmentModel *attachments = QABAttachmentModel::sharedInstance();
        // The attached file lies outside the test home, so the walk judges only what the program
        // itself writes for it.
        attachments->addAttachedFileToContact(QStringLiteral("/etc/hostname"), person);
        QVERIFY(attachments->save().ok());
        auto company = std::make_shared<QCKOrganizationGroup>();
        company->setGroupRef(group);
        QVERIFY(QABEnterpriseGroupController::sharedInstance()->addEnterpriseGroup(company));
        QVERIFY(PrintTrayFile::writeTray(PrintTrayFile::ContactsKey,
                                         {{person->uniqueId(), PrintTrayFile::entry(QDateTime::currentDateTime(), QStringLiteral("1"))}})
                    .ok());
        UserDefaults::standardUserDefaults()->setObjectForKey(QStringLiteral("v"), QStringLiteral("PrivateProfileKey"));
        QVERIFY(UserDefaults::standardUserDefaults()->synchronize());

        // The stores' parts of a backup package, written into a folder of the profile.
        const QString package = Paths::home() + QStringLiteral("/Backups/Test.cw7backup");
        QVERIFY(book->backupDatabaseToPath(package + QStringLiteral("/ab.abbu")));
        QVERIFY(categories->backupDBToPath(package));

        QStringList open;
        int made = 0;
        for (const QString &path : entriesBelow(Paths::home())) {
            if (before.contains(path))
                continue;
            ++made;
            struct stat st;
            // lstat describes a link itself instead of its target. A link's own mode on Linux is
            // 0777 and says nothing about access, so links are skipped next.
            QVERIFY(::lstat(QFile::encodeName(path).constData(), &st) == 0);
            if (S_ISLNK(st.st_mode))
                continue;
            const mode_t allowed = S_ISDIR(st.st_mode) ? 0700 : 0600;
            // A file of 0644 leaves 0044 after the mask and is listed as "0644" with its path; one
            // of 0600 leaves 0. The mask 07777 keeps the setuid, setgid and sticky bits, so a
            // folder of 02700 is listed too.
            if ((st.st_mode & 07777 & ~allowed) != 0)
                open.append(QStringLiteral("%1 %2").arg(st.st_mode & 07777, 4, 8, QLatin1Char('0')).arg(path));
        }
        // A QSet has no fixed order, so the list is sorted to keep the failure text stable.
        open.sort();
        // Without this lower bound a run that made hardly anything would pass, having found
        // nothing open.
        QVERIFY(made > 20);
        QVERIFY2(open.isEmpty(), qPrintable(open.join(u'\n')));
    }
};

CW_TEST_MAIN(TestPrivateProfile)
#include "tst_PrivateProfile.moc"
