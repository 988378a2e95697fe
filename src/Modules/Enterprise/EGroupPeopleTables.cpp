/*
 * Presents the group editor's two lists of people as tables and sends the user's actions back to
 * it. The models hold no people: each call reads the list of their side from the editor, so a
 * changed list must be followed by reload() or rowChanged(). The view turns drags, drops and keys
 * into editor calls. The delegate edits a role as an index into the role menu, and its choice
 * travels through setModelData() and setData() to the editor, which makes the change.
 */
#include "Modules/Enterprise/EGroupPeopleTables.h"

#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Modules/Enterprise/QABEGroupEditionController.h"
#include "Platform/Strings.h"

#include <QComboBox>
#include <QDrag>
#include <QDragEnterEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QMimeData>

namespace {

QString textOf(const QCKPerson &person)
{
    return person.isCompany() ? person.displayOrgNameWithFullName() : person.displayFullNameWithOrgName();
}

QIcon iconOf(const QCKPersonPtr &person)
{
    // The own card is tested first, so it keeps its special icon even when it is a company.
    const QCKPersonPtr me = QCKAddressBook::sharedAddressBook()->me();
    if (me && me == person)
        return QIcon::fromTheme(QStringLiteral("avatar-default"), QIcon(QStringLiteral(":/Enterprise/Me16.png")));
    if (person->isCompany())
        return QIcon(QStringLiteral(":/Enterprise/Company16.png"));
    return QIcon::fromTheme(QStringLiteral("x-office-contact"), QIcon(QStringLiteral(":/Enterprise/Person16.png")));
}

} // namespace

EGroupPeopleTableModel::EGroupPeopleTableModel(QABEGroupEditionController *editor, Side side, QObject *parent)
    : QAbstractTableModel(parent)
    , m_editor(editor)
    , m_side(side)
{
}

void EGroupPeopleTableModel::reload()
{
    beginResetModel();
    endResetModel();
}

void EGroupPeopleTableModel::rowChanged(int row)
{
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

int EGroupPeopleTableModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return int(m_side == Side::Available ? m_editor->availableContacts().size() : m_editor->relatedContacts().size());
}

int EGroupPeopleTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : (m_side == Side::Available ? 1 : 2);
}

QVariant EGroupPeopleTableModel::data(const QModelIndex &index, int role) const
{
    const QList<QCKPersonPtr> &people = m_side == Side::Available ? m_editor->availableContacts() : m_editor->relatedContacts();
    if (!index.isValid() || index.row() < 0 || index.row() >= people.size())
        return {};
    const QCKPersonPtr &person = people.at(index.row());
    // Column 1 exists on the related side alone (see columnCount()), so the row can go to the
    // editor's role calls. An index outside the menu, such as -1, gives an empty title.
    if (index.column() == 1) {
        const QStringList titles = m_editor->roleMenuTitles();
        const int item = m_editor->roleMenuIndexForRow(index.row());
        if (role == Qt::DisplayRole)
            return titles.value(item);
        if (role == Qt::EditRole)
            return item;
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
        return textOf(*person);
    case Qt::DecorationRole:
        return iconOf(person);
    case QABEGroupEditionController::PersonRole:
        return QVariant::fromValue(person);
    default:
        return {};
    }
}

bool EGroupPeopleTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (m_side != Side::Related || index.column() != 1 || role != Qt::EditRole)
        return false;
    // dataChanged() is not emitted here; rowChanged() is the way to announce a new role to the
    // view.
    m_editor->tableViewSetRoleIndexForRow(value.toInt(), index.row());
    return true;
}

Qt::ItemFlags EGroupPeopleTableModel::flags(const QModelIndex &index) const
{
    // Items get no drop flag: the view's drag handlers ask the editor and do not go through the
    // base class, which would look for that flag.
    Qt::ItemFlags flags = QAbstractTableModel::flags(index) | Qt::ItemIsDragEnabled;
    if (m_side == Side::Related && index.column() == 1)
        flags |= Qt::ItemIsEditable;
    return flags;
}

QVariant EGroupPeopleTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    const bool roleColumn = section == 1;
    // The identifier is a fixed name, while the title shown below is localised. Code that looks
    // for a column should use the identifier.
    if (role == QTKTableView::ColumnIdentifierRole)
        return roleColumn ? QStringLiteral("Role") : (m_side == Side::Related ? QStringLiteral("RelatedContacts") : QStringLiteral("Contacts"));
    if (role == Qt::DisplayRole) {
        if (roleColumn)
            return Strings::localized("ABStrings", QStringLiteral("Role"));
        return Strings::localized("ABStrings", m_side == Side::Related ? QStringLiteral("Related People") : QStringLiteral("Contacts"));
    }
    return {};
}

EGroupPeopleTableView::EGroupPeopleTableView(QABEGroupEditionController *editor, QWidget *parent)
    : QTKTableView(parent)
    , m_editor(editor)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    // A click on an already selected cell, or the edit key, opens the role pop-up. DoubleClicked
    // is left out because double clicks serve to move people across.
    setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    setWordWrap(false);
}

QList<int> EGroupPeopleTableView::selectedRows() const
{
    QList<int> rows;
    // There is no selection model until setModel() has been called.
    if (!selectionModel())
        return rows;
    for (const QModelIndex &index : selectionModel()->selectedRows())
        rows.append(index.row());
    // The selection model does not promise rows from top to bottom. Selecting row 5 and then row 2
    // gives 2, 5 here.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void EGroupPeopleTableView::startDrag(Qt::DropActions)
{
    // No data means no drag. Otherwise the QDrag made below takes ownership of it.
    QMimeData *data = m_editor->tableViewWriteRows(this, selectedRows());
    if (!data)
        return;
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    drag->setPixmap(QIcon::fromTheme(QStringLiteral("x-office-contact"), QIcon(QStringLiteral(":/Enterprise/Person16.png"))).pixmap(32, 32));
    drag->exec(Qt::CopyAction);
}

void EGroupPeopleTableView::dragEnterEvent(QDragEnterEvent *event)
{
    if (m_editor->tableViewValidateDrop(this, event->mimeData(), event->source())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void EGroupPeopleTableView::dragMoveEvent(QDragMoveEvent *event)
{
    // Asked again at each move, with the same answer rule as on entering. The base class is not
    // called, as it would decide by the item under the pointer.
    if (m_editor->tableViewValidateDrop(this, event->mimeData(), event->source())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void EGroupPeopleTableView::dropEvent(QDropEvent *event)
{
    if (m_editor->tableViewAcceptDrop(this, event->mimeData(), event->source())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void EGroupPeopleTableView::keyPressEvent(QKeyEvent *event)
{
    // While a cell is being edited these keys must not remove or move people.
    if (state() != QAbstractItemView::EditingState) {
        if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
            // Both tables come here; the editor is given the view and decides what deleting means
            // for it.
            m_editor->deleteItemsForTableView(this);
            return;
        }
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            if (m_editor->eGroupPeopleAllContactsTableView() == this)
                m_editor->panelAddContactActivated();
            else
                m_editor->panelRemoveContactActivated();
            return;
        }
    }
    QTKTableView::keyPressEvent(event);
}

EGroupRoleDelegate::EGroupRoleDelegate(QABEGroupEditionController *editor, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_editor(editor)
{
}

QWidget *EGroupRoleDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *box = new QComboBox(parent);
    box->addItems(m_editor->roleMenuTitles());
    // A choice is taken at once, as a pop-up cell does.
    connect(box, &QComboBox::activated, this, [this, box] {
        // createEditor() is const but the signals are not, hence the cast. commitData() must come
        // first: the view then reads the box through setModelData() before closeEditor() lets it
        // dispose of the box. The activated signal comes from a user's choice and not from
        // setCurrentIndex(), so setEditorData() does not close the pop-up as it opens.
        auto *self = const_cast<EGroupRoleDelegate *>(this);
        emit self->commitData(box);
        emit self->closeEditor(box);
    });
    return box;
}

void EGroupRoleDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    static_cast<QComboBox *>(editor)->setCurrentIndex(index.data(Qt::EditRole).toInt());
}

void EGroupRoleDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    model->setData(index, static_cast<QComboBox *>(editor)->currentIndex(), Qt::EditRole);
}
