/*
 * Adapts the pane controller's table operations to Qt's model interface, holding no records of its
 * own. Each request for a count, value, edit or drag is passed on with m_tableView, by which the
 * controller can tell the lists apart, so setTableView belongs before the first use.
 * ColumnIdentifiers translates column numbers into record keys. The controller is held by a bare
 * pointer and must outlive the model.
 */
#include "Modules/PhoneTemplate/PhoneFormatTableModel.h"

#include "Kits/QuillToolKit/QTKTableView.h"
#include "Modules/PhoneTemplate/PhoneFormatRecord.h"
#include "Modules/PhoneTemplate/QABPhoneFormatController.h"
#include "Platform/Strings.h"

#include <QMimeData>

#include <algorithm>

// The order sets the column numbers: flags lets column 0 be edited and headerData picks its titles
// by the same positions, so all three must change together.
const QStringList PhoneFormatTableModel::ColumnIdentifiers = {PhoneFormatRecord::PatternKey, PhoneFormatRecord::SampleKey,
                                                              PhoneFormatRecord::IndexKey};

PhoneFormatTableModel::PhoneFormatTableModel(QABPhoneFormatController *controller, Qt::DropActions dragActions, QObject *parent)
    : QAbstractTableModel(parent)
    , m_controller(controller)
    , m_dragActions(dragActions)
{
}

// An empty reset makes attached views ask for everything again; it also drops their selection and
// invalidates persistent indexes.
void PhoneFormatTableModel::reloadData()
{
    beginResetModel();
    endResetModel();
}

int PhoneFormatTableModel::rowCount(const QModelIndex &parent) const
{
    // Table rows have no children, so a valid parent gets 0.
    return parent.isValid() ? 0 : m_controller->numberOfRowsInTableView(m_tableView);
}

int PhoneFormatTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(ColumnIdentifiers.size());
}

QVariant PhoneFormatTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return m_controller->tableViewObjectValueForTableColumnRow(m_tableView, ColumnIdentifiers.at(index.column()),
                                                                   index.row());
    default:
        return {};
    }
}

QVariant PhoneFormatTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnIdentifiers.size())
        return {};
    if (role == QTKTableView::ColumnIdentifierRole)
        return ColumnIdentifiers.at(section);
    if (role == Qt::DisplayRole) {
        static const char *const titles[] = {"Format", "Sample", "Index"};
        return Strings::localized("PhonesFormat", QString::fromLatin1(titles[section]));
    }
    return {};
}

Qt::ItemFlags PhoneFormatTableModel::flags(const QModelIndex &index) const
{
    // Drops stay enabled for the invalid index too, because it is the parent of a drop between
    // rows or below the last one.
    Qt::ItemFlags flags = QAbstractTableModel::flags(index) | Qt::ItemIsDropEnabled;
    if (index.isValid())
        flags |= Qt::ItemIsDragEnabled;
    // Only the format is typed; the sample and the index follow from it.
    if (index.isValid() && index.column() == 0)
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool PhoneFormatTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    m_controller->tableViewSetObjectValueForTableColumnRow(m_tableView, value, ColumnIdentifiers.at(index.column()),
                                                          index.row());
    return true;
}

QStringList PhoneFormatTableModel::mimeTypes() const
{
    return {QABPhoneFormatController::DragType};
}

QMimeData *PhoneFormatTableModel::mimeData(const QModelIndexList &indexes) const
{
    QList<int> rows;
    for (const QModelIndex &index : indexes) {
        // Several cells of a row may be passed, in selection order: cells in rows 2, 0 and 2
        // become the rows 0, 2.
        if (index.isValid() && !rows.contains(index.row()))
            rows.append(index.row());
    }
    std::sort(rows.begin(), rows.end());
    auto *pasteboard = new QMimeData;
    // The pasteboard is still owned here when the controller refuses, so it is deleted; the null
    // result makes PhoneFormatTableView::startDrag give up.
    if (!m_controller->tableViewWriteRowsToPasteboard(m_tableView, rows, pasteboard)) {
        delete pasteboard;
        return nullptr;
    }
    return pasteboard;
}

Qt::DropActions PhoneFormatTableModel::supportedDragActions() const
{
    return m_dragActions;
}

Qt::DropActions PhoneFormatTableModel::supportedDropActions() const
{
    return Qt::CopyAction | Qt::MoveAction;
}

bool PhoneFormatTableModel::canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int,
                                            const QModelIndex &parent) const
{
    // Qt reports a drop below the last row as row -1 with no parent; in a list of 3 rows that
    // becomes row 3.
    const Qt::DropAction valid = m_controller->tableViewValidateDropProposedRow(
        m_tableView, data, row < 0 && !parent.isValid() ? rowCount() : row, parent.isValid());
    // The controller names one action for the drop, and a different proposed action is refused, so
    // a copy does not pass where it answers move.
    return valid != Qt::IgnoreAction && valid == action;
}

bool PhoneFormatTableModel::dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                                         const QModelIndex &parent)
{
    // The check is repeated here so that a direct call cannot get past the controller's
    // validation.
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    // Below the last row is between rows too: the end of the list.
    return m_controller->tableViewAcceptDropRow(m_tableView, data, row < 0 ? rowCount() : row, parent.isValid());
}
