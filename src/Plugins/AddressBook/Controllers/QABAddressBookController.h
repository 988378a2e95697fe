#pragma once

#include "Contracts/ContractTypes.h"
#include "Plugins/AddressBook/Controllers/AddressBookSaver.h"
#include "Kits/QuillToolKit/QTKSplitViewDelegate.h"

#include <QList>
#include <QObject>
#include <QString>

class QCKAddressBook;

// The contacts mode: one shared controller owning the source node of the address book, the
// list of every person in sort order and the rows shown, with the mode's start and stop.
class QABAddressBookController : public QObject, public QTKSplitViewDelegate
{
    Q_OBJECT

public:
    enum class DoubleAction { Edit, OpenInSeparateWindow };

    static QABAddressBookController *sharedInstance();
    // Registers the table's first column list and sort column; done by the first use of the class.
    static void registerDefaults();
    ~QABAddressBookController() override;

    // The source node of the address book in the contact source list.
    QFKNodePtr pluginNode() const { return m_pluginNode; }
    bool isSearchable() const { return true; }
    QString searchTextFieldPlaceHolderString() const;
    // "<name>'s AddressBook" for the user's own card: a company's organisation, else the full name;
    // the account's full name when the card has no name or there is no card.
    QString statusContactString() const;

    const QList<QCKPersonPtr> &allSortedContacts() const { return m_allSortedContacts; }
    const QList<QCKPersonPtr> &displayedContacts() const { return m_displayedContacts; }
    void setAllSortedContacts(const QList<QCKPersonPtr> &persons) { m_allSortedContacts = persons; }
    const QList<QCKPersonPtr> &importArray() const { return m_importArray; }
    void setImportArray(const QList<QCKPersonPtr> &persons) { m_importArray = persons; }
    QList<QCKPersonPtr> draggedContacts() const { return m_draggedContacts; }
    QString sortingProperty() const { return m_sortingProperty; }
    void setSortingProperty(const QString &property) { m_sortingProperty = property; }
    // -1 ascending, 1 descending.
    int sortingOrder() const { return m_sortingOrder; }
    DoubleAction doubleAction() const { return m_doubleAction; }
    void setDoubleAction(DoubleAction action) { m_doubleAction = action; }
    bool hasBeenStarted() const { return m_hasBeenStarted; }

    // Sorts the rows, then the list of every person, by the column and order given.
    void sortContactsByProperty(const QString &property, int order);
    // A click on a column's header: sorts (see ContactSort::afterHeaderClick) and keeps the
    // column as the sort column of the next run.
    void tableViewDidClickTableColumn(const QString &identifier);
    // The persons of a group node, sorted: every person for none, the import list for
    // "IMPORT_GROUP", else the members of the address-book group with that id.
    QList<QCKPersonPtr> sortedMembersForGroupUID(const QString &uid) const;

    // The search of the field's text over the persons of the selected group node (its "UID"):
    // a text that only types on after the node's last "Search" searches the rows shown, any
    // other the node's persons; the text is kept as the node's "Search".
    void searchWithTextInNode(const QString &text, const QFKNodePtr &node);
    // The status text under the table.
    QString statusText() const { return m_statusText; }

    // Start: every person of the store becomes the list and the rows; the double action follows
    // "ContactDoubleActionIndex".
    void applicationIsStarting();
    // Stop: keeps the sort column and its indicator for the next run, waits for the running
    // address-book save and saves once more.
    void applicationIsTerminating();

    // Saves the address book in the background after an edit (see AddressBookSaver).
    void saveAddressBook();

    // The divider between the table and the lower tabs (see ContactModeLayout).
    double splitViewConstrainSplitPositionOfSubviewAt(QTKSplitView *splitView, double proposedPosition,
                                                      int index) override;
    // The split view whose divider the rule above limits; set when the mode's views are built.
    void setHorizSplitView(QTKSplitView *splitView) { m_horizSplitView = splitView; }

    // The account's full name (its GECOS field), else its login name.
    static QString fullUserName();

private:
    QABAddressBookController();
    void makePluginNode();
    void loadPeople();

    QFKNodePtr m_pluginNode;
    QList<QCKPersonPtr> m_importArray;
    bool m_hasBeenStarted = false;
    DoubleAction m_doubleAction = DoubleAction::Edit;
    QList<QCKPersonPtr> m_allSortedContacts;
    QList<QCKPersonPtr> m_displayedContacts;
    QString m_sortingProperty;
    int m_sortingOrder = -1;
    QList<QCKPersonPtr> m_draggedContacts;
    QTKSplitView *m_horizSplitView = nullptr;
    QString m_statusText;
    AddressBookSaver m_saver;
};
