#pragma once

#include "Contracts/ClassNames.h"
#include "Contracts/Communications.h"
#include "Platform/ClassRegistry.h"
#include "Platform/StandardDefaults.h"

// What the communications centre's files read alike: the user's date formats, and the record
// windows found by class name (absent without their module).
inline QString userFormat(const char *key, const char *fallback)
{
    const QString format = defaults()->stringForKey(QString::fromLatin1(key));
    return format.isEmpty() ? QString::fromLatin1(fallback) : format;
}

inline QString shortDateFormat()
{
    return userFormat("NSShortDateFormatString", "%Y-%m-%d");
}

inline ComWindowManager *recordWindows()
{
    return ClassRegistry::find<ComWindowManager>(ClassName::QABComCenterWindowController);
}
