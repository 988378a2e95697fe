/*
 * Presents the session as a table with one row per column of the text, and passes edits back to
 * it. Nothing is cached: each cell is worked out from the session when a view asks, so the model
 * only has to announce changes. The kind of the chosen property decides whether a row has a
 * format, and that one test governs the text, the flags and the edits of the format cell. After
 * the session loads another text, reload() must be called, since the number of rows may differ.
 */
#include "Modules/ImportContacts/CsvContactMappingModel.h"

#include "Modules/ImportContacts/CsvContactImportSession.h"
#include "Modules/ImportContacts/CsvDateFormats.h"

#include "Kits/QuillContactKit/QCKProperties.h"
#include "Platform/Strings.h"

namespace {

using Kind = CsvContactMapping::Kind;

bool hasFormat(int position)
{
    const Kind kind = CsvContactMapping::property(position).kind;
    return kind == Kind::List || kind == Kind::AddressPart || kind == Kind::Date;
}

} // namespace

CsvContactMappingModel::CsvContactMappingModel(CsvContactImportSession &session, QObject *parent)
    : QAbstractTableModel(parent), m_session(session)
{
}

QString CsvContactMappingModel::identifier(int column)
{
    switch (column) {
    case DataColumn:
        return QStringLiteral("CSV_DATA");
    case PropertyColumn:
        return QStringLiteral("CSV_PROPERTY");
    case FormatColumn:
        return QStringLiteral("CSV_FORMAT");
    default:
        return QString();
    }
}

void CsvContactMappingModel::reload()
{
    // The empty pair is enough: a reset makes the views drop their indexes and ask for the counts
    // and cells again.
    beginResetModel();
    endResetModel();
}

void CsvContactMappingModel::showCurrentRecord()
{
    // Only the data column depends on the current record, and without a reset the selection stays
    // where it is. With no columns the last row would be -1, which gives no valid index.
    if (m_session.columnCount() > 0)
        emit dataChanged(index(0, DataColumn), index(m_session.columnCount() - 1, DataColumn), {Qt::DisplayRole, Qt::EditRole});
}

int CsvContactMappingModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: cells have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : m_session.columnCount();
}

int CsvContactMappingModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString CsvContactMappingModel::formatTitle(int row) const
{
    const CsvContactColumn &column = m_session.columns().at(row);
    const Kind kind = CsvContactMapping::property(column.position).kind;
    // Dates are handled before the labels because hasFormat() is true for them too, and a pattern
    // is not a label to translate. "%d/%m/%Y" is shown by the title "DD/MM/YYYY", or "Default" if
    // it is also the user's short format; a pattern that is in no item is shown as it is written.
    if (kind == Kind::Date) {
        const QString title = CsvDateFormats::titleForPattern(column.label);
        return title.isEmpty() ? column.label : QCKLocalizedPropertyOrLabel(Strings::localized("ABStrings", title));
    }
    if (hasFormat(column.position))
        return QCKLocalizedPropertyOrLabel(column.label);
    return Strings::localized("ABStrings", QStringLiteral("No label/format"));
}

QVariant CsvContactMappingModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_session.columnCount())
        return QVariant();
    const CsvContactColumn &column = m_session.columns().at(index.row());
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case DataColumn:
            return m_session.cell(index.row());
        case PropertyColumn:
            return CsvContactMapping::title(column.position);
        case FormatColumn:
            return formatTitle(index.row());
        }
    } else if (role == Qt::EditRole) {
        // The edit role gives the raw values that setData() takes back, not the translated texts.
        switch (index.column()) {
        case DataColumn:
            return m_session.cell(index.row());
        case PropertyColumn:
            return column.position;
        case FormatColumn:
            return column.label;
        }
    }
    return QVariant();
}

QVariant CsvContactMappingModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case DataColumn:
        return Strings::localized("ABStrings", QStringLiteral("Data"));
    case PropertyColumn:
        return Strings::localized("ABStrings", QStringLiteral("Property"));
    case FormatColumn:
        return Strings::localized("ABStrings", QStringLiteral("Label/Format"));
    }
    return QVariant();
}

Qt::ItemFlags CsvContactMappingModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const Qt::ItemFlags selectable = Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    switch (index.column()) {
    case PropertyColumn:
        return selectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
    case FormatColumn:
        // Without the enabled flag the cell can be neither edited nor made to look active, as for
        // a name or the note.
        if (hasFormat(m_session.columns().at(index.row()).position))
            return selectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
        return selectable;
    default:
        return selectable | Qt::ItemIsEnabled;
    }
}

bool CsvContactMappingModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    if (index.column() == PropertyColumn) {
        bool ok = false;
        const int position = value.toInt(&ok);
        const Kind kind = CsvContactMapping::property(position).kind;
        // The range is checked here because property() answers Kind::None for 45 or -1, just as it
        // does for 0, so the kind alone would let them through. Separators, such as 12, are
        // refused.
        if (!ok || kind == Kind::Separator || position < 0 || position >= CsvContactMapping::properties().size())
            return false;
        // This also resets the label, so a property chosen again loses the label picked before.
        m_session.choosePropertyForColumn(index.row(), position);
    } else if (index.column() == FormatColumn && hasFormat(m_session.columns().at(index.row()).position)) {
        m_session.chooseLabelForColumn(index.row(), value.toString());
    } else {
        return false;
    }
    // Both cells are announced, since a new property changes the format's text and whether it is
    // enabled. this-> is needed because the parameter hides the method index().
    emit dataChanged(this->index(index.row(), PropertyColumn), this->index(index.row(), FormatColumn));
    return true;
}
