#pragma once

#include "Kits/QuillToolKit/QTKTableView.h"

#include <QColor>
#include <QObject>
#include <QPointer>

#include <functional>

class PrintTrayTableModel;

// The table of a tray's main view: the toolkit's table over the tray's model with the four
// columns and their limits, the column menu (which never hides the name or the icon column),
// the sort indicator that header clicks cycle, reloads in sort order that keep the selection,
// the stored layout under the tray's keys, the stripes of the Appearance keys and the
// appearance hooks. What a selection, a print request or the delete key does is the tray's.
class PrintTrayTable : public QObject
{
    Q_OBJECT

public:
    struct Keys
    {
        QTKTableView::LayoutKeys layout;
        QString stripesState; // 1: striped rows
        QString stripesColor; // red, green, blue, alpha from 0 to 1
    };
    // Sorts the tray's queue in place by the column `identifier`.
    using SortQueue = std::function<void(const QString &identifier, bool descending)>;

    PrintTrayTable(PrintTrayTableModel *model, Keys keys, SortQueue sortQueue, QObject *parent = nullptr);
    // Deletes the table unless a view took it.
    ~PrintTrayTable() override;

    QTKTableView *tableView() const { return m_tableView; }
    PrintTrayTableModel *model() const { return m_model; }

    // The column menu may hide "# Printed" and "Deposit Date", never "Element" or the icon.
    static bool columnShouldHide(const QString &identifier);

    // A click on a header: no arrow or the up arrow gives the down arrow (ascending), the down
    // arrow the up arrow (descending); the other columns lose theirs. Then a reload.
    void didClickTableColumn(const QString &identifier);
    // Sorts by the highlighted column, when it is one of the four, and reloads; with `keep` the
    // elements selected before stay selected where they are still queued.
    void reloadDataWithSelection(bool keep);
    // True while the highlighted column shows the up arrow.
    bool sortsDescending() const;

    // The selected rows, in row order.
    QList<int> selectedRows() const;
    // The most recently selected row (the current row when it is selected, else the last
    // selected one); -1 with none.
    int selectedRow() const;
    // Selects the rows (none for an empty list) and scrolls the first into view.
    void selectRows(const QList<int> &rows);

    // Reads the stored layout (ignoring what names no column, keeping the built width of a
    // column without a stored width) and the stripes; writes the layout.
    void restoreLayout();
    void saveLayout() const;
    void applyStripes();

    // Appearance hooks: the stripe colour; the row size "0" (11 points, rows of 16), "1" (13
    // and 17) or any other text (15 and 23).
    void setColorForPrintTableView(const QColor &color);
    void setRowSizeForPrintTableView(const QString &sizeIndex);
    QColor stripeColor() const;

signals:
    // The table's selection changed (once for a whole reload).
    void selectionDidChange();
    // A double click on a name, count or date cell, or Return: print the selection.
    void printRequested();
    // The delete key: take the selected elements out.
    void deleteRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void connectSelection();
    void selectionModelDidChange();

    PrintTrayTableModel *m_model;
    QPointer<QTKTableView> m_tableView;
    Keys m_keys;
    SortQueue m_sortQueue;
    bool m_reloading = false;
    bool m_changedWhileReloading = false;
};
