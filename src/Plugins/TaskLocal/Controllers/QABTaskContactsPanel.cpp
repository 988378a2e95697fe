/*
 * Shows the available contacts beside those linked to a task, in a box that folds open and shut
 * below a disclosure button. Buttons, double clicks, drops and the Delete key end in the same two
 * methods, which move persons inside m_lists, reload both models and rebuild the selections. The
 * models are given pointers to the lists in m_lists, so a change there has to be followed by a
 * reload before the views are used. A drag leaves its persons in m_dragged until the drop picks
 * them up. Whether the box counts as open is kept in m_buttonImage, not read from the widget's
 * visibility.
 */
#include "Plugins/TaskLocal/Controllers/QABTaskContactsPanel.h"

#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Plugins/TaskLocal/Controllers/TaskContactListModel.h"
#include "Platform/Gui/RowHeight.h"
#include "Platform/Strings.h"
#include "Platform/StringTables.h"

#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

const QString QABTaskContactsPanel::CollapsedImage = QStringLiteral("Collapsed");
const QString QABTaskContactsPanel::ExpandedImage = QStringLiteral("Expanded");

namespace {

// Handed to m_lists as a function, so the people can be asked for when needed. Without a shared
// address book it gives an empty list.
QList<QCKPersonPtr> everyone()
{
    QCKAddressBook *book = QCKAddressBook::sharedAddressBook();
    return book ? book->people() : QList<QCKPersonPtr>{};
}

// A list of the panel: its drags, drops and Delete key go to the panel.
class ContactTable : public QTableView
{
public:
    // The panel is borrowed, not owned, and every handler below calls it without a null check, so
    // it has to outlive the events of this view.
    ContactTable(QABTaskContactsPanel *panel, QWidget *parent) : QTableView(parent), m_panel(panel) {}

protected:
    // Replaces the base handling completely, so the view itself removes no rows after a drag; the
    // persons change lists in the panel's drop code.
    void startDrag(Qt::DropActions) override
    {
        QList<int> rows;
        for (const QModelIndex &index : selectionModel()->selectedRows())
            rows.append(index.row());
        if (rows.isEmpty())
            return;
        // selectedRows() promises no order; sorting makes the dragged persons follow the list from
        // top to bottom.
        std::sort(rows.begin(), rows.end());
        // Passing this view makes it the drag's source, which tableViewValidateDrop compares with
        // the two lists. The drag takes ownership of the mime data set next.
        auto *drag = new QDrag(this);
        drag->setMimeData(m_panel->tableViewWriteRows(this, rows));
        drag->setPixmap(QIcon::fromTheme(QStringLiteral("x-office-contact"),
                                         QIcon(QStringLiteral(":/TaskLocal/Person16.png")))
                            .pixmap(32, 32));
        drag->exec(Qt::CopyAction);
    }
    // Qt delivers move and drop events to a widget that accepted the enter event, so entering has
    // to pass the same test as moving.
    void dragEnterEvent(QDragEnterEvent *event) override { dragMoveEvent(event); }
    void dragMoveEvent(QDragMoveEvent *event) override
    {
        if (m_panel->tableViewValidateDrop(this, event->mimeData(), event->source()) == Qt::IgnoreAction) {
            event->ignore();
            return;
        }
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }
    void dropEvent(QDropEvent *event) override
    {
        // The drop is validated again inside this call, and a false result means that nothing was
        // moved.
        if (!m_panel->tableViewAcceptDrop(this, event->mimeData(), event->source())) {
            event->ignore();
            return;
        }
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        // Both keys are consumed in either list, even in the list of all contacts, where the panel
        // does nothing with them.
        if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
            m_panel->deleteItemsForTableView(this);
            event->accept();
            return;
        }
        QTableView::keyPressEvent(event);
    }

private:
    QABTaskContactsPanel *m_panel;
};

} // namespace

// The box has to be built before the closing toggle at the end, which uses the box as well as the
// button.
QABTaskContactsPanel::QABTaskContactsPanel(QWidget *parent) : QObject(parent), m_lists(everyone)
{
    m_disclosureRow = new QWidget(parent);
    auto *row = new QHBoxLayout(m_disclosureRow);
    row->setContentsMargins(0, 0, 0, 0);
    m_contactsButton = new QToolButton(m_disclosureRow);
    m_contactsButton->setAutoRaise(true);
    m_contactsButton->setCheckable(false);
    m_contactsButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_contactsButton->setText(tasksText("Contacts"));
    m_contactsButton->setAccessibleName(tasksText("Contacts"));
    m_contactsButton->setFocusPolicy(Qt::StrongFocus);
    connect(m_contactsButton, &QToolButton::clicked, this, &QABTaskContactsPanel::resizeContactsPanelActivated);
    row->addWidget(m_contactsButton);
    row->addStretch(1);

    buildBox(parent);
    // The panel is built open; the first toggle closes it and learns its height.
    m_buttonImage = ExpandedImage;
    // The box is not shown yet, so the toggle below skips measuring it and this size hint stays as
    // the height for the first opening.
    m_coordContactsHeight = m_contactsBox->sizeHint().height();
    resizeContactsPanelActivated();
}

// Builds either list. The model must be a TaskContactListModel, because selectedPersons and
// tableViewWriteRows cast the view's model to that type unchecked.
QTableView *QABTaskContactsPanel::makeTable(QWidget *parent, TaskContactListModel *model)
{
    auto *view = new ContactTable(this, parent);
    view->setModel(model);
    view->horizontalHeader()->hide();
    view->horizontalHeader()->setStretchLastSection(true);
    view->verticalHeader()->hide();
    view->setShowGrid(false);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setDragEnabled(true);
    view->setAcceptDrops(true);
    view->setDragDropMode(QAbstractItemView::DragDrop);
    view->setDropIndicatorShown(true);
    view->setIconSize(QSize(16, 16));
    RowHeight::apply(view, 18);
    view->setMinimumSize(200, 160);
    // This has to come after setModel, which creates the selection model that is connected here.
    connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &QABTaskContactsPanel::tableViewSelectionDidChange);
    return view;
}

void QABTaskContactsPanel::buildBox(QWidget *parent)
{
    m_contactsBox = new QWidget(parent);
    m_contactsBox->setObjectName(QStringLiteral("contactsBox"));
    auto *grid = new QHBoxLayout(m_contactsBox);
    grid->setContentsMargins(0, 0, 0, 0);

    auto *left = new QVBoxLayout;
    m_searchField = new QLineEdit(m_contactsBox);
    m_searchField->setPlaceholderText(tasksText("Search"));
    m_searchField->setClearButtonEnabled(true);
    m_searchField->setAccessibleName(tasksText("Search contacts"));
    connect(m_searchField, &QLineEdit::textChanged, this, &QABTaskContactsPanel::searchInPanelActivated);
    // The model gets the address of the list, so the list object has to stay in place for as long
    // as the model uses it.
    m_allModel = new TaskContactListModel(&m_lists.available(), this);
    m_allView = makeTable(m_contactsBox, m_allModel);
    m_allView->setObjectName(QStringLiteral("taskAllContactsTableView"));
    m_allView->setAccessibleName(tasksText("All contacts"));
    // The slot ignores the clicked index and works on the whole selection of the list.
    connect(m_allView, &QAbstractItemView::doubleClicked, this, &QABTaskContactsPanel::panelAddContactActivated);
    left->addWidget(m_searchField);
    left->addWidget(m_allView, 1);

    auto *middle = new QVBoxLayout;
    m_addButton = new QPushButton(QIcon::fromTheme(QStringLiteral("go-next")), tasksText("Add"), m_contactsBox);
    m_removeButton = new QPushButton(QIcon::fromTheme(QStringLiteral("go-previous")), tasksText("Remove"), m_contactsBox);
    m_addButton->setToolTip(tasksText("Link the selected contacts to the task"));
    m_removeButton->setToolTip(tasksText("Unlink the selected contacts from the task"));
    // In a dialog a push button is auto-default, and Return pressed in the search field could then
    // trigger it.
    m_addButton->setAutoDefault(false);
    m_removeButton->setAutoDefault(false);
    connect(m_addButton, &QPushButton::clicked, this, &QABTaskContactsPanel::panelAddContactActivated);
    connect(m_removeButton, &QPushButton::clicked, this, &QABTaskContactsPanel::panelRemoveContactActivated);
    middle->addStretch(1);
    middle->addWidget(m_addButton);
    middle->addWidget(m_removeButton);
    middle->addStretch(1);

    auto *right = new QVBoxLayout;
    m_linkedModel = new TaskContactListModel(&m_lists.linked(), this);
    m_linkedView = makeTable(m_contactsBox, m_linkedModel);
    m_linkedView->setObjectName(QStringLiteral("taskContactTableView"));
    m_linkedView->setAccessibleName(tasksText("Linked contacts"));
    connect(m_linkedView, &QAbstractItemView::doubleClicked, this, &QABTaskContactsPanel::panelRemoveContactActivated);
    right->addWidget(new QLabel(tasksText("Linked contacts:"), m_contactsBox));
    right->addWidget(m_linkedView, 1);

    grid->addLayout(left, 1);
    grid->addLayout(middle);
    grid->addLayout(right, 1);
    // Runs last because it reads both views and sets both buttons; with nothing selected yet, both
    // start disabled.
    tableViewSelectionDidChange();
}

// The buttons are updated by hand because Qt clears the selection on a model reset without
// emitting selectionChanged.
void QABTaskContactsPanel::reloadBoth()
{
    m_allModel->reload();
    m_linkedModel->reload();
    tableViewSelectionDidChange();
}

void QABTaskContactsPanel::resetForNewTask()
{
    // With signals blocked, clearing the field does not start a search and a reload of lists that
    // are about to be reset.
    m_searchField->blockSignals(true);
    m_searchField->clear();
    m_searchField->blockSignals(false);
    m_lists.reset();
    reloadBoth();
    closeContactsPanelActivated();
    m_allView->scrollToTop();
}

// Opens the box when link() reports at least one person moved; otherwise the box stays as it was.
// linkContactIds opens it in any case.
void QABTaskContactsPanel::linkPersons(const People &persons)
{
    const People moved = m_lists.link(persons);
    reloadBoth();
    if (!moved.isEmpty())
        openContactsPanelActivated();
}

void QABTaskContactsPanel::linkContactIds(const QStringList &ids)
{
    openContactsPanelActivated();
    m_lists.linkIds(ids);
    reloadBoth();
}

// Gives the persons in list order, leaving out rows for which the model has none. Call it before a
// reload, while the selected rows still match the list.
QABTaskContactsPanel::People QABTaskContactsPanel::selectedPersons(QTableView *view) const
{
    auto *model = static_cast<TaskContactListModel *>(view->model());
    QList<int> rows;
    for (const QModelIndex &index : view->selectionModel()->selectedRows())
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    People persons;
    for (int row : rows) {
        if (QCKPersonPtr person = model->personAt(row))
            persons.append(person);
    }
    return persons;
}

// Adds to the selection without clearing it, skips persons missing from the list and scrolls to
// the last one found. With list A, B, C and moved A, C, B, it selects rows 0, 2 and 1 and scrolls
// to row 1.
void QABTaskContactsPanel::selectMoved(QTableView *view, const People &list, const People &moved)
{
    QItemSelectionModel *selection = view->selectionModel();
    QModelIndex last;
    for (const QCKPersonPtr &person : moved) {
        const qsizetype row = list.indexOf(person);
        if (row < 0)
            continue;
        last = view->model()->index(int(row), 0);
        selection->select(last, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    if (last.isValid())
        view->scrollTo(last);
}

void QABTaskContactsPanel::taskPanelAddContactsToLinkedContacts(const People &persons)
{
    // Remembered as persons, not rows, and before linking, because the move and the reload can
    // shift or drop the selected rows.
    const People keep = selectedPersons(m_linkedView);
    const People moved = m_lists.link(persons);
    reloadBoth();
    // The linked list's selection is extended by the persons moved.
    selectMoved(m_linkedView, m_lists.linked(), keep + moved);
    m_allView->clearSelection();
    tableViewSelectionDidChange();
}

void QABTaskContactsPanel::taskPanelRemoveContactsFromLinkedContacts(const People &persons)
{
    // Mirrors the linking method: the selection of the receiving list is saved first, then
    // restored together with the persons moved back.
    const People keep = selectedPersons(m_allView);
    const People moved = m_lists.unlink(persons);
    reloadBoth();
    selectMoved(m_allView, m_lists.available(), keep + moved);
    m_linkedView->clearSelection();
    tableViewSelectionDidChange();
}

void QABTaskContactsPanel::panelAddContactActivated()
{
    taskPanelAddContactsToLinkedContacts(selectedPersons(m_allView));
}

void QABTaskContactsPanel::panelRemoveContactActivated()
{
    taskPanelRemoveContactsFromLinkedContacts(selectedPersons(m_linkedView));
}

// Runs on each change of the search text. The linked model is not reloaded, so a search leaves its
// rows and selection alone.
void QABTaskContactsPanel::searchInPanelActivated()
{
    m_lists.search(m_searchField->text());
    m_allModel->reload();
    tableViewSelectionDidChange();
}

// Toggles from the collapsed state alone, so calling it on an open box changes nothing;
// closeContactsPanelActivated is its counterpart.
void QABTaskContactsPanel::openContactsPanelActivated()
{
    if (m_buttonImage == CollapsedImage)
        resizeContactsPanelActivated();
}

void QABTaskContactsPanel::closeContactsPanelActivated()
{
    if (m_buttonImage == ExpandedImage)
        resizeContactsPanelActivated();
}

// Switches between open and closed. With a visible window 500 high and a box 200 high, closing
// stores 200 and resizes the window to 300; opening adds the 200 again and returns it to 500.
void QABTaskContactsPanel::resizeContactsPanelActivated()
{
    const bool collapsing = m_buttonImage == ExpandedImage;
    QWidget *window = m_contactsBox->window();
    const int height = window->height(); // before the layout follows the box
    if (collapsing) {
        // A hidden box may report a height that was never laid out, so the stored one is kept in
        // that case.
        if (m_contactsBox->isVisible())
            m_coordContactsHeight = m_contactsBox->height();
        m_contactsBox->hide();
        m_buttonImage = CollapsedImage;
    } else {
        m_contactsBox->show();
        m_buttonImage = ExpandedImage;
    }
    m_contactsButton->setArrowType(collapsing ? Qt::RightArrow : Qt::DownArrow);
    m_contactsButton->setToolTip(collapsing ? tasksText("Show the contacts") : tasksText("Hide the contacts"));

    // The window keeps its top edge and changes its height by the box's.
    if (window != m_contactsBox) {
        // Activating the layout now renews the window's minimum size; otherwise the old minimum,
        // with the box still counted, could stop the window from shrinking.
        if (QLayout *layout = window->layout())
            layout->activate();
        const int delta = int(m_coordContactsHeight) * (collapsing ? -1 : 1);
        // A window neither shown nor explicitly sized is left alone, since Qt picks its size from
        // the layout when it is first shown.
        if (window->isVisible() || window->testAttribute(Qt::WA_Resized))
            window->resize(window->width(), height + delta);
    }
    if (!collapsing)
        m_contactsBox->resize(m_contactsBox->width(), int(m_coordContactsHeight));
}

QMimeData *QABTaskContactsPanel::tableViewWriteRows(QTableView *view, const QList<int> &rows)
{
    auto *model = static_cast<TaskContactListModel *>(view->model());
    // A cancelled drag leaves its persons behind, so they are dropped before the new ones are
    // collected.
    m_dragged.clear();
    for (int row : rows) {
        if (QCKPersonPtr person = model->personAt(row))
            m_dragged.append(person);
    }
    auto *data = new QMimeData;
    // Only the type counts: the persons stay in draggedContacts.
    data->setData(TaskContactListModel::DragType, QByteArrayLiteral("QABTaskInternal"));
    return data;
}

Qt::DropAction QABTaskContactsPanel::tableViewValidateDrop(QTableView *target, const QMimeData *data,
                                                           const QObject *source) const
{
    if (!data || !data->hasFormat(TaskContactListModel::DragType))
        return Qt::IgnoreAction;
    // Finds the opposite list of the target, or null for any other view. A drop is allowed when
    // the drag came from that opposite list, which rules out drops within one list and drags from
    // other programs, whose source is null.
    const QObject *other = target == m_allView ? m_linkedView : target == m_linkedView ? m_allView : nullptr;
    return other && source == other ? Qt::CopyAction : Qt::IgnoreAction;
}

bool QABTaskContactsPanel::tableViewAcceptDrop(QTableView *target, const QMimeData *data, const QObject *source)
{
    if (tableViewValidateDrop(target, data, source) == Qt::IgnoreAction)
        return false;
    // Copied and cleared before the move, so the persons of one drag cannot be used for a second
    // drop.
    const People dragged = m_dragged;
    m_dragged.clear();
    // Validation has already limited the target to the two lists, so the else branch means the
    // list of all contacts.
    if (target == m_linkedView)
        taskPanelAddContactsToLinkedContacts(dragged);
    else
        taskPanelRemoveContactsFromLinkedContacts(dragged);
    return true;
}

void QABTaskContactsPanel::tableViewSelectionDidChange()
{
    m_addButton->setEnabled(m_allView->selectionModel()->hasSelection());
    m_removeButton->setEnabled(m_linkedView->selectionModel()->hasSelection());
}

// Deleting means unlinking here: it acts on the linked list's selection and does nothing for the
// list of all contacts.
void QABTaskContactsPanel::deleteItemsForTableView(QTableView *view)
{
    if (view == m_linkedView)
        panelRemoveContactActivated();
}
