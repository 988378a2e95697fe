/*
 * Keeps the ordered entries in one shared Data block per list: copies point to the same block
 * until an edit goes through the non-const d, which detaches it first. Editing methods check their
 * index or identifier through const methods, so a refused edit leaves the block shared. New
 * entries get a random identifier from Data, while appendEntry takes one as given. The primary
 * entry is stored as an identifier and resolved on each read, so removals need not maintain it.
 */
#include "Kits/QuillContactKit/QCKMultiValue.h"

#include <QList>
#include <QRandomGenerator>

class QCKMultiValue::Data : public QSharedData
{
public:
    struct Entry
    {
        QString identifier;
        QString label;
        QVariant value;

        bool operator==(const Entry &other) const
        {
            return identifier == other.identifier && label == other.label && value == other.value;
        }
    };

    QList<Entry> entries;
    QString primary; // as chosen; may name an entry that is gone

    // Random, so that an identifier once removed is not handed out again to a new entry.
    QString newIdentifier() const
    {
        for (;;) {
            // Sixteen upper-case hex digits, written in place (one allocation per entry).
            quint64 bits = QRandomGenerator::global()->generate64();
            QString candidate(16, Qt::Uninitialized);
            // data() points into uninitialised characters, so the loop must fill all sixteen. The
            // lowest four bits go last: bits ending in 0x2F put F at index 15 and 2 at index 14.
            QChar *digits = candidate.data();
            for (int i = 15; i >= 0; --i, bits >>= 4)
                digits[i] = QLatin1Char("0123456789ABCDEF"[bits & 15]);
            bool taken = false;
            for (const Entry &entry : entries)
                taken = taken || entry.identifier == candidate;
            if (!taken)
                return candidate;
        }
    }
};

QCKMultiValue::QCKMultiValue() : d(new Data) {}
// Defined here rather than in the header, because QSharedDataPointer needs the complete Data to
// copy and delete it.
QCKMultiValue::QCKMultiValue(const QCKMultiValue &other) = default;
QCKMultiValue::QCKMultiValue(QCKMultiValue &&other) noexcept = default;
QCKMultiValue &QCKMultiValue::operator=(const QCKMultiValue &other) = default;
QCKMultiValue &QCKMultiValue::operator=(QCKMultiValue &&other) noexcept = default;
QCKMultiValue::~QCKMultiValue() = default;

int QCKMultiValue::count() const
{
    return int(d->entries.size());
}

QVariant QCKMultiValue::valueAtIndex(int index) const
{
    return index >= 0 && index < count() ? d->entries.at(index).value : QVariant();
}

QString QCKMultiValue::labelAtIndex(int index) const
{
    return index >= 0 && index < count() ? d->entries.at(index).label : QString();
}

QString QCKMultiValue::identifierAtIndex(int index) const
{
    return index >= 0 && index < count() ? d->entries.at(index).identifier : QString();
}

int QCKMultiValue::indexForIdentifier(const QString &identifier) const
{
    for (int i = 0; i < count(); ++i) {
        if (d->entries.at(i).identifier == identifier)
            return i;
    }
    return -1;
}

QString QCKMultiValue::primaryIdentifier() const
{
    if (d->entries.isEmpty())
        return QString();
    // A choice whose entry was removed falls back to the first entry, and inserting at index 0
    // then moves the primary to the new entry.
    return indexForIdentifier(d->primary) >= 0 ? d->primary : d->entries.first().identifier;
}

QVariant QCKMultiValue::primaryValue() const
{
    return valueAtIndex(indexForIdentifier(primaryIdentifier()));
}

QVariant QCKMultiValue::valueForLabel(const QString &label) const
{
    for (const Data::Entry &entry : d->entries) {
        if (entry.label == label)
            return entry.value;
    }
    return QVariant();
}

QString QCKMultiValue::addValue(const QVariant &value, const QString &label)
{
    return insertValue(value, label, count());
}

QString QCKMultiValue::insertValue(const QVariant &value, const QString &label, int index)
{
    const QString identifier = d->newIdentifier();
    // With three entries, index -5 inserts at 0 and index 9 at 3, the end.
    d->entries.insert(qBound(0, index, count()), Data::Entry{identifier, label, value});
    return identifier;
}

bool QCKMultiValue::replaceValueAtIndex(int index, const QVariant &value)
{
    if (index < 0 || index >= count())
        return false;
    d->entries[index].value = value;
    return true;
}

bool QCKMultiValue::replaceLabelAtIndex(int index, const QString &label)
{
    if (index < 0 || index >= count())
        return false;
    d->entries[index].label = label;
    return true;
}

bool QCKMultiValue::removeValueAndLabelAtIndex(int index)
{
    if (index < 0 || index >= count())
        return false;
    d->entries.removeAt(index);
    return true;
}

bool QCKMultiValue::setPrimaryIdentifier(const QString &identifier)
{
    if (indexForIdentifier(identifier) < 0)
        return false;
    d->primary = identifier;
    return true;
}

bool QCKMultiValue::operator==(const QCKMultiValue &other) const
{
    // Shared data settles it without comparing entries. Otherwise the resolved primaries are
    // compared, so a list with its first entry chosen equals one with no choice.
    return d == other.d || (d->entries == other.d->entries && primaryIdentifier() == other.primaryIdentifier());
}

void QCKMultiValue::appendEntry(const QString &identifier, const QString &label, const QVariant &value)
{
    // Uniqueness of the identifier is up to the caller: nothing is checked here.
    d->entries.append(Data::Entry{identifier, label, value});
}
