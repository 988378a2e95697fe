/*
 * Feeds the template list from the mail template service and holds no rows itself: paths, subjects
 * and text modes are asked of the service on each call. The service must therefore outlive the
 * model, and after a change to the displayed templates reload() has to be called so that attached
 * views drop their old indexes and ask again.
 */
#include "Modules/EmailTemplates/TemplateListModel.h"

#include "Kits/QuillMessageKit/QMEKDocument.h"
#include "Kits/QuillToolKit/QTKImageTextCell.h"
#include "Modules/EmailTemplates/QABAddressBookMailTemplates.h"

#include <QBrush>
#include <QFileInfo>

TemplateListModel::TemplateListModel(QABAddressBookMailTemplates *templates, QObject *parent)
    : QAbstractListModel(parent), m_templates(templates)
{
}

int TemplateListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_templates->displayedTemplates().size());
}

QVariant TemplateListModel::data(const QModelIndex &index, int role) const
{
    const QStringList &rows = m_templates->displayedTemplates();
    if (!index.isValid() || index.row() >= rows.size())
        return {};
    const QString &path = rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return m_templates->subjectForTemplate(path) + QTKImageTextCell::Marker + QFileInfo(path).fileName();
    case Qt::ToolTipRole:
        return path;
    case Qt::ForegroundRole:
        return QBrush(QFileInfo::exists(path) ? Qt::black : Qt::red);
    case Qt::DecorationRole:
        return QMEKDocument::imageNamed(data(index, ImageNameRole).toString());
    case ImageNameRole: {
        if (!QFileInfo::exists(path))
            return QStringLiteral("Alert16");
        // The text mode is the second string of the entry. A path without an entry, or an entry
        // with fewer than two strings, gives an empty mode and so the plain icon.
        const QString mode = m_templates->templateDictionary().value(path).value(1);
        if (mode == QLatin1String("1"))
            return QStringLiteral("Email_Doc_rtf");
        if (mode == QLatin1String("2"))
            return QStringLiteral("Email_Doc_html");
        return QStringLiteral("Email_Doc_plain");
    }
    default:
        return {};
    }
}

void TemplateListModel::reload()
{
    beginResetModel();
    endResetModel();
}
