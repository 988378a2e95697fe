#include "Plugins/AddressBook/Controllers/ContactSort.h"

#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKPersonCompare.h"

#include <algorithm>

namespace ContactSort {

QList<QCKPersonPtr> sorted(const QList<QCKPersonPtr> &persons, const Compare &compare, int order)
{
    if (order != -1 && order != 1)
        return persons;
    QList<QCKPersonPtr> result = persons;
    std::stable_sort(result.begin(), result.end(),
                     [&compare](const QCKPersonPtr &a, const QCKPersonPtr &b) { return compare(*a, *b) < 0; });
    if (order == 1)
        std::reverse(result.begin(), result.end());
    return result;
}

Compare byProperty(const QString &property)
{
    return [property](const QCKPerson &a, const QCKPerson &b) { return QCKPersonCompareABProperty(a, b, property); };
}

QList<QCKPersonPtr> membersInOrder(const QList<QCKPersonPtr> &sorted, QSet<const QCKPerson *> members)
{
    QList<QCKPersonPtr> result;
    for (const QCKPersonPtr &person : sorted) {
        if (members.isEmpty())
            break;
        if (members.remove(person.get()))
            result.append(person);
    }
    return result;
}

} // namespace ContactSort
