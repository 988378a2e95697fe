/*
 * Reads the name and unique id by which contacts and tasks are sorted. An empty text becomes no
 * key at all, so such an element is placed by the rule for missing keys and is not compared as an
 * empty string.
 */
#include "Plugins/PrintTray/PrintTraySortOrders.h"

#include "Kits/QuillContactKit/QCKPerson.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarTodo.h"

namespace PrintTray {

namespace {

std::optional<QString> unlessEmpty(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

} // namespace

std::optional<QString> printName(const QCKPerson &person)
{
    return unlessEmpty(person.isCompany() ? person.displayOrganizationName() : person.displayFullName());
}

std::optional<QString> printName(const QVKCalendarTodo &task)
{
    return unlessEmpty(task.objectForKey(kQVKSummaryProperty).toString());
}

std::optional<QString> printUniqueId(const QCKPerson &person)
{
    return unlessEmpty(person.uniqueId());
}

std::optional<QString> printUniqueId(const QVKCalendarTodo &task)
{
    return unlessEmpty(task.uid());
}

} // namespace PrintTray
