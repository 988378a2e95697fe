/*
 * Turns a person into vCard lines at the end of the caller's array, with no second buffer for the
 * whole card. A Writer serves one card: its constructor notes the group names the kept lines
 * already use, then write() puts out the properties in a fixed order. A line is first composed
 * unfolded at the tail of the output; endLine() then folds it, ends it and moves m_lineStart on,
 * so a line has to be closed before the next begins. m_entries is shared scratch space, refilled
 * for one list after another.
 */
#include "Kits/QuillContactKit/QCKVCardWriter.h"

#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Kits/QuillContactKit/QCKRecordCodec.h"
#include "Kits/QuillContactKit/QCKVCardFormat.h"

#include <QStringEncoder>
#include <QTimeZone>
#include <QVarLengthArray>

#include <optional>

namespace {

using namespace QCKVCard;
using StoredValues = QCKRecordCodec::StoredValues;

// Counted without the CRLF: a line of 75 octets stays whole, one of 76 is folded.
constexpr qsizetype LineOctets = 75;

// Tells entries() where an entry's value lies: in its text, in its date, or spread over the
// members of an address.
enum class ValueKind { Text, Date, Address };

// Writes straight into the output's bytes; a line longer than 75 octets is folded once it ends.
class Writer
{
public:
    // Both arguments are kept as references and must outlive the Writer.
    Writer(const QCKPerson &person, QByteArray &out);
    void write(bool withNote);

private:
    // The raw overloads escape nothing, so they suit names, separators and values that are already
    // in their final form.
    void raw(QByteArrayView bytes) { m_out.append(bytes.data(), bytes.size()); }
    void raw(const QByteArray &bytes) { m_out.append(bytes); }
    void raw(const char *text) { m_out.append(text); }
    void raw(QStringView text); // in UTF-8
    void escaped(QByteArrayView utf8);
    void escaped(QStringView text);
    void endLine();
    void group(); // a new "itemN." prefix
    // The entries of a list property: `kind` says which labels TYPE carries (none: every label
    // goes in an X-ABLabel line); `fixedType` comes first on every entry.
    void entries(const QString &property, const char *name, std::optional<EntryKind> kind, const char *fixedType,
                 ValueKind valueKind);
    void text(const char *name, const QString &property);
    void names();

    const QCKPerson &m_person;
    const StoredValues m_stored;
    QByteArray &m_out;
    // An offset rather than a pointer, since the array may move as it grows.
    qsizetype m_lineStart;
    QVarLengthArray<QByteArray, 2> m_extraGroups; // group names of the kept lines, lower case
    // Runs on through the whole card, so two properties never share a group.
    int m_nextGroup = 1;
    StoredValues::Entries m_entries;
    // Two buffers, because the country code is still needed after the address parts have been
    // fetched through m_member.
    QByteArray m_country, m_member; // an address's values that are not texts, as texts
    // Stateless, so half a surrogate pair at the end of one text cannot join the start of the
    // next.
    QStringEncoder m_encoder{QStringEncoder::Utf8, QStringEncoder::Flag::Stateless};
};

Writer::Writer(const QCKPerson &person, QByteArray &out) : m_person(person), m_stored(person), m_out(out), m_lineStart(out.size())
{
    m_stored.entries(kQCKVCardExtrasProperty, &m_entries);
    for (const StoredValues::Entry &extra : m_entries) {
        const QByteArrayView line = extra.text;
        qsizetype end = 0;
        // Looks for the group's dot before the first ':' or ';' only: "item2.X-ABDATE:1.5" yields
        // "item2", while "NOTE:a.b" yields nothing.
        while (end < line.size() && line[end] != ':' && line[end] != ';')
            ++end;
        const qsizetype dot = line.first(end).indexOf('.');
        // Lower case to match what group() makes, so a kept "ITEM2." also blocks "item2". The name
        // is copied because m_entries is refilled later.
        if (dot > 0)
            m_extraGroups.append(line.first(dot).toByteArray().toLower());
    }
}

// \ , ; and line breaks (CR LF, CR, LF) escaped; the bytes of other characters never match.
void Writer::escaped(QByteArrayView utf8)
{
    const char *p = utf8.data();
    const char *const end = p + utf8.size();
    const char *run = p;
    for (; p != end; ++p) {
        const char c = *p;
        if (c != '\\' && c != ',' && c != ';' && c != '\r' && c != '\n')
            continue;
        // Unchanged bytes are copied a stretch at a time: `run` marks the first one not yet
        // written.
        m_out.append(run, p - run);
        if (c == '\r' || c == '\n') {
            // CR LF is one break: the LF is skipped here, or it would give a second \n.
            if (c == '\r' && p + 1 != end && p[1] == '\n')
                ++p;
            m_out.append("\\n", 2);
        } else {
            const char pair[2] = {'\\', c};
            m_out.append(pair, 2);
        }
        run = p + 1;
    }
    m_out.append(run, end - run);
}

void Writer::raw(QStringView text)
{
    // requiredSpace() is an upper bound; appendToBuffer() returns the end of what it wrote, and
    // the view stops there.
    QVarLengthArray<char, 256> utf8(m_encoder.requiredSpace(text.size()));
    raw(QByteArrayView(utf8.data(), m_encoder.appendToBuffer(utf8.data(), text)));
}

void Writer::escaped(QStringView text)
{
    QVarLengthArray<char, 256> utf8(m_encoder.requiredSpace(text.size()));
    escaped(QByteArrayView(utf8.data(), m_encoder.appendToBuffer(utf8.data(), text)));
}

// Folds at 75 octets: a continuation line is a blank and at most 74 more, and a character's
// bytes are never parted.
void Writer::endLine()
{
    if (m_out.size() - m_lineStart > LineOctets) {
        // A copy, because the folded form is written over the same place in m_out.
        const QByteArray line = m_out.sliced(m_lineStart);
        m_out.truncate(m_lineStart);
        const char *bytes = line.constData();
        qsizetype start = 0;
        qsizetype room = LineOctets;
        // A line of 200 ASCII bytes is cut into 75, 74 and 51; with the leading blank the later
        // two are 75 and 52 octets long.
        while (line.size() - start > room) {
            qsizetype cut = start + room;
            // Steps back while the next line would begin with a UTF-8 continuation byte: a
            // two-byte character at 74 and 75 moves the cut from 75 to 74. Stopping at start + 1
            // makes each round take at least one byte, so malformed text cannot loop forever.
            while (cut > start + 1 && (uchar(bytes[cut]) & 0xC0) == 0x80)
                --cut;
            m_out.append(bytes + start, cut - start);
            m_out.append("\r\n ", 3);
            start = cut;
            room = LineOctets - 1;
        }
        m_out.append(bytes + start, line.size() - start);
    }
    m_out.append("\r\n", 2);
    m_lineStart = m_out.size();
}

void Writer::group()
{
    QByteArray name;
    // With "item1" and "item2" among the kept lines, the first name given out is "item3".
    do
        name = "item" + QByteArray::number(m_nextGroup++);
    while (m_extraGroups.contains(name));
    raw(name);
    raw(".");
}

void Writer::entries(const QString &property, const char *name, std::optional<EntryKind> kind, const char *fixedType,
                     ValueKind valueKind)
{
    // Fills m_entries and returns the identifier of the primary entry, which is compared below.
    const QByteArrayView primary = m_stored.entries(property, &m_entries);
    for (const StoredValues::Entry &entry : m_entries) {
        const QUtf8StringView label(entry.label);
        // No value means the label needs an X-ABLabel line; a list, even an empty one, means it
        // does not.
        const std::optional<QList<QByteArray>> labelTypes = kind ? typesForLabel(*kind, label) : std::nullopt;
        const bool pref = m_entries.size() > 1 && entry.identifier == primary;
        const QByteArrayView country = StoredValues::member(entry, kABAddressCountryCodeKey, &m_country);
        const qsizetype groupStart = m_out.size();
        if (!labelTypes || !country.isEmpty())
            group();
        const QByteArrayView groupName(m_out.constData() + groupStart, m_out.size() - groupStart); // with its dot
        // Copied before more is appended, since growth of m_out can leave the view dangling. It is
        // empty when group() was not called.
        const QByteArray groupPrefix = groupName.toByteArray();
        raw(name);
        // The first type opens the parameter and later ones follow a comma, as in
        // "EMAIL;TYPE=INTERNET,PREF:". With no type at all, the parameter is left out.
        const char *separator = ";TYPE=";
        const auto type = [&](QByteArrayView value) {
            raw(separator);
            raw(value);
            separator = ",";
        };
        if (fixedType)
            type(fixedType);
        if (labelTypes) {
            for (const QByteArray &labelType : *labelTypes)
                type(labelType);
        }
        if (pref)
            type("PREF");
        raw(":");
        switch (valueKind) {
        case ValueKind::Text:
            escaped(entry.text);
            break;
        case ValueKind::Date:
            // Read in UTC, so the day does not depend on the machine's time zone.
            if (entry.date)
                escaped(textForDate(QDateTime::fromMSecsSinceEpoch(*entry.date, QTimeZone::utc())));
            break;
        case ValueKind::Address: {
            bool first = true;
            // The position gives each part its meaning, so empty parts still get their semicolon.
            // Separators go out raw and parts escaped, which keeps a ';' inside a street from
            // starting a new part.
            for (const QString *key : {&kQCKAddressPostalBoxKey, &kQCKAddressExtensionKey, &kABAddressStreetKey, &kABAddressCityKey,
                                       &kABAddressStateKey, &kABAddressZIPKey, &kABAddressCountryKey}) {
                if (!first)
                    raw(";");
                first = false;
                escaped(StoredValues::member(entry, *key, &m_member));
            }
            break;
        }
        }
        endLine();
        if (!labelTypes) {
            raw(groupPrefix);
            raw("X-ABLabel:");
            // The marks around a standard label are written raw; only the label between them is
            // escaped.
            if (isStandardLabel(label)) {
                raw("_$!<");
                escaped(entry.label);
                raw(">!$_");
            } else {
                escaped(entry.label);
            }
            endLine();
        }
        // groupPrefix is filled here, as a country code alone is enough to open a group above.
        if (!country.isEmpty()) {
            raw(groupPrefix);
            raw("X-ABADR:");
            escaped(country);
            endLine();
        }
    }
}

// `name` goes out unescaped and may carry parameters, as "URL;TYPE=WORK" does. An empty value
// writes no line.
void Writer::text(const char *name, const QString &property)
{
    const QByteArrayView value = m_stored.text(property);
    if (value.isEmpty())
        return;
    raw(name);
    raw(":");
    escaped(value);
    endLine();
}

void Writer::names()
{
    // The names and the organisation are columns of the person; the others are stored values.
    raw("N:");
    bool first = true;
    // All five parts are written even when empty: last name Doe and first name Ann alone give
    // "N:Doe;Ann;;;".
    for (const QString *property : {&kABLastNameProperty, &kABFirstNameProperty, &kABMiddleNameProperty}) {
        if (!first)
            raw(";");
        first = false;
        escaped(m_person.valueForProperty(*property).toString());
    }
    for (const QString *property : {&kABTitleProperty, &kABSuffixProperty}) {
        raw(";");
        escaped(m_stored.text(*property));
    }
    endLine();
    raw("FN:");
    escaped(m_person.displayName());
    endLine();
    text("NICKNAME", kABNicknameProperty);
    text("X-MAIDENNAME", kABMaidenNameProperty);
    text("X-PHONETIC-FIRST-NAME", kABFirstNamePhoneticProperty);
    text("X-PHONETIC-MIDDLE-NAME", kABMiddleNamePhoneticProperty);
    text("X-PHONETIC-LAST-NAME", kABLastNamePhoneticProperty);
    const QString organization = m_person.valueForProperty(kABOrganizationProperty).toString();
    const QByteArrayView units[] = {m_stored.text(kABDepartmentProperty), m_stored.text(kQCKUnitTwoProperty),
                                    m_stored.text(kQCKUnitThreeProperty)};
    // Drops empty units at the end but keeps gaps: an empty department before a second unit "Lab"
    // gives "ORG:Name;;Lab".
    qsizetype last = std::size(units);
    while (last > 0 && units[last - 1].isEmpty())
        --last;
    if (last > 0 || !organization.isEmpty()) {
        raw("ORG:");
        escaped(organization);
        for (qsizetype i = 0; i < last; ++i) {
            raw(";");
            escaped(units[i]);
        }
        endLine();
    }
    text("TITLE", kABJobTitleProperty);
}

void Writer::write(bool withNote)
{
    raw("BEGIN:VCARD");
    endLine();
    raw("VERSION:3.0");
    endLine();
    names();
    entries(kABEmailProperty, "EMAIL", EntryKind::Email, "INTERNET", ValueKind::Text);
    entries(kABPhoneProperty, "TEL", EntryKind::Phone, nullptr, ValueKind::Text);
    entries(kABAddressProperty, "ADR", EntryKind::Address, nullptr, ValueKind::Address);
    text("URL", kABHomePageProperty);
    text("URL;TYPE=WORK", kQCKHomepageWorkProperty);
    entries(kABURLsProperty, "URL", std::nullopt, nullptr, ValueKind::Text);
    for (const InstantService &service : instantServices())
        entries(*service.property, service.vCardName, EntryKind::Instant, nullptr, ValueKind::Text);
    entries(kABRelatedNamesProperty, "X-ABRELATEDNAMES", std::nullopt, nullptr, ValueKind::Text);
    // Tests for presence, not for zero: 0 is 1 January 1970, a valid birthday.
    if (const std::optional<qint64> birthday = m_stored.date(kABBirthdayProperty)) {
        raw("BDAY:");
        escaped(textForDate(QDateTime::fromMSecsSinceEpoch(*birthday, QTimeZone::utc())));
        endLine();
    }
    entries(kABOtherDatesProperty, "X-ABDATE", std::nullopt, nullptr, ValueKind::Date);
    for (const KitText &kit : kitTexts())
        text(kit.vCardName, *kit.property);
    if (withNote)
        text("NOTE", kABNoteProperty);
    if (const QByteArrayView image = m_stored.data(kQCKImageDataProperty); !image.isEmpty()) {
        // Wraps the stored bytes without copying them, so `picture` must not outlive them.
        const QByteArray picture = QByteArray::fromRawData(image.data(), image.size());
        const QByteArray type = imageType(picture);
        raw("PHOTO;ENCODING=b");
        if (!type.isEmpty()) {
            raw(";TYPE=");
            raw(type);
        }
        raw(":");
        // Base64 has none of the characters that need escaping; endLine() folds the one long line.
        raw(picture.toBase64());
        endLine();
    }
    if (m_person.isCompany()) {
        raw("X-ABShowAs:COMPANY");
        endLine();
    }
    // Fetched again, since the lists written above have replaced what the constructor read.
    m_stored.entries(kQCKVCardExtrasProperty, &m_entries);
    for (const StoredValues::Entry &extra : m_entries) {
        // Kept lines are one line each, whoever stored them.
        const char *p = extra.text.data();
        const char *const end = p + extra.text.size();
        const char *run = p;
        // Kept lines are already in vCard form, and escaped() would double their backslashes. Only
        // real line breaks are replaced, as one would end the line and turn its rest into another
        // property.
        for (; p != end; ++p) {
            if (*p != '\r' && *p != '\n')
                continue;
            m_out.append(run, p - run);
            if (*p == '\r' && p + 1 != end && p[1] == '\n')
                ++p;
            m_out.append("\\n", 2);
            run = p + 1;
        }
        m_out.append(run, end - run);
        endLine();
    }
    raw("UID:");
    raw(m_person.uniqueId());
    endLine();
    raw("END:VCARD");
    endLine();
}

} // namespace

// Bytes already in `out` stay as they are, so cards can be appended one after another.
void QCKVCardWriter::append(const QCKPerson &person, bool withNote, QByteArray &out)
{
    Writer(person, out).write(withNote);
}
