#pragma once

#include "Kits/QuillToolKit/QTKTableView.h"

#include <QMimeData>
#include <QPoint>

#include <functional>

// The contact table of the contacts mode and of the contact sources: several rows may be
// selected (or none), the grid is drawn, rows may be striped, and the return and delete keys are
// told to the owner, as a double click is. The owner also makes the data of its drags, judges
// and takes its drops, and answers the clipboard keys.
class QABContactTableView : public QTKTableView
{
    Q_OBJECT

public:
    explicit QABContactTableView(QWidget *parent = nullptr);

    // Stripes in that colour; an invalid colour turns them off.
    void setStripeColor(const QColor &color);

    // The data of a drag of the rows (in row order), started by a press at `pressPosition` (in
    // the viewport); null starts no drag. Without a writer no row is dragged.
    using DragWriter = std::function<QMimeData *(const QList<int> &rows, const QPoint &pressPosition)>;
    void setDragWriter(DragWriter writer);
    // A drop at `row`: between rows (above it; the row count below the last one) or on it.
    using DropValidator = std::function<Qt::DropAction(const QMimeData *data, int row, bool onRow)>;
    using DropAcceptor = std::function<bool(const QMimeData *data, int row, bool onRow)>;
    void setDropHandlers(DropValidator validator, DropAcceptor acceptor);
    struct DropTarget
    {
        int row;
        bool onRow;
    };
    // Where a drop at `position` (in the viewport) lands: near a row's top or bottom edge it goes
    // between rows, elsewhere on the row; below the last row after it.
    DropTarget dropTargetAt(const QPoint &position) const;

signals:
    // Return or Enter with rows selected: the keyboard twin of a double click.
    void returnKeyPressed();
    void deleteKeyPressed();
    // The standard cut, copy and paste keys.
    void cutKeyPressed();
    void copyKeyPressed();
    void pasteKeyPressed();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    DragWriter m_dragWriter;
    DropValidator m_dropValidator;
    DropAcceptor m_dropAcceptor;
    QPoint m_pressPosition;
};
