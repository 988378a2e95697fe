/*
 * Keeps each record as a property dictionary and does the work its kinds share: typed writes, date
 * stamps, ordering, files, search text and late unarchiving. A written value is normalized, cut to
 * whole seconds if it is a date, checked against the type table and stored under a shared key; the
 * record is then stamped unless a transaction is open. Search text comes from walking the sorted
 * dictionary beside one sorted key list that the kinds extend. While a LocalTimeScope lives on a
 * thread, date texts there come from a table of day offsets where it can tell them.
 */
#include "QuillComKit/Classes/QCMKRecord.h"

#include "Platform/Clock.h"
#include "Platform/Log.h"
#include "Platform/Strings.h"

#include <QDateTime>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QTimeZone>
#include <QUuid>

#include <algorithm>
#include <array>
#include <ctime>
#include <limits>
#include <optional>

namespace {

struct KindEntry
{
    QLatin1String className;
    QLatin1String superclassName;
    QLatin1String fileExtension;
};

// Every record class with its base class and the extension of its files.
constexpr std::array<KindEntry, 7> Kinds{{
    {QLatin1String("QCMKRecord"), QLatin1String(), QLatin1String()},
    {QLatin1String("QCMKCall"), QLatin1String("QCMKRecord"), QLatin1String("cw7call")},
    {QLatin1String("QCMKChat"), QLatin1String("QCMKRecord"), QLatin1String("cw7chat")},
    {QLatin1String("QCMKDocument"), QLatin1String("QCMKRecord"), QLatin1String("cw7document")},
    {QLatin1String("QCMKFax"), QLatin1String("QCMKDocument"), QLatin1String("cw7fax")},
    {QLatin1String("QCMKMeeting"), QLatin1String("QCMKRecord"), QLatin1String("cw7meeting")},
    {QLatin1String("QCMKEmail"), QLatin1String("QCMKRecord"), QLatin1String("cw7email")},
}};

// Null for an unknown name, and also for the empty base name of QCMKRecord, which is what ends the
// walk in isKindOfClass.
const KindEntry *kindNamed(QAnyStringView className)
{
    for (const KindEntry &kind : Kinds) {
        if (className == kind.className)
            return &kind;
    }
    return nullptr;
}

enum class ValueType { String, Number, Date, StringArray, Dictionary };

// The keys whose values the record classes read, with the type they read there. Other keys
// are kept as they come.
const QHash<QString, ValueType> &checkedKeys()
{
    // Built on first use and constant from then on, so it is read without a lock. Its key strings
    // are also the ones sharedKey hands out.
    static const QHash<QString, ValueType> keys{
        {kQCMKUIDProperty, ValueType::String},
        {kQCMKCreationDateProperty, ValueType::Date},
        {kQCMKModificationDateProperty, ValueType::Date},
        {kQCMKDateProperty, ValueType::Date},
        {kQCMKFormatVersionProperty, ValueType::Number},
        {kQCMKFileExtensionProperty, ValueType::String},
        {kQCMKRepresentedFilePathProperty, ValueType::String},
        {kQCMKRelatedPeopleProperty, ValueType::StringArray},
        {kQCMKCommentProperty, ValueType::String},
        {kQCMKSummaryProperty, ValueType::String},
        {kQCMKDirectionProperty, ValueType::Number},
        {kQCMKSubjectProperty, ValueType::String},
        {kQCMKDocumentFilePathesProperty, ValueType::StringArray},
        {kQCMKDocumentRecipientsProperty, ValueType::Dictionary},
        {kQCMKDocumentSendingLocationProperty, ValueType::String},
        {kQCMKDocumentReceptionDateProperty, ValueType::Date},
        {kQCMKDocumentSendingDateProperty, ValueType::Date},
        {kQCMKDocumentTitleProperty, ValueType::String},
        {kQCMKFaxDeviceTypeProperty, ValueType::Number},
        {kQCMKFaxDeviceNameProperty, ValueType::String},
        {kQCMKFaxReceptionPhoneNumberProperty, ValueType::String},
        {kQCMKFaxSendingPhoneNumberProperty, ValueType::String},
        {kQCMKFaxPhoneNumberProperty, ValueType::String},
        {kQCMKCallDeviceNameProperty, ValueType::String},
        {kQCMKCallEndCommunicationDateProperty, ValueType::Date},
        {kQCMKCallStartCommunicationDateProperty, ValueType::Date},
        {kQCMKCallDurationProperty, ValueType::Number},
        {kQCMKCallPhoneNumberProperty, ValueType::String},
        {kQCMKCallDeviceTypeProperty, ValueType::Number},
        {kQCMKChatLogFilesProperty, ValueType::String},
        {kQCMKChatTypeProperty, ValueType::Number},
        {kQCMKChatDurationProperty, ValueType::Number},
        {kQCMKMeetingLocationProperty, ValueType::String},
        {kQCMKEmailSendingDateProperty, ValueType::Date},
        {kQCMKEmailReceptionDateProperty, ValueType::Date},
    };
    return keys;
}

// The stored form of a key the record classes read: one string shared by every record, so that
// records made here hold no copy of their own and their keys compare without reading them.
QString sharedKey(const QString &key)
{
    // The lookup goes by content, but the answer is the table's own string, so equal keys from
    // different callers end up with the same data pointer. A key outside the table comes back as
    // given.
    const auto found = checkedKeys().constFind(key);
    return found == checkedKeys().cend() ? key : found.key();
}

// The keys every record stores, shared.
struct CommonKeys
{
    QString uniqueId = sharedKey(kQCMKUIDProperty);
    QString creationDate = sharedKey(kQCMKCreationDateProperty);
    QString modificationDate = sharedKey(kQCMKModificationDateProperty);
    QString date = sharedKey(kQCMKDateProperty);
    QString formatVersion = sharedKey(kQCMKFormatVersionProperty);
};

const CommonKeys &commonKeys()
{
    static const CommonKeys keys;
    return keys;
}

bool hasType(const QVariant &value, ValueType type)
{
    const int id = value.metaType().id();
    switch (type) {
    case ValueType::String:
        return id == QMetaType::QString;
    case ValueType::Number:
        // A bool or a 32-bit int does not pass as a number.
        return id == QMetaType::LongLong || id == QMetaType::Double;
    case ValueType::Date:
        return id == QMetaType::QDateTime;
    case ValueType::Dictionary:
        return id == QMetaType::QVariantMap;
    case ValueType::StringArray:
        if (id != QMetaType::QVariantList)
            return false;
        // An empty list passes; a single item of another type refuses the whole array.
        for (const QVariant &item : value.toList()) {
            if (item.metaType().id() != QMetaType::QString)
                return false;
        }
        return true;
    }
    return false;
}

QString typeWanted(ValueType type)
{
    switch (type) {
    case ValueType::String:
        return QStringLiteral("a string");
    case ValueType::Number:
        return QStringLiteral("a number");
    case ValueType::Date:
        return QStringLiteral("a date");
    case ValueType::StringArray:
        return QStringLiteral("an array of strings");
    case ValueType::Dictionary:
        return QStringLiteral("a dictionary");
    }
    return {};
}

struct SearchableKeys
{
    // Guards the key list, which a kind may extend while another thread flattens records. Readers
    // take a copy under the lock and walk it after letting go.
    QMutex mutex;
    // In the order of a record's dictionary, so that flattening walks both side by side.
    QStringList keys = [] {
        QStringList keys{sharedKey(kQCMKSubjectProperty), sharedKey(kQCMKDateProperty),
                         sharedKey(kQCMKSummaryProperty), sharedKey(kQCMKCommentProperty)};
        std::sort(keys.begin(), keys.end());
        return keys;
    }();
};

// Shared by every kind and only ever growing: a key a kind adds is searched in all records.
SearchableKeys &searchableKeys()
{
    static SearchableKeys keys;
    return keys;
}

// QString::compare's order, inline: keys are short and mostly differ early.
int compareKeys(QStringView first, QStringView second)
{
    // Same data and same length mean the same text, so shared keys are settled without reading a
    // character. Equal texts held in different places still come out as 0 below.
    if (first.data() == second.data() && first.size() == second.size())
        return 0;
    const qsizetype size = std::min(first.size(), second.size());
    for (qsizetype i = 0; i < size; ++i) {
        if (first[i] != second[i])
            return first[i].unicode() < second[i].unicode() ? -1 : 1;
    }
    // When one key begins the other, the shorter sorts first, as in a QMap: AB comes before ABC.
    // Any other order would make flattenMap step over matching keys.
    return first.size() == second.size() ? 0 : (first.size() < second.size() ? -1 : 1);
}

// Record files hold dates to the second (XML property lists): so do records, so that a record
// reads back from its file as it was.
QDateTime wholeSeconds(const QDateTime &date)
{
    // The result is in UTC whatever zone the date came in; the instant stays the same but for the
    // dropped fraction.
    return QDateTime::fromSecsSinceEpoch(date.toSecsSinceEpoch(), QTimeZone::utc());
}

QDateTime now()
{
    return wholeSeconds(Clock::now());
}

// Orders by date, then by unique id, and answers -1, 0 or 1. A record without a date sorts before
// one that has a date, and two without dates are ordered by their ids. Dates are compared as
// instants, so their time zones play no part. The id settles equal dates, which keeps the order of
// a sorted list the same from run to run.
int compareDatesThenIds(const QVariant &firstDate, const QString &firstId, const QVariant &secondDate,
                        const QString &secondId)
{
    const bool hasFirst = firstDate.metaType().id() == QMetaType::QDateTime;
    const bool hasSecond = secondDate.metaType().id() == QMetaType::QDateTime;
    if (hasFirst != hasSecond)
        return hasFirst ? 1 : -1;
    if (hasFirst) {
        const qint64 a = firstDate.toDateTime().toMSecsSinceEpoch();
        const qint64 b = secondDate.toDateTime().toMSecsSinceEpoch();
        if (a != b)
            return a < b ? -1 : 1;
    }
    const int byId = QString::compare(firstId, secondId);
    return byId < 0 ? -1 : (byId > 0 ? 1 : 0);
}

} // namespace

// Named, not anonymous: the scope's days derive from it.
namespace QCMKRecordDetail {

// The local offsets of whole UTC days, as QDateTime::toLocalTime answers them.
class LocalDays
{
public:
    // The zone is read once here: the system's conversion then answers each day without
    // looking at the zone's file again, as QDateTime does for every date.
    LocalDays() { tzset(); }

    // Appends "yyyy-MM-dd HH:mm:ss +hhmm" in local time, as QCMKRecord::describeValue writes a
    // date; false, with nothing appended, when the table cannot tell (a day in which the offset
    // changes, a year outside 1000-9999): the caller then asks QDateTime.
    bool append(const QDateTime &date, QString &text)
    {
        if (!date.isValid())
            return false;
        const qint64 utc = date.toMSecsSinceEpoch();
        const qint64 day = floorDiv(utc, DayMSecs);
        if (day != m_day) {
            // The same offset where the day starts and where the next one does: the day's.
            const std::optional<int> offset = offsetAtStart(day);
            // The day is remembered even when its offset is unknown, so further dates of a day
            // with a clock change are turned down without another lookup. Offsets of 3600 at the
            // start and 7200 at the end, for example, give Unknown.
            m_day = day;
            m_dayOffset = offset && offset == offsetAtStart(day + 1) ? *offset : Unknown;
        }
        if (m_dayOffset == Unknown)
            return false;
        // The local day can differ from the UTC day and so has its own cache. At offset 3600,
        // 23:30 UTC on 1970-01-01 is 84600000 ms; the local value 88200000 falls in day 1 with
        // 1800 seconds over, which is written as 1970-01-02 00:30:00.
        const qint64 local = utc + qint64(m_dayOffset) * 1000;
        const qint64 localDay = floorDiv(local, DayMSecs);
        if (localDay != m_localDay) {
            QDate::fromJulianDay(localDay + JulianDayOfEpoch).getDate(&m_year, &m_month, &m_dayOfMonth);
            m_localDay = localDay;
        }
        // The year gets exactly four places below. This test comes before the text is resized,
        // which keeps the promise that nothing is appended on false.
        if (m_year < 1000 || m_year > 9999)
            return false;
        const auto seconds = int((local - localDay * DayMSecs) / 1000);
        const int minutes = m_dayOffset / 60;
        const qsizetype start = text.size();
        // Ten characters of date, a space, eight of time, a space and five of offset make 25; the
        // writes below must fill exactly that many.
        text.resize(start + 25);
        char16_t *out = reinterpret_cast<char16_t *>(text.data()) + start;
        const auto digits = [&out](int value, int count) {
            // Fills the places from the right, so short numbers get leading zeros: 7 in two places
            // becomes 07.
            for (int i = count - 1; i >= 0; --i, value /= 10)
                out[i] = char16_t(u'0' + value % 10);
            out += count;
        };
        const auto put = [&out](char16_t c) { *out++ = c; };
        digits(m_year, 4);
        put(u'-');
        digits(m_month, 2);
        put(u'-');
        digits(m_dayOfMonth, 2);
        put(u' ');
        digits(seconds / 3600, 2);
        put(u':');
        digits(seconds / 60 % 60, 2);
        put(u':');
        digits(seconds % 60, 2);
        put(u' ');
        // The sign is written on its own and the digits come from the absolute value: an offset of
        // -12600 seconds is -210 minutes and reads -0330.
        put(minutes < 0 ? u'-' : u'+');
        digits(qAbs(minutes) / 60, 2);
        digits(qAbs(minutes) % 60, 2);
        return true;
    }

private:
    static constexpr qint64 DayMSecs = 86400000;
    static constexpr qint64 JulianDayOfEpoch = 2440588; // 1970-01-01
    // Offsets are at most some hours in seconds, so the lowest int cannot be mistaken for one.
    static constexpr int Unknown = std::numeric_limits<int>::min();

    // Rounds down, also below zero, so that times before 1970 fall in their own day: -1 ms gives
    // day -1, where plain division would give day 0, and -86400000 ms is still day -1.
    static qint64 floorDiv(qint64 value, qint64 by) { return value >= 0 ? value / by : -((-value - 1) / by) - 1; }

    // The slower but deciding answer: the offset QDateTime gives at UTC midnight of that day, or
    // Unknown when it has no valid local time for it.
    static int askQDateTime(qint64 day)
    {
        const QDateTime local = QDateTime::fromMSecsSinceEpoch(day * DayMSecs, QTimeZone::utc()).toLocalTime();
        return local.isValid() ? local.offsetFromUtc() : Unknown;
    }

    // Between 1970 and 2037, where QDateTime takes local time from the system's conversion too,
    // asked directly; each offset it answers is checked once against QDateTime, and on any
    // difference QDateTime answers every day.
    int ask(qint64 day)
    {
        if (!m_systemAgrees || day < 0 || day >= LastSystemDay)
            return askQDateTime(day);
        const time_t start = time_t(day * (DayMSecs / 1000));
        tm fields{};
        // localtime_r is not bound to read the zone settings itself, which is why the constructor
        // calls tzset beforehand.
        if (!localtime_r(&start, &fields))
            return askQDateTime(day);
        const int offset = int(fields.tm_gmtoff);
        // A zone has few different offsets, so this costs one QDateTime conversion for 3600 and
        // one for 7200, say, rather than one for each day.
        if (!m_checkedOffsets.contains(offset)) {
            if (askQDateTime(day) != offset) {
                // Stays off for the life of the table: later days go straight to QDateTime.
                m_systemAgrees = false;
                return askQDateTime(day);
            }
            m_checkedOffsets.append(offset);
        }
        return offset;
    }

    std::optional<int> offsetAtStart(qint64 day)
    {
        // Unknown is cached as well, so a day without an answer is asked once. The end of one day
        // is the start of the next: after day 10 has looked up 10 and 11, day 11 needs just 12.
        auto found = m_offsets.constFind(day);
        if (found == m_offsets.cend())
            found = m_offsets.insert(day, ask(day));
        return *found == Unknown ? std::nullopt : std::optional<int>(*found);
    }

    static constexpr qint64 LastSystemDay = 24855; // 2038-01-19, the end of 32-bit time

    QHash<qint64, int> m_offsets; // at the start of each UTC day asked for
    QList<int> m_checkedOffsets;
    bool m_systemAgrees = true;
    // The last days asked for: records in date order mostly share them.
    qint64 m_day = std::numeric_limits<qint64>::min();
    int m_dayOffset = Unknown;
    qint64 m_localDay = std::numeric_limits<qint64>::min();
    int m_year = 0;
    int m_month = 0;
    int m_dayOfMonth = 0;
};

} // namespace QCMKRecordDetail

namespace {

// The table of the outermost scope on this thread, null when there is none. The table changes its
// caches while answering and has no lock, so threads must not share one.
thread_local QCMKRecordDetail::LocalDays *activeLocalDays = nullptr;

} // namespace

struct QCMKRecord::LocalTimeScope::Days : QCMKRecordDetail::LocalDays
{
};

QCMKRecord::LocalTimeScope::LocalTimeScope()
{
    // A nested scope makes no table of its own and leaves m_days null; dates keep going through
    // the outer one.
    if (!activeLocalDays) {
        m_days = std::make_unique<Days>();
        activeLocalDays = m_days.get();
    }
}

QCMKRecord::LocalTimeScope::~LocalTimeScope()
{
    // The scope that made the table is the one to clear the pointer, and does so before m_days
    // frees the table. A scope must end on the thread that opened it, as the pointer belongs to
    // that thread.
    if (m_days)
        activeLocalDays = nullptr;
}

// A new record gets a random UUID in upper case without braces as its id.
QCMKRecord::QCMKRecord()
    : QCMKRecord(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper())
{
}

QCMKRecord::QCMKRecord(const QString &uniqueId)
{
    // One reading of the clock serves both dates, so a new record's main date equals its creation
    // date. No modification date is stored until the first change.
    const QDateTime created = now();
    const CommonKeys &keys = commonKeys();
    m_record.insert(keys.uniqueId, uniqueId);
    m_record.insert(keys.creationDate, created);
    m_record.insert(keys.date, created);
    m_record.insert(keys.formatVersion, FormatVersion);
}

// Takes the dictionary as it stands: no type check, and no id, date or format version is added.
// For files the check happens in contentsOfFile.
QCMKRecord::QCMKRecord(const QVariantMap &dictionary)
    : m_record(dictionary)
{
}

QCMKRecord::~QCMKRecord() = default;

// Walks up the table of kinds: a fax answers to QCMKFax, QCMKDocument and QCMKRecord. A class that
// is not in the table answers to its own name alone, through the last line.
bool QCMKRecord::isKindOfClass(QStringView name) const
{
    const QString own = className();
    for (const KindEntry *kind = kindNamed(own); kind; kind = kindNamed(kind->superclassName)) {
        if (name == kind->className)
            return true;
    }
    return name == own;
}

// Three keys are worked out instead of just read. The file extension comes from the class, and
// from the dictionary when the class has none; the generic duration is read under the kind's own
// key; a summary is built when none is stored. Overrides in the kinds handle their own keys first
// and pass the rest on to this method.
QVariant QCMKRecord::valueForProperty(const QString &key) const
{
    if (key == kQCMKFileExtensionProperty) {
        const QString extension = fileExtensionForClassName(className());
        if (!extension.isEmpty())
            return extension;
    } else if (key == kQCMKDurationProperty) {
        return storedValue(durationKey());
    } else if (key == kQCMKSummaryProperty && !dictionary().contains(key)) {
        return builtSummary();
    }
    return storedValue(key);
}

QString QCMKRecord::plainSummary() const
{
    // A summary with subject Offer and title Draft, which holds a marker between the two, reads
    // Offer - Draft.
    return valueForProperty(kQCMKSummaryProperty).toString().replace(QLatin1String("<!--NB-->"), QLatin1String(" - "));
}

// Each refusal comes before the dictionary is touched, so a refused value leaves the contents, the
// revision and the modification date as they were.
Status QCMKRecord::setValueForProperty(const QVariant &value, const QString &key)
{
    if (key.isEmpty())
        return refuse(Strings::format("trying to set value:%@ for a nil property!", describeValue(value)));
    if (!value.isValid())
        return refuse(Strings::format("trying to set nil value for property:%@", key));
    // Must come before the type check, which compares with the plain property-list types alone.
    const Expected<QVariant> plain = PropertyList::normalized(value);
    if (!plain)
        return refuse(QStringLiteral("cannot set property %1: %2").arg(key, plain.error()));
    QVariant stored = plain.value();
    if (stored.metaType().id() == QMetaType::QDateTime)
        stored = wholeSeconds(stored.toDateTime());
    // The generic duration is renamed before the check, so the type rule of the kind's own key
    // applies: a call's duration has to be a number.
    const QString storedKey = key == kQCMKDurationProperty ? durationKey() : key;
    if (const Status checked = checkValue(storedKey, stored); !checked)
        return refuse(checked.error());
    mutableDictionary().insert(sharedKey(storedKey), stored);
    // Counted here and again in stamp, because stamp does nothing during a transaction. Outside
    // one, a set moves the revision on by two, so the revision tells that something changed, not
    // how many changes there were.
    ++m_revision;
    stamp();
    return Status::success();
}

void QCMKRecord::removeValueForProperty(const QString &key)
{
    // The unique id stays, since comparison and equality rest on it. Such a call, like one for an
    // absent key, still moves the revision on and stamps the record.
    if (key != kQCMKUIDProperty)
        mutableDictionary().remove(key);
    ++m_revision;
    stamp();
}

// A transaction holds back the modification stamp and nothing else: values are stored at once and
// there is no way to roll them back. It cannot be nested.
Status QCMKRecord::beginTransaction()
{
    if (m_isInTransaction)
        return refuse(QStringLiteral("a transaction is already running!"));
    m_isInTransaction = true;
    return Status::success();
}

// Stamps once for the whole group of changes, and does so even when nothing was changed in
// between.
void QCMKRecord::endTransaction()
{
    mutableDictionary().insert(commonKeys().modificationDate, now());
    ++m_revision;
    m_isInTransaction = false;
}

// Skips normalization, the type check and the stamp, so the caller must pass a plain value of the
// type the key is read with.
void QCMKRecord::storeInitialValue(const QString &key, const QVariant &value)
{
    mutableDictionary().insert(sharedKey(key), value);
    ++m_revision;
}

void QCMKRecord::stamp()
{
    if (!m_isInTransaction) {
        mutableDictionary().insert(commonKeys().modificationDate, now());
        ++m_revision;
    }
}

QString QCMKRecord::uniqueId() const
{
    // The id is kept beside the archived bytes, so looking up or comparing ids does not unpack the
    // record.
    return m_archived ? m_archived->uniqueId : storedValue(kQCMKUIDProperty).toString();
}

// Replaces the dictionary by its archived form. The id passed in has to be the one inside the
// form, or unarchive will turn the contents down.
void QCMKRecord::keepArchivedForm(const QString &uniqueId, ArchivedForm form)
{
    m_record.clear();
    m_archived = Archived{uniqueId, std::move(form)};
}

// Unpacks the archived form into the dictionary; m_archived must be set. It is const because
// reading is what brings it about. The contents must be readable, name this class, hold values of
// the expected types and carry the id kept outside, tested in that order; the first failure is
// logged.
void QCMKRecord::unarchive() const
{
    Archived archived = std::move(*m_archived);
    // Moving the value out leaves the optional engaged, so it takes this reset for the record to
    // stop counting as archived.
    m_archived.reset();
    // The form is a stretch of a byte array that may hold more; offset and size must lie within
    // it, as sliced requires.
    Expected<std::pair<QString, QVariantMap>> read =
        archived.form.read(QByteArrayView(*archived.form.bytes).sliced(archived.form.offset, archived.form.size),
                          archived.form.context.get());
    QVariantMap dictionary;
    QString problem;
    if (!read)
        problem = read.error();
    else if (read.value().first != className())
        problem = QStringLiteral("it was archived as \"%1\"").arg(read.value().first);
    else if (const Status values = checkValues(read.value().second); !values)
        problem = values.error();
    else if (read.value().second.value(kQCMKUIDProperty).toString() != archived.uniqueId)
        problem = QStringLiteral("its archived form has another unique id");
    else
        dictionary = std::move(read.value().second);
    if (!problem.isEmpty()) {
        Log::line("%@: record %@ is read empty: %@", className(), archived.uniqueId, problem);
        // The record stays usable under its id, so lookups and equality go on working. Having no
        // date, it sorts before the dated records.
        dictionary = QVariantMap{{kQCMKUIDProperty, archived.uniqueId}};
    }
    m_record = std::move(dictionary);
}

bool QCMKRecord::isOutgoing() const
{
    // An absent direction converts to 0 and so counts as incoming.
    return storedValue(kQCMKDirectionProperty).toDouble() != 0;
}

int QCMKRecord::compare(const QCMKRecord &other) const
{
    // Asks valueForProperty rather than the dictionary, so an e-mail or a document is ordered by
    // the sending or reception date it shows.
    return compareDatesThenIds(valueForProperty(kQCMKDateProperty), uniqueId(),
                               other.valueForProperty(kQCMKDateProperty), other.uniqueId());
}

bool QCMKRecord::isEqual(const QCMKRecord *other) const
{
    if (other == this)
        return true;
    // The class test looks one way: a document can equal a fax with the same id, but a fax does
    // not equal a plain document. The kinds change the rest through isEqualToRecord, as e-mails
    // do.
    return other && other->isKindOfClass(className()) && isEqualToRecord(*other);
}

bool QCMKRecord::isEqualToRecord(const QCMKRecord &other) const
{
    return &other == this || uniqueId() == other.uniqueId();
}

Status QCMKRecord::writeToFile(const QString &pathWithoutExtension, PropertyList::Format format) const
{
    const QVariant extension = valueForProperty(kQCMKFileExtensionProperty);
    // A plain QCMKRecord has no extension of its own and may bring a stored one; it is accepted if
    // it belongs to one of the kinds. An empty one is refused here as well.
    if (classNameForFileExtension(extension.toString()).isEmpty())
        return Status::failure(
            QStringLiteral("cannot write %1: the record has no record file extension").arg(pathWithoutExtension));
    // For a fax, letters/a is written as letters/a.cw7fax.
    const Status written = PropertyList::writeFile(pathWithoutExtension + u'.' + extension.toString(), dictionary(), format);
    if (!written)
        Log::line(QStringLiteral("%@: %@"), className(), written.error());
    return written;
}

// Returns a copy taken under the lock. A caller with many records can fetch it once and hand it to
// appendFlatStringRepresentation, which takes no lock.
QStringList QCMKRecord::flatStringKeys()
{
    SearchableKeys &searchable = searchableKeys();
    QMutexLocker lock(&searchable.mutex);
    return searchable.keys;
}

QString QCMKRecord::flatStringRepresentation() const
{
    const QStringList keys = flatStringKeys();
    QString out;
    out.reserve(64); // most records' texts, in one allocation
    // Reads what is stored and not valueForProperty, so a summary that would be built on request
    // is not part of the text.
    flattenMap(dictionary(), keys, out);
    return out;
}

void QCMKRecord::appendFlatStringRepresentation(QString &out, const QStringList &keys) const
{
    flattenMap(dictionary(), keys, out);
}

void QCMKRecord::flattenMap(const QVariantMap &map, const QStringList &keys, QString &out)
{
    // Both ascending: the searchable keys the dictionary holds, in its order.
    auto key = keys.cbegin();
    // Each step moves past the smaller key, so both lists are walked once. With A, C, D in the
    // dictionary and B, C searched: A is passed, then B, then C matches and is appended, and the
    // search ends with the key list.
    for (auto it = map.cbegin(); it != map.cend() && key != keys.cend();) {
        const int order = compareKeys(it.key(), *key);
        if (order < 0) {
            ++it;
        } else if (order > 0) {
            ++key;
        } else {
            out += u'\n';
            flatten(it.value(), keys, out);
            ++it;
            ++key;
        }
    }
}

// A nested dictionary contributes its searchable keys alone, while a list contributes all its
// items, each on a new line, as they have no keys to choose by. The casts read the variant's
// storage directly and hold only under the type named in their case.
void QCMKRecord::flatten(const QVariant &value, const QStringList &keys, QString &out)
{
    // Containers are read in place, without copies of their shared data.
    switch (value.metaType().id()) {
    case QMetaType::QVariantMap:
        flattenMap(*static_cast<const QVariantMap *>(value.constData()), keys, out);
        break;
    case QMetaType::QVariantList:
        for (const QVariant &item : *static_cast<const QVariantList *>(value.constData())) {
            out += u'\n';
            flatten(item, keys, out);
        }
        break;
    case QMetaType::QString:
        out += *static_cast<const QString *>(value.constData());
        break;
    case QMetaType::QDateTime:
        // When append answers false it has added nothing, so the fallback writes the date's one
        // text.
        if (!activeLocalDays || !activeLocalDays->append(*static_cast<const QDateTime *>(value.constData()), out))
            out += describeValue(value);
        break;
    default:
        out += describeValue(value);
        break;
    }
}

// Goes through the stored keys but reads each with valueForProperty, so it shows what callers get.
// An incoming e-mail without a reception date therefore shows null for its main date even when one
// is stored.
QString QCMKRecord::description() const
{
    QString out = className() + QStringLiteral(" {\n");
    const QVariantMap &record = dictionary();
    for (auto it = record.cbegin(); it != record.cend(); ++it) {
        const QVariant value = valueForProperty(it.key());
        out += u'\t' + it.key() + QStringLiteral(" = ") + (value.isValid() ? describeValue(value) : QStringLiteral("null"))
               + u'\n';
    }
    return out + u'}';
}

QString QCMKRecord::describeValue(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::QDateTime: {
        if (QString text; activeLocalDays && activeLocalDays->append(value.toDateTime(), text))
            return text;
        const QDateTime local = value.toDateTime().toLocalTime();
        const int offset = local.offsetFromUtc() / 60;
        // Must stay the same text as LocalDays::append writes, character for character; otherwise
        // a date would read differently inside and outside a LocalTimeScope.
        return local.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss "))
               + QStringLiteral("%1%2%3")
                     .arg(QChar(offset < 0 ? u'-' : u'+'))
                     .arg(qAbs(offset) / 60, 2, 10, QLatin1Char('0'))
                     .arg(qAbs(offset) % 60, 2, 10, QLatin1Char('0'));
    }
    case QMetaType::QByteArray:
        // The bytes 0A FF read as 0aff between angle brackets.
        return u'<' + QString::fromLatin1(value.toByteArray().toHex()) + u'>';
    case QMetaType::QVariantList: {
        QStringList items;
        for (const QVariant &item : value.toList())
            items << describeValue(item);
        return u'(' + items.join(QStringLiteral(", ")) + u')';
    }
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        QString out = QStringLiteral("{");
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            out += it.key() + QStringLiteral(" = ") + describeValue(it.value()) + QStringLiteral("; ");
        return out + u'}';
    }
    default:
        return value.toString();
    }
}

void QCMKRecord::encodeWithCoder(QDataStream &out) const
{
    // The class name goes ahead of the dictionary, and a reader has to take them in that order.
    out << className() << dictionary();
}

// lower_bound finds the first place not before the key, so inserting there keeps the list sorted
// and a key already present is not added twice. The list is shared, so the addition counts for
// records of other kinds too, from the next copy of the keys onward.
void QCMKRecord::addPropertiesToRecursiveFlatString(const QStringList &keys)
{
    SearchableKeys &searchable = searchableKeys();
    QMutexLocker lock(&searchable.mutex);
    for (const QString &key : keys) {
        const auto place = std::lower_bound(searchable.keys.begin(), searchable.keys.end(), key);
        if (place == searchable.keys.end() || *place != key)
            searchable.keys.insert(place, sharedKey(key));
    }
}

// Empty for an unknown class and for QCMKRecord itself, which has no files of its own.
QString QCMKRecord::fileExtensionForClassName(QStringView className)
{
    const KindEntry *kind = kindNamed(className);
    return kind ? QString(kind->fileExtension) : QString();
}

QString QCMKRecord::classNameForFileExtension(QStringView extension)
{
    // The table holds an empty extension for QCMKRecord, which an empty text would otherwise
    // match.
    if (extension.isEmpty())
        return {};
    for (const KindEntry &kind : Kinds) {
        if (extension == kind.fileExtension)
            return kind.className;
    }
    return {};
}

Status QCMKRecord::checkValue(const QString &key, const QVariant &value)
{
    const auto it = checkedKeys().constFind(key);
    if (it == checkedKeys().cend() || hasType(value, it.value()))
        return Status::success();
    return Status::failure(QStringLiteral("the value of \"%1\" is %2 where %3 was expected")
                               .arg(key, PropertyList::typeName(value), typeWanted(it.value())));
}

// Stops at the first bad value in key order. Dictionaries nested in a value are not looked into.
Status QCMKRecord::checkValues(const QVariantMap &dictionary)
{
    for (auto it = dictionary.cbegin(); it != dictionary.cend(); ++it) {
        if (const Status checked = checkValue(it.key(), it.value()); !checked)
            return checked;
    }
    return Status::success();
}

Expected<QVariantMap> QCMKRecord::contentsOfFile(const QString &path, const QString &className)
{
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable()) {
        Log::line("%@: initWithContentsOfFile: %@ failed!", className, path);
        return Expected<QVariantMap>::failure(QStringLiteral("cannot read %1").arg(path));
    }
    Expected<QVariantMap> dictionary = PropertyList::readDictionary(path, MaxFileSize);
    if (dictionary) {
        // A file with one value of the wrong type is refused as a whole, so the caller gets a
        // checked dictionary or an error with the path in it, never a part.
        if (const Status checked = checkValues(dictionary.value()); !checked)
            dictionary = Expected<QVariantMap>::failure(path + QStringLiteral(": ") + checked.error());
    }
    if (!dictionary)
        Log::line("%@: initWithContentsOfFile: %@", className, dictionary.error());
    return dictionary;
}

QString QCMKRecord::localized(const QString &key)
{
    return Strings::localized(kQCMKStringsTable, key);
}

// Reads through valueForProperty, so a kind's redirected keys work here too, such as a fax's main
// number. The fallback stands in for an absent value; a stored empty text stays empty.
QString QCMKRecord::textOr(const QString &key, const char *fallback) const
{
    const QVariant value = valueForProperty(key);
    return value.isValid() ? describeValue(value) : localized(QString::fromLatin1(fallback));
}

// 3725 seconds are 1 hour with 125 seconds left, so 2 minutes and 5 seconds: 01:02:05, or 01:02
// without seconds. Hours do not wrap at a day, so 90000 gives 25:00. An absent duration converts
// to 0 and reads 00:00.
QString QCMKRecord::durationText(const QVariant &seconds, bool withSeconds)
{
    const qint64 total = seconds.toLongLong();
    const qint64 hours = total / 3600;
    const qint64 minutes = (total % 3600) / 60;
    if (!withSeconds)
        return Strings::format("%02d:%02d", hours, minutes);
    return Strings::format("%02d:%02d:%02d", hours, minutes, total % 60);
}

// Logs the reason and returns it as the failure, so a refusal leaves a trace even where the caller
// drops the status.
Status QCMKRecord::refuse(const QString &reason) const
{
    Log::line("%@: %@", className(), reason);
    return Status::failure(reason);
}

// Works on bare dictionaries and so takes the stored main date as it is, where compare asks the
// record and may get a sending or reception date.
int QCMKCompareByMainDate(const QVariantMap &first, const QVariantMap &second)
{
    return compareDatesThenIds(first.value(kQCMKDateProperty), first.value(kQCMKUIDProperty).toString(),
                               second.value(kQCMKDateProperty), second.value(kQCMKUIDProperty).toString());
}

namespace {

// Orders two ids by the items they lead to. A known id sorts before an unknown one, and two
// unknown ids count as equal, without a look at the ids themselves.
template <class Map, class Compare>
int compareLookedUp(const QString &first, const QString &second, const Map &items, Compare compare)
{
    const auto a = items.constFind(first);
    const auto b = items.constFind(second);
    const bool hasA = a != items.cend();
    const bool hasB = b != items.cend();
    if (hasA != hasB)
        return hasA ? -1 : 1;
    if (!hasA)
        return 0;
    const int byRecord = compare(a.value(), b.value());
    if (byRecord != 0)
        return byRecord;
    // Reached when both items compare as equal, as two null records do; the ids used for the
    // lookup then decide.
    const int byId = QString::compare(first, second);
    return byId < 0 ? -1 : (byId > 0 ? 1 : 0);
}

} // namespace

int QCMKRecordCompareUsingUID(const QString &first, const QString &second,
                              const QHash<QString, std::shared_ptr<QCMKRecord>> &records)
{
    return compareLookedUp(first, second, records,
                           [](const std::shared_ptr<QCMKRecord> &a, const std::shared_ptr<QCMKRecord> &b) {
                               // A null record sorts after a real one, as an unknown id does.
                               if (!a || !b)
                                   return a ? -1 : (b ? 1 : 0);
                               return a->compare(*b);
                           });
}

int QCMKRecordDictionaryRepresentationCompareUsingUID(const QString &first, const QString &second,
                                                      const QHash<QString, QVariantMap> &records)
{
    // The same order as above for records kept as dictionaries, without making record objects.
    return compareLookedUp(first, second, records, QCMKCompareByMainDate);
}
