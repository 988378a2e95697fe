/*
 * Runs the document merge model against a scripted host, a progress bar and a document store that
 * are all fakes, and compares what it leaves behind: files in the destination, stored records,
 * posted notifications, bar position, result code and last failure. The host fake parses the
 * scripts it is handed and keeps them, so the tests can look inside a merge without running a real
 * one. Before a test, init writes a fresh template, makes an empty letters folder and registers
 * the fake store under the document manager's class name; cleanup undoes the registration, the
 * observer and the folder. Tests that check file names fix the clock first, because the names
 * carry the time.
 */
#include "Contracts/ClassNames.h"
#include "Contracts/Communications.h"
#include "FakeClock.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Modules/DocumentMerge/QABDocumentMergeModel.h"
#include "Modules/DocumentMerge/QABMergeProgress.h"
#include "Modules/DocumentMerge/QABMergeScript.h"
#include "Modules/DocumentMerge/QABMergeScriptHost.h"
#include "Platform/ClassRegistry.h"
#include "Platform/NotificationCenter.h"
#include "QuillComKit/Classes/QCMKRecord.h"
#include "QuillComKit/Classes/QCMKRecordKeys.h"
#include "TestMain.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <functional>

namespace {

// Reads each script as the real host would and fails where the test says.
class FakeHost : public QABMergeScriptHost
{
public:
    // The call and its bytes are noted before any refusal, so a refused template still leaves
    // "begin" in the journal. That lets templateRefused tell a host that said no from one that was
    // never asked.
    Status beginRun(const QByteArray &document) override
    {
        journal << QStringLiteral("begin");
        documents << document;
        return refuseTemplate ? Status::failure(QStringLiteral("not a letter")) : Status::success();
    }
    void endRun() override { journal << QStringLiteral("end"); }
    // Only the file name of the copy is journalled, so expected journals need not know the
    // temporary folder.
    Status compile(const QString &script, const QString &copyPath) override
    {
        journal << QStringLiteral("compile ") + QFileInfo(copyPath).fileName();
        const Expected<QABMergeScript::Contents> parsed = QABMergeScript::parse(script);
        // A script must open the very copy it is compiled for. One that parses but points at
        // another letter's file fails here, before it is counted in contents.
        if (!parsed || parsed.value().openPath != QABMergeScript::scriptPath(copyPath))
            return Status::failure(QStringLiteral("script does not compile"));
        // Appending comes before the failure check, so the size is the 1-based number of the
        // current letter and a script made to fail is still counted: with failCompileAt 1,
        // contents ends with one entry.
        contents.append(parsed.value());
        if (int(contents.size()) == failCompileAt)
            return Status::failure(QStringLiteral("compile failed"));
        return Status::success();
    }
    // Works on the letter compiled last. The hooks run before the failure check, so a test can
    // change the world during a run that then succeeds or fails. The copy itself is not edited,
    // and its bytes stay as the model wrote them.
    Status execute() override
    {
        journal << QStringLiteral("execute");
        if (onExecute)
            onExecute();
        if (!removeAtExecute.isEmpty())
            QDir(removeAtExecute).removeRecursively();
        // The size of contents grew in compile, so it already names this letter: with
        // failExecuteAt 2 the first run sees 1 and succeeds, the second sees 2 and fails.
        if (int(contents.size()) == failExecuteAt)
            return Status::failure(QStringLiteral("run failed"));
        return Status::success();
    }

    bool refuseTemplate = false;
    int failCompileAt = 0; // the 1-based letter whose compile fails; 0 for none
    // The 1-based letter whose run fails, counted as for failCompileAt; 0 never matches, since a
    // compiled letter makes the count at least 1.
    int failExecuteAt = 0;
    // Called in the middle of a run, on the model's own call stack; this is how a test stops the
    // model or alters the template between two letters.
    std::function<void()> onExecute;
    QString removeAtExecute; // a folder that goes when a script runs
    // The calls in the order they came. Comparing the whole list checks order and absence at once,
    // such as no compile after a failure.
    QStringList journal;
    QList<QByteArray> documents; // the templates the runs began with
    // The parsed scripts, one for each compile whose script was well formed, in letter order.
    QList<QABMergeScript::Contents> contents;
};

// Keeps the last position only. Both numbers begin at -1, so a bar that was never started cannot
// pass for one standing at its first step.
class FakeProgress : public QABMergeProgress
{
public:
    void start(int max) override
    {
        maximum = max;
        // Starting counts as the first step, so a run that ends before its first letter leaves the
        // value at 1.
        value = 1;
    }
    void setValue(int v) override { value = v; }

    int maximum = -1;
    int value = -1;
};

// Stands in for the document manager and keeps records in memory in the order they were stored.
// The rest of the interface answers with empty values or success, so nothing but the model's own
// work can decide a result.
class FakeDocuments : public QObject, public RecordKindManager
{
    Q_OBJECT

public:
    QString lastResearch() override { return {}; }
    void setLastResearch(const QString &) override {}
    QString searchTextFieldPlaceHolderString() override { return {}; }
    bool isSearchable() override { return false; }
    QList<QCMKRecordPtr> recordsForLabelPersonsUID(const std::optional<QStringList> &,
                                                   const std::optional<QStringList> &) override
    {
        return stored;
    }
    QImage imageForDirection(int) override { return {}; }
    void openRecord(const QCMKRecordPtr &) override {}
    Status storeRecord(const QCMKRecordPtr &record) override
    {
        stored.append(record);
        return Status::success();
    }
    // Forwards to storeRecord and ignores the save flag, so a record lands in the same list
    // whichever of the two calls is used.
    Status storeRecordSaveDatas(const QCMKRecordPtr &record, bool) override { return storeRecord(record); }
    Status saveDatasToDisk() override { return Status::success(); }
    Status unstoreRecord(const QCMKRecordPtr &) override { return Status::success(); }
    bool backupData() override { return true; }
    bool restoreData() override { return true; }
    Status checkBackupAtPath(const QString &) override { return Status::success(); }

    QList<QCMKRecordPtr> stored;
};

// A contact with just the two name properties set, enough for the display names that the letters,
// subjects and failures are compared with.
QCKPersonPtr person(const QString &first, const QString &last)
{
    QCKPersonPtr p = QCKPerson::create();
    p->setValueForProperty(first, kABFirstNameProperty);
    p->setValueForProperty(last, kABLastNameProperty);
    return p;
}

// The name for the fixed clock of 15 June 2006, 15:07:30: month, day and two-digit year, then the
// hour on a twelve-hour clock and the minute. 15:07 gives 03-07 and the seconds are left out, so
// letters of one run share the stem and need a suffix.
const QString Stem = QStringLiteral("merged_Contact-06-15-06-03-07");

} // namespace

// One fixture object serves all the tests, so its folder and store outlive a single test. Qt Test
// calls init and cleanup around each test function and each data row, and these two keep one case
// from seeing another's files or records.
class tst_QABDocumentMergeModel : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(m_folder.isValid());
        m_template = m_folder.filePath(QStringLiteral("Letter.docx"));
        QFile file(m_template);
        // Opening for writing truncates, which restores the template after a test that enlarged or
        // rewrote it. The file is closed when it goes out of scope at the end of init, so the
        // bytes are on disk before the model reads them.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("letter");
        m_letters = m_folder.filePath(QStringLiteral("letters"));
        QVERIFY(QDir().mkpath(m_letters));
        // The registry is given the address of a member, so the entry must be taken out again in
        // cleanup before the fixture goes away.
        ClassRegistry::registerObject<FakeDocuments, RecordKindManager>(ClassName::QCMKDocManager, &m_documents);
        m_posted = 0;
        NotificationCenter::defaultCenter()->addObserver(this, QStringLiteral("AsynchronousNewRecords"), nullptr,
                                                         [this](const Notification &) {
                                                             // Each record is stored before it is told.
                                                             QCOMPARE(m_documents.stored.size(), ++m_posted);
                                                         });
    }

    // Unregistering and removing the observer come first, so nothing can reach the store while it
    // is emptied. Removing the letters folder lets init make it anew, which tests on an empty
    // folder depend on.
    void cleanup()
    {
        NotificationCenter::defaultCenter()->removeObserver(this);
        ClassRegistry::unregisterClass(ClassName::QCMKDocManager);
        m_documents.stored.clear();
        QDir(m_letters).removeRecursively();
    }

    // The missing template is noticed after the bar has started but before the host is called.
    // With one contact the maximum is 3, the number of contacts plus two, and the value stays at
    // the first step.
    void noTemplate()
    {
        FakeHost host;
        FakeProgress bar;
        QABDocumentMergeModel model(host);
        const qint32 result = model.createMergedFilesForTemplateMenuItemForContactsDestinationProgressBarCreateCommunication(
            {QStringLiteral("Letter"), m_folder.filePath(QStringLiteral("gone.docx"))},
            {person(QStringLiteral("Ann"), QStringLiteral("Lee"))}, m_letters, bar, true);
        QCOMPARE(result, qint32(QABDocumentMergeModel::NoTemplate));
        QCOMPARE(bar.value, 1);
        QCOMPARE(bar.maximum, 3);
        QVERIFY(host.journal.isEmpty());
        QVERIFY(QDir(m_letters).isEmpty());
    }

    // An empty list is a finished merge and no error: the bar runs from 1 to its maximum of 0 + 2
    // and neither file nor record is made.
    void noContacts()
    {
        FakeHost host;
        FakeProgress bar;
        QABDocumentMergeModel model(host);
        QCOMPARE(model.createMergedFilesForTemplateMenuItemForContactsDestinationProgressBarCreateCommunication(
                     {QStringLiteral("Letter"), m_template}, {}, m_letters, bar, true),
                 qint32(QABDocumentMergeModel::Merged));
        QCOMPARE(bar.value, 2);
        QCOMPARE(bar.maximum, 2);
        QVERIFY(QDir(m_letters).isEmpty());
        QVERIFY(m_documents.stored.isEmpty());
    }

    // Three letters, named in contact order, each script for its own copy; a record per letter.
    void mergesEveryContact_data()
    {
        QTest::addColumn<bool>("records");
        QTest::newRow("with records") << true;
        QTest::newRow("without") << false;
    }

    void mergesEveryContact()
    {
        QFETCH(bool, records);
        FakeClock clock(QDateTime(QDate(2006, 6, 15), QTime(15, 7, 30)));
        FakeHost host;
        FakeProgress bar;
        QABDocumentMergeModel model(host);
        const QList<QCKPersonPtr> contacts{person(QStringLiteral("Ann"), QStringLiteral("Lee")),
                                           person(QStringLiteral("Bob"), QStringLiteral("Ray")),
                                           person(QStringLiteral("Cy"), QStringLiteral("Oz"))};
        QCOMPARE(model.createMergedFilesForTemplateMenuItemForContactsDestinationProgressBarCreateCommunication(
                     {QStringLiteral("Welcome"), m_template}, contacts, m_letters, bar, records),
                 qint32(QABDocumentMergeModel::Merged));

        // The template is plain text, whatever its name: so are the letters.
        const QStringList names{Stem + QStringLiteral(".txt"), Stem + QStringLiteral("-1.txt"),
                                Stem + QStringLiteral("-2.txt")};
        const QStringList made = QDir(m_letters).entryList(QDir::Files);
        // Compared as sets because a listing sorted by name need not follow the order of making:
        // "-" sorts before ".", which puts the "-1" letter ahead of the one without a suffix. The
        // journal below checks the order.
        QCOMPARE(QSet<QString>(made.begin(), made.end()), QSet<QString>(names.begin(), names.end()));
        QCOMPARE(host.journal, QStringList({QStringLiteral("begin"), QStringLiteral("compile ") + names[0],
                                            QStringLiteral("execute"), QStringLiteral("compile ") + names[1],
                                            QStringLiteral("execute"), QStringLiteral("compile ") + names[2],
                                            QStringLiteral("execute"), QStringLiteral("end")}));
        // One entry for three letters: the host gets the template's bytes once, at the start of
        // the run.
        QCOMPARE(host.documents, QList<QByteArray>{"letter"});
        for (int i = 0; i < 3; ++i) {
            // The position in contents ties script, file and contact together, so a script built
            // for the wrong person or naming the wrong copy shows up here.
            QCOMPARE(host.contents.at(i).documentNames.first(), names.at(i));
            // Replacements are looked up by place, so this index relies on the order in which the
            // model lists its fields.
            QCOMPARE(host.contents.at(i).replacements.at(8).value, contacts.at(i)->displayFullNameStartingWithFirstName());
        }
        // Three contacts give a maximum of 3 + 2 = 5, and a merge that went through must end on
        // it.
        QCOMPARE(bar.value, 5);
        QCOMPARE(bar.maximum, 5);

        QCOMPARE(m_documents.stored.size(), records ? 3 : 0);
        // Without records there must be no notices either, so the two counts move together.
        QCOMPARE(m_posted, records ? 3 : 0);
        if (!records)
            return;
        // A reference into the store's list; it holds because nothing is added or cleared before
        // the test ends.
        const QCMKRecord &first = *m_documents.stored.first();
        QCOMPARE(first.className(), QStringLiteral("QCMKDocument"));
        QCOMPARE(first.valueForProperty(kQCMKRelatedPeopleProperty).toStringList(), QStringList{contacts[0]->uniqueId()});
        QCOMPARE(first.valueForProperty(kQCMKSubjectProperty).toString(), QStringLiteral("Welcome sent to Ann Lee"));
        QCOMPARE(first.valueForProperty(kQCMKDocumentTitleProperty).toString(), QStringLiteral("Welcome"));
        QCOMPARE(first.valueForProperty(kQCMKDirectionProperty).toLongLong(), 1);
        // The date is the fixed clock's full time, seconds included, unlike the file name, which
        // stops at the minute.
        QCOMPARE(first.valueForProperty(kQCMKDocumentSendingDateProperty).toDateTime(), clock.now());
        QCOMPARE(first.valueForProperty(kQCMKDocumentFilePathesProperty).toStringList(),
                 QStringList{m_letters + u'/' + names[0]});
    }

    // A quit stops the run before its next letter: the letter made stays, with its record.
    void stoppedBeforeTheNextLetter()
    {
        FakeHost host;
        FakeProgress bar;
        QABDocumentMergeModel model(host);
        // The merge runs inside the call below, so the stop has to come from within it. It arrives
        // while the first letter is executing; that letter is completed and the second is not
        // begun. No clock is fixed, as the test counts files and does not name them.
        host.onExecute = [&model] { model.stop(); };
        QCOMPARE(model.createMergedFilesForTemplateMenuItemForContactsDestinationProgressBarCreateCommunication(
                     {QStringLiteral("Letter"), m_template},
                     {person(QStringLiteral("Ann"), QStringLiteral("Lee")), person(QStringLiteral("Bob"), QStringLiteral("Ray"))},
                     m_letters, bar, true),
                 qint32(QABDocumentMergeModel::Stopped));
        QCOMPARE(host.journal.count(QStringLiteral("execute")), 1);
        QCOMPARE(QDir(m_letters).entryList(QDir::Files).size(), 1);
        QCOMPARE(m_documents.stored.size(), 1);
    }

    // A failure stops the run at its contact: earlier letters and records stay, later ones are
    // never made, and the failing contact's copy is removed.
    void failures_data()
    {
        QTest::addColumn<int>("failCompileAt");
        QTest::addColumn<int>("failExecuteAt");
        QTest::addColumn<qint32>("result");
        QTest::addColumn<int>("scripts");
        QTest::addColumn<QStringList>("letters");
        QTest::addColumn<int>("records");
        // The result column is declared as qint32 and Qt Test checks the type of streamed values,
        // so the enum values are cast. The scripts column counts compiled scripts, including the
        // one that fails.
        QTest::newRow("first does not compile")
            << 1 << 0 << qint32(QABDocumentMergeModel::CompileFailed) << 1 << QStringList() << 0;
        QTest::newRow("second does not run")
            << 0 << 2 << qint32(QABDocumentMergeModel::RunFailed) << 2 << QStringList{Stem + QStringLiteral(".txt")} << 1;
    }

    void failures()
    {
        QFETCH(int, failCompileAt);
        QFETCH(int, failExecuteAt);
        QFETCH(qint32, result);
        QFETCH(int, scripts);
        QFETCH(QStringList, letters);
        QFETCH(int, records);
        FakeClock clock(QDateTime(QDate(2006, 6, 15), QTime(15, 7, 30)));
        FakeHost host;
        host.failCompileAt = failCompileAt;
        host.failExecuteAt = failExecuteAt;
        FakeProgress bar;
        QABDocumentMergeModel model(host);
        const QList<QCKPersonPtr> contacts{person(QStringLiteral("Ann"), QStringLiteral("Lee")),
                                           person(QStringLiteral("Bob"), QStringLiteral("Ray")),
                                           person(QStringLiteral("Cy"), QStringLiteral("Oz"))};
        QCOMPARE(model.createMergedFilesForTemplateMenuItemForContactsDestinationProgressBarCreateCommunication(
                     {QStringLiteral("Welcome"), m_template}, contacts, m_letters, bar, true),
                 result);
        QCOMPARE(QDir(m_letters).entryList(QDir::Files), letters);
        QCOMPARE(int(m_documents.stored.size()), records);
        QCOMPARE(m_posted, records);
        // The bar is taken to its end on failure too, even though letters were skipped.
        QCOMPARE(bar.value, bar.maximum);
        QCOMPARE(int(host.contents.size()), scripts);
        // The run is closed after a failure as after a success, so the host is not left in an open
        // run.
        QCOMPARE(host.journal.last(), QStringLiteral("end"));
        const QABDocumentMergeModel::Failure failure = model.lastFailure();
        // An empty template path marks a failure that belongs to a contact; templateRefused checks
        // the opposite case, with the path set and the contact empty.
        QVERIFY(failure.templatePath.isEmpty());
        // The last script handed over is the failing contact's: two scripts point at
        // contacts.at(1), the second person.
        QCOMPARE(failure.contact, contacts.at(scripts - 1)->displayName());
        QCOMPARE(failure.reason, result == QABDocumentMergeModel::RunFailed ? QStringLiteral("run failed")
                                                                             : QStringLiteral("compile failed"));
    }

    // A template the host refuses, or one that cannot be read whole, stops the run before any
    // copy is made; the reason is kept for the message.
    void templateRefused_data()
    {
        QTest::addColumn<bool>("tooLarge");
        QTest::addColumn<QString>("reason");
        QTest::newRow("refused by the host") << false << QStringLiteral("not a letter");
        QTest::newRow("larger than 64 MiB") << true << QStringLiteral("it is larger than 64 MiB");
    }

    void templateRefused()
    {
        QFETCH(bool, tooLarge);
        QFETCH(QString, reason);
        if (tooLarge) {
            QFile file(m_template);
            // One byte over the limit, 67108865 bytes, so the row tests the boundary itself.
            QVERIFY(file.resize(64 * 1024 * 1024 + 1));
        }
        FakeHost host;
        // Set for both rows. In the oversized row it must make no difference: the size is found
        // out first, the journal stays empty and the reason is the size, not the host's refusal.
        host.refuseTemplate = true;
        FakeProgress bar;
        QABDocumentMergeModel model(host);
        QCOMPARE(model.createMergedFilesForTemplateMenuItemForContactsDestinationProgressBarCreateCommunication(
                     {QStringLiteral("Welcome"), m_template}, {person(QStringLiteral("Ann"), QStringLiteral("Lee"))},
                     m_letters, bar, true),
                 qint32(QABDocumentMergeModel::RunFailed));
        QCOMPARE(host.journal, tooLarge ? QStringList() : QStringList{QStringLiteral("begin")});
        QVERIFY(QDir(m_letters).isEmpty());
        QVERIFY(m_documents.stored.isEmpty());
        QCOMPARE(bar.value, bar.maximum);
        const QABDocumentMergeModel::Failure failure = model.lastFailure();
        QCOMPARE(failure.templatePath, m_template);
        QVERIFY(failure.contact.isEmpty());
        QCOMPARE(failure.reason, reason);
    }

    // The template is read once for the run: a change to it while the run goes on reaches no
    // later letter of that run.
    void templateReadOncePerRun()
    {
        FakeClock clock(QDateTime(QDate(2006, 6, 15), QTime(15, 7, 30)));
        FakeHost host;
        // The file is closed when the lambda returns, so the new text is on disk before the second
        // letter is made. A model that read or copied the template again would then write
        // "changed" into that letter.
        host.onExecute = [this] {
            QFile file(m_template);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("changed");
        };
        FakeProgress bar;
        QABDocumentMergeModel model(host);
        QCOMPARE(model.createMergedFilesForTemplateMenuItemForContactsDestinationProgressBarCreateCommunication(
                     {QStringLiteral("Welcome"), m_template},
                     {person(QStringLiteral("Ann"), QStringLiteral("Lee")), person(QStringLiteral("Bob"), QStringLiteral("Ray"))},
                     m_letters, bar, false),
                 qint32(QABDocumentMergeModel::Merged));
        QCOMPARE(host.documents, QList<QByteArray>{"letter"});
        for (const QString &name : {Stem + QStringLiteral(".txt"), Stem + QStringLiteral("-1.txt")}) {
            QFile letter(m_letters + u'/' + name);
            QVERIFY(letter.open(QIODevice::ReadOnly));
            QCOMPARE(letter.readAll(), QByteArray("letter"));
        }
    }

    // A destination that cannot take letters is told apart from a letter that fails: checked
    // before anything is written, and again for each copy.
    void noDestination_data()
    {
        QTest::addColumn<QString>("destination");
        QTest::newRow("missing") << QStringLiteral("missing");
        // The name of the template that init wrote, so the path exists but is no folder.
        QTest::newRow("a file") << QStringLiteral("Letter.docx");
        QTest::newRow("none given") << QString();
    }

    void noDestination()
    {
        QFETCH(QString, destination);
        FakeHost host;
        FakeProgress bar;
        QABDocumentMergeModel model(host);
        QCOMPARE(model.createMergedFilesForTemplateMenuItemForContactsDestinationProgressBarCreateCommunication(
                     {QStringLiteral("Welcome"), m_template}, {person(QStringLiteral("Ann"), QStringLiteral("Lee"))},
                     destination.isEmpty() ? destination : m_folder.filePath(destination), bar, true),
                 qint32(QABDocumentMergeModel::NoDestination));
        QVERIFY(host.journal.isEmpty());
        // The bar has started but not moved, and the journal is empty: the destination is refused
        // before the host hears of the template.
        QCOMPARE(bar.value, 1);
        QVERIFY(m_documents.stored.isEmpty());
    }

    void destinationGoneDuringTheRun()
    {
        FakeClock clock(QDateTime(QDate(2006, 6, 15), QTime(15, 7, 30)));
        FakeHost host;
        // The folder disappears while the first letter executes, and that run still reports
        // success. The first record is therefore stored, and the loss is noticed when the second
        // copy is due, before a second compile.
        host.removeAtExecute = m_letters;
        FakeProgress bar;
        QABDocumentMergeModel model(host);
        QCOMPARE(model.createMergedFilesForTemplateMenuItemForContactsDestinationProgressBarCreateCommunication(
                     {QStringLiteral("Welcome"), m_template},
                     {person(QStringLiteral("Ann"), QStringLiteral("Lee")), person(QStringLiteral("Bob"), QStringLiteral("Ray"))},
                     m_letters, bar, true),
                 qint32(QABDocumentMergeModel::NoDestination));
        QCOMPARE(host.journal, (QStringList{QStringLiteral("begin"), QStringLiteral("compile ") + Stem + QStringLiteral(".txt"),
                                            QStringLiteral("execute"), QStringLiteral("end")}));
        // Unlike a destination refused at the start, one lost on the way still brings the bar to
        // its end.
        QCOMPARE(bar.value, bar.maximum);
        QCOMPARE(m_documents.stored.size(), 1);
    }

    // The own card's fields come from the address book's "me".
    void ownCard()
    {
        // The address book is shared by the whole process, so the own card set here has to be
        // taken back after the merge.
        QCKAddressBook *book = QCKAddressBook::sharedAddressBook();
        const QCKPersonPtr me = person(QStringLiteral("Me"), QStringLiteral("Self"));
        QVERIFY(book->addRecord(me));
        QVERIFY(book->setMe(me));
        FakeHost host;
        FakeProgress bar;
        QABDocumentMergeModel model(host);
        QCOMPARE(model.createMergedFilesForTemplateMenuItemForContactsDestinationProgressBarCreateCommunication(
                     {QStringLiteral("Welcome"), m_template}, {person(QStringLiteral("Ann"), QStringLiteral("Lee"))},
                     m_letters, bar, false),
                 qint32(QABDocumentMergeModel::Merged));
        // Cleared before the checks below, so that a failing one does not leave the card set. The
        // script was captured during the merge, so its values are unaffected.
        QVERIFY(book->setMe(nullptr));
        // Found by place, like the contact's name in mergesEveryContact; the placeholder is
        // checked first, to prove that this is the field meant.
        const QABMergeField name = host.contents.first().replacements.at(39);
        QCOMPARE(name.placeholder, QStringLiteral("${me.name}"));
        QCOMPARE(name.value, QStringLiteral("Me Self"));
    }

private:
    // Lives as long as the fixture and deletes itself with its contents, so the template is shared
    // by the tests and rewritten by init.
    QTemporaryDir m_folder;
    QString m_template;
    QString m_letters;
    FakeDocuments m_documents;
    // The notices seen in the current test; init resets it so that it starts level with the
    // emptied store.
    int m_posted = 0;
};

// The moc output is included after this line because classes with Q_OBJECT are declared in this
// source file and not in a header.
CW_TEST_MAIN(tst_QABDocumentMergeModel)
#include "tst_QABDocumentMergeModel.moc"
