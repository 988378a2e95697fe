// Hundreds of selected contacts through what selects them again: a sort by a header click, the
// list shown again, a search that keeps some of them, the mode selecting persons. The same persons
// stay selected, held as one range per run of adjacent rows (a range per row makes every paint
// and every reading of the selection walk them all).
#include "ContactModeFakes.h"
#include "TestMain.h"

#include "Contracts/ClassNames.h"
#include "Kits/QuillABPluginBaseKit/QABContactTableView.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "QuillFoundationKit/QFKNode.h"
#include "Platform/ClassRegistry.h"
#include "Platform/UserDefaults.h"
#include "Plugins/AddressBook/Controllers/QABAddressBookController.h"

#include <QHeaderView>
#include <QSet>
#include <QTest>

namespace {

constexpr int PersonCount = 240;

QABAddressBookController *contacts()
{
    return QABAddressBookController::sharedInstance();
}

QABContactTableView *table()
{
    return contacts()->contactTableView();
}

QSet<const QCKPerson *> identities(const QList<QCKPersonPtr> &persons)
{
    QSet<const QCKPerson *> found;
    for (const QCKPersonPtr &person : persons)
        found.insert(person.get());
    return found;
}

// The runs of adjacent rows that the persons stand in: the fewest ranges that select them.
int runs(const QSet<const QCKPerson *> &persons)
{
    int count = 0;
    bool inRun = false;
    for (const QCKPersonPtr &person : contacts()->displayedContacts()) {
        const bool in = persons.contains(person.get());
        count += in && !inRun ? 1 : 0;
        inRun = in;
    }
    return count;
}

void clickHeader(const QString &identifier)
{
    QHeaderView *header = table()->horizontalHeader();
    const int logical = table()->columnWithIdentifier(identifier);
    QVERIFY(logical >= 0 && !header->isSectionHidden(logical));
    const QPoint centre(header->sectionViewportPosition(logical) + header->sectionSize(logical) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
}

} // namespace

class tst_ContactLargeSelection : public QObject
{
    Q_OBJECT

    ContactModeServices m_services;

    // The persons selected, as the mode and the selection model each see them, and in how many
    // ranges the selection is held.
    void checkSelection(const QSet<const QCKPerson *> &persons)
    {
        QCOMPARE(identities(contacts()->selectedObjects()), persons);
        QCOMPARE(table()->selectionModel()->selectedRows().size(), persons.size());
        QCOMPARE(table()->selectionModel()->selection().size(), runs(persons));
    }

private slots:
    void initTestCase()
    {
        m_services.registerAll();
        UserDefaults::standardUserDefaults()->setBoolForKey(false, QStringLiteral("QABAssistantShouldLaunchAssistant"));
        // First names in one order, last names in the other.
        for (int i = 0; i < PersonCount; ++i) {
            QCKPersonPtr person = QCKPerson::create();
            person->setValueForProperty(QStringLiteral("First%1").arg(i, 3, 10, QLatin1Char('0')), kABFirstNameProperty);
            person->setValueForProperty(QStringLiteral("Last%1").arg(PersonCount - i, 3, 10, QLatin1Char('0')),
                                        kABLastNameProperty);
            QCKAddressBook::sharedAddressBook()->addRecord(person);
        }
        contacts()->applicationIsStarting();
        m_services.sources.selected = contacts()->pluginNode();
        QWidget *view = contacts()->displayView();
        view->resize(1000, 700);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view));
        QCOMPARE(contacts()->displayedContacts().size(), PersonCount);
    }

    // Ctrl+A, then sorts both ways and the list shown again: everyone, in one range.
    void everyoneStaysSelected()
    {
        const QSet<const QCKPerson *> everyone = identities(contacts()->displayedContacts());
        table()->setFocus();
        QTest::keyClick(table(), Qt::Key_A, Qt::ControlModifier);
        checkSelection(everyone);
        for (const QString &column : {kABLastNameProperty, kABLastNameProperty, kABFirstNameProperty}) {
            clickHeader(column);
            checkSelection(everyone);
        }
        contacts()->updateDisplayViewWithItem(contacts()->groupController()->ABNode());
        checkSelection(everyone);
    }

    // Persons selected in blocks keep their selection through a sort, the list shown again
    // (which keeps the rows) and a search that shows some of them.
    void blocksStaySelected()
    {
        clickHeader(kABFirstNameProperty);
        if (contacts()->displayedContacts().constFirst()->valueForProperty(kABFirstNameProperty).toString()
            != QLatin1String("First000"))
            clickHeader(kABFirstNameProperty);
        QSet<const QCKPerson *> chosen;
        table()->clearSelection();
        const QList<QCKPersonPtr> shown = contacts()->displayedContacts();
        for (int row = 0; row < shown.size(); ++row) {
            if (row % 10 < 4) { // as Ctrl+clicks select them
                table()->selectionModel()->select(table()->model()->index(row, 0),
                                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
                chosen.insert(shown.at(row).get());
            }
        }
        clickHeader(kABLastNameProperty);
        QVERIFY(contacts()->displayedContacts() != shown);
        QCOMPARE(runs(chosen), PersonCount / 10);
        checkSelection(chosen);
        contacts()->updateDisplayViewWithItem(contacts()->groupController()->ABNode());
        checkSelection(chosen);

        // "First1" shows First100 to First199; those of them chosen stay selected.
        contacts()->searchWithTextInNode(QStringLiteral("First1"), contacts()->groupController()->ABNode());
        QCOMPARE(contacts()->displayedContacts().size(), 100);
        QSet<const QCKPerson *> kept;
        for (const QCKPersonPtr &person : contacts()->displayedContacts()) {
            if (chosen.contains(person.get()))
                kept.insert(person.get());
        }
        QCOMPARE(kept.size(), 40);
        checkSelection(kept);
        contacts()->searchWithTextInNode(QString(), contacts()->groupController()->ABNode());
    }

    // The mode selecting many persons at once, in any order, skipping those not shown.
    void personsSelectedByTheMode()
    {
        QList<QCKPersonPtr> wanted;
        const QList<QCKPersonPtr> shown = contacts()->displayedContacts();
        for (int row = shown.size() - 1; row >= 0; --row) {
            if (row % 3 != 0)
                wanted.append(shown.at(row));
        }
        wanted.append(QCKPerson::create()); // not in the book
        contacts()->selectContacts(wanted);
        wanted.removeLast();
        checkSelection(identities(wanted));
        QCOMPARE(runs(identities(wanted)), PersonCount / 3);
    }
};

CW_TEST_MAIN(tst_ContactLargeSelection)
#include "tst_ContactLargeSelection.moc"
