#pragma once

#include <QList>

namespace QFK {

// Inserts the items, in order, before position `index` (the size appends them). Answers false,
// changing nothing, when the index lies outside the list.
template <typename T>
bool insertObjectsFromArrayAtIndex(QList<T> &list, const QList<T> &items, qsizetype index)
{
    if (index < 0 || index > list.size())
        return false;
    QList<T> merged;
    merged.reserve(list.size() + items.size());
    merged << list.mid(0, index) << items << list.mid(index);
    list = std::move(merged);
    return true;
}

} // namespace QFK
