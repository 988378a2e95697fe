#pragma once

#include <QColor>
#include <QHash>
#include <QPixmap>
#include <QString>

// Category-dot icons: an image with a shaded dot of the category's colour in its lower right
// corner. Tables and outlines draw many rows with the same few icons, so each icon is drawn once
// per image, colour and size and then handed out from here. Main thread only.
class QABCategoryIconCache
{
public:
    static QABCategoryIconCache &shared();

    // `image` scaled to `size` pixels square with the dot of `colour` over it; with an invalid
    // colour, the image alone. `imageKey` names the image (its resource name, say): the icon is
    // drawn the first time a key, colour and size meet and `image` is not read again after.
    QPixmap labelOnImage(const QString &imageKey, const QPixmap &image, const QColor &colour, int size = 16);

    // How many icons were drawn since start or the last clear.
    int drawnCount() const { return m_drawn; }
    // Forgets every icon (the images behind the keys changed).
    void clear();

    // Draws without caching: the image, the dot's oval in the lower right (9 by 9 of every 16
    // pixels) filled with the colour, the toolkit's shading mask over the oval.
    static QPixmap draw(const QPixmap &image, const QColor &colour, int size);

private:
    struct Key
    {
        QString image;
        QRgb colour;
        bool hasColour;
        int size;
        bool operator==(const Key &other) const = default;
    };
    friend size_t qHash(const Key &key, size_t seed = 0) noexcept
    {
        return qHashMulti(seed, key.image, key.colour, key.hasColour, key.size);
    }

    QHash<Key, QPixmap> m_icons;
    int m_drawn = 0;
};
