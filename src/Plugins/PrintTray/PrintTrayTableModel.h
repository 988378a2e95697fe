#pragma once

#include "Kits/QuillToolKit/QTKTableView.h"
#include "Plugins/PrintTray/PrintTrayQueue.h"

#include <QAbstractTableModel>
#include <QFont>
#include <QIcon>
#include <QStringList>

class QCKPerson;
class QVKCalendarTodo;

// The table of a tray: its queue itself, read at each call (never a copy), one row per queued
// element in queue order and the four columns in their built order ("PRINT_ICONE",
// "PRINT_NAME", "PRINT_NUMBER", "PRINT_DATE"). Views hide and move columns; the model keeps all
// four. No cell is editable: a double click prints instead.
class PrintTrayTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // Header data: the column's identifier, as the toolkit's table reads it.
    static constexpr int IdentifierRole = QTKTableView::ColumnIdentifierRole;

    static const QStringList &columnIdentifiers();
    // The model column of `identifier`, -1 for none.
    static int columnOf(const QString &identifier);

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The icon column's header shows an image only; its title "Type" is shown while the column
    // menu takes the headers' titles.
    void setIconeTitleShown(bool shown) { m_iconeTitleShown = shown; }

    // The element of `row` as an opaque identity (null outside the queue), and the row of such
    // an identity (-1 when it is no longer queued): what a reload keeps selected.
    virtual const void *elementKey(int row) const = 0;
    virtual int rowOfKey(const void *key) const = 0;

    // The font of the name, count and date cells (system font, 11 points at first).
    QFont cellFont() const { return m_cellFont; }
    void setCellFont(const QFont &font);
    // Tells the views that the queue changed, in content or order.
    void reload();

protected:
    explicit PrintTrayTableModel(QObject *parent);
    // What the three text columns and the icon column show for a row, by role.
    QVariant cellData(int column, int role, const QString &name, const QString &number, const QString &date,
                      const QIcon &icon) const;

private:
    QFont m_cellFont;
    bool m_iconeTitleShown = false;
};

namespace PrintTray {

// The name shown: for a company its organisation and full name, else the full name; a task's
// summary.
QString displayedName(const QCKPerson &person);
QString displayedName(const QVKCalendarTodo &task);
// The deposit date shown: for a contact the user's date format and time, for a task the
// short-date format. Empty without a date.
QString displayedDate(const QDateTime &date, const QCKPerson *);
QString displayedDate(const QDateTime &date, const QVKCalendarTodo *);
// The icon column's image: a company or a person; a task.
QIcon typeIcon(const QCKPerson &person);
QIcon typeIcon(const QVKCalendarTodo &task);

} // namespace PrintTray

// The table model of one kind of tray over its queue.
template <class Element>
class PrintTrayElementModel : public PrintTrayTableModel
{
public:
    using Ptr = std::shared_ptr<Element>;

    explicit PrintTrayElementModel(const PrintTrayQueue<Element> &queue, QObject *parent = nullptr)
        : PrintTrayTableModel(parent)
        , m_queue(queue)
    {
    }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : m_queue.count();
    }

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override
    {
        const Ptr element = elementAt(index.isValid() ? index.row() : -1);
        if (!element)
            return QVariant();
        const bool wantsIcon = index.column() == 0 && role == Qt::DecorationRole;
        const bool wantsText = index.column() != 0 && role == Qt::DisplayRole;
        return cellData(index.column(), role, wantsText ? PrintTray::displayedName(*element) : QString(),
                        m_queue.printedCount(element),
                        wantsText ? PrintTray::displayedDate(m_queue.dateDeposited(element), element.get()) : QString(),
                        wantsIcon ? PrintTray::typeIcon(*element) : QIcon());
    }

    // The element of `row`; null outside the queue.
    Ptr elementAt(int row) const
    {
        return row >= 0 && row < m_queue.count() ? m_queue.displayedPrints().at(row) : Ptr();
    }

    // The row of `element`; -1 when it is not queued.
    int rowOf(const Ptr &element) const { return int(m_queue.displayedPrints().indexOf(element)); }

    const void *elementKey(int row) const override { return elementAt(row).get(); }

    int rowOfKey(const void *key) const override
    {
        const QList<Ptr> &elements = m_queue.displayedPrints();
        for (qsizetype row = 0; row < elements.size(); ++row) {
            if (elements.at(row).get() == key)
                return int(row);
        }
        return -1;
    }

private:
    const PrintTrayQueue<Element> &m_queue;
};
