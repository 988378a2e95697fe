#include "Kits/QuillToolKit/QTKRelativeDateFormatter.h"

#include <QDateTime>

QString QTKRelativeDateFormatter::stringForObjectValue(const QVariant &value) const
{
    if (value.typeId() != QMetaType::QDateTime)
        return {};
    return stringFromDate(value.toDateTime());
}
