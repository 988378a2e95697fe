#pragma once

#include <QStringList>
#include <QVariantMap>

namespace QFK {

inline bool hasKey(const QVariantMap &dictionary, const QString &key)
{
    return dictionary.contains(key);
}

// The keys in ascending order of their characters (case-sensitive), as a sorted dictionary
// already keeps them.
inline QStringList allOrderedKeys(const QVariantMap &dictionary)
{
    return dictionary.keys();
}

} // namespace QFK
