#pragma once

// The stores of a user with many contacts and tasks, from the bench-data generators: a book of
// 100,000 cards written to the book's file as an earlier run left it, and calendars of 10,000
// tasks each linked to a contact of that book (a hundredth of each in the benchmarks' check,
// BenchData::sized).

#include "BenchData.h"

#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKPerson.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

namespace UserStores {

inline int personCount()
{
    return BenchData::sized(100000);
}

inline int taskCount()
{
    return BenchData::sized(10000);
}

// `count` bench-data cards written to the book's file by a book of their own, closed before the
// program's book reads them as at start; their unique ids in the book's order.
inline QStringList writeBook(int count = personCount())
{
    const QList<QCKPersonPtr> cards = QCKPerson::peopleFromVCardData(BenchData::generated(QStringLiteral("gen-vcards.py"), count));
    if (cards.size() != count)
        qFatal("cannot read the benchmark cards");
    QCKAddressBook writer(QCKAddressBook::defaultDatabasePath());
    for (const QCKPersonPtr &card : cards)
        writer.addRecord(card);
    if (!writer.save())
        qFatal("cannot write the benchmark book");
    QStringList ids;
    for (const QCKPersonPtr &person : writer.people())
        ids.append(person->uniqueId());
    return ids;
}

// The bench-data calendar of `count` tasks, the n-th linked to the n-th contact of `contactIds`
// (in turn when there are fewer), each task's UID starting with `uidPrefix` in place of the
// generator's "task-", so that calendars of different prefixes hold different tasks.
inline QByteArray linkedCalendar(const QStringList &contactIds, int count = taskCount(), const QByteArray &uidPrefix = "task-")
{
    const QByteArray generated = BenchData::generated(QStringLiteral("gen-tasks.py"), count);
    if (generated.isEmpty() || contactIds.isEmpty())
        return {};
    static const QByteArray contactField = "X-CONTACT-ID;VALUE=TEXT:";
    static const QByteArray uidField = "\r\nUID:task-";
    QByteArray calendar;
    calendar.reserve(generated.size() + generated.size() / 8);
    qsizetype from = 0;
    qsizetype linked = 0;
    for (;;) {
        const qsizetype uid = generated.indexOf(uidField, from);
        const qsizetype contact = generated.indexOf(contactField, from);
        if (uid < 0 && contact < 0)
            break;
        if (uid >= 0 && (contact < 0 || uid < contact)) {
            calendar += QByteArrayView(generated).sliced(from, uid - from);
            calendar += "\r\nUID:" + uidPrefix;
            from = uid + uidField.size();
            continue;
        }
        const qsizetype value = contact + contactField.size();
        const qsizetype end = generated.indexOf("\r\n", value);
        if (end < 0)
            return {};
        calendar += QByteArrayView(generated).sliced(from, value - from);
        calendar += contactIds.at(linked++ % contactIds.size()).toUtf8();
        from = end;
    }
    calendar += QByteArrayView(generated).sliced(from);
    return linked == count ? calendar : QByteArray();
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

} // namespace UserStores
