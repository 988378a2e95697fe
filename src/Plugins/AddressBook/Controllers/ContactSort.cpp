#include "Plugins/AddressBook/Controllers/ContactSort.h"

#include "Contracts/Categories.h"
#include "Contracts/ClassNames.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKPersonCompare.h"

#include "Platform/ClassRegistry.h"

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

std::optional<Compare> comparisonForColumn(const QString &identifier)
{
    if (identifier == QLatin1String("Rating")) {
        auto *ratings = ClassRegistry::find<ContactTemplates>(ClassName::QABContactTemplateController);
        if (!ratings)
            return std::nullopt;
        return Compare(ratings->ratingComparison());
    }
    if (identifier == QLatin1String("Category")) {
        auto *categories = ClassRegistry::find<CategoryService>(ClassName::QABLabelController);
        if (!categories)
            return std::nullopt;
        return Compare([categories](const QCKPerson &a, const QCKPerson &b) {
            return categories->comparePersonsByCategory(a, b);
        });
    }
    return byProperty(identifier);
}

State afterHeaderClick(const State &current, const QString &clicked)
{
    if (clicked == QLatin1String("CONTACT_STATUS"))
        return current;
    if (clicked == current.property)
        return {current.property, -current.order};
    return {clicked, current.order};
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
