#pragma once

#include <QString>

// Named images of the toolkit. Tables store and compare images by name.
class QTKImage
{
public:
    // The sort indicators of table headers. Only the down arrow's name contains "Descending",
    // which is what tables read back from a stored name.
    static QString arrowUpImage();
    static QString arrowDownImage();
};
