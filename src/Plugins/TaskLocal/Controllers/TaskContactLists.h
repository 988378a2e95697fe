#pragma once

#include "Contracts/ContractTypes.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The two lists of the task sheet's contacts panel, apart from any widget: the persons that can
// be linked (every person not linked, or the last search's result) and the persons linked to
// the task, both sorted by full name. A person is in at most one of them; moves go by identity.
class TaskContactLists
{
public:
    using People = QList<QCKPersonPtr>;

    // `everyone` answers every person of the address book.
    explicit TaskContactLists(std::function<People()> everyone);

    const People &available() const { return m_available; }
    const People &linked() const { return m_linked; }

    // Nothing linked, every person available, no search remembered.
    void reset();
    // Moves the persons whose unique id is listed to the linked list; ids of no person are left.
    void linkIds(const QStringList &ids);
    // The unique ids of the linked persons, in list order.
    QStringList linkedIds() const;

    // Moves the persons to the other list (those not in it already stay where they are) and
    // answers the persons moved.
    People link(const People &persons);
    People unlink(const People &persons);

    // Narrows the available list to the persons whose search text contains `text`, ignoring
    // case: over the current list when `text` extends the previous search, else over every
    // person not linked. An empty text shows every person not linked.
    void search(const QString &text);

    static void sortByFullName(People &people);

private:
    People unlinked() const;

    std::function<People()> m_everyone;
    People m_available;
    People m_linked;
    QString m_previousSearch; // null before the first search
};
