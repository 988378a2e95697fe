#pragma once

#include "Platform/Strings.h"

// The texts of the string tables many files share, by table. Keys are the ASCII literals of the code.
inline QString cw7Text(const char *key)
{
    return Strings::localized("CW7Strings", QString::fromUtf8(key));
}

inline QString abText(const char *key)
{
    return Strings::localized("ABStrings", QString::fromUtf8(key));
}

inline QString tasksText(const QString &key)
{
    return Strings::localized("TasksStrings", key);
}

inline QString tasksText(const char *key)
{
    return tasksText(QString::fromUtf8(key));
}

inline QString comText(const char *key)
{
    return Strings::localized("ComStrings", QString::fromUtf8(key));
}
