/*
 * Fills the part of the view being repainted with the palette's window brush, ahead of the base
 * class's painting.
 */
#include "Plugins/TaskLocal/Views/QABMainTaskView.h"

#include <QPainter>
#include <QPaintEvent>

QABMainTaskView::QABMainTaskView(QWidget *parent)
    : QWidget(parent)
{
}

void QABMainTaskView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), palette().window());
    QWidget::paintEvent(event);
}
