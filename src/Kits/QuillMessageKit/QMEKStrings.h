#pragma once

#include "Platform/Strings.h"

// The message kit's texts, from its string table.
inline QString qmekText(const QString &key)
{
    return Strings::localized("QMEKStrings", key);
}

inline QString qmekText(const char *key)
{
    return qmekText(QString::fromUtf8(key));
}
