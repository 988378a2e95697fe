/*
 * Exercises the process-wide defaults object together with the property list file behind it. A
 * typical test sets a value, calls synchronize, then checks it twice: through a getter, and by
 * parsing the file afresh past the object. Other tests go the opposite way, altering or damaging
 * the file and expecting the next synchronize to notice. The object and its file live on from one
 * test to the next, so the tests use key names of their own and must tidy up whatever a later run
 * would trip over.
 */
#include "Platform/AtomicFile.h"
#include "Platform/Paths.h"
#include "Platform/PropertyList.h"
#include "Platform/UserDefaults.h"
#include "LogCapture.h"
#include "TestFiles.h"
#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPoint>
#include <QThread>

namespace {

UserDefaults *defaults()
{
    return UserDefaults::standardUserDefaults();
}

QString domainPath()
{
    return Paths::preferencesFile(UserDefaults::ApplicationDomain);
}

// Parses the file at each call, so it shows what is on the disk and not what the defaults object
// holds in memory. A file that cannot be read gives an empty map, and a check for a key then fails
// as a plain mismatch.
QVariantMap fileContents()
{
    return PropertyList::readDictionary(domainPath()).valueOr({});
}

} // namespace

class TestUserDefaults : public QObject
{
    Q_OBJECT

private slots:
    void domainLivesInThePreferencesFolder()
    {
        // The expected path is built from the environment at run time, so the check follows
        // whatever folder the run was given. With the variable unset, qgetenv gives an empty array
        // and the expected path would start at /Cardwell.
        QCOMPARE(domainPath(), QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + QStringLiteral("/Cardwell/com.cobaltwren.Cardwell.plist"));
    }

    void registeredDefaultsAreReadButNeverWritten()
    {
        // Two keys show the two cases: RegOnly has nothing but its registered value, while
        // RegShadowed is registered as 1 and then set to 2, so the set value must win.
        defaults()->registerDefaults({{QStringLiteral("RegOnly"), 7}, {QStringLiteral("RegShadowed"), 1}});
        defaults()->setIntegerForKey(2, QStringLiteral("RegShadowed"));
        QVERIFY(defaults()->synchronize());
        QCOMPARE(defaults()->integerForKey(QStringLiteral("RegOnly")), 7);
        QCOMPARE(defaults()->integerForKey(QStringLiteral("RegShadowed")), 2);
        const QVariantMap file = fileContents();
        QVERIFY(!file.contains(QStringLiteral("RegOnly")));
        QCOMPARE(file.value(QStringLiteral("RegShadowed")), QVariant(qint64(2)));

        // Removing the set value uncovers the registered one again: the getter goes from 2 back to
        // 1, while the key disappears from the file altogether.
        defaults()->removeObjectForKey(QStringLiteral("RegShadowed"));
        QVERIFY(defaults()->synchronize());
        QCOMPARE(defaults()->integerForKey(QStringLiteral("RegShadowed")), 1);
        QVERIFY(!fileContents().contains(QStringLiteral("RegShadowed")));
    }

    void typesSurviveTheFile()
    {
        defaults()->setIntegerForKey(0, QStringLiteral("TypedZero"));
        defaults()->setBoolForKey(false, QStringLiteral("TypedFalse"));
        defaults()->setObjectForKey(QStringList{QStringLiteral("a"), QStringLiteral("b")}, QStringLiteral("TypedList"));
        QVERIFY(defaults()->synchronize());
        const QVariantMap file = fileContents();
        // The type ids are compared because QVariant equality converts between numeric types: an
        // integer 0 and a false would pass for each other if only the values were checked.
        QCOMPARE(file.value(QStringLiteral("TypedZero")).metaType().id(), int(QMetaType::LongLong));
        QCOMPARE(file.value(QStringLiteral("TypedFalse")).metaType().id(), int(QMetaType::Bool));
        QCOMPARE(defaults()->stringArrayForKey(QStringLiteral("TypedList")), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    }

    void conversions_data()
    {
        // Each row holds one stored value and the answer expected from each of the four getters.
        // The column types must match the QFETCH types in conversions().
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<qint64>("integer");
        QTest::addColumn<bool>("boolean");
        QTest::addColumn<QString>("string");
        QTest::addColumn<double>("real");
        QTest::newRow("missing") << QVariant() << qint64(0) << false << QString() << 0.0;
        QTest::newRow("leading digits") << QVariant(QStringLiteral("12abc")) << qint64(12) << true << QStringLiteral("12abc") << 12.0;
        QTest::newRow("signed blanks") << QVariant(QStringLiteral("  -7x")) << qint64(-7) << true << QStringLiteral("  -7x") << -7.0;
        QTest::newRow("no digits") << QVariant(QStringLiteral("abc")) << qint64(0) << false << QStringLiteral("abc") << 0.0;
        // YES is true for the boolean getter although its integer is 0, so the boolean answer
        // cannot be derived from the integer one.
        QTest::newRow("YES") << QVariant(QStringLiteral("YES")) << qint64(0) << true << QStringLiteral("YES") << 0.0;
        QTest::newRow("yes") << QVariant(QStringLiteral("yes")) << qint64(0) << true << QStringLiteral("yes") << 0.0;
        QTest::newRow("NO") << QVariant(QStringLiteral("NO")) << qint64(0) << false << QStringLiteral("NO") << 0.0;
        QTest::newRow("text one") << QVariant(QStringLiteral("1")) << qint64(1) << true << QStringLiteral("1") << 1.0;
        QTest::newRow("text zero") << QVariant(QStringLiteral("0")) << qint64(0) << false << QStringLiteral("0") << 0.0;
        // The integer getter stops at the point and gives 2, while the real getter takes the
        // exponent too: 2.5e1 is 25. Both ignore the trailing unit.
        QTest::newRow("real text") << QVariant(QStringLiteral("2.5e1kg")) << qint64(2) << true << QStringLiteral("2.5e1kg") << 25.0;
        // A boolean counts as 1 for the number getters but has no text form: the string answer is
        // empty, unlike that of the numbers in the rows below.
        QTest::newRow("true") << QVariant(true) << qint64(1) << true << QString() << 1.0;
        // The fraction is cut off, not rounded: 3.75 gives 3.
        QTest::newRow("real") << QVariant(3.75) << qint64(3) << true << QStringLiteral("3.75") << 3.75;
        QTest::newRow("integer") << QVariant(qint64(-3)) << qint64(-3) << true << QStringLiteral("-3") << -3.0;
        QTest::newRow("array") << QVariant(QVariantList{1}) << qint64(0) << false << QString() << 0.0;
    }

    void conversions()
    {
        QFETCH(QVariant, value);
        QFETCH(qint64, integer);
        QFETCH(bool, boolean);
        QFETCH(QString, string);
        QFETCH(double, real);
        // The row's tag makes the key unique, so no row can pass on a value left by another. Keys
        // have to be case-sensitive for this, as the rows YES and yes differ in case only.
        const QString key = QStringLiteral("Conv-%1").arg(QString::fromLatin1(QTest::currentDataTag()));
        defaults()->setObjectForKey(value, key);
        QCOMPARE(defaults()->integerForKey(key), integer);
        QCOMPARE(defaults()->boolForKey(key), boolean);
        QCOMPARE(defaults()->stringForKey(key), string);
        QCOMPARE(defaults()->doubleForKey(key), real);
    }

    void valuesAreStoredAsTheFileWillHoldThem()
    {
        // No synchronize comes between setting and reading, so the int 3 must already have become
        // a 64-bit integer when it was set, even inside a nested map.
        defaults()->setObjectForKey(QVariantMap{{QStringLiteral("n"), 3}}, QStringLiteral("Nested"));
        QCOMPARE(defaults()->dictionaryForKey(QStringLiteral("Nested")).value(QStringLiteral("n")).metaType().id(), int(QMetaType::LongLong));
        LogCapture log;
        // A QPoint has no property list form. Setting it must leave the key without a value and
        // log a line that names the key.
        defaults()->setObjectForKey(QPoint(1, 2), QStringLiteral("Unstorable"));
        QVERIFY(!defaults()->objectForKey(QStringLiteral("Unstorable")).isValid());
        QVERIFY(log.contains(QStringLiteral("Unstorable")));
    }

    void typedGettersAnswerEmptyForOtherTypes()
    {
        defaults()->setObjectForKey(QStringLiteral("text"), QStringLiteral("NotAList"));
        QVERIFY(defaults()->arrayForKey(QStringLiteral("NotAList")).isEmpty());
        QVERIFY(defaults()->dictionaryForKey(QStringLiteral("NotAList")).isEmpty());
        QVERIFY(defaults()->dataForKey(QStringLiteral("NotAList")).isEmpty());
        QVERIFY(!defaults()->dateForKey(QStringLiteral("NotAList")).isValid());
        // One element that is not a string empties the whole answer; the strings beside it are not
        // picked out.
        defaults()->setObjectForKey(QVariantList{QStringLiteral("a"), 1}, QStringLiteral("MixedList"));
        QVERIFY(defaults()->stringArrayForKey(QStringLiteral("MixedList")).isEmpty());
    }

    void changesReachTheDiskWithoutAnExplicitSynchronize()
    {
        defaults()->setObjectForKey(QStringLiteral("soon"), QStringLiteral("AutoSaved"));
        // QTRY_COMPARE runs the event loop and parses the file again until the value appears or
        // its time runs out, which gives a delayed save the chance to happen.
        QTRY_COMPARE(fileContents().value(QStringLiteral("AutoSaved")), QVariant(QStringLiteral("soon")));
    }

    // Rewrites within the file system's clock tick keep the modification time: the content
    // tells them apart, however the other process wrote.
    void changesByAnotherProcessAreReadOnSynchronize_data()
    {
        QTest::addColumn<bool>("inPlace");
        QTest::newRow("file replaced") << false;
        QTest::newRow("rewritten in place, same size and time") << true;
    }

    void changesByAnotherProcessAreReadOnSynchronize()
    {
        QFETCH(bool, inPlace);
        defaults()->setObjectForKey(QStringLiteral("before"), QStringLiteral("Outside"));
        QVERIFY(defaults()->synchronize());
        QByteArray content = TestFiles::read(domainPath());
        QVERIFY(content.contains("<string>before</string>"));
        // Both words have six letters, so the file keeps its exact size and only its content tells
        // the edit.
        content.replace("<string>before</string>", "<string>edited</string>");
        if (inPlace) {
            // Taken before the write, so that the old time can be put back afterwards.
            const QDateTime written = QFileInfo(domainPath()).lastModified();
            QFile f(domainPath());
            QVERIFY(f.open(QIODevice::ReadWrite));
            QCOMPARE(f.write(content), content.size());
            // The flush must come before the time is set: bytes still in the buffer would be
            // written later and move the modification time again.
            QVERIFY(f.flush());
            QVERIFY(f.setFileTime(written, QFileDevice::FileModificationTime));
        } else {
            QVERIFY(AtomicFile::write(domainPath(), content));
        }
        QVERIFY(defaults()->synchronize());
        QCOMPARE(defaults()->stringForKey(QStringLiteral("Outside")), QStringLiteral("edited"));
    }

    void unreadableFileIsMovedAsideNotOverwritten()
    {
        defaults()->setObjectForKey(QStringLiteral("lost"), QStringLiteral("BeforeDamage"));
        QVERIFY(defaults()->synchronize());
        // Damages the file behind the object's back while the object still holds BeforeDamage in
        // memory; the next synchronize has to drop that value as well.
        QVERIFY(TestFiles::write(domainPath(), "this is not a property list"));
        LogCapture log;
        QVERIFY(defaults()->synchronize());
        QVERIFY(log.contains(QStringLiteral("moved aside")));
        QVERIFY(!defaults()->objectForKey(QStringLiteral("BeforeDamage")).isValid());
        const QStringList aside = QDir(Paths::preferencesFolder()).entryList({QStringLiteral("*.unreadable-*")});
        QCOMPARE(aside.size(), 1);
        QCOMPARE(TestFiles::read(Paths::preferencesFolder() + u'/' + aside.first()), QByteArray("this is not a property list"));
        // The check above wants exactly one such file, so a leftover would break the next run in
        // the same folder.
        QVERIFY(QFile::remove(Paths::preferencesFolder() + u'/' + aside.first()));
    }

    void otherDomainsByName()
    {
        const QString mail = QStringLiteral("com.apple.mail");
        QVERIFY(defaults()->persistentDomainForName(mail).isEmpty());
        QVERIFY(defaults()->setPersistentDomainForName({{QStringLiteral("EnableBundles"), true}}, mail));
        // No synchronize is called for this domain: its file must exist as soon as the setter
        // returns, and be gone as soon as the remover does.
        QVERIFY(QFile::exists(Paths::preferencesFile(mail)));
        QCOMPARE(defaults()->persistentDomainForName(mail).value(QStringLiteral("EnableBundles")), QVariant(true));
        QVERIFY(defaults()->removePersistentDomainForName(mail));
        QVERIFY(!QFile::exists(Paths::preferencesFile(mail)));
    }

    void safeFromAnyThread()
    {
        QList<QThread *> threads;
        for (int t = 0; t < 4; ++t) {
            // The thread number is captured by value, since the loop variable changes while the
            // threads run.
            threads.append(QThread::create([t] {
                for (int i = 0; i < 500; ++i) {
                    const QString key = QStringLiteral("Thread%1-%2").arg(t).arg(i);
                    defaults()->setIntegerForKey(i, key);
                    // A QVERIFY here would return from the lambda only, so a lost value ends the
                    // whole run with qFatal.
                    if (defaults()->integerForKey(key) != i)
                        qFatal("lost a value");
                    // Each thread synchronizes at 0, 100, 200, 300 and 400, so saves fall among
                    // the other threads' writes.
                    if (i % 100 == 0)
                        defaults()->synchronize();
                }
            }));
            threads.last()->start();
        }
        for (QThread *thread : threads) {
            // A QThread must have finished before it is deleted, hence the wait, limited to 30
            // seconds for each thread.
            QVERIFY(thread->wait(30000));
            delete thread;
        }
        // The threads' own last synchronize came at 400, so this one makes sure that the keys up
        // to 499 are in the file before it is parsed.
        QVERIFY(defaults()->synchronize());
        const QVariantMap file = fileContents();
        for (int t = 0; t < 4; ++t)
            QCOMPARE(file.value(QStringLiteral("Thread%1-499").arg(t)), QVariant(qint64(499)));
    }
};

CW_TEST_MAIN(TestUserDefaults)
#include "tst_UserDefaults.moc"
