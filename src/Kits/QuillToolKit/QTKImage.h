#pragma once

#include <QColor>
#include <QImage>
#include <QString>

// Named images of the toolkit. Tables store and compare images by name.
class QTKImage
{
public:
    // The sort indicators of table headers. Only the down arrow's name contains "Descending",
    // which is what tables read back from a stored name.
    static QString arrowUpImage();
    static QString arrowDownImage();

    // Check boxes and swatches in a colour (an invalid colour gives the plain look), drawn as
    // QImage so that any thread may make them. A dim box is the disabled look.
    static QImage emptyImageWithColor(const QColor &color, bool enabled = true);
    static QImage checkedImageWithColor(const QColor &color, bool enabled = true);
    static QImage largeImageWithColor(const QColor &color);

    static constexpr int BoxSize = 14;
    static constexpr int LargeWidth = 24;
    static constexpr int LargeHeight = 16;
};
