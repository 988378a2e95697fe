#include "QuillVCalKit/Classes/QVKFileNames.h"

#include <algorithm>

namespace QVK {

namespace {

bool escaped(QChar c)
{
    return c == u'%' || c == u'/' || c.unicode() < 0x20 || c.unicode() == 0x7f;
}

} // namespace

QString fileNameForUID(const QString &uid)
{
    // Most ids need nothing escaped: they are answered as they are, for thousands of tasks at once.
    if (std::none_of(uid.cbegin(), uid.cend(), escaped))
        return uid;
    QString name;
    name.reserve(uid.size());
    for (const QChar c : uid) {
        if (escaped(c))
            name += u'%' + QString::number(c.unicode(), 16).toUpper().rightJustified(2, u'0');
        else
            name += c;
    }
    return name;
}

} // namespace QVK
