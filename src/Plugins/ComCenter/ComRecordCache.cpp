#include "Plugins/ComCenter/ComRecordCache.h"

#include "QuillComKit/Classes/QCMKRecord.h"

#include <algorithm>

ComRecordCache::Entry &ComRecordCache::entry(const QCMKRecordPtr &record)
{
    Entry &found = m_entries[record.get()];
    // Another record at a freed address has another owner; a changed record a new revision.
    const bool sameRecord = !found.record.owner_before(record) && !record.owner_before(found.record);
    if (!sameRecord || found.revision != record->revision()) {
        found = Entry{};
        found.record = record;
        found.revision = record->revision();
    }
    return found;
}

QString ComRecordCache::folded(QString text)
{
    // In place: the searchable texts are made for this alone.
    QChar *to = text.data();
    const qsizetype size = text.size();
    // Most texts are ASCII: two passes without branches, which the compiler vectorises.
    char16_t *units = reinterpret_cast<char16_t *>(to);
    char16_t high = 0;
    for (qsizetype i = 0; i < size; ++i)
        high |= units[i];
    if (high < 0x80) {
        for (qsizetype i = 0; i < size; ++i)
            units[i] = char16_t(units[i] + (unsigned(units[i] - u'A') < 26u ? u'a' - u'A' : 0));
        return text;
    }
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = to[i];
        if (c.unicode() < 0x80) {
            if (unsigned(c.unicode() - u'A') < 26u)
                to[i] = QChar(c.unicode() + (u'a' - u'A'));
        } else if (c.isHighSurrogate() && i + 1 < size && to[i + 1].isLowSurrogate()) {
            const char32_t point = QChar::toCaseFolded(QChar::surrogateToUcs4(c, to[i + 1]));
            to[i] = QChar::highSurrogate(point);
            to[++i] = QChar::lowSurrogate(point);
        } else {
            to[i] = c.toCaseFolded();
        }
    }
    return text;
}

QStringView ComRecordCache::searchText(const QCMKRecordPtr &record)
{
    Entry &cached = entry(record);
    if (!cached.hasText) {
        cached.text = folded(record->flatStringRepresentation());
        cached.hasText = true;
    }
    return cached.text;
}

quint32 ComRecordCache::duration(const QCMKRecordPtr &record)
{
    Entry &cached = entry(record);
    if (!cached.hasDuration) {
        cached.duration = quint32(record->valueForProperty(kQCMKDurationProperty).toLongLong());
        cached.hasDuration = true;
    }
    return cached.duration;
}

quint32 ComRecordCache::sumDurations(const QList<QCMKRecordPtr> &records)
{
    quint32 total = 0;
    for (const QCMKRecordPtr &record : records)
        total += duration(record);
    return total;
}

QList<QCMKRecordPtr> ComRecordCache::search(const QList<QCMKRecordPtr> &source, const QString &text)
{
    const QString needle = folded(text);
    const QCMKRecord::LocalTimeScope localTimes; // for the texts made now
    m_entries.reserve(std::max(m_entries.size(), source.size())); // most are the records held already
    QList<QCMKRecordPtr> matches;
    for (const QCMKRecordPtr &record : source) {
        if (searchText(record).contains(needle))
            matches.append(record);
    }
    return matches;
}

void ComRecordCache::prune(qsizetype kept)
{
    if (m_entries.size() <= 2 * kept + 1024)
        return;
    m_entries.removeIf([](const auto &item) { return item.value().record.expired(); });
}
