/*
 * Runs the chat scanner model against real files in the transcripts folder and compares what it
 * stored, listed, posted and told its delegate. The tests share the chat store, the transcripts
 * folder, the list file, the scanning setting and m_posted, and init() resets them before each
 * test. A second model built within one test plays the next start of the program: it knows only
 * what the first left on disk and in the store. The helpers return sorted names, so comparisons do
 * not depend on the order of storage or of the folder.
 */
#include "TestMain.h"

#include "Contracts/ClassNames.h"
#include "Contracts/Communications.h"
#include "Modules/IChatScanner/QABIChatScannerDelegate.h"
#include "Modules/IChatScanner/QABIChatScannerModel.h"
#include "Platform/ClassRegistry.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Paths.h"
#include "Platform/PropertyList.h"
#include "Platform/UserDefaults.h"
#include "QuillComKit/Classes/QCMKRecord.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>

#include <functional>
#include <utility>

namespace {

class RecordingDelegate : public QObject, public QABIChatScannerDelegate
{
    Q_OBJECT
    Q_INTERFACES(QABIChatScannerDelegate)

public:
    QStringList journal;
    std::function<void()> whileScanning; // run at the first transcript
    // Returning false does not stop the scan: startUps() still gets a call for both transcripts
    // afterwards.
    bool iChatScannerFilesCount(unsigned count) override
    {
        journal.append(QStringLiteral("count %1").arg(count));
        return false;
    }
    void iChatScannerDidScanFileIndexFileName(unsigned index, const QString &name) override
    {
        journal.append(QStringLiteral("%1 %2").arg(index).arg(name));
        // The callback is moved out of the member before it runs, so the member is already empty
        // if the callback leads to another report, and it runs once at most.
        if (whileScanning)
            std::exchange(whileScanning, nullptr)();
    }
    void iChatScannerDidFinishScanning() override { journal.append(QStringLiteral("finished")); }
};

// Creates the folder when needed, because init() removes it. The content is a single byte by
// default, so these tests depend on file names and not on readable transcripts.
void writeEntry(const QString &name, const QByteArray &data = QByteArray("x"))
{
    QDir().mkpath(QABIChatScannerModel::transcriptsFolder());
    QFile file(QABIChatScannerModel::transcriptsFolder() + u'/' + name);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(data);
}

RecordKindManager *chats()
{
    return ClassRegistry::find<RecordKindManager>(ClassName::QCMKChatManager);
}

// A chat stored twice for one file gives its name twice. Nothing is merged here, because repeated
// imports must show in the comparison.
QStringList transcriptNames()
{
    QStringList names;
    for (const QCMKRecordPtr &chat : chats()->recordsForLabelPersonsUID(std::nullopt, std::nullopt))
        names.append(QFileInfo(chat->valueForProperty(kQCMKChatLogFilesProperty).toString()).fileName());
    names.sort();
    return names;
}

// A missing or unreadable list gives no names, the same as an empty one; a test that needs the
// difference has to look at the file itself.
QStringList listedNames()
{
    QStringList names;
    const Expected<QVariantList> list = PropertyList::readArray(QABIChatScannerModel::listFile());
    if (list) {
        for (const QVariant &name : list.value())
            names.append(name.toString());
    }
    names.sort();
    return names;
}

} // namespace

class tst_QABIChatScannerModel : public QObject
{
    Q_OBJECT

private:
    QStringList m_posted;
    QObject m_observer;

private slots:
    void initTestCase()
    {
        // The other functions use the result of chats() without a check, so the lookup has to be
        // proved here first.
        QVERIFY(chats());
        // Registered once for the whole run; the names collect in m_posted in the order of posting
        // until a test or init() clears them.
        for (const char *name : {"ReloadBrowser", "AsynchronousNewRecords"}) {
            NotificationCenter::defaultCenter()->addObserver(&m_observer, QString::fromLatin1(name), nullptr,
                                                             [this](const Notification &n) { m_posted.append(n.name); });
        }
    }

    void init()
    {
        for (const QCMKRecordPtr &chat : chats()->recordsForLabelPersonsUID(std::nullopt, std::nullopt))
            QVERIFY(chats()->unstoreRecord(chat));
        QDir(QABIChatScannerModel::transcriptsFolder()).removeRecursively();
        QFile::remove(QABIChatScannerModel::listFile());
        // Needed before each test because scanningOffImportsNothing() leaves the setting off.
        UserDefaults::standardUserDefaults()->setBoolForKey(true, QABIChatScannerModel::ScanningKey);
        m_posted.clear();
    }

    // The first start imports every transcript and lists every entry; a later start with nothing
    // new writes and posts nothing; deleting the list imports everything again.
    void startUps()
    {
        writeEntry(QStringLiteral("Ann.ichat"));
        writeEntry(QStringLiteral("Bob.chat"));
        writeEntry(QStringLiteral("notes.txt"));
        {
            QABIChatScannerModel model;
            RecordingDelegate delegate;
            model.setDelegate(&delegate);
            model.applicationIsStarting();
            // The count covers all three entries, but notes.txt gets no call of its own: only the
            // .ichat and .chat files are reported as scanned.
            QCOMPARE(delegate.journal, QStringList({"count 3", "0 Ann.ichat", "1 Bob.chat", "finished"}));
        }
        QCOMPARE(transcriptNames(), QStringList({"Ann.ichat", "Bob.chat"}));
        QCOMPARE(listedNames(), QStringList({"Ann.ichat", "Bob.chat", "notes.txt"}));
        QFile list(QABIChatScannerModel::listFile());
        QVERIFY(list.open(QIODevice::ReadOnly));
        // These eight bytes open a binary property list, so this fixes the format in which the
        // list is written.
        QVERIFY(list.read(8) == "bplist00");
        list.close();
        // Two chats were imported, yet each notification came once: they are posted per scan and
        // not per chat.
        QCOMPARE(m_posted, QStringList({"ReloadBrowser", "AsynchronousNewRecords"}));

        m_posted.clear();
        // An old modification time makes a rewrite visible. Without it, a list written again
        // moments later could carry nearly the same time and pass unnoticed.
        const QDateTime old(QDate(2020, 1, 1), QTime(0, 0), QTimeZone::utc());
        // ReadWrite keeps the content, where WriteOnly alone would empty the list and spoil the
        // second start.
        QVERIFY(list.open(QIODevice::ReadWrite));
        QVERIFY(list.setFileTime(old, QFileDevice::FileModificationTime));
        list.close();
        {
            QABIChatScannerModel model;
            model.applicationIsStarting();
        }
        QVERIFY(m_posted.isEmpty());
        QCOMPARE(QFileInfo(list.fileName()).lastModified().toUTC(), old);

        QVERIFY(QFile::remove(list.fileName()));
        {
            QABIChatScannerModel model;
            model.applicationIsStarting();
        }
        // The chats of the first import are still stored, so each name now appears twice: the
        // list, not the store, decides what counts as seen when the list is absent.
        QCOMPARE(transcriptNames(), QStringList({"Ann.ichat", "Ann.ichat", "Bob.chat", "Bob.chat"}));
    }

    void scanningOffImportsNothing()
    {
        UserDefaults::standardUserDefaults()->setBoolForKey(false, QABIChatScannerModel::ScanningKey);
        writeEntry(QStringLiteral("Ann.ichat"));
        QABIChatScannerModel model;
        model.applicationIsStarting();
        QVERIFY(transcriptNames().isEmpty());
        QVERIFY(!QFileInfo::exists(QABIChatScannerModel::listFile()));
    }

    // Two transcripts that arrive as one change are both imported by the first treatment.
    void changeImportsWhatIsNew()
    {
        QABIChatScannerModel model;
        RecordingDelegate delegate;
        model.setDelegate(&delegate);
        // The folder does not exist at this point. The empty journal checked below shows that
        // neither this start nor the treatment of a change calls the delegate.
        model.applicationIsStarting();
        writeEntry(QStringLiteral("One.ichat"));
        writeEntry(QStringLiteral("Two.ichat"));
        model.somethingChangedTreatment();
        QCOMPARE(transcriptNames(), QStringList({"One.ichat", "Two.ichat"}));
        QVERIFY(delegate.journal.isEmpty());
        m_posted.clear();
        model.somethingChangedTreatment();
        QVERIFY(m_posted.isEmpty());
        QCOMPARE(transcriptNames().size(), 2);
    }

    // A transcript written while a scan runs is not taken for seen, and the change noticed then
    // is treated once the scan has ended.
    void writtenDuringScan()
    {
        writeEntry(QStringLiteral("Ann.ichat"));
        QABIChatScannerModel model;
        RecordingDelegate delegate;
        model.setDelegate(&delegate);
        // Runs inside applicationIsStarting(), when Ann.ichat is reported, so both the new file
        // and the change notice fall in the middle of a scan.
        delegate.whileScanning = [&model] {
            writeEntry(QStringLiteral("Late.ichat"));
            model.somethingChangedTreatment();
        };
        model.applicationIsStarting();
        QCOMPARE(transcriptNames(), QStringList({"Ann.ichat"}));
        QCOMPARE(listedNames(), QStringList({"Ann.ichat"}));
        // The postponed treatment waits as a queued call to the model. No event loop runs here, so
        // it is delivered by hand; before this line Late.ichat is neither imported nor listed.
        QCoreApplication::sendPostedEvents(&model, QEvent::MetaCall);
        QCOMPARE(transcriptNames(), QStringList({"Ann.ichat", "Late.ichat"}));
        QCOMPARE(listedNames(), QStringList({"Ann.ichat", "Late.ichat"}));
    }

    // An unreadable list is set aside and rebuilt from the stored chats: nothing comes twice.
    void unreadableList()
    {
        writeEntry(QStringLiteral("Ann.ichat"));
        writeEntry(QStringLiteral("notes.txt"));
        {
            QABIChatScannerModel model;
            model.applicationIsStarting();
        }
        QFile list(QABIChatScannerModel::listFile());
        // Truncating and writing plain text leaves a file that exists but is no property list, a
        // different case from the deleted list in startUps().
        QVERIFY(list.open(QIODevice::WriteOnly | QIODevice::Truncate));
        list.write("not a list");
        list.close();
        writeEntry(QStringLiteral("Bob.ichat"));
        {
            QABIChatScannerModel model;
            model.applicationIsStarting();
        }
        // Ann.ichat appears once although the list was lost, while Bob.ichat, written after the
        // damage, is still recognised as new.
        QCOMPARE(transcriptNames(), QStringList({"Ann.ichat", "Bob.ichat"}));
        QCOMPARE(listedNames(), QStringList({"Ann.ichat", "Bob.ichat", "notes.txt"}));
        // init() does not remove files set aside, so another test that damages the list would have
        // to allow for the one left here.
        const QStringList aside = QDir(Paths::dataFolder()).entryList({QStringLiteral("ichatFilesPath.plist.unreadable-*")});
        QCOMPARE(aside.size(), 1);
    }
};

CW_TEST_MAIN(tst_QABIChatScannerModel)
#include "tst_QABIChatScannerModel.moc"
