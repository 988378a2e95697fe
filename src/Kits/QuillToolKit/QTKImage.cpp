#include "Kits/QuillToolKit/QTKImage.h"

#include <QPainter>
#include <QPainterPath>

namespace {

QImage transparentImage(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

QImage box(const QColor &color, bool enabled, bool checked)
{
    QImage image = transparentImage(QTKImage::BoxSize, QTKImage::BoxSize);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!enabled)
        painter.setOpacity(0.45);
    const QColor frame = color.isValid() ? color.darker(140) : QColor(0x80, 0x80, 0x80);
    QColor fill = color.isValid() ? color : QColor(Qt::white);
    if (color.isValid())
        fill.setAlphaF(0.35 * fill.alphaF());
    const QRectF rect(1.5, 1.5, QTKImage::BoxSize - 3, QTKImage::BoxSize - 3);
    painter.setPen(QPen(frame, 1.2));
    painter.setBrush(fill);
    painter.drawRoundedRect(rect, 2.5, 2.5);
    if (checked) {
        QPainterPath tick;
        tick.moveTo(3.8, 7.2);
        tick.lineTo(6.0, 9.8);
        tick.lineTo(10.4, 3.6);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(color.isValid() ? color.darker(170) : QColor(Qt::black), 1.8, Qt::SolidLine, Qt::RoundCap,
                            Qt::RoundJoin));
        painter.drawPath(tick);
    }
    return image;
}

} // namespace

QString QTKImage::arrowUpImage()
{
    return QStringLiteral("QTKAscendingSortIndicator");
}

QString QTKImage::arrowDownImage()
{
    return QStringLiteral("QTKDescendingSortIndicator");
}

QImage QTKImage::emptyImageWithColor(const QColor &color, bool enabled)
{
    return box(color, enabled, false);
}

QImage QTKImage::checkedImageWithColor(const QColor &color, bool enabled)
{
    return box(color, enabled, true);
}

QImage QTKImage::largeImageWithColor(const QColor &color)
{
    QImage image = transparentImage(LargeWidth, LargeHeight);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color.isValid() ? color.darker(140) : QColor(0x80, 0x80, 0x80), 1.0));
    painter.setBrush(color.isValid() ? color : QColor(Qt::transparent));
    painter.drawRoundedRect(QRectF(1.5, 2.5, LargeWidth - 3, LargeHeight - 5), 3, 3);
    return image;
}
