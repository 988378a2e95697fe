#pragma once

#include "Plugins/TaskLocal/Controllers/TaskContactLists.h"

#include <QObject>

class QLineEdit;
class QMimeData;
class QPushButton;
class QTableView;
class QToolButton;
class QWidget;
class TaskContactListModel;

// The contacts panel of the task editing sheet: every person that can be linked (searchable)
// beside the persons linked to the task, with add and remove buttons, double clicks, the Delete
// key and drags between the two lists of this panel only. A disclosure button collapses and
// expands the panel; the sheet's window shrinks and grows by the panel's height.
class QABTaskContactsPanel : public QObject
{
    Q_OBJECT

public:
    using People = TaskContactLists::People;
    static const QString CollapsedImage; // "Collapsed"
    static const QString ExpandedImage;  // "Expanded"

    // Builds the disclosure row and the box under `parent`, the box collapsed.
    explicit QABTaskContactsPanel(QWidget *parent);

    // The widgets, for the sheet's layout and tab order.
    QWidget *disclosureRow() const { return m_disclosureRow; }
    QToolButton *contactsButton() const { return m_contactsButton; }
    QWidget *contactsBox() const { return m_contactsBox; }
    QLineEdit *taskSearchTextField() const { return m_searchField; }
    QTableView *taskAllContactsTableView() const { return m_allView; }
    QTableView *taskContactTableView() const { return m_linkedView; }
    QPushButton *taskAddContactButton() const { return m_addButton; }
    QPushButton *taskRemoveContactButton() const { return m_removeButton; }

    const TaskContactLists &lists() const { return m_lists; }
    const People &availableContacts() const { return m_lists.available(); }
    const People &selectedContacts() const { return m_lists.linked(); }
    const People &draggedContacts() const { return m_dragged; }
    // The image the disclosure button shows.
    QString contactsButtonImage() const { return m_buttonImage; }
    double coordContactsHeight() const { return m_coordContactsHeight; }

    // The sheet's openings: a new task (nothing linked, the panel closed and at its top), the
    // persons handed in, the contacts of the task edited (the panel opens).
    void resetForNewTask();
    void linkPersons(const People &persons);
    void linkContactIds(const QStringList &ids);
    // What the sheet saves: the linked persons' unique ids.
    QStringList linkedContactIds() const { return m_lists.linkedIds(); }

    void taskPanelAddContactsToLinkedContacts(const People &persons);
    void taskPanelRemoveContactsFromLinkedContacts(const People &persons);
    void panelAddContactActivated();
    void panelRemoveContactActivated();
    void searchInPanelActivated();
    void openContactsPanelActivated();
    void closeContactsPanelActivated();
    void resizeContactsPanelActivated();

    // Drags: the persons of the rows, on the drag type of this panel.
    QMimeData *tableViewWriteRows(QTableView *view, const QList<int> &rows);
    // A drop only from the other list of this panel.
    Qt::DropAction tableViewValidateDrop(QTableView *target, const QMimeData *data, const QObject *source) const;
    bool tableViewAcceptDrop(QTableView *target, const QMimeData *data, const QObject *source);
    void tableViewSelectionDidChange();
    // The Delete key: removes in the linked list only.
    void deleteItemsForTableView(QTableView *view);

private:
    void buildBox(QWidget *parent);
    QTableView *makeTable(QWidget *parent, TaskContactListModel *model);
    void reloadBoth();
    People selectedPersons(QTableView *view) const;
    void selectMoved(QTableView *view, const People &list, const People &moved);

    TaskContactLists m_lists;
    People m_dragged;
    QString m_buttonImage;
    double m_coordContactsHeight = 0;

    QWidget *m_disclosureRow = nullptr;
    QToolButton *m_contactsButton = nullptr;
    QWidget *m_contactsBox = nullptr;
    QLineEdit *m_searchField = nullptr;
    QTableView *m_allView = nullptr;
    QTableView *m_linkedView = nullptr;
    QPushButton *m_addButton = nullptr;
    QPushButton *m_removeButton = nullptr;
    TaskContactListModel *m_allModel = nullptr;
    TaskContactListModel *m_linkedModel = nullptr;
};
