#pragma once

#include <QString>

namespace QVK {

// The integer a text starts with, as stored numbers have always been read: leading white space,
// an optional sign, then digits up to the first other character; 0 when there are none. Values
// beyond the range of int are clamped to it.
int intValue(const QString &text);

} // namespace QVK
