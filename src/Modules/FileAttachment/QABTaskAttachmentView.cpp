/*
 * Positions the view's first direct child by hand, before the base class handles each paint and
 * resize.
 */
#include "Modules/FileAttachment/QABTaskAttachmentView.h"

void QABTaskAttachmentView::placeFirstSubview()
{
    // At 14 or less, the height left for the child would be zero or negative.
    if (height() <= 14)
        return;
    const QList<QWidget *> children = findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    // A view of 200 by 100 gives the child 193 by 86.
    if (!children.isEmpty())
        children.first()->setGeometry(2, 7, width() - 7, height() - 14);
}

void QABTaskAttachmentView::paintEvent(QPaintEvent *event)
{
    // Setting an unchanged geometry does nothing, so placing the child here does not keep bringing
    // on new paints.
    placeFirstSubview();
    QTKBorderView::paintEvent(event);
}

void QABTaskAttachmentView::resizeEvent(QResizeEvent *event)
{
    placeFirstSubview();
    QTKBorderView::resizeEvent(event);
}
