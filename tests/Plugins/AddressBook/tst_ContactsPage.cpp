// The contacts mode in the shell's contacts page, over the real address book, as the user first
// sees it.
#include "TestMain.h"

#include "Contracts/ClassNames.h"
#include "Controllers/QABContactController.h"
#include "Controllers/QABController.h"
#include "Controllers/QABContactPluginController.h"
#include "Kits/QuillABPluginBaseKit/QABContactTableView.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKMultiValue.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "QuillFoundationKit/QFKNode.h"
#include "Platform/ClassRegistry.h"
#include "Platform/UserDefaults.h"
#include "Plugins/AddressBook/Controllers/QABAddressBookController.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QScopeGuard>
#include <QTest>

#include <sqlite3.h>

// Both tests work on the one shared address book. QtTest runs them in the order written here, so
// the second finds the fifty saved persons of the first already in it.
class tst_ContactsPage : public QObject
{
    Q_OBJECT

private slots:
    void thePageListsTheAddressBook()
    {
        // The program's first values for the table's look.
        UserDefaults::standardUserDefaults()->setBoolForKey(false, QStringLiteral("QABAssistantShouldLaunchAssistant"));
        UserDefaults::standardUserDefaults()->setIntegerForKey(0, QStringLiteral("ContactFontSizeIndex"));
        UserDefaults::standardUserDefaults()->setIntegerForKey(1, QStringLiteral("ContactAlternateRowButtonState"));
        UserDefaults::standardUserDefaults()->setObjectForKey(
            QStringList{QStringLiteral("0.93"), QStringLiteral("0.95"), QStringLiteral("1.0"), QStringLiteral("1.0")},
            QStringLiteral("ContactAlternateRowColor"));
        static const char *const firsts[] = {"Ann", "Bob", "Chloé", "David", "Emma", "Félix", "Grace", "Hugo", "Inès", "Jules"};
        static const char *const lasts[] = {"Martin", "Bernard", "Dubois", "Thomas", "Robert"};
        QCKAddressBook *book = QCKAddressBook::sharedAddressBook();
        // The remainder picks the first name and the quotient the last name, so no pair repeats:
        // 23 gives David Dubois. Each first name occurs five times.
        for (int i = 0; i < 50; ++i) {
            QCKPersonPtr person = QCKPerson::create();
            // The names hold accented letters as UTF-8 bytes, so they have to be decoded as such.
            person->setValueForProperty(QString::fromUtf8(firsts[i % 10]), kABFirstNameProperty);
            person->setValueForProperty(QString::fromUtf8(lasts[i / 10]), kABLastNameProperty);
            // Multiples of three become Sales: 17 persons out of 50, the others Engineer.
            person->setValueForProperty(i % 3 ? QStringLiteral("Engineer") : QStringLiteral("Sales"), kABJobTitleProperty);
            person->setValueForProperty(QStringLiteral("Initech"), kABOrganizationProperty);
            QCKMultiValue emails;
            emails.addValue(QStringLiteral("person%1@initech.example").arg(i), kABWorkLabel);
            person->setValueForProperty(QVariant::fromValue(emails), kABEmailProperty);
            QVERIFY(book->addRecord(person));
        }
        QVERIFY(book->save());

        // As the shell starts the contacts mode: its page, then its start.
        QABContactController *frame = QABContactController::sharedInstance();
        QWidget *page = frame->contactMainView();
        frame->applicationIsStarting();
        frame->updateContactMainViewForPluginNode(QABAddressBookController::sharedInstance()->pluginNode());
        QABAddressBookController *contacts = QABAddressBookController::sharedInstance();
        // The mode controller found through the registry must be the same object as the singleton,
        // or the shell and this test would drive two different controllers.
        QCOMPARE(ClassRegistry::find<ContactModeController>(ClassName::QABAddressBookController), contacts);
        // Comes after the page exists and shows the contacts node; the table is fetched and
        // checked after this call.
        contacts->startTabViews();

        // The shell has put the page into its main window.
        QWidget *window = page->window();
        window->resize(1000, 640);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QABContactTableView *table = contacts->contactTableView();
        QVERIFY(table->isVisible());
        QCOMPARE(table->model()->rowCount(), 50);
        // Sorted by first name, ascending, at first.
        QCOMPARE(table->model()->index(0, table->columnWithIdentifier(kABFirstNameProperty)).data().toString(),
                 QStringLiteral("Ann"));
        // The node carries the number of contacts as text, so it is compared with a string.
        QCOMPARE(contacts->pluginNode()->nodeData().value(QStringLiteral("Number")).toString(), QStringLiteral("50"));
        // Gives the picture a selected row. With the sort by first name it is one of the five Anns
        // in rows 0 to 4.
        table->selectRow(2);
        QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
        QVERIFY(window->grab().toImage().save(QStringLiteral(SCREENSHOT_DIR "/contacts-mode.png")));
        // The counterpart of applicationIsStarting() above.
        frame->applicationIsTerminating();
    }

    // A quit while another program holds the book: every change is in the journal beside it, so
    // the quit's alert says so and has the one button "Quit", nothing to try again.
    void theQuitWithEveryChangeInTheJournalOnlyQuits()
    {
        QCKAddressBook *book = QCKAddressBook::sharedAddressBook();
        sqlite3 *other = nullptr;
        // A second connection to the same database file plays the other program.
        QCOMPARE(sqlite3_open(QFile::encodeName(QCKAddressBook::defaultDatabasePath()).constData(), &other), SQLITE_OK);
        // Runs on every way out, a failed check included, since those return early. The rollback
        // ends the transaction and frees the lock before the connection is closed.
        const auto closeOther = qScopeGuard([other] {
            sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(other);
        });
        // IMMEDIATE takes SQLite's write lock at once; a plain BEGIN would take none until the
        // first statement, and the book could still save.
        QCOMPARE(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        // An unsaved change, so that the quit has something to write. Adding it must succeed even
        // while the file is locked.
        QCKPersonPtr person = QCKPerson::create();
        person->setValueForProperty(QStringLiteral("Late"), kABFirstNameProperty);
        QVERIFY(book->addRecord(person));

        // The answer comes back before the alert has been dealt with, hence the waiting below.
        QCOMPARE(QABController::sharedInstance()->applicationShouldTerminate(), QABApplicationDelegate::TerminateLater);
        // The quit's alert; the failed save's own alert may stand beside it.
        QMessageBox *alert = nullptr;
        // The lambda is run again, with events handled in between, until it finds the box or the
        // time is up. The assignment keeps the box for the checks that follow, and the text tells
        // it from the other alert.
        QTRY_VERIFY((alert = [] {
            for (QWidget *window : QApplication::topLevelWidgets()) {
                auto *box = qobject_cast<QMessageBox *>(window);
                if (box && box->isVisible() && box->text() == QLatin1String("Some changes could not be saved."))
                    return box;
            }
            // The cast gives both returns the same type, which a lambda without a declared return
            // type needs.
            return static_cast<QMessageBox *>(nullptr);
        }()));
        QCOMPARE(alert->informativeText(),
                 QStringLiteral("The address book could not be saved: your changes are kept and saved at the next start."));
        QStringList buttons;
        for (QAbstractButton *button : alert->buttons())
            buttons.append(button->text());
        // Comparing the whole list rules out a second button beside "Quit".
        QCOMPARE(buttons, QStringList{QStringLiteral("Quit")});
        // Answers the alert, so that it isn't left open when the test ends.
        alert->buttons().first()->click();
    }
};

CW_TEST_MAIN(tst_ContactsPage)
#include "tst_ContactsPage.moc"
