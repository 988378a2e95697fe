/*
 * Builds and searches the two title lists with one case-insensitive order. Building from titles
 * and reading from a dictionary both fill the user's list first, then merge it into the larger
 * one, so every user title can also be completed. Lookup, insertion and completion use binary
 * search and therefore need a list already in that order.
 */
#include "Plugins/TaskLocal/Controllers/TaskTitleLists.h"

#include <algorithm>

const QString TaskTitleLists::PreferencesKey = QStringLiteral("Preferences");
const QString TaskTitleLists::AllKey = QStringLiteral("All");

namespace {

bool before(const QString &a, const QString &b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
}

Expected<QStringList> stringList(const QVariant &value, const QString &key)
{
    // A missing key gives an invalid variant, which is refused here too; an empty list passes.
    if (value.typeId() != QMetaType::QVariantList && value.typeId() != QMetaType::QStringList)
        return Expected<QStringList>::failure(QStringLiteral("\"%1\" is no list").arg(key));
    QStringList list;
    for (const QVariant &item : value.toList()) {
        if (item.typeId() != QMetaType::QString)
            return Expected<QStringList>::failure(QStringLiteral("\"%1\" holds something other than text").arg(key));
        list.append(item.toString());
    }
    return list;
}

} // namespace

int TaskTitleLists::insertionIndex(const QStringList &list, const QString &title)
{
    // Where spellings differ only in case, this is the first of them.
    return int(std::lower_bound(list.cbegin(), list.cend(), title, before) - list.cbegin());
}

int TaskTitleLists::indexOf(const QStringList &list, const QString &title)
{
    const int place = insertionIndex(list, title);
    if (place < list.size() && QString::compare(list.at(place), title, Qt::CaseInsensitive) == 0)
        return place;
    return -1;
}

bool TaskTitleLists::insertSorted(QStringList &list, const QString &title)
{
    if (title.isEmpty() || indexOf(list, title) >= 0)
        return false;
    list.insert(insertionIndex(list, title), title);
    return true;
}

QStringList TaskTitleLists::sortedWithoutDuplicates(QStringList titles)
{
    // Comparing equal to a null string, empty titles go as well.
    titles.removeAll(QString());
    // Case counts here, unlike in insertSorted: "Call" and "call" both stay, and the stable sort
    // keeps their incoming order.
    titles.removeDuplicates();
    std::stable_sort(titles.begin(), titles.end(), before);
    return titles;
}

QString TaskTitleLists::completedString(const QString &typed) const
{
    if (typed.isEmpty() || indexOf(all, typed) >= 0)
        return typed;
    // One look is enough, as titles starting with the text sort together from this place on. With
    // "Call Ann" and "Mail", "ca" gives place 0 and completes; "cb" gives place 1, "Mail", and
    // stays as typed.
    const int place = insertionIndex(all, typed);
    if (place >= all.size())
        return typed;
    const QString &title = all.at(place);
    return title.startsWith(typed, Qt::CaseInsensitive) ? title : typed;
}

TaskTitleLists TaskTitleLists::fromTitles(const QStringList &userTitles, const QStringList &taskTitles)
{
    TaskTitleLists lists;
    // Of titles differing only in case, the first one given is kept.
    for (const QString &title : userTitles)
        insertSorted(lists.preferences, title);
    lists.all = sortedWithoutDuplicates(taskTitles + lists.preferences);
    return lists;
}

QVariantMap TaskTitleLists::dictionary() const
{
    return {{PreferencesKey, preferences}, {AllKey, all}};
}

Expected<TaskTitleLists> TaskTitleLists::fromDictionary(const QVariantMap &dictionary)
{
    const Expected<QStringList> preferences = stringList(dictionary.value(PreferencesKey), PreferencesKey);
    if (!preferences)
        return Expected<TaskTitleLists>::failure(preferences.error());
    const Expected<QStringList> all = stringList(dictionary.value(AllKey), AllKey);
    if (!all)
        return Expected<TaskTitleLists>::failure(all.error());
    TaskTitleLists lists;
    // Kept sorted and unique whatever the file holds.
    for (const QString &title : preferences.value())
        insertSorted(lists.preferences, title);
    // Adds user titles that the stored "All" lacks.
    lists.all = sortedWithoutDuplicates(all.value() + lists.preferences);
    return lists;
}
