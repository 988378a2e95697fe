/*
 * Presents the categories as a table and passes edits back to the label controller, which holds
 * the data. Nothing is cached: each read looks the row's key up in the controller's key order and
 * asks for the value by that key, so a change of order needs a reset to reach the views. The
 * columns from ContactColumn on are check boxes, each standing for one kind in the category's
 * mask. Edits change the controller's memory only; saving is left to others.
 */
#include "Modules/Categories/CategoryTableModel.h"

#include "Kits/QuillToolKit/QTKTableView.h"
#include "Modules/Categories/LabelPane.h"
#include "Platform/Strings.h"
#include "Platform/StringTables.h"

namespace {

// Both arrays, like HeaderImages below, are indexed by the Column enum, so a column added or moved
// there must be added or moved in all three.
const char *const ColumnIdentifiers[] = {"CATEG_COLOR", "CATEG_TITLE", "CATEG_CONTACT", "CATEG_GROUP", "CATEG_TASK", "CATEG_RECORD"};
const char *const ColumnTitles[] = {"Color", "Title", "Contacts", "Groups", "Tasks", "Communications"};

struct HeaderImage
{
    const char *theme;
    const char *bundled;
};
// The empty pair belongs to TitleColumn, the one header shown as text.
const HeaderImage HeaderImages[] = {{"flag", "flagged_header"}, {nullptr, nullptr},
                                    {"avatar-default", "person_header"}, {"system-users", "group_header"},
                                    {"task-due", "task_header"}, {"mail-message", "comcenter_header"}};

} // namespace

QABLabelController::Kind CategoryTableModel::kindOfColumn(int column)
{
    switch (column) {
    case CategoryTableModel::ContactColumn:
        return QABLabelController::Contact;
    case CategoryTableModel::GroupColumn:
        return QABLabelController::Group;
    case CategoryTableModel::TaskColumn:
        return QABLabelController::Task;
    // The colour and title columns would land here too, so callers test for a kind column first,
    // as data() and setData() do.
    default:
        return QABLabelController::Record;
    }
}


QString CategoryTableModel::identifier(int column)
{
    return QString::fromLatin1(ColumnIdentifiers[column]);
}

CategoryTableModel::CategoryTableModel(QABLabelController *controller, QObject *parent)
    : QAbstractTableModel(parent), m_controller(controller)
{
}

int CategoryTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_controller->categoryKeys().size());
}

int CategoryTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString CategoryTableModel::keyAtRow(int row) const
{
    // value() answers an empty string for a row out of range, which setData() uses to turn such an
    // index away.
    return m_controller->categoryKeys().value(row);
}

QVariant CategoryTableModel::data(const QModelIndex &index, int role) const
{
    // An invalid index has row -1 and is stopped here.
    if (index.row() < 0 || index.row() >= rowCount())
        return {};
    const QString key = keyAtRow(index.row());
    switch (index.column()) {
    case ColorColumn:
        return role == Qt::DecorationRole ? QVariant(m_controller->imageForKey(key)) : QVariant();
    case TitleColumn:
        return role == Qt::DisplayRole || role == Qt::EditRole ? QVariant(m_controller->nameForKey(key)) : QVariant();
    default:
        if (role == Qt::CheckStateRole)
            return (m_controller->maskForKey(key) & kindOfColumn(index.column())) ? Qt::Checked : Qt::Unchecked;
        return {};
    }
}

QVariant CategoryTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return {};
    const HeaderImage image = HeaderImages[section];
    switch (role) {
    case QTKTableView::ColumnIdentifierRole:
        return QString::fromLatin1(ColumnIdentifiers[section]);
    case Qt::DisplayRole:
        // Image headers show their image; the title stays for the tooltip.
        return image.bundled ? QVariant() : QVariant(cw7Text(ColumnTitles[section]));
    case Qt::ToolTipRole:
        return cw7Text(ColumnTitles[section]);
    case Qt::DecorationRole:
        return image.bundled ? QVariant(categoriesImage(QString::fromLatin1(image.theme), QString::fromLatin1(image.bundled)))
                             : QVariant();
    default:
        return {};
    }
}

Qt::ItemFlags CategoryTableModel::flags(const QModelIndex &index) const
{
    // The title is edited in place and the kind columns are ticked; the colour column gets neither
    // flag.
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == TitleColumn)
        flags |= Qt::ItemIsEditable;
    else if (index.column() >= ContactColumn)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

bool CategoryTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const QString key = keyAtRow(index.row());
    if (!index.isValid() || key.isEmpty())
        return false;
    if (index.column() == TitleColumn && role == Qt::EditRole) {
        // The rename may move the row, so after it the index can point at another category. The
        // signal therefore carries the key, and no dataChanged is sent for the old place.
        m_controller->renameCategory(key, value.toString());
        emit categoryRenamed(key);
        return true;
    }
    if (index.column() >= ContactColumn && role == Qt::CheckStateRole) {
        // The value is not looked at: a call flips the kind, so it must come only from a real
        // change of the box.
        m_controller->toggleKind(key, kindOfColumn(index.column()));
        emit dataChanged(index, index, {Qt::CheckStateRole});
        return true;
    }
    return false;
}

void CategoryTableModel::reload()
{
    // The reset is empty because the controller has already changed by now. It makes the views ask
    // for everything again, and they lose their selection with it.
    beginResetModel();
    endResetModel();
}

