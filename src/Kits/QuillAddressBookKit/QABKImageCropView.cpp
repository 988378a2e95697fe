/*
 * Shows a picture with a square selection the user can move by mouse or arrow keys. The square is
 * held in picture pixels, and imageRect() gives the drawn area from which painting and dragging
 * derive their scale. Both kinds of movement go through moveSquareBy(), which keeps the square
 * inside the picture. A dropped picture or file is only announced by a signal; this view changes
 * its picture in setImage().
 */
#include "Kits/QuillAddressBookKit/QABKImageCropView.h"

#include "Kits/QuillAddressBookKit/QABKImagePickerController.h"
#include "Kits/QuillAddressBookKit/QABKLabels.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

QABKImageCropView::QABKImageCropView(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    setMinimumSize(200, 200);
    setAccessibleName(QABKLabels::text("Picture"));
}

void QABKImageCropView::setImage(const QImage &image)
{
    m_image = image;
    m_square = QABKImagePickerController::centredSquare(image.size());
    update();
}

void QABKImageCropView::setZoom(int percent)
{
    const QRect largest = QABKImagePickerController::centredSquare(m_image.size());
    if (largest.isEmpty())
        return;
    const QPoint centre = m_square.center();
    // The percentage is of the largest square, so a lower number selects less: with a largest side
    // of 600, 50 gives 300. The square keeps its centre unless an edge of the picture pushes it
    // back.
    const int side = std::max(1, largest.width() * std::clamp(percent, 1, 100) / 100);
    QRect square(0, 0, side, side);
    square.moveCenter(centre);
    // Kept inside the picture.
    square.moveLeft(std::clamp(square.left(), 0, m_image.width() - side));
    square.moveTop(std::clamp(square.top(), 0, m_image.height() - side));
    m_square = square;
    update();
}

QRectF QABKImageCropView::imageRect() const
{
    if (m_image.isNull())
        return {};
    // Leaves 4 pixels free on each side. In a 208 by 208 view, a 400 by 200 picture is drawn 200
    // by 100 at (4, 54).
    const QSizeF size = QSizeF(m_image.size()).scaled(QSizeF(this->size()) - QSizeF(8, 8), Qt::KeepAspectRatio);
    return QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

void QABKImageCropView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    if (m_image.isNull()) {
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, QABKLabels::text("Drop a picture here or choose one"));
        return;
    }
    const QRectF target = imageRect();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_image);
    // One factor serves both directions, as the aspect ratio is kept.
    const double scale = target.width() / m_image.width();
    const QRectF square(target.left() + m_square.left() * scale, target.top() + m_square.top() * scale,
                        m_square.width() * scale, m_square.height() * scale);
    // The path's default odd-even filling leaves the inner rectangle as a hole, so only the part
    // outside the selection is darkened.
    QPainterPath outside;
    outside.addRect(target);
    outside.addRect(square);
    painter.fillPath(outside, QColor(0, 0, 0, 120));
    painter.setPen(QPen(hasFocus() ? palette().highlight().color() : Qt::white, 2));
    painter.drawRect(square);
}

void QABKImageCropView::moveSquareBy(const QPoint &delta)
{
    if (m_image.isNull())
        return;
    // Each direction is limited on its own, so a square at one edge can still slide along it.
    m_square.moveLeft(std::clamp(m_square.left() + delta.x(), 0, m_image.width() - m_square.width()));
    m_square.moveTop(std::clamp(m_square.top() + delta.y(), 0, m_image.height() - m_square.height()));
    update();
}

void QABKImageCropView::mousePressEvent(QMouseEvent *event)
{
    m_lastMouse = event->position().toPoint();
    setFocus(Qt::MouseFocusReason);
}

void QABKImageCropView::mouseMoveEvent(QMouseEvent *event)
{
    // Without mouse tracking, moves arrive only while a button is held, so this is a drag.
    const QRectF target = imageRect();
    if (target.isEmpty())
        return;
    // Picture pixels per view pixel: a picture 400 wide drawn 200 wide gives 2, and a drag of 3
    // moves the square by 6.
    const double scale = m_image.width() / target.width();
    const QPoint now = event->position().toPoint();
    const QPointF delta = QPointF(now - m_lastMouse) * scale;
    m_lastMouse = now;
    moveSquareBy(delta.toPoint());
}

void QABKImageCropView::keyPressEvent(QKeyEvent *event)
{
    // A fiftieth of the width, 16 for a width of 800, but at least 1 so that tiny pictures still
    // respond.
    const int step = std::max(1, m_image.width() / 50);
    switch (event->key()) {
    case Qt::Key_Left:
        moveSquareBy({-step, 0});
        break;
    case Qt::Key_Right:
        moveSquareBy({step, 0});
        break;
    case Qt::Key_Up:
        moveSquareBy({0, -step});
        break;
    case Qt::Key_Down:
        moveSquareBy({0, step});
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

void QABKImageCropView::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasImage() || event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void QABKImageCropView::dropEvent(QDropEvent *event)
{
    const QMimeData *data = event->mimeData();
    // Picture data wins over URLs. Of several URLs only the first counts, and one that is not a
    // local file is ignored.
    if (data->hasImage())
        emit imageDropped(qvariant_cast<QImage>(data->imageData()));
    else if (data->hasUrls() && data->urls().constFirst().isLocalFile())
        emit fileDropped(data->urls().constFirst().toLocalFile());
    event->acceptProposedAction();
}
