/*
 * Tints a top-level window with a stored colour: setting it only asks for a repaint, which reads
 * it, and the open windows are gathered afresh from the application's list on each call.
 */
#include "Kits/QuillToolKit/QTKInfoWindow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>

QTKInfoWindow::QTKInfoWindow(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint)
{
    setAttribute(Qt::WA_DeleteOnClose);
}

void QTKInfoWindow::setWindowColor(const QColor &color)
{
    m_color = color;
    update();
}

QList<QTKInfoWindow *> QTKInfoWindow::openWindows()
{
    QList<QTKInfoWindow *> windows;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *window = qobject_cast<QTKInfoWindow *>(widget); window && window->isVisible())
            windows.append(window);
    return windows;
}

void QTKInfoWindow::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (!m_color.isValid())
        return;
    QPainter painter(this);
    // The palette's background goes down first, so that a colour with alpha below 255 blends with
    // it rather than with whatever lies beneath.
    painter.fillRect(rect(), palette().window());
    painter.fillRect(rect(), m_color);
}

void QTKInfoWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
