#include "Kits/QuillABPluginBaseKit/QABContactTableView.h"

#include <QDrag>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPalette>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

// The table's images are 16 points; rows of the small sizes are lower than that once the grid
// line is drawn. An image then shrinks to fit its cell, whole, rather than being cut.
class FittingImageDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The room an image has in a cell of that height: a point above and below.
    static int imageSide(int cellHeight) { return cellHeight - 2; }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const int side = imageSide(option->rect.height());
        if ((option->features & QStyleOptionViewItem::HasDecoration) && side > 0 && option->decorationSize.height() > side)
            option->decorationSize = option->decorationSize.scaled(side, side, Qt::KeepAspectRatio);
    }
};

} // namespace

QABContactTableView::QABContactTableView(QWidget *parent)
    : QTKTableView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    setWordWrap(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    horizontalHeader()->setStretchLastSection(true);
    // Rows of one height: the view never asks every row for its size.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setItemDelegate(new FittingImageDelegate(this));
}

void QABContactTableView::setStripeColor(const QColor &color)
{
    setAlternatingRowColors(color.isValid());
    if (color.isValid()) {
        QPalette colors = palette();
        colors.setColor(QPalette::AlternateBase, color);
        setPalette(colors);
    }
}

namespace {

using KeySignal = void (QABContactTableView::*)();

// The clipboard keys the owner answers, with the signal that tells it; null for other keys.
KeySignal clipboardSignal(const QKeyEvent *event)
{
    if (event->matches(QKeySequence::Cut))
        return &QABContactTableView::cutKeyPressed;
    if (event->matches(QKeySequence::Copy))
        return &QABContactTableView::copyKeyPressed;
    if (event->matches(QKeySequence::Paste))
        return &QABContactTableView::pasteKeyPressed;
    return nullptr;
}

} // namespace

bool QABContactTableView::event(QEvent *event)
{
    // The table takes its clipboard keys before any menu shortcut of the window does.
    if (event->type() == QEvent::ShortcutOverride && clipboardSignal(static_cast<QKeyEvent *>(event))) {
        event->accept();
        return true;
    }
    return QTKTableView::event(event);
}

void QABContactTableView::keyPressEvent(QKeyEvent *event)
{
    if (const KeySignal signal = clipboardSignal(event)) {
        emit(this->*signal)();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (selectionModel() && selectionModel()->hasSelection()) {
            emit returnKeyPressed();
            return;
        }
        break;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        emit deleteKeyPressed();
        return;
    default:
        break;
    }
    QTKTableView::keyPressEvent(event);
}

// Drags and drops ------------------------------------------------------------------------------

void QABContactTableView::setDragWriter(DragWriter writer)
{
    m_dragWriter = std::move(writer);
    setDragEnabled(bool(m_dragWriter));
}

void QABContactTableView::setDropHandlers(DropValidator validator, DropAcceptor acceptor)
{
    m_dropValidator = std::move(validator);
    m_dropAcceptor = std::move(acceptor);
    setAcceptDrops(m_dropValidator && m_dropAcceptor);
}

QABContactTableView::DropTarget QABContactTableView::dropTargetAt(const QPoint &position) const
{
    const int row = rowAt(position.y());
    if (row < 0)
        return {model() ? model()->rowCount() : 0, false};
    const int top = rowViewportPosition(row);
    const int height = rowHeight(row);
    // The edge band as the item views draw their drop indicator.
    const int margin = std::clamp(qRound(height / 5.5), 2, 12);
    if (position.y() - top < margin)
        return {row, false};
    if (top + height - position.y() <= margin)
        return {row + 1, false};
    return {row, true};
}

void QABContactTableView::mousePressEvent(QMouseEvent *event)
{
    m_pressPosition = event->position().toPoint();
    QTKTableView::mousePressEvent(event);
}

void QABContactTableView::startDrag(Qt::DropActions)
{
    if (!m_dragWriter || !selectionModel())
        return;
    QMimeData *data = m_dragWriter(selectedRowNumbers(), m_pressPosition);
    if (!data)
        return;
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    // Move too: contacts dropped on a list's "all" row leave the group shown. The rows never
    // leave the table for it.
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
}

void QABContactTableView::dragEnterEvent(QDragEnterEvent *event)
{
    // Taken when the data could land between rows; each move then says where it may land.
    const int rows = model() ? model()->rowCount() : 0;
    if (m_dropValidator && m_dropValidator(event->mimeData(), rows, false) != Qt::IgnoreAction)
        event->acceptProposedAction();
    else
        event->ignore();
}

void QABContactTableView::dragMoveEvent(QDragMoveEvent *event)
{
    const DropTarget target = dropTargetAt(event->position().toPoint());
    const Qt::DropAction action =
        m_dropValidator ? m_dropValidator(event->mimeData(), target.row, target.onRow) : Qt::IgnoreAction;
    if (action == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    event->setDropAction(action);
    event->accept();
}

void QABContactTableView::dropEvent(QDropEvent *event)
{
    // Only where a move would be taken.
    const DropTarget target = dropTargetAt(event->position().toPoint());
    if (m_dropValidator && m_dropAcceptor &&
        m_dropValidator(event->mimeData(), target.row, target.onRow) != Qt::IgnoreAction &&
        m_dropAcceptor(event->mimeData(), target.row, target.onRow)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}
