// The program's views after File > Restore, the program itself driven by quit_child on the
// offscreen screen: the search field, the contact rows and the status line agree, and the group
// pane shows the restored book's groups.
#include "DrivenProgram.h"
#include "TestMain.h"

#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKGroup.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"

#include <QScopeGuard>

namespace {

// Runs `change` on the driven program's address book, while the program is not running.
bool changeBook(const DrivenProfile &profile, const std::function<void(QCKAddressBook &)> &change)
{
    QMap<QByteArray, QByteArray> saved;
    for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        saved.insert(name, qgetenv(name));
        qputenv(name, profile.environment.value(QLatin1String(name)).toLocal8Bit());
    }
    const auto back = qScopeGuard([&saved] {
        for (auto it = saved.cbegin(); it != saved.cend(); ++it)
            qputenv(it.key().constData(), it.value());
    });
    QCKAddressBook book(QCKAddressBook::defaultDatabasePath());
    change(book);
    return bool(book.save());
}

QCKPersonPtr addPerson(QCKAddressBook &book, const QString &first, const QString &last)
{
    QCKPersonPtr person = QCKPerson::create();
    person->setValueForProperty(first, kABFirstNameProperty);
    person->setValueForProperty(last, kABLastNameProperty);
    book.addRecord(person);
    return person;
}

QList<QByteArray> lines(const QByteArray &output, const QByteArray &what)
{
    QList<QByteArray> found;
    for (const QByteArray &line : output.split('\n')) {
        if (line.startsWith(what + ' '))
            found.append(line.mid(what.size() + 1));
        else if (line == what)
            found.append(QByteArray());
    }
    return found;
}

} // namespace

class TestShellRestore : public QObject
{
    Q_OBJECT

private slots:
    // With "hooli" typed in the contacts mode and a group the package lacks selected, a restore
    // of a package that holds tasks leaves the field, the rows and the status line telling the
    // same search over the restored book, and the group gone, "All contacts" selected.
    void restoreShowsTheRestoredBookAndItsSearch()
    {
        const DrivenProfile profile(QSize(1280, 720));
        QVERIFY(profile.setSettings({{"QABAssistantShouldLaunchAssistant", false}}));
        QVERIFY(changeBook(profile, [](QCKAddressBook &book) {
            addPerson(book, QStringLiteral("Ann"), QStringLiteral("Hooli"));
            addPerson(book, QStringLiteral("Bob"), QStringLiteral("Hooli"));
            addPerson(book, QStringLiteral("Cid"), QStringLiteral("Pied"));
        }));
        const QString data = profile.environment.value(QStringLiteral("XDG_DATA_HOME")) + QStringLiteral("/Cardwell");
        QFile tasks(data + QStringLiteral("/CardwellTodo.ics"));
        QVERIFY(tasks.open(QIODevice::WriteOnly));
        tasks.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\nBEGIN:VTODO\r\nUID:task-1\r\n"
                    "SUMMARY:Call Hooli\r\nDTSTAMP:20260301T090000Z\r\nEND:VTODO\r\nEND:VCALENDAR\r\n");
        tasks.close();
        // A first run writes the task store; the second backs it up with the book.
        QVERIFY(!profile.run(QString()).isEmpty());
        const QString package = profile.home.filePath(QStringLiteral("Before"));
        QVERIFY(!profile.run(QStringLiteral("backup:") + package).isEmpty());
        QVERIFY(QFile::exists(package + QStringLiteral(".cw7backup/CardwellTodo.data")));

        QVERIFY(changeBook(profile, [](QCKAddressBook &book) {
            QCKGroupPtr friends = QCKGroup::create();
            friends->setValueForProperty(QStringLiteral("Friends"), kABGroupNameProperty);
            book.addRecord(friends);
            friends->addMember(book.people().first());
            addPerson(book, QStringLiteral("Dan"), QStringLiteral("Hooli"));
        }));
        const QByteArray output = profile.run(QStringLiteral("group:Friends;search:hooli;contacts;restore:%1.cw7backup;contacts")
                                                  .arg(package));
        QCOMPARE(lines(output, "restored"), QList<QByteArray>{"0"});
        const QList<QByteArray> fields = lines(output, "field");
        const QList<QByteArray> rows = lines(output, "rows");
        const QList<QByteArray> status = lines(output, "status");
        QCOMPARE(fields, (QList<QByteArray>{"hooli", "hooli"}));
        QCOMPARE(rows, (QList<QByteArray>{"1", "2"})); // one friend; Ann and Bob, Dan came after the backup
        QCOMPARE(status.value(1), QByteArray("2 contact(s) found - 1 contact selected")); // Ann, found alone before
        QVERIFY2(lines(output, "group").count("Friends") == 1, output.constData()); // before the restore only
        QCOMPARE(lines(output, "selectedgroup"), (QList<QByteArray>{"Friends", "All contacts"}));
    }
};

CW_TEST_MAIN(TestShellRestore)
#include "tst_ShellRestore.moc"
