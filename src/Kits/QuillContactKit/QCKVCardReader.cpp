#include "Kits/QuillContactKit/QCKVCardReader.h"

#include "Kits/QuillContactKit/QCKProperties.h"
#include "Kits/QuillContactKit/QCKRecordCodec.h"
#include "Kits/QuillContactKit/QCKVCardFormat.h"
#include "Kits/QuillContactKit/QCKVCardLines.h"
#include "Platform/Clock.h"
#include "Platform/TextEncoding.h"

#include <QHash>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <climits>
#include <functional>
#include <optional>
#include <vector>

namespace {

using namespace QCKVCard;

// Past this many, problems are only counted: a file of junk must not flood the log.
constexpr int MaxErrors = 100;

template <typename Predicate>
bool every(QByteArrayView text, Predicate predicate)
{
    return std::all_of(text.begin(), text.end(), predicate);
}

bool isBase64Character(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' || c == '=';
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// "=XX" becomes its byte; an "=" that starts no such pair stays as it is.
QByteArray decodedQuotedPrintable(const QByteArray &text)
{
    if (!text.contains('='))
        return text;
    QByteArray bytes(text.size(), Qt::Uninitialized);
    char *out = bytes.data();
    const char *in = text.constData();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char c = in[i];
        int high = 0, low = 0;
        if (c == '=' && i + 2 < size && (high = hexDigit(in[i + 1])) >= 0 && (low = hexDigit(in[i + 2])) >= 0) {
            *out++ = char(high * 16 + low);
            i += 2;
        } else {
            *out++ = c;
        }
    }
    bytes.truncate(out - bytes.constData());
    return bytes;
}

// Base64 with any blanks and line breaks in it; nothing when it is not valid base64.
std::optional<QByteArray> decodedBase64(QByteArrayView text)
{
    QByteArray clean(text.size(), Qt::Uninitialized);
    char *out = clean.data();
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
            continue;
        if (!isBase64Character(c))
            return std::nullopt;
        *out++ = c;
    }
    clean.truncate(out - clean.constData());
    // Padding only at the end, and never a lone character after the last full group.
    qsizetype data = clean.size();
    while (data > 0 && clean[data - 1] == '=')
        --data;
    if (clean.size() - data > 2 || QByteArrayView(clean).first(data).contains('=') || data % 4 == 1)
        return std::nullopt;
    auto decoded = QByteArray::fromBase64Encoding(std::move(clean), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return std::move(*decoded);
}

bool isAscii(const QByteArray &bytes)
{
    return every(bytes, [](char c) { return uchar(c) < 0x80; });
}

// The text of a value's bytes in its character set: UTF-8 unless it names another. Bytes
// that are not valid UTF-8 and name no character set come from the writer's own code page,
// most often Windows-1252. Nothing is dropped: what cannot be read as named is read as
// Latin-1 (or with U+FFFD for a broken UTF-8 sequence), and `problem` says so.
QString decodedText(const QByteArray &bytes, const QByteArray &charset, QString *problem)
{
    if (isAscii(bytes))
        return QString::fromLatin1(bytes);
    const QByteArray name = charset.toUpper();
    if (name.isEmpty() || name == "UTF-8" || name == "UTF8") {
        // A value is not the start of a file: a U+FEFF in it is text, not a mark to drop.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        const QString text = utf8(bytes);
        if (!utf8.hasError())
            return text;
        if (!name.isEmpty()) {
            *problem = QStringLiteral("the text is not valid UTF-8 and its broken bytes are shown as \uFFFD");
            return text;
        }
        const Expected<QString> windows = TextEncoding::decode(bytes, TextEncoding::WindowsLatin1);
        return windows ? windows.value() : QString::fromLatin1(bytes);
    }
    const Expected<QString> text = TextEncoding::decodeCharset(bytes, QString::fromLatin1(charset));
    if (text)
        return text.value();
    *problem = text.error() + QStringLiteral("; the text is read as Latin-1");
    return QString::fromLatin1(bytes);
}

// Undoes the backslash escapes: \n, \, \; \: and \\ in every version. 3.0 and 4.0 drop the
// backslash of any other character; 2.1 keeps it, as its values may hold plain backslashes.
QString unescaped(QStringView text, bool v21)
{
    if (!text.contains(u'\\'))
        return text.toString();
    // Never longer than the text: written in place, then cut to its length.
    QString plain(text.size(), Qt::Uninitialized);
    QChar *out = plain.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\\' || i + 1 == text.size()) {
            *out++ = c;
            continue;
        }
        const QChar next = text[++i];
        if (next == u'n' || next == u'N') {
            *out++ = u'\n';
        } else if (next == u'\\' || next == u',' || next == u';' || next == u':' || !v21) {
            *out++ = next;
        } else {
            *out++ = c;
            *out++ = next;
        }
    }
    plain.truncate(out - plain.constData());
    return plain;
}

using Parts = QVarLengthArray<QString, 8>;

// The parts of a structured value (N, ADR, ORG) at each unescaped `separator`, unescaped.
Parts components(const QString &text, QChar separator, bool v21)
{
    Parts parts;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\\')
            ++i;
        else if (text[i] == separator) {
            parts.append(unescaped(QStringView(text).mid(start, i - start), v21));
            start = i + 1;
        }
    }
    parts.append(unescaped(QStringView(text).mid(start), v21));
    return parts;
}

// The same text when it has no backslash (most values), shared rather than copied.
QString unescaped(const QString &text, bool v21)
{
    return text.contains(u'\\') ? unescaped(QStringView(text), v21) : text;
}

// Whether no part holds more than blanks.
bool allBlank(const Parts &parts)
{
    return std::all_of(parts.cbegin(), parts.cend(), [](const QString &part) { return part.trimmed().isEmpty(); });
}

// A few values by key, found by walking them: a card has a handful of each.
template <typename Key, typename Value, int Prealloc>
class SmallMap
{
public:
    const Value *find(const Key &key) const
    {
        const auto it = std::find_if(m_items.cbegin(), m_items.cend(), [&key](const auto &item) { return item.first == key; });
        return it != m_items.cend() ? &it->second : nullptr;
    }
    Value value(const Key &key) const
    {
        const Value *found = find(key);
        return found ? *found : Value();
    }
    Value &operator[](const Key &key)
    {
        const auto it = std::find_if(m_items.begin(), m_items.end(), [&key](const auto &item) { return item.first == key; });
        if (it != m_items.end())
            return it->second;
        m_items.append({key, Value()});
        return m_items.last().second;
    }
    void insert(const Key &key, Value value) { (*this)[key] = std::move(value); }
    bool contains(const Key &key) const { return find(key) != nullptr; }
    auto begin() const { return m_items.cbegin(); }
    auto end() const { return m_items.cend(); }

private:
    QVarLengthArray<std::pair<Key, Value>, Prealloc> m_items;
};

// Group names in lower case: most are written so, and are then shared rather than copied.
QByteArray lowerCase(const QByteArray &group)
{
    return std::any_of(group.begin(), group.end(), [](char c) { return c >= 'A' && c <= 'Z'; }) ? group.toLower() : group;
}

// Entries of a list property, in their order; the first of the most preferred is the primary one.
template <typename Value>
struct Entries
{
    struct Entry
    {
        QString label;
        Value value;
    };
    QVarLengthArray<Entry, 2> entries;
    qsizetype primary = 0;
    int primaryRank = INT_MAX;

    bool isEmpty() const { return entries.isEmpty(); }
    void add(Value value, const QString &label, int rank)
    {
        if (rank < primaryRank) {
            primaryRank = rank;
            primary = qsizetype(entries.size());
        }
        entries.append(Entry{label, std::move(value)});
    }
};

// An address's texts, by the keys below; empty ones are left out.
struct Address
{
    static constexpr int PostalBox = 0, Extension = 1, Street = 2, City = 3, State = 4, ZIP = 5, Country = 6, CountryCode = 7;
    QString parts[8];
};

const QString *const AddressKeys[] = {&kQCKAddressPostalBoxKey, &kQCKAddressExtensionKey, &kABAddressStreetKey, &kABAddressCityKey,
                                      &kABAddressStateKey,      &kABAddressZIPKey,        &kABAddressCountryKey, &kABAddressCountryCodeKey};

// The parts in the order of their keys, as a dictionary keeps them.
const std::array<int, 8> &addressOrder()
{
    static const std::array<int, 8> order = [] {
        std::array<int, 8> order{0, 1, 2, 3, 4, 5, 6, 7};
        std::sort(order.begin(), order.end(), [](int a, int b) { return *AddressKeys[a] < *AddressKeys[b]; });
        return order;
    }();
    return order;
}

using Stored = QCKRecordCodec::StoredForm;

void write(Stored &stored, const QString &property, const Entries<QString> &list)
{
    if (list.isEmpty())
        return;
    stored.list(property, list.entries.size(), list.primary);
    for (const auto &entry : list.entries)
        stored.textEntry(entry.label, entry.value);
}

void write(Stored &stored, const QString &property, const Entries<qint64> &list)
{
    if (list.isEmpty())
        return;
    stored.list(property, list.entries.size(), list.primary);
    for (const auto &entry : list.entries)
        stored.dateEntry(entry.label, entry.value);
}

void write(Stored &stored, const QString &property, const Entries<Address> &list)
{
    if (list.isEmpty())
        return;
    stored.list(property, list.entries.size(), list.primary);
    for (const auto &entry : list.entries) {
        const QString(&parts)[8] = entry.value.parts;
        stored.dictionaryEntry(entry.label, std::count_if(std::begin(parts), std::end(parts), [](const QString &p) { return !p.isEmpty(); }));
        for (const int part : addressOrder()) {
            if (!parts[part].isEmpty())
                stored.member(*AddressKeys[part], parts[part]);
        }
    }
}

// The name a kept line is written under. A card has one N: another one (phones write two) is
// kept under a name of the kit's own, so that the written card still has one.
QByteArray keptName(const ContentLine &line)
{
    return hasName(line.name, "N") ? QByteArrayLiteral("X-QCK-N") : line.name;
}

// Turns the lines of one card into a person.
class CardReader
{
public:
    CardReader(const Card &card, bool unicode, std::function<void(const QString &)> report)
        : m_card(card), m_unicode(unicode), m_report(std::move(report))
    {
    }

    // Null when the card holds nothing to keep. The person is made by `codec`, its values written
    // in `stored`.
    QCKPersonPtr person(QCKRecordCodec &codec, QCKRecordCodec::StoredForm &stored, qint64 modified);

    // Fills the person from a line, or answers false when the line is kept for the writer.
    using Mapper = bool (CardReader::*)(const ContentLine &line);

private:
    static const QHash<QByteArray, Mapper> &mappers();
    static const QHash<QByteArray, const QString *> &singleTexts();
    bool map(const ContentLine &line);
    bool mapSaidAgain(const ContentLine &line);
    bool mapFullName(const ContentLine &line);
    bool mapSingleText(const ContentLine &line);
    bool mapNickname(const ContentLine &line);
    bool mapNote(const ContentLine &line);
    bool mapBirthday(const ContentLine &line);
    bool mapEmailOrPhone(const ContentLine &line);
    bool mapShowAs(const ContentLine &line);
    bool mapName(const ContentLine &line);
    bool mapOrganization(const ContentLine &line);
    bool mapUrl(const ContentLine &line);
    bool mapPhoto(const ContentLine &line);
    bool mapInstant(const ContentLine &line);
    bool mapRelatedName(const ContentLine &line);
    bool mapDate(const ContentLine &line);
    bool mapAddress(const ContentLine &line);
    void takeNameFromFullName();
    std::optional<QString> extraLine(const ContentLine &line);

    void error(const ContentLine &line, const QString &text)
    {
        m_report(QStringLiteral("card %1, line %2: %3").arg(m_card.index).arg(line.line).arg(text));
    }
    std::optional<QByteArray> bytes(const ContentLine &line);
    QString text(const ContentLine &line); // decoded, still escaped
    QString plainText(const ContentLine &line) { return unescaped(text(line), m_v21).trimmed(); }
    QString groupLabel(const ContentLine &line) const
    {
        return line.group.isEmpty() ? QString() : m_groupLabels.value(lowerCase(line.group));
    }
    QString label(const ContentLine &line, EntryKind kind) const
    {
        const QString label = groupLabel(line);
        return label.isEmpty() ? labelForTypes(kind, line.types()) : label;
    }

    const Card &m_card;
    const bool m_unicode;
    std::function<void(const QString &)> m_report;
    bool m_v21 = false;
    SmallMap<QByteArray, QString, 4> m_groupLabels;    // by group, lower case
    SmallMap<QByteArray, QString, 4> m_groupCountries; // X-ABADR, by group

    SmallMap<const QString *, QString, 16> m_texts; // single texts, by property
    bool m_haveName = false;
    bool m_haveOrganization = false;
    QString m_fullName;
    QString m_note;
    std::optional<qint64> m_birthday; // ms since the epoch
    QByteArray m_image;
    bool m_company = false;
    Entries<QString> m_emails, m_phones, m_urls, m_relatedNames;
    Entries<Address> m_addresses;
    Entries<qint64> m_dates;
    SmallMap<const QString *, Entries<QString>, 2> m_instants;
};

std::optional<QByteArray> CardReader::bytes(const ContentLine &line)
{
    switch (line.encoding) {
    case Encoding::QuotedPrintable:
        return decodedQuotedPrintable(line.value);
    case Encoding::Base64:
        return decodedBase64(line.value);
    case Encoding::Plain:
        break;
    }
    return line.value;
}

QString CardReader::text(const ContentLine &line)
{
    const Encoding encoding = line.encoding;
    // Most values are UTF-8 as written, in no other character set and without a line break:
    // read straight, as the general way below reads them. A value starting with a byte-order
    // mark takes that way, which keeps the mark as a character.
    if (encoding == Encoding::Plain) {
        const QByteArray &value = line.value;
        if (!value.contains('\r') && !value.startsWith("\xEF\xBB\xBF") && QByteArrayView(value).isValidUtf8()
            && (m_unicode || line.param("CHARSET").isEmpty()))
            return QString::fromUtf8(value);
    }
    std::optional<QByteArray> raw = bytes(line);
    if (!raw) {
        error(line, QStringLiteral("the value is not valid base64 and is read as it stands"));
        raw = line.value;
    }
    // Data that came as UTF-16 (or with a UTF-8 mark) is UTF-8 now, whatever a value says;
    // only bytes inside an encoded value are in the named character set.
    const QByteArray charset = m_unicode && encoding == Encoding::Plain ? QByteArray() : line.param("CHARSET");
    QString problem;
    QString text = decodedText(*raw, charset, &problem);
    if (!problem.isEmpty())
        error(line, problem);
    if (text.contains(u'\r')) {
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        text.replace(u'\r', u'\n');
    }
    return text;
}

QCKPersonPtr CardReader::person(QCKRecordCodec &codec, Stored &stored, qint64 modified)
{
    const QList<ContentLine> &lines = m_card.lines;
    for (const ContentLine &line : lines) {
        if (hasName(line.name, "VERSION") && !m_v21)
            m_v21 = line.value.trimmed().startsWith("2.");
    }
    for (const ContentLine &line : lines) {
        if (line.group.isEmpty())
            continue;
        if (hasName(line.name, "X-ABLABEL"))
            m_groupLabels.insert(lowerCase(line.group), labelFromABLabel(plainText(line)));
        else if (hasName(line.name, "X-ABADR"))
            m_groupCountries.insert(lowerCase(line.group), plainText(line).toLower());
    }

    // The lines kept for the writer, in their order; a group's label goes with the lines it names.
    std::vector<std::optional<QString>> kept(lines.size());
    SmallMap<QByteArray, bool, 4> keptGroups;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (map(lines[i]))
            continue;
        kept[i] = extraLine(lines[i]);
        if (kept[i] && !lines[i].group.isEmpty())
            keptGroups.insert(lowerCase(lines[i].group), true);
    }
    Entries<QString> extras;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const ContentLine &line = lines[i];
        if (!kept[i] && (hasName(line.name, "X-ABLABEL") || hasName(line.name, "X-ABADR")) && keptGroups.contains(lowerCase(line.group)))
            kept[i] = extraLine(line);
        if (kept[i])
            extras.add(std::move(*kept[i]), QString::fromLatin1(keptName(line)), INT_MAX);
    }
    takeNameFromFullName();

    AddressBookRow columns;
    QString AddressBookRow::*const columnFields[] = {&AddressBookRow::firstName, &AddressBookRow::middleName, &AddressBookRow::lastName,
                                                      &AddressBookRow::organization};
    const QString *const columnProperties[] = {&kABFirstNameProperty, &kABMiddleNameProperty, &kABLastNameProperty, &kABOrganizationProperty};
    bool any = false;
    for (const auto &[property, value] : m_texts) {
        if (value.isEmpty())
            continue;
        any = true;
        const auto column = std::find(std::begin(columnProperties), std::end(columnProperties), property);
        if (column != std::end(columnProperties))
            columns.*columnFields[column - std::begin(columnProperties)] = value;
        else
            stored.text(*property, value);
    }
    if (!m_note.isEmpty())
        stored.text(kABNoteProperty, m_note);
    if (m_birthday)
        stored.date(kABBirthdayProperty, *m_birthday);
    if (!m_image.isEmpty())
        stored.data(kQCKImageDataProperty, m_image);
    if (m_company)
        columns.personFlags = kABShowAsCompany;
    write(stored, kABEmailProperty, m_emails);
    write(stored, kABPhoneProperty, m_phones);
    write(stored, kABAddressProperty, m_addresses);
    write(stored, kABURLsProperty, m_urls);
    write(stored, kABRelatedNamesProperty, m_relatedNames);
    write(stored, kABOtherDatesProperty, m_dates);
    for (const InstantService &service : instantServices()) {
        if (const Entries<QString> *entries = m_instants.find(service.property))
            write(stored, *service.property, *entries);
    }
    write(stored, kQCKVCardExtrasProperty, extras);
    if (!any && !m_company && stored.isEmpty())
        return QCKPersonPtr();
    return codec.person(columns, stored, modified);
}

// Which code fills the person from a line, by the line's name: one look-up per line.
const QHash<QByteArray, CardReader::Mapper> &CardReader::mappers()
{
    static const QHash<QByteArray, Mapper> table = [] {
        QHash<QByteArray, Mapper> table;
        // Said again by the writer, or naming the card in another program's store.
        for (const char *name : {"VERSION", "UID", "REV", "PRODID", "X-ABUID", "X-ABLABEL", "X-ABADR"})
            table.insert(name, &CardReader::mapSaidAgain);
        table.insert("FN", &CardReader::mapFullName);
        table.insert("N", &CardReader::mapName);
        table.insert("ORG", &CardReader::mapOrganization);
        for (auto it = singleTexts().cbegin(); it != singleTexts().cend(); ++it)
            table.insert(it.key(), &CardReader::mapSingleText);
        table.insert("NICKNAME", &CardReader::mapNickname);
        table.insert("NOTE", &CardReader::mapNote);
        table.insert("BDAY", &CardReader::mapBirthday);
        table.insert("EMAIL", &CardReader::mapEmailOrPhone);
        table.insert("TEL", &CardReader::mapEmailOrPhone);
        table.insert("ADR", &CardReader::mapAddress);
        table.insert("URL", &CardReader::mapUrl);
        table.insert("PHOTO", &CardReader::mapPhoto);
        table.insert("X-ABSHOWAS", &CardReader::mapShowAs);
        for (const char *name : {"IMPP", "X-GTALK", "X-GOOGLE-TALK"})
            table.insert(name, &CardReader::mapInstant);
        for (const InstantService &service : instantServices())
            table.insert(service.vCardName, &CardReader::mapInstant);
        for (const char *name : {"X-ABRELATEDNAMES", "RELATED", "X-SPOUSE", "X-EVOLUTION-SPOUSE", "X-MANAGER", "X-EVOLUTION-MANAGER",
                                 "X-ASSISTANT", "X-EVOLUTION-ASSISTANT"})
            table.insert(name, &CardReader::mapRelatedName);
        for (const char *name : {"X-ABDATE", "ANNIVERSARY", "X-ANNIVERSARY", "X-EVOLUTION-ANNIVERSARY"})
            table.insert(name, &CardReader::mapDate);
        return table;
    }();
    return table;
}

// The properties of single texts by their line's name.
const QHash<QByteArray, const QString *> &CardReader::singleTexts()
{
    static const QHash<QByteArray, const QString *> table = [] {
        QHash<QByteArray, const QString *> table = {
            {"TITLE", &kABJobTitleProperty},
            {"X-MAIDENNAME", &kABMaidenNameProperty},
            {"X-PHONETIC-FIRST-NAME", &kABFirstNamePhoneticProperty},
            {"X-PHONETIC-MIDDLE-NAME", &kABMiddleNamePhoneticProperty},
            {"X-PHONETIC-LAST-NAME", &kABLastNamePhoneticProperty},
        };
        for (const KitText &kit : kitTexts())
            table.insert(kit.vCardName, kit.property);
        return table;
    }();
    return table;
}

bool CardReader::map(const ContentLine &line)
{
    const Mapper mapper = mappers().value(line.name);
    return mapper && (this->*mapper)(line);
}

bool CardReader::mapSaidAgain(const ContentLine &)
{
    return true;
}

bool CardReader::mapFullName(const ContentLine &line)
{
    if (m_fullName.isEmpty())
        m_fullName = plainText(line);
    return true;
}

bool CardReader::mapSingleText(const ContentLine &line)
{
    const QString *property = singleTexts().value(line.name);
    if (!m_texts.value(property).isEmpty())
        return false;
    m_texts.insert(property, plainText(line));
    return true;
}

bool CardReader::mapNickname(const ContentLine &line)
{
    if (!m_texts.value(&kABNicknameProperty).isEmpty())
        return false;
    QStringList names;
    for (const QString &part : components(text(line), u',', m_v21)) {
        if (!part.trimmed().isEmpty())
            names.append(part.trimmed());
    }
    m_texts.insert(&kABNicknameProperty, names.join(QLatin1String(", ")));
    return true;
}

bool CardReader::mapNote(const ContentLine &line)
{
    const QString note = unescaped(text(line), m_v21);
    if (!note.isEmpty())
        m_note += (m_note.isEmpty() ? QString() : QStringLiteral("\n")) + note;
    return true;
}

bool CardReader::mapBirthday(const ContentLine &line)
{
    const std::optional<qint64> date = msecsFromDateText(plainText(line));
    if (!date)
        return false;
    if (!m_birthday)
        m_birthday = *date;
    return *date == *m_birthday;
}

bool CardReader::mapEmailOrPhone(const ContentLine &line)
{
    QString value = plainText(line);
    const bool phone = hasName(line.name, "TEL");
    if (phone && line.param("VALUE").toLower() == "uri" && value.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive))
        value = value.mid(4).trimmed();
    if (!value.isEmpty())
        (phone ? m_phones : m_emails).add(value, label(line, phone ? EntryKind::Phone : EntryKind::Email), line.preference());
    return true;
}

bool CardReader::mapShowAs(const ContentLine &line)
{
    m_company = m_company || plainText(line).compare(QLatin1String("COMPANY"), Qt::CaseInsensitive) == 0;
    return true;
}

bool CardReader::mapName(const ContentLine &line)
{
    if (m_haveName)
        return false;
    const Parts parts = components(text(line), u';', m_v21);
    // An empty name ("N:;;;;", which 3.0 asks every card to have) leaves the place to another.
    m_haveName = !allBlank(parts);
    const QString *properties[] = {&kABLastNameProperty, &kABFirstNameProperty, &kABMiddleNameProperty, &kABTitleProperty,
                                   &kABSuffixProperty};
    for (qsizetype i = 0; i < 5 && i < parts.size(); ++i)
        m_texts.insert(properties[i], parts[i].trimmed());
    return true;
}

bool CardReader::mapOrganization(const ContentLine &line)
{
    if (m_haveOrganization)
        return false;
    const Parts units = components(text(line), u';', m_v21);
    m_haveOrganization = !allBlank(units);
    if (!m_haveOrganization)
        return true;
    QStringList parts(units.cbegin(), units.cend());
    for (QString &part : parts)
        part = part.trimmed();
    // Units past the fourth have no property of their own: they join the last one.
    if (parts.size() > 4) {
        QStringList last = parts.mid(3);
        last.removeAll(QString());
        parts = parts.mid(0, 3) << last.join(QLatin1String(", "));
    }
    const QString *properties[] = {&kABOrganizationProperty, &kABDepartmentProperty, &kQCKUnitTwoProperty, &kQCKUnitThreeProperty};
    for (qsizetype i = 0; i < parts.size(); ++i)
        m_texts.insert(properties[i], parts[i]);
    return true;
}

bool CardReader::mapAddress(const ContentLine &line)
{
    const Parts parts = components(text(line), u';', m_v21);
    // PO box, extended address, street, city, region, postal code, country; Google adds the
    // whole address once more as an eighth part, which is left out.
    Address address;
    bool empty = true;
    for (qsizetype i = 0; i < 7 && i < parts.size(); ++i) {
        address.parts[i] = parts[i].trimmed();
        empty = empty && address.parts[i].isEmpty();
    }
    if (empty)
        return true;
    if (!line.group.isEmpty())
        address.parts[Address::CountryCode] = m_groupCountries.value(lowerCase(line.group));
    m_addresses.add(std::move(address), label(line, EntryKind::Address), line.preference());
    return true;
}

bool CardReader::mapUrl(const ContentLine &line)
{
    const QString url = plainText(line);
    if (url.isEmpty())
        return true;
    // The first plain (or home-page) address is the home page, the first work one the work
    // home page; the others are kept in the list of web addresses.
    const QString named = groupLabel(line);
    const Types types = line.types();
    if (named.isEmpty() && types.contains("WORK") && m_texts.value(&kQCKHomepageWorkProperty).isEmpty()) {
        m_texts.insert(&kQCKHomepageWorkProperty, url);
        return true;
    }
    if ((named == HomePageLabel || (named.isEmpty() && !types.contains("WORK"))) && m_texts.value(&kABHomePageProperty).isEmpty()) {
        m_texts.insert(&kABHomePageProperty, url);
        return true;
    }
    m_urls.add(url, named.isEmpty() ? labelForTypes(EntryKind::Address, types) : named, line.preference());
    return true;
}

bool CardReader::mapPhoto(const ContentLine &line)
{
    if (!m_image.isEmpty())
        return false;
    std::optional<QByteArray> data;
    if (line.encoding == Encoding::Base64) {
        data = decodedBase64(line.value);
    } else {
        // vCard 4.0: "data:image/jpeg;base64,…"; an address of a picture elsewhere is kept.
        const QString value = text(line).trimmed();
        const qsizetype comma = value.indexOf(u',');
        if (!value.startsWith(QLatin1String("data:"), Qt::CaseInsensitive) || comma < 0
            || !QStringView(value).left(comma).endsWith(QLatin1String(";base64"), Qt::CaseInsensitive))
            return false;
        data = decodedBase64(QStringView(value).mid(comma + 1).toLatin1());
    }
    if (!data) {
        error(line, QStringLiteral("the picture is not valid base64 and is left out"));
        return true;
    }
    m_image = *data;
    return true;
}

bool CardReader::mapInstant(const ContentLine &line)
{
    const QString *property = nullptr;
    if (hasName(line.name, "IMPP")) {
        property = instantPropertyForService(QString::fromUtf8(line.param("X-SERVICE-TYPE")).remove(u' '));
    } else if (hasName(line.name, "X-GTALK") || hasName(line.name, "X-GOOGLE-TALK")) {
        property = &kABJabberInstantProperty;
    } else {
        for (const InstantService &service : instantServices()) {
            if (line.name == service.vCardName)
                property = service.property;
        }
        if (!property)
            return false;
    }
    QString value = plainText(line);
    if (hasName(line.name, "IMPP")) {
        // "xmpp:ann@example.com": the scheme names the service when no parameter does.
        const qsizetype colon = value.indexOf(u':');
        const QString scheme = colon > 0 ? value.left(colon) : QString();
        if (!property)
            property = instantPropertyForService(scheme);
        if (!property)
            return false;
        if (colon > 0 && !scheme.contains(u'@'))
            value = value.mid(colon + 1).trimmed();
    }
    if (!value.isEmpty())
        m_instants[property].add(value, label(line, EntryKind::Instant), line.preference());
    return true;
}

bool CardReader::mapRelatedName(const ContentLine &line)
{
    static const QHash<QByteArray, const QString *> named = {
        {"X-SPOUSE", &kABSpouseLabel},           {"X-EVOLUTION-SPOUSE", &kABSpouseLabel},
        {"X-MANAGER", &kABManagerLabel},         {"X-EVOLUTION-MANAGER", &kABManagerLabel},
        {"X-ASSISTANT", &kABAssistantLabel},     {"X-EVOLUTION-ASSISTANT", &kABAssistantLabel},
    };
    static const QHash<QByteArray, const QString *> relations = {
        {"SPOUSE", &kABSpouseLabel},   {"CHILD", &kABChildLabel},   {"FRIEND", &kABFriendLabel},
        {"FATHER", &kABFatherLabel},   {"MOTHER", &kABMotherLabel}, {"BROTHER", &kABBrotherLabel},
        {"SISTER", &kABSisterLabel},   {"PARTNER", &kABPartnerLabel}, {"ASSISTANT", &kABAssistantLabel},
        {"MANAGER", &kABManagerLabel},
    };
    QString label;
    if (hasName(line.name, "X-ABRELATEDNAMES")) {
        label = groupLabel(line);
    } else if (const QString *fixed = named.value(line.name)) {
        label = *fixed;
    } else if (hasName(line.name, "RELATED")) {
        // vCard 4.0 names a relation by an address unless it says the value is text.
        const QString value = plainText(line);
        if (line.param("VALUE").toLower() != "text"
            && (value.startsWith(QLatin1String("urn:"), Qt::CaseInsensitive) || value.contains(QLatin1String("://"))
                || value.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive)))
            return false;
        const Types types = line.types();
        for (const QByteArray &type : types) {
            if (const QString *relation = relations.value(type)) {
                label = *relation;
                break;
            }
        }
        if (label.isEmpty() && !types.isEmpty())
            label = labelFromABLabel(QString::fromUtf8(types.first()).toLower());
    } else {
        return false;
    }
    const QString value = plainText(line);
    if (!value.isEmpty())
        m_relatedNames.add(value, label.isEmpty() ? kABOtherLabel : label, line.preference());
    return true;
}

bool CardReader::mapDate(const ContentLine &line)
{
    QString label;
    if (hasName(line.name, "X-ABDATE"))
        label = groupLabel(line);
    else if (hasName(line.name, "ANNIVERSARY") || hasName(line.name, "X-ANNIVERSARY") || hasName(line.name, "X-EVOLUTION-ANNIVERSARY"))
        label = kABAnniversaryLabel;
    else
        return false;
    const QString value = plainText(line);
    if (value.isEmpty())
        return true;
    const std::optional<qint64> date = msecsFromDateText(value);
    if (!date)
        return false;
    m_dates.add(*date, label.isEmpty() ? kABOtherLabel : label, line.preference());
    return true;
}

// A card without a structured name: its formatted name is split into first and last names,
// unless it is the organisation's name, which makes the card a company's.
void CardReader::takeNameFromFullName()
{
    for (const QString *property : {&kABFirstNameProperty, &kABLastNameProperty, &kABMiddleNameProperty}) {
        if (!m_texts.value(property).isEmpty())
            return;
    }
    const QString organization = m_texts.value(&kABOrganizationProperty);
    if (!m_fullName.isEmpty() && m_fullName != organization) {
        const qsizetype blank = m_fullName.lastIndexOf(u' ');
        if (blank < 0) {
            m_texts.insert(&kABFirstNameProperty, m_fullName);
        } else {
            m_texts.insert(&kABFirstNameProperty, m_fullName.left(blank).trimmed());
            m_texts.insert(&kABLastNameProperty, m_fullName.mid(blank + 1).trimmed());
        }
    } else if (!organization.isEmpty()) {
        m_company = true;
    }
}

// The line in vCard 3.0 form: its parameters but the encoding and the character set, the value
// decoded (line breaks escaped), binary values in base64.
std::optional<QString> CardReader::extraLine(const ContentLine &line)
{
    const QByteArray name = keptName(line);
    QString header = QString::fromLatin1(line.group.isEmpty() ? name : line.group + '.' + name);
    for (const Parameter &param : line.params) {
        if (hasName(param.name, "ENCODING") || hasName(param.name, "CHARSET"))
            continue;
        QStringList values;
        for (const QByteArray &raw : param.values) {
            QString value = QString::fromUtf8(raw).remove(u'"');
            if (value.contains(u':') || value.contains(u';') || value.contains(u',') || value != value.trimmed())
                value = u'"' + value + u'"';
            values.append(value);
        }
        header += u';' + QString::fromLatin1(param.name) + u'=' + values.join(u',');
    }
    if (line.encoding == Encoding::Base64) {
        const std::optional<QByteArray> data = decodedBase64(line.value);
        if (!data) {
            error(line, QStringLiteral("the %1 value is not valid base64 and is left out").arg(QString::fromLatin1(line.name)));
            return std::nullopt;
        }
        return header + QStringLiteral(";ENCODING=b:") + QString::fromLatin1(data->toBase64());
    }
    QString value = text(line);
    value.replace(u'\n', QLatin1String("\\n"));
    return header + u':' + value;
}

class Reader
{
public:
    explicit Reader(const QByteArray &data);
    QCKVCardReadResult run();

private:
    void report(const QString &text);
    void finish(const Card &card);

    QByteArray m_text;
    bool m_unicode = false;
    QCKRecordCodec m_codec; // makes the persons, side by side in few blocks
    QCKRecordCodec::StoredForm m_stored;
    const qint64 m_now = Clock::currentMSecsSinceEpoch(); // when every person read was made
    QCKVCardReadResult m_result;
    int m_suppressed = 0;
};

Reader::Reader(const QByteArray &data)
{
    std::optional<TextEncoding::Encoding> unicode = TextEncoding::encodingFromByteOrderMark(data);
    // UTF-16 without a mark shows by the zero byte of its first character.
    if (!unicode && data.size() >= 2 && (data[0] == 0) != (data[1] == 0))
        unicode = data[0] == 0 ? TextEncoding::UTF16BigEndian : TextEncoding::UTF16LittleEndian;
    if (!unicode) {
        m_text = data;
    } else if (*unicode == TextEncoding::UTF8) {
        m_text = data.mid(3);
        m_unicode = true;
    } else {
        const Expected<QString> text = TextEncoding::decode(data, *unicode);
        if (text) {
            m_text = text.value().toUtf8();
        } else {
            report(QStringLiteral("the data is UTF-16 but cannot be read whole (%1): what cannot be read is shown as \uFFFD")
                       .arg(text.error()));
            QStringDecoder decoder(*unicode == TextEncoding::UTF16BigEndian ? QStringDecoder::Utf16BE : QStringDecoder::Utf16LE,
                                   QStringDecoder::Flag::Stateless);
            m_text = QString(decoder(data)).toUtf8();
        }
        m_unicode = true;
    }
}

void Reader::report(const QString &text)
{
    if (m_result.errors.size() < MaxErrors)
        m_result.errors.append(text);
    else
        ++m_suppressed;
}

void Reader::finish(const Card &card)
{
    CardReader reader(card, m_unicode, [this](const QString &text) { report(text); });
    if (const QCKPersonPtr person = reader.person(m_codec, m_stored, m_now))
        m_result.people.append(person);
    else
        report(QStringLiteral("card %1, line %2: the card holds no contact details and is skipped").arg(card.index).arg(card.line));
}

QCKVCardReadResult Reader::run()
{
    ContentLineReader lines(m_text, [this](const QString &text) { report(text); });
    Card card;
    while (lines.nextCard(card))
        finish(card);
    if (lines.cards() == 0)
        report(QStringLiteral("the data holds no vCard"));
    if (m_suppressed > 0)
        m_result.errors.append(QStringLiteral("%1 more problems were met").arg(m_suppressed));
    return std::move(m_result);
}

} // namespace

QCKVCardReadResult QCKVCardReader::read(const QByteArray &data)
{
    return Reader(data).run();
}
