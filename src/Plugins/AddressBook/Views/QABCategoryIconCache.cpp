/*
 * Draws square category icons, an image with an optional coloured dot, and keeps each for reuse.
 * The image is known only by its key, so a changed image under the same key shows up only after
 * clear.
 */
#include "Plugins/AddressBook/Views/QABCategoryIconCache.h"

#include <QPainter>

QABCategoryIconCache &QABCategoryIconCache::shared()
{
    static QABCategoryIconCache cache;
    return cache;
}

QPixmap QABCategoryIconCache::labelOnImage(const QString &imageKey, const QPixmap &image, const QColor &colour, int size)
{
    // An invalid colour is stored as 0, the same value as fully transparent black; the separate
    // flag keeps the two apart.
    const Key key{imageKey, colour.isValid() ? colour.rgba() : 0u, colour.isValid(), size};
    const auto found = m_icons.constFind(key);
    if (found != m_icons.constEnd())
        return *found;
    const QPixmap icon = draw(image, colour, size);
    ++m_drawn;
    m_icons.insert(key, icon);
    return icon;
}

void QABCategoryIconCache::clear()
{
    m_icons.clear();
    m_drawn = 0;
}

QPixmap QABCategoryIconCache::draw(const QPixmap &image, const QColor &colour, int size)
{
    QPixmap icon(size, size);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!image.isNull())
        painter.drawPixmap(QRect(0, 0, size, size), image);
    if (colour.isValid()) {
        // 9 by 9 of 16 at the lower right corner.
        const qreal unit = size / 16.0;
        // At size 32 the unit is 2: the dot starts at 14 and is 18 wide, ending exactly at the
        // edge.
        const QRectF dot(7 * unit, 7 * unit, 9 * unit, 9 * unit);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawEllipse(dot);
        static const QPixmap mask(QStringLiteral(":/QuillToolKit/Mask.png"));
        painter.drawPixmap(dot, mask, QRectF(mask.rect()));
    }
    return icon;
}
