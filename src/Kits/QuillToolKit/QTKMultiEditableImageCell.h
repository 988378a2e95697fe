#pragma once

#include <QStyledItemDelegate>

// The rating cell: five stars, as many filled as the item's value (a number or a text, 0 to
// 5). A click on the n-th star hands the text "n" to the model (setData, Qt::EditRole), which
// decides what it means; the press still selects the row. An item that answers false under
// WithColorRole has its stars drawn plain, in grey.
class QTKMultiEditableImageCell : public QStyledItemDelegate
{
    Q_OBJECT

public:
    static constexpr int StarCount = 5;
    static constexpr int WithColorRole = Qt::UserRole + 0x7c1;

    using QStyledItemDelegate::QStyledItemDelegate;

    // The star (1 to 5) under `position` in a cell drawn in `cellRect`; 0 outside the stars.
    static int starAtPosition(const QRect &cellRect, const QPoint &position);
    // Five stars in `cellRect`, the first `rating` filled with `fill`, all outlined with `outline`.
    static void drawStars(QPainter *painter, const QRect &cellRect, int rating, const QColor &outline, const QColor &fill);
    // The size the stars are drawn best at.
    static QSize starsSize();

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
};
