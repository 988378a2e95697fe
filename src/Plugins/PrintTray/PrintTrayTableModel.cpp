/*
 * Supplies the parts of the tray's table that don't depend on the element kind: column identities,
 * headers, flags, fonts and the choice of what a cell shows per role. The element model in the
 * header fetches a row from the queue, turns it into strings and an icon with the PrintTray
 * functions at the end, and passes these to cellData, which picks one by column and role. Rows are
 * read live from the queue, so whoever changes it must call reload afterwards.
 */
#include "Plugins/PrintTray/PrintTrayTableModel.h"

#include "Kits/QuillContactKit/QCKPerson.h"
#include "Platform/CalendarDateFormat.h"
#include "Platform/UserDefaults.h"
#include "Plugins/PrintTray/PrintTrayCommon.h"
#include "Plugins/PrintTray/PrintTrayFile.h"
#include "Plugins/PrintTray/PrintTraySortOrders.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarTodo.h"

#include <QApplication>

namespace {

// These values index both columnIdentifiers() and the header titles, so the three orders must
// change together. The element model also tests for column 0 as the icon column.
enum ColumnIndex { IconeColumn, NameColumn, NumberColumn, DateColumn };

// An empty stored string counts as unset and gives the fallback, so callers get a usable format.
QString userDefault(const char *key, const char *fallback)
{
    const QString value = UserDefaults::standardUserDefaults()->stringForKey(QLatin1String(key));
    return value.isEmpty() ? QLatin1String(fallback) : value;
}

} // namespace

PrintTrayTableModel::PrintTrayTableModel(QObject *parent)
    : QAbstractTableModel(parent)
    , m_cellFont(QApplication::font())
{
    m_cellFont.setPointSize(11);
}

const QStringList &PrintTrayTableModel::columnIdentifiers()
{
    static const QStringList identifiers{QLatin1String(PrintTray::Column::Icone), QLatin1String(PrintTray::Column::Name),
                                         QLatin1String(PrintTray::Column::Number), QLatin1String(PrintTray::Column::Date)};
    return identifiers;
}

int PrintTrayTableModel::columnOf(const QString &identifier)
{
    return int(columnIdentifiers().indexOf(identifier));
}

int PrintTrayTableModel::columnCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and cells have no children in a flat table.
    return parent.isValid() ? 0 : int(columnIdentifiers().size());
}

QVariant PrintTrayTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The range test also keeps the titles lookup below within its four entries.
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    static const char *const titles[] = {"Type", "Element", "# Printed", "Deposit Date"};
    switch (role) {
    case IdentifierRole:
        return columnIdentifiers().at(section);
    case Qt::DisplayRole:
        return section == IconeColumn && !m_iconeTitleShown ? QString() : PrintTray::pdString(titles[section]);
    case Qt::DecorationRole:
        return section == IconeColumn ? QVariant(PrintTray::icon(QStringLiteral("flagged_header.tiff"))) : QVariant();
    case Qt::TextAlignmentRole:
        return section == NumberColumn ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter)) : QVariant();
    default:
        return QVariant();
    }
}

Qt::ItemFlags PrintTrayTableModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

void PrintTrayTableModel::setCellFont(const QFont &font)
{
    m_cellFont = font;
    // With no rows there is no valid bottom-right index to report, so the signal is left out.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::FontRole});
}

void PrintTrayTableModel::reload()
{
    // A reset makes views drop their selection and current index. Whoever wants to keep a
    // selection takes elementKey before and looks the rows up with rowOfKey after.
    beginResetModel();
    endResetModel();
}

QVariant PrintTrayTableModel::cellData(int column, int role, const QString &name, const QString &number,
                                       const QString &date, const QIcon &icon) const
{
    // The icon column answers the decoration role alone, so it never reaches the text and font
    // cases below.
    if (column == IconeColumn)
        return role == Qt::DecorationRole ? QVariant(icon) : QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return column == NameColumn ? name : (column == NumberColumn ? number : date);
    case Qt::FontRole:
        return m_cellFont;
    case Qt::TextAlignmentRole:
        return column == NumberColumn ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter)) : QVariant();
    default:
        return QVariant();
    }
}

namespace PrintTray {

QString displayedName(const QCKPerson &person)
{
    return person.isCompany() ? person.displayOrgNameWithFullName() : person.displayFullName();
}

QString displayedName(const QVKCalendarTodo &task)
{
    return task.objectForKey(kQVKSummaryProperty).toString();
}

// The unused pointer only picks the overload, so that the element model's template can call one
// name for both kinds.
QString displayedDate(const QDateTime &date, const QCKPerson *)
{
    if (!date.isValid())
        return QString();
    // Only "%p" in the user's time format matters here. The fallback "%H:%M:%S" has none and gives
    // the 24-hour pattern; seconds are dropped in both cases.
    const bool twelveHours = userDefault("NSTimeDateFormatString", "%H:%M:%S").contains(QLatin1String("%p"));
    const QString time = twelveHours ? QStringLiteral("%1I:%M %p") : QStringLiteral("%H:%M");
    return CalendarDateFormat::format(date.toLocalTime(), userDefault("NSDateFormatString", "%A, %B %e, %Y")) +
           u' ' + CalendarDateFormat::format(date.toLocalTime(), time);
}

QString displayedDate(const QDateTime &date, const QVKCalendarTodo *)
{
    return date.isValid() ? CalendarDateFormat::format(date.toLocalTime(), PrintTrayFile::shortDateFormat()) : QString();
}

QIcon typeIcon(const QCKPerson &person)
{
    return icon(person.isCompany() ? QStringLiteral("Company16.tiff") : QStringLiteral("Person16.tiff"));
}

QIcon typeIcon(const QVKCalendarTodo &)
{
    return icon(QStringLiteral("onetask.tiff"));
}

} // namespace PrintTray
