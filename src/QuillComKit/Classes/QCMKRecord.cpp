#include "QuillComKit/Classes/QCMKRecord.h"

#include "Platform/Clock.h"
#include "Platform/Log.h"
#include "Platform/Strings.h"

#include <QDateTime>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QTimeZone>
#include <QUuid>

#include <array>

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

bool hasType(const QVariant &value, ValueType type)
{
    const int id = value.metaType().id();
    switch (type) {
    case ValueType::String:
        return id == QMetaType::QString;
    case ValueType::Number:
        return id == QMetaType::LongLong || id == QMetaType::Double;
    case ValueType::Date:
        return id == QMetaType::QDateTime;
    case ValueType::Dictionary:
        return id == QMetaType::QVariantMap;
    case ValueType::StringArray:
        if (id != QMetaType::QVariantList)
            return false;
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
    QMutex mutex;
    QSet<QString> keys{kQCMKSubjectProperty, kQCMKDateProperty, kQCMKSummaryProperty, kQCMKCommentProperty};
};

// Shared by every kind and only ever growing: a key a kind adds is searched in all records.
SearchableKeys &searchableKeys()
{
    static SearchableKeys keys;
    return keys;
}

// Record files hold dates to the second (XML property lists): so do records, so that a record
// reads back from its file as it was.
QDateTime wholeSeconds(const QDateTime &date)
{
    return QDateTime::fromSecsSinceEpoch(date.toSecsSinceEpoch(), QTimeZone::utc());
}

QDateTime now()
{
    return wholeSeconds(Clock::now());
}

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

QCMKRecord::QCMKRecord()
    : QCMKRecord(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper())
{
}

QCMKRecord::QCMKRecord(const QString &uniqueId)
{
    const QDateTime created = now();
    m_record.insert(kQCMKUIDProperty, uniqueId);
    m_record.insert(kQCMKCreationDateProperty, created);
    m_record.insert(kQCMKDateProperty, created);
    m_record.insert(kQCMKFormatVersionProperty, FormatVersion);
}

QCMKRecord::QCMKRecord(const QVariantMap &dictionary)
    : m_record(dictionary)
{
}

QCMKRecord::~QCMKRecord() = default;

bool QCMKRecord::isKindOfClass(QStringView name) const
{
    const QString own = className();
    for (const KindEntry *kind = kindNamed(own); kind; kind = kindNamed(kind->superclassName)) {
        if (name == kind->className)
            return true;
    }
    return name == own;
}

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

Status QCMKRecord::setValueForProperty(const QVariant &value, const QString &key)
{
    if (key.isEmpty())
        return refuse(Strings::format("trying to set value:%@ for a nil property!", describeValue(value)));
    if (!value.isValid())
        return refuse(Strings::format("trying to set nil value for property:%@", key));
    const Expected<QVariant> plain = PropertyList::normalized(value);
    if (!plain)
        return refuse(QStringLiteral("cannot set property %1: %2").arg(key, plain.error()));
    QVariant stored = plain.value();
    if (stored.metaType().id() == QMetaType::QDateTime)
        stored = wholeSeconds(stored.toDateTime());
    const QString storedKey = key == kQCMKDurationProperty ? durationKey() : key;
    if (const Status checked = checkValue(storedKey, stored); !checked)
        return refuse(checked.error());
    mutableDictionary().insert(storedKey, stored);
    ++m_revision;
    stamp();
    return Status::success();
}

void QCMKRecord::removeValueForProperty(const QString &key)
{
    if (key != kQCMKUIDProperty)
        mutableDictionary().remove(key);
    ++m_revision;
    stamp();
}

Status QCMKRecord::beginTransaction()
{
    if (m_isInTransaction)
        return refuse(QStringLiteral("a transaction is already running!"));
    m_isInTransaction = true;
    return Status::success();
}

void QCMKRecord::endTransaction()
{
    mutableDictionary().insert(kQCMKModificationDateProperty, now());
    ++m_revision;
    m_isInTransaction = false;
}

void QCMKRecord::stamp()
{
    if (!m_isInTransaction) {
        mutableDictionary().insert(kQCMKModificationDateProperty, now());
        ++m_revision;
    }
}

QString QCMKRecord::uniqueId() const
{
    return m_archived ? m_archived->uniqueId : storedValue(kQCMKUIDProperty).toString();
}

void QCMKRecord::keepArchivedForm(const QString &uniqueId, ArchivedForm form)
{
    m_record.clear();
    m_archived = Archived{uniqueId, std::move(form)};
}

void QCMKRecord::unarchive() const
{
    Archived archived = std::move(*m_archived);
    m_archived.reset();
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
        dictionary = QVariantMap{{kQCMKUIDProperty, archived.uniqueId}};
    }
    m_record = std::move(dictionary);
}

bool QCMKRecord::isOutgoing() const
{
    return storedValue(kQCMKDirectionProperty).toDouble() != 0;
}

int QCMKRecord::compare(const QCMKRecord &other) const
{
    return compareDatesThenIds(valueForProperty(kQCMKDateProperty), uniqueId(),
                               other.valueForProperty(kQCMKDateProperty), other.uniqueId());
}

bool QCMKRecord::isEqual(const QCMKRecord *other) const
{
    if (other == this)
        return true;
    return other && other->isKindOfClass(className()) && isEqualToRecord(*other);
}

bool QCMKRecord::isEqualToRecord(const QCMKRecord &other) const
{
    return &other == this || uniqueId() == other.uniqueId();
}

Status QCMKRecord::writeToFile(const QString &pathWithoutExtension, PropertyList::Format format) const
{
    const QVariant extension = valueForProperty(kQCMKFileExtensionProperty);
    if (classNameForFileExtension(extension.toString()).isEmpty())
        return Status::failure(
            QStringLiteral("cannot write %1: the record has no record file extension").arg(pathWithoutExtension));
    const Status written = PropertyList::writeFile(pathWithoutExtension + u'.' + extension.toString(), dictionary(), format);
    if (!written)
        Log::line(QStringLiteral("%@: %@"), className(), written.error());
    return written;
}

QString QCMKRecord::flatStringRepresentation() const
{
    QString out;
    flatten(dictionary(), out);
    return out;
}

void QCMKRecord::flatten(const QVariant &value, QString &out) const
{
    switch (value.metaType().id()) {
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        SearchableKeys &searchable = searchableKeys();
        QMutexLocker lock(&searchable.mutex);
        const QSet<QString> keys = searchable.keys;
        lock.unlock();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (!keys.contains(it.key()))
                continue;
            out += u'\n';
            flatten(it.value(), out);
        }
        break;
    }
    case QMetaType::QVariantList:
        for (const QVariant &item : value.toList()) {
            out += u'\n';
            flatten(item, out);
        }
        break;
    default:
        out += describeValue(value);
        break;
    }
}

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
        const QDateTime local = value.toDateTime().toLocalTime();
        const int offset = local.offsetFromUtc() / 60;
        return local.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss "))
               + QStringLiteral("%1%2%3")
                     .arg(QChar(offset < 0 ? u'-' : u'+'))
                     .arg(qAbs(offset) / 60, 2, 10, QLatin1Char('0'))
                     .arg(qAbs(offset) % 60, 2, 10, QLatin1Char('0'));
    }
    case QMetaType::QByteArray:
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
    out << className() << dictionary();
}

void QCMKRecord::addPropertiesToRecursiveFlatString(const QStringList &keys)
{
    SearchableKeys &searchable = searchableKeys();
    QMutexLocker lock(&searchable.mutex);
    for (const QString &key : keys)
        searchable.keys.insert(key);
}

QString QCMKRecord::fileExtensionForClassName(QStringView className)
{
    const KindEntry *kind = kindNamed(className);
    return kind ? QString(kind->fileExtension) : QString();
}

QString QCMKRecord::classNameForFileExtension(QStringView extension)
{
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

QString QCMKRecord::textOr(const QString &key, const char *fallback) const
{
    const QVariant value = valueForProperty(key);
    return value.isValid() ? describeValue(value) : localized(QString::fromLatin1(fallback));
}

QString QCMKRecord::durationText(const QVariant &seconds, bool withSeconds)
{
    const qint64 total = seconds.toLongLong();
    const qint64 hours = total / 3600;
    const qint64 minutes = (total % 3600) / 60;
    if (!withSeconds)
        return Strings::format("%02d:%02d", hours, minutes);
    return Strings::format("%02d:%02d:%02d", hours, minutes, total % 60);
}

Status QCMKRecord::refuse(const QString &reason) const
{
    Log::line("%@: %@", className(), reason);
    return Status::failure(reason);
}

int QCMKCompareByMainDate(const QVariantMap &first, const QVariantMap &second)
{
    return compareDatesThenIds(first.value(kQCMKDateProperty), first.value(kQCMKUIDProperty).toString(),
                               second.value(kQCMKDateProperty), second.value(kQCMKUIDProperty).toString());
}

namespace {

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
    const int byId = QString::compare(first, second);
    return byId < 0 ? -1 : (byId > 0 ? 1 : 0);
}

} // namespace

int QCMKRecordCompareUsingUID(const QString &first, const QString &second,
                              const QHash<QString, std::shared_ptr<QCMKRecord>> &records)
{
    return compareLookedUp(first, second, records,
                           [](const std::shared_ptr<QCMKRecord> &a, const std::shared_ptr<QCMKRecord> &b) {
                               if (!a || !b)
                                   return a ? -1 : (b ? 1 : 0);
                               return a->compare(*b);
                           });
}

int QCMKRecordDictionaryRepresentationCompareUsingUID(const QString &first, const QString &second,
                                                      const QHash<QString, QVariantMap> &records)
{
    return compareLookedUp(first, second, records, QCMKCompareByMainDate);
}
