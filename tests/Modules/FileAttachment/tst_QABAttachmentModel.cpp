/*
 * Checks how attachment lists per contact and per task are kept in a property list file. Each test
 * puts a file in place or leaves it out, builds a model on that path, changes lists through it,
 * and then compares the file or reads it with a second model. Changes stay in memory until save()
 * is called. The tests share one path, which init() clears. Older content is covered too: a
 * category key in another language, paths from a profile that has moved, a missing kind, and files
 * that cannot be used.
 */
#include "Kits/QuillContactKit/QCKPerson.h"
#include "LogCapture.h"
#include "Modules/FileAttachment/QABAttachmentModel.h"
#include "Platform/Paths.h"
#include "Platform/PropertyList.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarTodo.h"
#include "TestFiles.h"
#include "TestMain.h"

#include <QTemporaryDir>

class tst_QABAttachmentModel : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path() const { return m_dir.filePath(QStringLiteral("AttachedPathes.plist")); }

    // Builds what is stored for one owner: a map from the category key to its files. The files go
    // into a QVariantList because the expected maps are compared as variants, and a QStringList
    // would be another variant type.
    static QVariantMap entry(const QString &key, const QStringList &files)
    {
        QVariantList list;
        for (const QString &file : files)
            list.append(file);
        return {{key, list}};
    }

private slots:
    // Runs before each test and each data row, so a test that writes no file starts without one.
    // If there is nothing to remove, remove() just returns false.
    void init()
    {
        QFile::remove(path());
    }

    void defaultPathIsInTheDataFolder()
    {
        // The expected path is built from XDG_DATA_HOME, so that variable has to be set when the
        // test runs.
        QCOMPARE(QABAttachmentModel::defaultPath(),
                 QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + QStringLiteral("/Cardwell/AttachedPathes.plist"));
        QCOMPARE(QABAttachmentModel::categoryKey(), QStringLiteral("All Attachments"));
    }

    // No file: both kinds written even when empty; adding twice keeps one; clearing removes the
    // owner's key; lists keep their order.
    void keepsListsPerOwner()
    {
        const QCKPersonPtr person = QCKPerson::create();
        const auto task = std::make_shared<QVKCalendarTodo>();
        {
            QABAttachmentModel model(path());
            // Saving with no file and no lists must still succeed and write both kinds as empty
            // maps.
            QVERIFY(model.save().ok());
            QCOMPARE(PropertyList::readDictionary(path()).value(),
                     QVariantMap({{"ContactsAttachments", QVariantMap()}, {"TasksAttachments", QVariantMap()}}));

            model.addAttachedFileToContact("/b", person);
            model.addAttachedFileToContact("/a", person);
            // The second "/b" is ignored and the first keeps its place, which gives "/b", "/a" and
            // not "/a", "/b".
            model.addAttachedFileToContact("/b", person);
            model.addAttachedFileToTask("http://x", task);
            QCOMPARE(model.attachedFilesForContact(person), QStringList({"/b", "/a"}));
            QCOMPARE(model.attachedFilesForTask(task), QStringList({"http://x"}));
            model.removeAttachedFileFromContact("/b", person);
            QCOMPARE(model.attachedFilesForContact(person), QStringList({"/a"}));
            // Changes reach the file only through save().
            QVERIFY(PropertyList::readDictionary(path()).value().value("ContactsAttachments").toMap().isEmpty());
            QVERIFY(model.save().ok());
        }
        // The first model is gone by now, so whatever this one returns was read from the file.
        QABAttachmentModel reread(path());
        QCOMPARE(reread.attachedFilesForContact(person), QStringList({"/a"}));
        QCOMPARE(reread.attachedFilesForTask(task), QStringList({"http://x"}));
        reread.clearAttachedFilesForContact(person);
        QVERIFY(reread.save().ok());
        const QVariantMap file = PropertyList::readDictionary(path()).value();
        QVERIFY(!file.value("ContactsAttachments").toMap().contains(person->uniqueId()));
        // Contacts are keyed by uniqueId(), tasks by the value of their UID property. The task's
        // list must survive a save that changed only the contact.
        QCOMPARE(file.value("TasksAttachments").toMap().value(task->objectForKey(kQVKUIDProperty).toString()).toMap(),
                 entry("All Attachments", {"http://x"}));
    }

    // A list written under another language's key still reads, and reading changes nothing; a
    // new list of that owner holds the current key only.
    void readsAnotherLanguagesKey()
    {
        const QCKPersonPtr person = QCKPerson::create();
        const QVariantMap stored{{"ContactsAttachments", QVariantMap{{person->uniqueId(), entry("Toutes les pièces", {"/x"})}}},
                                 {"TasksAttachments", QVariantMap()}};
        QVERIFY(PropertyList::writeFile(path(), stored).ok());
        // The raw bytes are kept, so the check after reading would also notice a file rewritten
        // with equal content.
        const QByteArray before = TestFiles::read(path());
        QABAttachmentModel model(path());
        QCOMPARE(model.attachedFilesForContact(person), QStringList({"/x"}));
        QCOMPARE(TestFiles::read(path()), before);

        // Dropping the whole list also drops its old key. The two adds then start a new list,
        // which has to be stored under "All Attachments" alone.
        model.clearAttachedFilesForContact(person);
        model.addAttachedFileToContact("/x", person);
        model.addAttachedFileToContact("/y", person);
        QVERIFY(model.save().ok());
        QCOMPARE(PropertyList::readDictionary(path()).value().value("ContactsAttachments").toMap().value(person->uniqueId()).toMap(),
                 entry("All Attachments", {"/x", "/y"}));
    }

    // Files attached from the profile before it moved are found at their new places, and
    // removed as such; other paths stay as they were.
    void filesOfTheMovedProfile()
    {
        const QCKPersonPtr person = QCKPerson::create();
        // Both paths end in "Email Templates/A.cw7email"; only the folder before it differs. The
        // test creates neither file, so the new place has to be worked out from the path itself.
        const QString old = Paths::home() + QStringLiteral("/Library/Application Support/Cardwell/Email Templates/A.cw7email");
        const QString moved = Paths::dataFile(QStringLiteral("Email Templates/A.cw7email"));
        const QVariantMap stored{{"ContactsAttachments", QVariantMap{{person->uniqueId(), entry("All Attachments", {old, "/x"})}}},
                                 {"TasksAttachments", QVariantMap()}};
        QVERIFY(PropertyList::writeFile(path(), stored).ok());
        QABAttachmentModel model(path());
        QCOMPARE(model.attachedFilesForContact(person), QStringList({moved, "/x"}));
        // Callers know only the new path, yet the file still stores the old one. Removal has to
        // match the two, or the entry would come back.
        model.removeAttachedFileFromContact(moved, person);
        QCOMPARE(model.attachedFilesForContact(person), QStringList({"/x"}));
    }

    void unreadableFileIsLeftAsItIs_data()
    {
        QTest::addColumn<QByteArray>("content");
        // The first content cannot be parsed at all. The second is a valid property list, but its
        // top level is an array where the model needs a dictionary.
        QTest::newRow("not a property list") << QByteArray("garbage\n");
        QTest::newRow("an array") << PropertyList::toData(QVariantList{"a"}).value();
    }

    void unreadableFileIsLeftAsItIs()
    {
        QFETCH(QByteArray, content);
        QVERIFY(TestFiles::write(path(), content));
        // Set up before the model exists, so messages from its loading and its saving are both
        // captured.
        LogCapture log;
        const QCKPersonPtr person = QCKPerson::create();
        QABAttachmentModel model(path());
        // With an unusable file the model takes in no additions, so the list read next stays
        // empty.
        model.addAttachedFileToContact("/x", person);
        QVERIFY(model.attachedFilesForContact(person).isEmpty());
        // save() has to report an error that names the path and leave the file byte for byte as it
        // was, so content the model could not read is not lost.
        const Status saved = model.save();
        QVERIFY(!saved.ok());
        QVERIFY(saved.error().contains(path()));
        QVERIFY(log.contains(QStringLiteral("QABAttachmentModel : error : can't save AttachedPathes to path:") + path()));
        QCOMPARE(TestFiles::read(path()), content);
    }

    // A file without the tasks' key keeps no task list, and still saves the contacts.
    void missingKindKeepsNothing()
    {
        const auto task = std::make_shared<QVKCalendarTodo>();
        // This differs from having no file at all, where keepsListsPerOwner() gets both kinds:
        // here the file exists, so the absent tasks' key is not made up for.
        QVERIFY(PropertyList::writeFile(path(), QVariantMap{{"ContactsAttachments", QVariantMap()}}).ok());
        QABAttachmentModel model(path());
        model.addAttachedFileToTask("/x", task);
        QVERIFY(model.attachedFilesForTask(task).isEmpty());
        QVERIFY(model.save().ok());
    }
};

CW_TEST_MAIN(tst_QABAttachmentModel)
#include "tst_QABAttachmentModel.moc"
