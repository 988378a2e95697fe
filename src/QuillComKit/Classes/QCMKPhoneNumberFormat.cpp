#include "QuillComKit/Classes/QCMKPhoneNumberFormat.h"

#include "Platform/ClassRegistry.h"

QString QCMKAutoFormatPhoneNumber(const QString &number)
{
    const QVariant formatted =
        ClassRegistry::invoke(QStringLiteral("QABPhoneFormatModel"), "autoFormatPhoneNumber", {number});
    return formatted.metaType().id() == QMetaType::QString ? formatted.toString() : number;
}
