#include "Kits/QuillToolKit/QTKImage.h"

QString QTKImage::arrowUpImage()
{
    return QStringLiteral("QTKAscendingSortIndicator");
}

QString QTKImage::arrowDownImage()
{
    return QStringLiteral("QTKDescendingSortIndicator");
}
