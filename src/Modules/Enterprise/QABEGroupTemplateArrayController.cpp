/*
 * Presents a list of title dictionaries, held elsewhere through a raw pointer, as an editable
 * one-column Qt model. Edits go straight into that list: addObject() and removeRows() wrap each
 * change in the model's begin and end calls so that attached views keep up, and setData() checks a
 * typed title against titles() before storing it. The list must outlive the model or be detached
 * with setContent(nullptr), and a null list reads as empty.
 */
#include "Modules/Enterprise/QABEGroupTemplateArrayController.h"

#include "Kits/QuillToolKit/QTKTableView.h"
#include "Platform/Strings.h"

namespace {

const QString TitleKey = QStringLiteral("title");

} // namespace

QABEGroupTemplateArrayController::QABEGroupTemplateArrayController(QList<QVariantMap> *content, QString baseTitle,
                                                                   QObject *parent)
    : QAbstractListModel(parent)
    , m_content(content)
    , m_baseTitle(std::move(baseTitle))
{
}

// The swap sits inside a model reset, so views drop indexes and selections that refer to the old
// list.
void QABEGroupTemplateArrayController::setContent(QList<QVariantMap> *content)
{
    beginResetModel();
    m_content = content;
    endResetModel();
}

QStringList QABEGroupTemplateArrayController::titles() const
{
    QStringList names;
    if (m_content) {
        for (const QVariantMap &entry : std::as_const(*m_content))
            names.append(entry.value(TitleKey).toString());
    }
    return names;
}

// Tries the plain base title, then counts up from 1 until a title is free. With "Team" and "Team
// #1" taken, it returns "Team #2"; a gap left by a removed entry is filled first.
QString QABEGroupTemplateArrayController::newTitle() const
{
    const QStringList names = titles();
    if (!names.contains(m_baseTitle))
        return m_baseTitle;
    for (int number = 1;; ++number) {
        const QString candidate = Strings::format(QStringLiteral("%@%d"), m_baseTitle + QStringLiteral(" #"), number);
        if (!names.contains(candidate))
            return candidate;
    }
}

bool QABEGroupTemplateArrayController::controlIsValidObject(const QString &title) const
{
    return !titles().contains(title);
}

// Only an empty entry gets a generated, unused title. A filled one is appended unchecked, so a
// caller that needs unique titles asks controlIsValidObject() first.
void QABEGroupTemplateArrayController::addObject(QVariantMap entry)
{
    if (!m_content)
        return;
    const bool named = !entry.isEmpty();
    if (!named)
        entry.insert(TitleKey, newTitle());
    const int row = int(m_content->size());
    beginInsertRows({}, row, row);
    m_content->append(entry);
    endInsertRows();
    // Editing starts after endInsertRows(), because the new row has no valid index before that.
    // The cell is an index of this model, so the table has to show this model directly.
    if (!named && tableView) {
        const QModelIndex cell = index(row, 0);
        tableView->setCurrentIndex(cell);
        tableView->scrollTo(cell);
        tableView->edit(cell);
    }
}

void QABEGroupTemplateArrayController::removeRows(const QList<int> &rows)
{
    if (!m_content)
        return;
    // Rows go from the highest down, so a removal never shifts one still to come: {1, 3, 1}
    // becomes {3, 1}. Duplicates are dropped, or the second 1 would remove the entry that moved
    // into its place.
    QList<int> sorted = rows;
    std::sort(sorted.begin(), sorted.end(), std::greater<>());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    for (const int row : std::as_const(sorted)) {
        if (row < 0 || row >= m_content->size())
            continue;
        beginRemoveRows({}, row, row);
        m_content->removeAt(row);
        endRemoveRows();
    }
}

int QABEGroupTemplateArrayController::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_content ? 0 : int(m_content->size());
}

QVariant QABEGroupTemplateArrayController::data(const QModelIndex &index, int role) const
{
    if (!m_content || !index.isValid() || index.row() >= m_content->size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return m_content->at(index.row()).value(TitleKey);
    return {};
}

bool QABEGroupTemplateArrayController::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!m_content || role != Qt::EditRole || !index.isValid() || index.row() >= m_content->size())
        return false;
    const QString title = value.toString().trimmed();
    // An unchanged title is accepted before the duplicate check, which would otherwise find the
    // entry itself and refuse it. The comparison uses the trimmed text, so added outer spaces
    // count as no change.
    if (title == data(index).toString())
        return true;
    if (title.isEmpty() || !controlIsValidObject(title))
        return false;
    (*m_content)[index.row()].insert(TitleKey, title);
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags QABEGroupTemplateArrayController::flags(const QModelIndex &index) const
{
    return QAbstractListModel::flags(index) | Qt::ItemIsEditable;
}

QVariant QABEGroupTemplateArrayController::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The table can identify the column by the same key the entries use, independent of the
    // translated heading.
    if (orientation == Qt::Horizontal && section == 0 && role == QTKTableView::ColumnIdentifierRole)
        return TitleKey;
    if (orientation == Qt::Horizontal && section == 0 && role == Qt::DisplayRole)
        return Strings::localized("ABStrings", QStringLiteral("Name"));
    return QAbstractListModel::headerData(section, orientation, role);
}
