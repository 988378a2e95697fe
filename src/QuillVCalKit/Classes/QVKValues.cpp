/*
 * Reads the integer at the start of a text digit by digit, clamping where it would overflow.
 */
#include "QuillVCalKit/Classes/QVKValues.h"

#include <limits>

namespace QVK {

int intValue(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'-' || text.at(i) == u'+'))
        negative = text.at(i++) == u'-';
    qint64 value = 0;
    // This is 2147483648, whose negation is exactly the smallest int. Capping at every digit keeps
    // value * 10 within qint64.
    constexpr qint64 limit = qint64(std::numeric_limits<int>::max()) + 1;
    for (; i < text.size() && text.at(i) >= u'0' && text.at(i) <= u'9'; ++i)
        value = qMin(limit, value * 10 + (text.at(i).unicode() - '0'));
    if (negative)
        return int(-value);
    return int(qMin(value, qint64(std::numeric_limits<int>::max())));
}

} // namespace QVK
