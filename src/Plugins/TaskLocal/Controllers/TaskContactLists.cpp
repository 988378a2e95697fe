/*
 * Keeps persons split between an available and a linked list and moves them across, sorting the
 * receiving list again after each move. The available list is derived: reset, an empty search or a
 * fresh search rebuilds it from the m_everyone callback minus m_linked, while an extended search
 * only narrows what is there. Call reset before linkIds, since the constructor leaves both lists
 * empty. Null persons are dropped on the way in, so loops over either list dereference without a
 * check.
 */
#include "Plugins/TaskLocal/Controllers/TaskContactLists.h"

#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKPersonCompare.h"

#include <QSet>

#include <algorithm>

TaskContactLists::TaskContactLists(std::function<People()> everyone) : m_everyone(std::move(everyone)) {}

void TaskContactLists::sortByFullName(People &people)
{
    // Each name is read once per sort.
    QList<std::pair<QString, QCKPersonPtr>> named;
    named.reserve(people.size());
    for (const QCKPersonPtr &person : people)
        named.append({person->displayFullName(), person});
    // A stable sort leaves persons whose names compare equal in the order they had.
    std::stable_sort(named.begin(), named.end(), [](const auto &a, const auto &b) {
        return QCKPersonCompareFullNames(*a.second, a.first, *b.second, b.first) < 0;
    });
    for (qsizetype i = 0; i < named.size(); ++i)
        people[i] = named[i].second;
}

TaskContactLists::People TaskContactLists::unlinked() const
{
    People people;
    for (const QCKPersonPtr &person : m_everyone()) {
        if (person && !m_linked.contains(person))
            people.append(person);
    }
    sortByFullName(people);
    return people;
}

void TaskContactLists::reset()
{
    // Clearing comes first because unlinked leaves out whoever is still in m_linked.
    m_linked.clear();
    m_previousSearch = QString();
    m_available = unlinked();
}

void TaskContactLists::linkIds(const QStringList &ids)
{
    const QSet<QString> wanted(ids.cbegin(), ids.cend());
    People found;
    // Only the available list is looked through, so a person hidden by a search is not found.
    for (const QCKPersonPtr &person : std::as_const(m_available)) {
        if (wanted.contains(person->uniqueId()))
            found.append(person);
    }
    link(found);
}

QStringList TaskContactLists::linkedIds() const
{
    QStringList ids;
    for (const QCKPersonPtr &person : m_linked)
        ids.append(person->uniqueId());
    return ids;
}

TaskContactLists::People TaskContactLists::link(const People &persons)
{
    // Collecting into a separate list drops nulls and repeats, and lets a caller pass available()
    // itself although the removals below change it.
    People moved;
    for (const QCKPersonPtr &person : persons) {
        if (person && !m_linked.contains(person) && !moved.contains(person))
            moved.append(person);
    }
    for (const QCKPersonPtr &person : std::as_const(moved))
        m_available.removeOne(person);
    m_linked.append(moved);
    sortByFullName(m_linked);
    return moved;
}

TaskContactLists::People TaskContactLists::unlink(const People &persons)
{
    People moved;
    for (const QCKPersonPtr &person : persons) {
        if (person && m_linked.contains(person) && !moved.contains(person))
            moved.append(person);
    }
    for (const QCKPersonPtr &person : std::as_const(moved))
        m_linked.removeOne(person);
    // Persons taken back join the list whether or not they match the search shown.
    m_available.append(moved);
    sortByFullName(m_available);
    return moved;
}

void TaskContactLists::search(const QString &text)
{
    if (text.isEmpty()) {
        m_available = unlinked();
        m_previousSearch = text;
        return;
    }
    // After "an", typing "ann" filters the current list, while going from "ann" back to "an"
    // starts over. A null string counts as a prefix of every text, so the isNull test is what
    // makes the first search read everyone.
    if (m_previousSearch.isNull() || !text.startsWith(m_previousSearch, Qt::CaseInsensitive))
        m_available = unlinked();
    People kept;
    for (const QCKPersonPtr &person : std::as_const(m_available)) {
        if (person->flatStringRepresentation().contains(text, Qt::CaseInsensitive))
            kept.append(person);
    }
    m_available = kept;
    m_previousSearch = text;
}
