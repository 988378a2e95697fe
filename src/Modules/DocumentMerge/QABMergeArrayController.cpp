/*
 * Backs a one-column list of merge templates, each a map read through the QABMergeTemplateList
 * keys. Changes to the list are announced to attached views, and editing and removing take their
 * rows from the selection model the controller owns. Whether a template's file exists is looked up
 * each time a row's icon or colour is asked for, so no signal is sent when the file appears or
 * vanishes.
 */
#include "Modules/DocumentMerge/QABMergeArrayController.h"

#include "Modules/DocumentMerge/QABMergeTemplateList.h"

#include <QColor>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>
#include <QItemSelectionModel>
#include <QMimeDatabase>

#include <algorithm>

QABMergeArrayController::QABMergeArrayController(QObject *parent)
    : QAbstractListModel(parent)
    , m_selection(new QItemSelectionModel(this, this))
{
}

void QABMergeArrayController::setContent(const QVariantList &content)
{
    // A reset also clears the selection, whose indexes point into the old list.
    beginResetModel();
    m_content = content;
    endResetModel();
}

QList<int> QABMergeArrayController::selectionIndexes() const
{
    QList<int> rows;
    for (const QModelIndex &index : m_selection->selectedRows())
        rows.append(index.row());
    // selectedRows promises no order, and editing relies on the first row being the topmost.
    std::sort(rows.begin(), rows.end());
    return rows;
}

QVariantMap QABMergeArrayController::newObject() const
{
    return QABMergeTemplateList::entry(templateName, templateFile);
}

void QABMergeArrayController::addTemplateWithFile(const QString &name, const QString &path)
{
    // Both fields stay set afterwards, so newObject gives the same entry again until they change.
    templateName = name;
    templateFile = path;
    addObjects({newObject()});
}

void QABMergeArrayController::editSelectedTemplateWithFile(const QString &name, const QString &path)
{
    const QList<int> rows = selectionIndexes();
    if (rows.isEmpty())
        return;
    const int row = rows.first();
    m_content[row] = QABMergeTemplateList::entry(name, path);
    emit dataChanged(index(row), index(row));
}

void QABMergeArrayController::addObjects(const QVariantList &entries)
{
    // An empty range would end before it starts, which beginInsertRows does not accept. With 3
    // rows held and 2 entries added, the range is 3 to 4.
    if (entries.isEmpty())
        return;
    const int first = int(m_content.size());
    beginInsertRows({}, first, first + int(entries.size()) - 1);
    m_content.append(entries);
    endInsertRows();
}

void QABMergeArrayController::removeSelectedObjects()
{
    QList<int> rows = selectionIndexes();
    // Highest row first: removing row 1 before row 4 would move the latter to 3, and the wrong
    // entry would go.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    for (const int row : std::as_const(rows)) {
        beginRemoveRows({}, row, row);
        m_content.removeAt(row);
        endRemoveRows();
    }
}

int QABMergeArrayController::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_content.size());
}

QVariant QABMergeArrayController::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_content.size())
        return {};
    const QVariantMap entry = m_content.at(index.row()).toMap();
    const QString file = entry.value(QABMergeTemplateList::FileKey).toString();
    switch (role) {
    case Qt::DisplayRole:
        return entry.value(QABMergeTemplateList::DisplayKey);
    case Qt::ToolTipRole:
        return file;
    case Qt::DecorationRole: {
        const QFileInfo info(file);
        if (!info.exists())
            return QIcon::fromTheme(QStringLiteral("dialog-warning"), QIcon::fromTheme(QStringLiteral("text-x-generic")));
        const QMimeType type = QMimeDatabase().mimeTypeForFile(info);
        const QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
        // The icon theme may have neither the exact nor the generic icon of the type; the
        // platform's file icon then stands in.
        return icon.isNull() ? QFileIconProvider().icon(info) : icon;
    }
    case SubtitleColorRole:
        return QFileInfo::exists(file) ? QColor(Qt::gray) : QColor(Qt::red);
    default:
        return {};
    }
}
