/*
 * Keeps a search element under the record's lock and turns it into a member list at each call, by
 * handing it to the book the group belongs to.
 */
#include "Kits/QuillContactKit/QCKSmartGroup.h"

#include "Kits/QuillContactKit/QCKAddressBook.h"

QCKSmartGroup::QCKSmartGroup(QString uniqueId) : QCKGroup(Kind::SmartGroup, std::move(uniqueId)) {}

QCKSmartGroupPtr QCKSmartGroup::create()
{
    QCKSmartGroupPtr group = makeRecord<QCKSmartGroup>(newUniqueId(Kind::SmartGroup));
    group->m_modified = currentTime();
    return group;
}

QCKSearchElementPtr QCKSmartGroup::searchElement() const
{
    QMutexLocker lock(&m_mutex);
    return m_searchElement;
}

void QCKSmartGroup::setSearchElement(const QCKSearchElementPtr &element)
{
    // The book is read under the lock but told after its release, so didChange runs without this
    // group's m_mutex held.
    QCKAddressBook *book = nullptr;
    {
        QMutexLocker lock(&m_mutex);
        m_searchElement = element;
        touchLocked();
        book = m_book;
    }
    didChange(book);
}

QList<QCKPersonPtr> QCKSmartGroup::members() const
{
    QCKAddressBook *book = nullptr;
    QCKSearchElementPtr element;
    {
        QMutexLocker lock(&m_mutex);
        book = m_book;
        // The copied pointer keeps this element alive if another thread sets a new one during the
        // search.
        element = m_searchElement;
    }
    if (!book || !element)
        return {};
    return book->recordsMatchingSearchElement(element);
}

void QCKSmartGroup::takeContentsFrom(QCKRecord &other)
{
    QCKGroup::takeContentsFrom(other);
    auto &group = static_cast<QCKSmartGroup &>(other);
    QMutexLocker lock(&m_mutex);
    // Moving leaves `other` without an element.
    m_searchElement = std::move(group.m_searchElement);
}
