#pragma once

#include <QTreeView>

// A source-list outline over any item model: one row selected at a time, or none. A row the
// model makes unselectable (a heading) is never selected, and picking it leaves the selection
// as it was. Delete asks to remove the selection, Return and a double click ask to open it,
// and the menu key (or a right click) asks for the context menu.
class QTKSLOutlineView : public QTreeView
{
    Q_OBJECT

public:
    explicit QTKSLOutlineView(QWidget *parent = nullptr);

    int selectedRow() const; // counted over the rows shown, from 0; -1 when none
    int numberOfRows() const;
    QModelIndex indexAtRow(int row) const;
    void selectRow(int row); // a row out of range or unselectable changes nothing

signals:
    void deleteRequested();
    void activateRequested();

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event = nullptr) const override;
    void keyPressEvent(QKeyEvent *event) override;
};
