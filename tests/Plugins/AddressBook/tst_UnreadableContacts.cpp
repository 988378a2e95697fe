#include "TestMain.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKGroup.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Plugins/AddressBook/Controllers/QABAddressBookController.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTest>

#include <sqlite3.h>

namespace {

// The stored form of every record (its kind, date, properties and relations), by unique id, as
// the file holds it.
QMap<QString, QByteArray> storedForms(const QString &path)
{
    QMap<QString, QByteArray> forms;
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT unique_id, kind, modified, properties, relations FROM records", -1, &statement, nullptr);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        QByteArray form = QByteArray::number(sqlite3_column_int64(statement, 1)) + ' '
            + QByteArray::number(sqlite3_column_int64(statement, 2)) + ' ';
        for (const int column : {3, 4})
            form += QByteArray(static_cast<const char *>(sqlite3_column_blob(statement, column)), sqlite3_column_bytes(statement, column))
                        .toHex()
                + ' ';
        forms.insert(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0))), form);
    }
    sqlite3_finalize(statement);
    sqlite3_close_v2(db);
    return forms;
}

QList<QMessageBox *> openAlerts()
{
    QList<QMessageBox *> alerts;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
            alerts.append(box);
    }
    return alerts;
}

} // namespace

// Persons, groups and records of a kind this version does not know whose rows cannot be read
// are left out of the book and stay as they are in its file: the contacts mode tells the user
// how many as it starts, every one of them.
class tst_UnreadableContacts : public QObject
{
    Q_OBJECT

    QMap<QString, QByteArray> m_damaged;

private slots:
    // The shared book's file, two of its three persons and one of its two groups damaged, and a
    // record of a kind a later version may write, before anything opens it.
    void initTestCase()
    {
        const QString path = QCKAddressBook::defaultDatabasePath();
        QStringList ids;
        QString damagedGroup;
        {
            QCKAddressBook book(path);
            for (const char *last : {"Lee", "Roe", "Poe"}) {
                const QCKPersonPtr person = QCKPerson::create();
                QVERIFY(person->setValueForProperty(QString::fromLatin1(last), kABLastNameProperty));
                QVERIFY(person->setValueForProperty(QStringLiteral("a note"), kABNoteProperty));
                QVERIFY(book.addRecord(person));
                ids.append(person->uniqueId());
            }
            for (const char *name : {"Friends", "Work"}) {
                const QCKGroupPtr group = QCKGroup::create();
                QVERIFY(group->setValueForProperty(QString::fromLatin1(name), kABGroupNameProperty));
                QVERIFY(book.addRecord(group));
                QVERIFY(group->addMember(book.people().first()));
                damagedGroup = group->uniqueId();
            }
            QVERIFY(book.save());
        }
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        QCOMPARE(sqlite3_exec(db, "UPDATE records SET properties = properties || x'00' WHERE kind = 0 AND last_name <> 'Lee'",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        const QByteArray damageGroup = "UPDATE records SET relations = relations || x'00' WHERE unique_id = '" + damagedGroup.toUtf8() + "'";
        QCOMPARE(sqlite3_exec(db, damageGroup.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        QCOMPARE(sqlite3_exec(db, "INSERT INTO records (unique_id, kind, modified, properties, relations) "
                                  "VALUES ('F00D:ABFuture', 9, 1234, x'0102', x'03')",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        sqlite3_close_v2(db);
        const QMap<QString, QByteArray> stored = storedForms(path);
        for (const QString &id : {ids.at(1), ids.at(2), damagedGroup, QStringLiteral("F00D:ABFuture")})
            m_damaged.insert(id, stored.value(id));
    }

    void startTellsHowManyCouldNotBeRead()
    {
        QABAddressBookController *controller = QABAddressBookController::sharedInstance();
        controller->applicationIsStarting();
        QCOMPARE(controller->allSortedContacts().size(), 1);
        QCOMPARE(QCKAddressBook::sharedAddressBook()->groups().size(), 1);
        const QList<QMessageBox *> alerts = openAlerts();
        QCOMPARE(alerts.size(), 1);
        QCOMPARE(alerts.first()->text(), QStringLiteral("Some records could not be read."));
        QCOMPARE(alerts.first()->informativeText(),
                 QStringLiteral("2 contacts, one group and one other record of the address book could not be read and are not "
                                "shown. They are kept as they are in the address book's file."));
        QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
        QVERIFY(alerts.first()->grab().toImage().save(QStringLiteral(SCREENSHOT_DIR "/unreadable-contacts-alert.png")));
        alerts.first()->done(0);
        QTRY_VERIFY(openAlerts().isEmpty());

        // Saves leave the rows as they are.
        QCKAddressBook *book = QCKAddressBook::sharedAddressBook();
        QVERIFY(book->people().first()->setValueForProperty(QStringLiteral("another note"), kABNoteProperty));
        const QCKPersonPtr added = QCKPerson::create();
        QVERIFY(book->addRecord(added));
        QVERIFY(book->groups().first()->addMember(added));
        QVERIFY(book->save());
        const QMap<QString, QByteArray> stored = storedForms(QCKAddressBook::defaultDatabasePath());
        for (auto it = m_damaged.cbegin(); it != m_damaged.cend(); ++it)
            QCOMPARE(stored.value(it.key()), it.value());
    }
};

CW_TEST_MAIN(tst_UnreadableContacts)
#include "tst_UnreadableContacts.moc"
