#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <algorithm>
#include <memory>
#include <vector>

// The queue of a print tray: the shared elements themselves (never copies), each queued once
// (by identity), with the date it was deposited and how many times it was printed.
template <class Element>
class PrintTrayQueue
{
public:
    using Ptr = std::shared_ptr<Element>;

    // Appends, in the order given, each element not queued yet, dated `now` and counted "0";
    // elements already queued keep their date and count. Answers how many were appended.
    int add(const QList<Ptr> &elements, const QDateTime &now)
    {
        int added = 0;
        for (const Ptr &element : elements) {
            if (append(element, now, QStringLiteral("0")))
                ++added;
        }
        return added;
    }

    // Appends a stored element with its date (invalid for none) and count; false when it is
    // null or queued already.
    bool append(const Ptr &element, const QDateTime &date, const QString &number)
    {
        if (!element || contains(element))
            return false;
        m_displayedPrints.append(element);
        m_datesDictionary.insert(element.get(), date);
        m_numbersDictionary.insert(element.get(), number);
        return true;
    }

    // Takes the queued ones of `elements` out with their dates and counts; answers how many.
    int remove(const QList<Ptr> &elements)
    {
        QSet<const Element *> leaving;
        for (const Ptr &element : elements) {
            if (element && contains(element))
                leaving.insert(element.get());
        }
        if (leaving.isEmpty())
            return 0;
        m_displayedPrints.removeIf([&leaving](const Ptr &queued) { return leaving.contains(queued.get()); });
        for (const Element *gone : std::as_const(leaving)) {
            m_datesDictionary.remove(gone);
            m_numbersDictionary.remove(gone);
        }
        return int(leaving.size());
    }

    // Reorders the queue by `less` over a key read once per element by `keyOf`; elements of
    // equal keys keep their order.
    template <class KeyOf, class Less>
    void sortByKey(KeyOf keyOf, Less less)
    {
        using Key = decltype(keyOf(m_displayedPrints.first()));
        std::vector<std::pair<Key, Ptr>> keyed;
        keyed.reserve(m_displayedPrints.size());
        for (const Ptr &element : std::as_const(m_displayedPrints))
            keyed.emplace_back(keyOf(element), element);
        std::stable_sort(keyed.begin(), keyed.end(), [&less](const auto &a, const auto &b) { return less(a.first, b.first); });
        for (qsizetype i = 0; i < m_displayedPrints.size(); ++i)
            m_displayedPrints[i] = std::move(keyed[size_t(i)].second);
    }

    // Raises by one the printed count of each element still queued.
    void raisePrintedCount(const QList<Ptr> &elements)
    {
        for (const Ptr &element : elements) {
            auto found = m_numbersDictionary.find(element.get());
            if (found != m_numbersDictionary.end())
                *found = QString::number(found->toLongLong() + 1);
        }
    }

    void clear()
    {
        m_displayedPrints.clear();
        m_datesDictionary.clear();
        m_numbersDictionary.clear();
    }

    bool contains(const Ptr &element) const { return element && m_numbersDictionary.contains(element.get()); }
    int count() const { return int(m_displayedPrints.size()); }
    const QList<Ptr> &displayedPrints() const { return m_displayedPrints; }
    // Invalid for an element without a date or not queued.
    QDateTime dateDeposited(const Ptr &element) const { return m_datesDictionary.value(element.get()); }
    // Empty for an element not queued.
    QString printedCount(const Ptr &element) const { return m_numbersDictionary.value(element.get()); }

private:
    QList<Ptr> m_displayedPrints;
    QHash<const Element *, QDateTime> m_datesDictionary;
    QHash<const Element *, QString> m_numbersDictionary;
};
