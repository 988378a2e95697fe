/*
 * Derives what the rest of the program asks of a person from its stored properties: the search
 * text, the display names, the printed address, and the merge or replacement of one person by
 * another. vCards, pages and separated text are handed to their own classes. The values sit in the
 * record under m_mutex, and while m_packed is set the property list alone is not the whole person,
 * so code reading the list directly unpacks it first or goes through QCKRecordCodec. The search
 * text is kept in one block marked with the m_stamp it was made at. The name order and the page
 * mode belong to the whole program and are atomic, as they are read without a lock.
 */
#include "Kits/QuillContactKit/QCKPerson.h"

#include "Kits/QuillContactKit/QCKContactExport.h"
#include "Kits/QuillContactKit/QCKGroup.h"
#include "Kits/QuillContactKit/QCKMultiValue.h"
#include "Kits/QuillContactKit/QCKPersonPage.h"
#include "Kits/QuillContactKit/QCKRecordCodec.h"
#include "Kits/QuillContactKit/QCKVCardReader.h"
#include "Kits/QuillContactKit/QCKVCardWriter.h"
#include "Platform/Log.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

// Read at each call of displayFullName, so a switch shows at the next call. The search text does
// not depend on it and stays valid.
std::atomic<bool> firstNameFirst{true};
std::atomic<bool> pageMode{false};

// Walks a value down to its strings: a dictionary part by part in key order, a multi-value entry
// by entry, each through this same function. A list of address dictionaries is therefore flattened
// too. Values of other types add nothing. With "Ann" already in the text, a list of "x" and "y"
// makes it "Ann x y".
void appendText(QString *flat, const QVariant &value)
{
    if (value.metaType().id() == QMetaType::QString) {
        const QString text = value.toString();
        if (text.isEmpty())
            return;
        // A blank goes only before a text that follows another; empty texts have returned above,
        // so no doubled blanks arise from them.
        if (!flat->isEmpty())
            flat->append(u' ');
        flat->append(text);
    } else if (value.metaType().id() == QMetaType::QVariantMap) {
        const QVariantMap map = value.toMap();
        for (const QVariant &part : map)
            appendText(flat, part);
    } else if (value.metaType() == QMetaType::fromType<QCKMultiValue>()) {
        const QCKMultiValue multi = value.value<QCKMultiValue>();
        for (int i = 0; i < multi.count(); ++i)
            appendText(flat, multi.valueAtIndex(i));
    }
}

// Empty parts are dropped before joining, so a missing one leaves no doubled separator: "Ann", ""
// and "Lee" give "Ann Lee".
QString joined(const QStringList &parts, QChar separator)
{
    QStringList present;
    for (const QString &part : parts) {
        if (!part.isEmpty())
            present.append(part);
    }
    return present.join(separator);
}

// "first (second)", or the one present.
QString beside(const QString &first, const QString &second)
{
    // With both empty this gives the second, which is empty too.
    if (first.isEmpty() || second.isEmpty())
        return first.isEmpty() ? second : first;
    return first + QStringLiteral(" (") + second + u')';
}

} // namespace

QCKPerson::QCKPerson(QString uniqueId) : QCKRecord(Kind::Person, std::move(uniqueId)) {}

QCKPersonPtr QCKPerson::create()
{
    QCKPersonPtr person = makeRecord<QCKPerson>(newUniqueId(Kind::Person));
    person->m_modified = currentTime();
    return person;
}

// The copy gets its own unique id and modification time from create(); only the values are taken
// over. The kept search text is not copied, so the new person makes its own when asked.
QCKPersonPtr QCKPerson::createWithQCKPerson(const QCKPerson &other)
{
    QCKPersonPtr person = create();
    // The list and the packed form describe the values together, so both are copied under one
    // lock. A packed person is copied packed, without building its values. The new person needs no
    // lock, as no one else holds it yet.
    QMutexLocker lock(&other.m_mutex);
    person->m_properties = other.m_properties;
    person->m_packed = other.m_packed;
    return person;
}

QCKSearchElementPtr QCKPerson::searchElementForProperty(const QString &property, const QString &label, const QString &key,
                                                        const QVariant &value, QCKSearchComparison comparison)
{
    return QCKSearchElement::forProperty(property, label, key, value, comparison);
}

QStringList QCKPerson::parentGroupUids() const
{
    QStringList uids;
    for (const QCKGroupPtr &group : parentGroups())
        uids.append(group->uniqueId());
    return uids;
}

// The caller holds the mutex of `person`. Both branches leave out the vCard lines kept for the
// writer.
void QCKPerson::appendFlatLocked(const QCKPerson &person, QString *flat)
{
    if (person.m_packed.isNull()) {
        for (const Property &property : person.m_properties) {
            if (property.name != kQCKVCardExtrasProperty)
                appendText(flat, property.value);
        }
    } else {
        // A person never asked for more than its names stays so: its texts are read from its
        // stored form, building no value.
        QCKRecordCodec::appendSearchTexts(person.m_packed.bytes(), person.m_properties, kQCKVCardExtrasProperty,
                                          [flat](const QVariant &value) { appendText(flat, value); }, flat);
    }
}

namespace {

// A kept search text: its change stamp and its length, then its characters and a null.
using FlatData = QTypedArrayData<char16_t>;
// Offsets count in char16_t units, not bytes. The stamp's 8 bytes take units 0 to 3 and the length
// starts at unit 4; where qsizetype has 8 bytes, the text starts at unit 8.
constexpr qsizetype FlatStampAt = 0;
constexpr qsizetype FlatSizeAt = FlatStampAt + qsizetype(sizeof(quint64) / sizeof(char16_t));
constexpr qsizetype FlatTextAt = FlatSizeAt + qsizetype(sizeof(qsizetype) / sizeof(char16_t));

} // namespace

// The caller holds m_mutex. On null, `size` is left as it was. The pointer is into the block of
// m_flat, so it is good only while that block is held.
char16_t *QCKPerson::keptFlatLocked(qsizetype *size) const
{
    if (!m_flat)
        return nullptr;
    char16_t *start = FlatData::dataStart(m_flat, alignof(FlatData::AlignmentDummy));
    quint64 stamp = 0;
    // Copied byte by byte because the block is only sure to be aligned for its characters, not for
    // a 64-bit number.
    std::memcpy(&stamp, start + FlatStampAt, sizeof stamp);
    // The person has changed since the text was made. The old block stays in m_flat until
    // keepFlatLocked replaces it.
    if (stamp != m_stamp)
        return nullptr;
    std::memcpy(size, start + FlatSizeAt, sizeof *size);
    return start + FlatTextAt;
}

// The caller holds m_mutex. A new block is made every time and the old one never written over,
// because strings handed out by flatStringRepresentation may still be reading it.
void QCKPerson::keepFlatLocked(QStringView text) const
{
    // Header, characters and the closing null: a text of 5 characters behind a header of 8 units
    // takes 14.
    const auto [data, start] = FlatData::allocate(FlatTextAt + text.size() + 1);
    Q_CHECK_PTR(data);
    const quint64 stamp = m_stamp;
    const qsizetype size = text.size();
    std::memcpy(start + FlatStampAt, &stamp, sizeof stamp);
    std::memcpy(start + FlatSizeAt, &size, sizeof size);
    std::copy(text.utf16(), text.utf16() + size, start + FlatTextAt);
    start[FlatTextAt + size] = u'\0';
    // deref() answers false when the last reference is gone. If a returned string still holds the
    // block, that string frees it later.
    if (m_flat && !m_flat->deref())
        FlatData::deallocate(m_flat);
    // The block starts with one reference, which is now this person's and is given up here at the
    // next replacement or in the destructor.
    m_flat = data;
}

// Gives up only the person's own reference, so strings returned earlier outlive the person.
QCKPerson::~QCKPerson()
{
    if (m_flat && !m_flat->deref())
        FlatData::deallocate(m_flat);
}

QString QCKPerson::flatStringRepresentation() const
{
    QMutexLocker lock(&m_mutex);
    qsizetype size = 0;
    char16_t *text = keptFlatLocked(&size);
    if (!text) {
        // Written into a buffer kept by the thread, then copied at its size: a search makes the
        // texts of a whole book, one growing string each would be reallocated many times.
        thread_local QString buffer;
        // resize(0) keeps the memory already reserved, where clear() would free it and each person
        // would start growing the buffer again.
        buffer.resize(0);
        appendFlatLocked(*this, &buffer);
        keepFlatLocked(buffer);
        // Found this time: the block was stamped a moment ago with m_stamp, which cannot have
        // moved under the lock.
        text = keptFlatLocked(&size);
    }
    // Shares the kept block, as a copy of a kept string would.
    m_flat->ref();
    // The string takes over the reference added above without counting one itself. As the person
    // holds another, a caller that edits the string makes its own copy first and the kept text
    // stays as it is.
    return QString(QStringPrivate(static_cast<FlatData *>(m_flat), text, size));
}

// The text and the stamp are read under the same lock, so the answer belongs to exactly the text
// appended. A kept text is used when it is current, but none is stored here. Nothing is put
// between the appended text and what `text` held before; separating persons is up to the caller.
quint64 QCKPerson::appendFlatStringRepresentation(QString *text) const
{
    QMutexLocker lock(&m_mutex);
    qsizetype size = 0;
    if (const char16_t *kept = keptFlatLocked(&size)) {
        text->append(QStringView(kept, size));
    } else {
        // The texts of the person alone: the blanks between them depend on what came before.
        thread_local QString buffer;
        buffer.resize(0);
        appendFlatLocked(*this, &buffer);
        text->append(buffer);
    }
    return m_stamp;
}

// The show-as bits are one part of the flags, so they are masked before comparing. A person
// without flags is no company.
bool QCKPerson::isCompany() const
{
    const QVariant flags = valueForProperty(kABPersonFlags);
    return flags.isValid() && (flags.toLongLong() & kABShowAsMask) == kABShowAsCompany;
}

// A company without an organisation name gets an empty name here; its full name does not step in.
QString QCKPerson::displayName() const
{
    return isCompany() ? displayOrganizationName() : displayFullName();
}

QString QCKPerson::displayOrganizationName() const
{
    return valueForProperty(kABOrganizationProperty).toString();
}

QString QCKPerson::displayFullName() const
{
    return firstNameFirst ? displayFullNameStartingWithFirstName() : displayFullNameStartingWithName();
}

QString QCKPerson::displayFullNameStartingWithFirstName() const
{
    return joined({valueForProperty(kABFirstNameProperty).toString(), valueForProperty(kABMiddleNameProperty).toString(),
                   valueForProperty(kABLastNameProperty).toString()},
                  u' ');
}

// Not the plain reverse of a spoken name but a fixed order: "Ann", "M." and "Lee" give "Lee M.
// Ann".
QString QCKPerson::displayFullNameStartingWithName() const
{
    return joined({valueForProperty(kABLastNameProperty).toString(), valueForProperty(kABMiddleNameProperty).toString(),
                   valueForProperty(kABFirstNameProperty).toString()},
                  u' ');
}

QString QCKPerson::displayOrgNameWithFullName() const
{
    return beside(displayOrganizationName(), displayFullName());
}

QString QCKPerson::displayFullNameWithOrgName() const
{
    return beside(displayFullName(), displayOrganizationName());
}

// Sets the order and tells no one: names already read, and lists sorted by them, keep the old
// order until they are made again.
void QCKPerson::fullNameWithFirstAndLast(bool first)
{
    firstNameFirst = first;
}

bool QCKPerson::fullNameStartsWithFirstName()
{
    return firstNameFirst;
}

// Has to name each property that displayName and the methods below it read. One used there but
// left out here could rename a person without this saying so.
bool QCKPerson::isNameProperty(const QString &property)
{
    return property == kABFirstNameProperty || property == kABMiddleNameProperty || property == kABLastNameProperty
        || property == kABOrganizationProperty || property == kABPersonFlags;
}

void QCKPerson::setHtmlMode(bool htmlMode)
{
    pageMode = htmlMode;
}

bool QCKPerson::htmlMode()
{
    return pageMode;
}

// Parts are trimmed and empty lines dropped at the end, so an address with only a city gives a
// single line. The country code alone chooses the form, whatever the country's name; without a
// code the ZIP goes first and the state has its own line.
QString QCKPerson::prettyPrintFormattedAddress(const QVariantMap &address)
{
    const auto part = [&](const QString &key) { return address.value(key).toString().trimmed(); };
    const QString city = part(kABAddressCityKey);
    const QString state = part(kABAddressStateKey);
    const QString zip = part(kABAddressZIPKey);
    // Countries that write the state and the code after the city.
    static const QStringList cityFirst = {QStringLiteral("us"), QStringLiteral("ca"), QStringLiteral("au")};
    QStringList lines = {part(kABAddressStreetKey), part(kQCKAddressExtensionKey), part(kQCKAddressPostalBoxKey)};
    if (cityFirst.contains(part(kABAddressCountryCodeKey).toLower())) {
        const QString stateZip = joined({state, zip}, u' ');
        // When one side is empty, adding the two gives the other without a comma. With both:
        // "Springfield", "IL" and "62701" give "Springfield, IL 62701".
        lines.append(city.isEmpty() || stateZip.isEmpty() ? city + stateZip : city + QStringLiteral(", ") + stateZip);
    } else {
        // "10115" and "Berlin" give "10115 Berlin".
        lines.append(joined({zip, city}, u' '));
        lines.append(state);
    }
    lines.append(part(kABAddressCountryKey));
    return joined(lines, u'\n');
}

QByteArray QCKPerson::imageData() const
{
    return valueForProperty(kQCKImageDataProperty).toByteArray();
}

// Removing answers true even when there was no picture to remove.
bool QCKPerson::setImageData(const QByteArray &data)
{
    if (data.isEmpty()) {
        removeValueForProperty(kQCKImageDataProperty);
        return true;
    }
    return setValueForProperty(data, kQCKImageDataProperty);
}

QString QCKPerson::vCardRepresentationAsString() const
{
    QByteArray out;
    QCKVCardWriter::append(*this, false, out);
    return QString::fromUtf8(out);
}

QString QCKPerson::vCardRepresentationAsStringWithNote() const
{
    QByteArray out;
    QCKVCardWriter::append(*this, true, out);
    return QString::fromUtf8(out);
}

void QCKPerson::appendVCardRepresentation(QByteArray &out, bool withNote) const
{
    QCKVCardWriter::append(*this, withNote, out);
}

// A problem in one card does not discard the rest: each error is logged, and the people that were
// read are returned.
QList<QCKPersonPtr> QCKPerson::peopleFromVCardData(const QByteArray &data)
{
    QCKVCardReadResult result = QCKVCardReader::read(data);
    for (const QString &error : std::as_const(result.errors))
        Log::line(QStringLiteral("QCKPerson: peopleFromVCardData: %@"), error);
    return std::move(result.people);
}

void QCKPerson::createHtmlDisplayStringWithSharingWithReadOnlyWithProperties(bool sharing, bool readOnly,
                                                                             const QStringList &properties) const
{
    QCKPersonPage::write(*this, sharing, readOnly, properties);
}

void QCKPerson::removeURLs() const
{
    QCKPersonPage::remove(*this);
}

void QCKPerson::createLinklessHtmlDisplayString() const
{
    QCKPersonPage::writeLinkless(*this);
}

QUrl QCKPerson::personURLinklessOld() const
{
    return QCKPersonPage::linklessUrl(*this);
}

QUrl QCKPerson::personURLinklessNew() const
{
    return QCKPersonPage::linklessUrl(*this);
}

void QCKPerson::createHtmlLinklessDisplayStringWithPerson(const QCKPerson &added) const
{
    // The merged person is a temporary that lives until writeMerge has returned, so that function
    // may use the reference but not keep it.
    QCKPersonPage::writeMerge(*this, added, *mergeWithPerson(added));
}

QUrl QCKPerson::mergeURLWithPerson(const QCKPerson &added) const
{
    return QCKPersonPage::mergeUrl(*this, added);
}

// Works on a copy, so neither person changes. A value missing here is taken from `added`; where
// both have one, this person's stays, except that two lists are united. Phones "1" (home) merged
// with "1" (work) and "2" (work) give "1" (home) and "2" (work): entries match by value alone, and
// the label already here wins.
QCKPersonPtr QCKPerson::mergeWithPerson(const QCKPerson &added) const
{
    // The copy takes and releases this person's lock before the one of `added` is taken. The two
    // are never held together, so merges running in opposite directions cannot wait for each
    // other.
    const QCKPersonPtr merged = createWithQCKPerson(*this);
    Properties addedProperties;
    {
        QMutexLocker lock(&added.m_mutex);
        // Without unpacking, the list could lack the properties still held in stored form, and the
        // merge would miss them.
        added.unpackLocked();
        addedProperties = added.m_properties;
    }
    for (const Property &property : std::as_const(addedProperties)) {
        const QVariant mine = merged->valueForProperty(property.name);
        if (!mine.isValid()) {
            merged->setValueForProperty(property.value, property.name);
            continue;
        }
        // Only two lists can be united. For any other pair this person's value stands.
        if (mine.metaType() != QMetaType::fromType<QCKMultiValue>()
            || property.value.metaType() != QMetaType::fromType<QCKMultiValue>())
            continue;
        QCKMultiValue list = mine.value<QCKMultiValue>();
        const QCKMultiValue others = property.value.value<QCKMultiValue>();
        bool grew = false;
        for (int i = 0; i < others.count(); ++i) {
            bool present = false;
            // The list searched includes entries added in earlier rounds, so a value that `added`
            // holds twice comes in once.
            for (int j = 0; j < list.count() && !present; ++j)
                present = list.valueAtIndex(j) == others.valueAtIndex(i);
            if (!present) {
                list.addValue(others.valueAtIndex(i), others.labelAtIndex(i));
                grew = true;
            }
        }
        // A list that gained nothing is not set again.
        if (grew)
            merged->setValueForProperty(QVariant::fromValue(list), property.name);
    }
    return merged;
}

// Goes through the record's own methods for each change instead of swapping the property lists,
// first removing what `other` lacks and then setting all that it has.
void QCKPerson::replaceWithQCKPerson(const QCKPerson &other)
{
    if (&other == this)
        return;
    // A copy, so that the other person's lock is released before this one's is taken.
    Properties theirs;
    {
        QMutexLocker lock(&other.m_mutex);
        other.unpackLocked();
        theirs = other.m_properties;
    }
    // Only the names are gathered under the lock; the removals below change m_properties and could
    // not run while looping over it.
    QStringList mine;
    {
        QMutexLocker lock(&m_mutex);
        unpackLocked();
        for (const Property &property : std::as_const(m_properties))
            mine.append(property.name);
    }
    for (const QString &name : std::as_const(mine)) {
        const bool kept = std::any_of(theirs.cbegin(), theirs.cend(), [&](const Property &p) { return p.name == name; });
        if (!kept)
            removeValueForProperty(name);
    }
    for (const Property &property : std::as_const(theirs))
        setValueForProperty(property.value, property.name);
}

QUrl QCKPerson::personURL() const
{
    return QCKPersonPage::url(*this, false);
}

QUrl QCKPerson::personURLTrashed() const
{
    return QCKPersonPage::url(*this, true);
}

void QCKPerson::createHtmlCache()
{
    QCKPersonPage::createCache();
}

void QCKPerson::cleanHtmlCache()
{
    QCKPersonPage::cleanCache();
}

bool QCKPerson::csvExportContactsWithTemplateWithSeparatorToFile(const QList<QCKPersonPtr> &people, const QStringList &keys,
                                                                const QString &separator, const QString &path)
{
    return QCKContactExport::writeSeparatedText(people, keys, separator, path);
}
