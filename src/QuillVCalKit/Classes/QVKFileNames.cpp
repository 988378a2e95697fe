#include "QuillVCalKit/Classes/QVKFileNames.h"

namespace QVK {

QString fileNameForUID(const QString &uid)
{
    QString name;
    name.reserve(uid.size());
    for (const QChar c : uid) {
        if (c == u'%' || c == u'/' || c.unicode() < 0x20 || c.unicode() == 0x7f)
            name += u'%' + QString::number(c.unicode(), 16).toUpper().rightJustified(2, u'0');
        else
            name += c;
    }
    return name;
}

} // namespace QVK
