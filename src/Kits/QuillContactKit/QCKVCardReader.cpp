#include "Kits/QuillContactKit/QCKVCardReader.h"

#include "Kits/QuillContactKit/QCKMultiValue.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Kits/QuillContactKit/QCKVCardFormat.h"
#include "Platform/TextEncoding.h"

#include <QHash>
#include <QSet>
#include <QStringDecoder>
#include <QVariantMap>

#include <algorithm>
#include <climits>
#include <functional>
#include <optional>
#include <vector>

namespace {

using namespace QCKVCard;

// Past this many, problems are only counted: a file of junk must not flood the log.
constexpr int MaxErrors = 100;

struct Param
{
    QByteArray name; // upper case
    QList<QByteArray> values;
};

enum class Encoding { Plain, QuotedPrintable, Base64 };

// One property of a card: "group.NAME;PARAM=value:value", unfolded.
struct ContentLine
{
    QByteArray group; // as written, empty when none
    QByteArray name;  // upper case
    QList<Param> params;
    QByteArray value; // as written (still quoted-printable or base64)
    int line = 0;     // where it starts in the data, from 1

    QByteArray param(QByteArrayView name) const
    {
        for (const Param &p : params) {
            if (p.name == name && !p.values.isEmpty())
                return p.values.first();
        }
        return {};
    }

    // The TYPE values, upper case.
    QList<QByteArray> types() const
    {
        QList<QByteArray> types;
        for (const Param &p : params) {
            if (p.name == "TYPE") {
                for (const QByteArray &value : p.values)
                    types.append(value.toUpper());
            }
        }
        return types;
    }

    Encoding encoding() const
    {
        const QByteArray encoding = param("ENCODING").toUpper();
        if (encoding == "QUOTED-PRINTABLE")
            return Encoding::QuotedPrintable;
        if (encoding == "BASE64" || encoding == "B")
            return Encoding::Base64;
        return Encoding::Plain;
    }

    // 1 for the most preferred entry; INT_MAX when the entry says nothing.
    int preference() const
    {
        int rank = INT_MAX;
        for (const Param &p : params) {
            if (p.name == "PREF") {
                bool ok = false;
                const int value = p.values.value(0).toInt(&ok);
                rank = qMin(rank, ok && value > 0 ? value : 1);
            }
        }
        return types().contains("PREF") ? qMin(rank, 1) : rank;
    }
};

struct Card
{
    QList<ContentLine> lines;
    int index = 0; // from 1, in the order of the data
    int line = 0;  // of its BEGIN
    bool v21 = false; // said so by a VERSION line read so far
};

template <typename Predicate>
bool every(QByteArrayView text, Predicate predicate)
{
    return std::all_of(text.begin(), text.end(), predicate);
}

bool isBlank(QByteArrayView line)
{
    return every(line, [](char c) { return c == ' ' || c == '\t'; });
}

bool startsWithBlank(QByteArrayView line)
{
    return !line.isEmpty() && (line.front() == ' ' || line.front() == '\t');
}

bool isNameCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

bool isName(QByteArrayView text)
{
    return !text.isEmpty() && every(text, isNameCharacter);
}

bool isBase64Character(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' || c == '=';
}

// A line that goes on an unindented base64 value of a 2.1 card.
bool isBase64Line(QByteArrayView line)
{
    return !line.isEmpty() && every(line, isBase64Character);
}

// "BEGIN:VCARD" or "END:VCARD", also with blanks around or a stray dot after it.
bool isMarker(QByteArrayView line, QByteArrayView keyword)
{
    line = line.trimmed();
    if (line.size() < keyword.size() + 6 || line.first(keyword.size()).toByteArray().toUpper() != keyword)
        return false;
    QByteArrayView rest = line.sliced(keyword.size()).trimmed();
    if (!rest.startsWith(':'))
        return false;
    rest = rest.sliced(1).trimmed();
    if (rest.size() < 5 || rest.first(5).toByteArray().toUpper() != "VCARD")
        return false;
    for (char c : rest.sliced(5)) {
        if (isNameCharacter(c))
            return false;
    }
    return true;
}

QList<QByteArrayView> splitLines(const QByteArray &data)
{
    QList<QByteArrayView> lines;
    const char *bytes = data.constData();
    const qsizetype size = data.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char c = bytes[i];
        if (c != '\n' && c != '\r')
            continue;
        lines.append(QByteArrayView(bytes + start, i - start));
        if (c == '\r' && i + 1 < size && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < size)
        lines.append(QByteArrayView(bytes + start, size - start));
    return lines;
}

// Splits at `separator` where it stands outside double quotes.
QList<QByteArrayView> splitOutsideQuotes(QByteArrayView text, char separator)
{
    QList<QByteArrayView> parts;
    bool quoted = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '"')
            quoted = !quoted;
        else if (text[i] == separator && !quoted) {
            parts.append(text.sliced(start, i - start));
            start = i + 1;
        }
    }
    parts.append(text.sliced(start));
    return parts;
}

QByteArray unquoted(QByteArrayView text)
{
    text = text.trimmed();
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        text = text.sliced(1, text.size() - 2);
    return text.toByteArray();
}

// Nothing for a parameter whose name is not a name.
std::optional<Param> parameter(QByteArrayView token)
{
    const qsizetype equals = token.indexOf('=');
    if (equals < 0) {
        // 2.1 writes bare values: "TEL;WORK;FAX", "NOTE;QUOTED-PRINTABLE".
        const QByteArray value = token.toByteArray().toUpper();
        static const QList<QByteArray> encodings = {"QUOTED-PRINTABLE", "BASE64", "B", "8BIT", "7BIT"};
        if (encodings.contains(value))
            return Param{"ENCODING", {value}};
        Param types{"TYPE", {}};
        for (const QByteArray &type : value.split(',')) {
            if (!type.trimmed().isEmpty())
                types.values.append(type.trimmed());
        }
        return types;
    }
    Param param{token.first(equals).trimmed().toByteArray().toUpper(), {}};
    if (!isName(param.name))
        return std::nullopt;
    for (QByteArrayView part : splitOutsideQuotes(token.sliced(equals + 1), ',')) {
        const QByteArray value = unquoted(part);
        // TYPE="work,cell" is a list however it is quoted.
        if (param.name == "TYPE") {
            for (const QByteArray &type : value.split(',')) {
                if (!type.trimmed().isEmpty())
                    param.values.append(type.trimmed());
            }
        } else {
            param.values.append(value);
        }
    }
    return param;
}

// "group.NAME;PARAM=value:value": false when it is no such line.
bool parseContentLine(const QByteArray &text, ContentLine &line)
{
    qsizetype colon = -1;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size() && colon < 0; ++i) {
        if (text[i] == '"')
            quoted = !quoted;
        else if (text[i] == ':' && !quoted)
            colon = i;
    }
    if (colon < 0)
        colon = text.indexOf(':'); // an unbalanced quote in the parameters
    if (colon <= 0)
        return false;
    const QByteArrayView header = QByteArrayView(text).first(colon);
    const QList<QByteArrayView> tokens = splitOutsideQuotes(header, ';');
    const QByteArrayView qualified = tokens.first().trimmed();
    const qsizetype dot = qualified.lastIndexOf('.');
    const QByteArrayView group = dot >= 0 ? qualified.first(dot) : QByteArrayView();
    const QByteArrayView name = qualified.sliced(dot + 1);
    if (!isName(name) || (dot >= 0 && !isName(group)))
        return false;
    line.group = group.toByteArray();
    line.name = name.toByteArray().toUpper();
    for (qsizetype i = 1; i < tokens.size(); ++i) {
        const QByteArrayView token = tokens[i].trimmed();
        if (const std::optional<Param> param = token.isEmpty() ? std::nullopt : parameter(token))
            line.params.append(*param);
    }
    line.value = text.mid(colon + 1);
    return true;
}

// Whether a line read so far is a quoted-printable property whose value ends in a soft break.
bool endsInSoftBreak(const QByteArray &text)
{
    if (!text.endsWith('='))
        return false;
    ContentLine line;
    return parseContentLine(text, line) && line.encoding() == Encoding::QuotedPrintable;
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
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '=' && i + 2 < text.size() && hexDigit(text[i + 1]) >= 0 && hexDigit(text[i + 2]) >= 0) {
            bytes.append(char(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2])));
            i += 2;
        } else {
            bytes.append(c);
        }
    }
    return bytes;
}

// Base64 with any blanks and line breaks in it; nothing when it is not valid base64.
std::optional<QByteArray> decodedBase64(QByteArrayView text)
{
    QByteArray clean;
    clean.reserve(text.size());
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
            continue;
        if (!isBase64Character(c))
            return std::nullopt;
        clean.append(c);
    }
    // Padding only at the end, and never a lone character after the last full group.
    qsizetype data = clean.size();
    while (data > 0 && clean[data - 1] == '=')
        --data;
    if (clean.size() - data > 2 || clean.left(data).contains('=') || data % 4 == 1)
        return std::nullopt;
    auto decoded = QByteArray::fromBase64Encoding(clean, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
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
    QString plain;
    plain.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\\' || i + 1 == text.size()) {
            plain += c;
            continue;
        }
        const QChar next = text[++i];
        if (next == u'n' || next == u'N')
            plain += u'\n';
        else if (next == u'\\' || next == u',' || next == u';' || next == u':' || !v21)
            plain += next;
        else
            plain += QStringView(text).mid(i - 1, 2);
    }
    return plain;
}

// The parts of a structured value (N, ADR, ORG) at each unescaped `separator`, unescaped.
QStringList components(const QString &text, QChar separator, bool v21)
{
    QStringList parts;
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

// Entries of a list property, the most preferred one made primary.
struct Entries
{
    QCKMultiValue list;
    int primaryRank = INT_MAX;

    void add(const QVariant &value, const QString &label, int rank)
    {
        const QString identifier = list.addValue(value, label);
        if (rank < primaryRank) {
            primaryRank = rank;
            list.setPrimaryIdentifier(identifier);
        }
    }
};

// The name a kept line is written under. A card has one N: another one (phones write two) is
// kept under a name of the kit's own, so that the written card still has one.
QByteArray keptName(const ContentLine &line)
{
    return line.name == "N" ? QByteArrayLiteral("X-QCK-N") : line.name;
}

// Turns the lines of one card into a person.
class CardReader
{
public:
    CardReader(const Card &card, bool unicode, std::function<void(const QString &)> report)
        : m_card(card), m_unicode(unicode), m_report(std::move(report))
    {
    }

    // Null when the card holds nothing to keep.
    QCKPersonPtr person();

private:
    bool map(const ContentLine &line);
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
        return line.group.isEmpty() ? QString() : m_groupLabels.value(line.group.toLower());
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
    QHash<QByteArray, QString> m_groupLabels;    // by group, lower case
    QHash<QByteArray, QString> m_groupCountries; // X-ABADR, by group

    QHash<const QString *, QString> m_texts; // single texts, by property
    bool m_haveName = false;
    bool m_haveOrganization = false;
    QString m_fullName;
    QString m_note;
    QDateTime m_birthday;
    QByteArray m_image;
    bool m_company = false;
    Entries m_emails, m_phones, m_addresses, m_urls, m_relatedNames, m_dates;
    QHash<const QString *, Entries> m_instants;
};

std::optional<QByteArray> CardReader::bytes(const ContentLine &line)
{
    switch (line.encoding()) {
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
    const Encoding encoding = line.encoding();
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

QCKPersonPtr CardReader::person()
{
    const QList<ContentLine> &lines = m_card.lines;
    for (const ContentLine &line : lines) {
        if (line.name == "VERSION" && !m_v21)
            m_v21 = line.value.trimmed().startsWith("2.");
    }
    for (const ContentLine &line : lines) {
        if (line.group.isEmpty())
            continue;
        if (line.name == "X-ABLABEL")
            m_groupLabels.insert(line.group.toLower(), labelFromABLabel(plainText(line)));
        else if (line.name == "X-ABADR")
            m_groupCountries.insert(line.group.toLower(), plainText(line).toLower());
    }

    // The lines kept for the writer, in their order; a group's label goes with the lines it names.
    std::vector<std::optional<QString>> kept(lines.size());
    QSet<QByteArray> keptGroups;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (map(lines[i]))
            continue;
        kept[i] = extraLine(lines[i]);
        if (kept[i] && !lines[i].group.isEmpty())
            keptGroups.insert(lines[i].group.toLower());
    }
    QCKMultiValue extras;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const ContentLine &line = lines[i];
        if (!kept[i] && (line.name == "X-ABLABEL" || line.name == "X-ABADR") && keptGroups.contains(line.group.toLower()))
            kept[i] = extraLine(line);
        if (kept[i])
            extras.addValue(*kept[i], QString::fromLatin1(keptName(line)));
    }
    takeNameFromFullName();

    const QCKPersonPtr person = QCKPerson::create();
    bool any = false;
    const auto set = [&](const QVariant &value, const QString &property) { any = person->setValueForProperty(value, property) || any; };
    for (auto it = m_texts.cbegin(); it != m_texts.cend(); ++it) {
        if (!it.value().isEmpty())
            set(it.value(), *it.key());
    }
    if (!m_note.isEmpty())
        set(m_note, kABNoteProperty);
    if (m_birthday.isValid())
        set(m_birthday, kABBirthdayProperty);
    if (!m_image.isEmpty())
        set(m_image, kQCKImageDataProperty);
    if (m_company)
        set(kABShowAsCompany, kABPersonFlags);
    const auto setList = [&](const Entries &entries, const QString &property) {
        if (!entries.list.isEmpty())
            set(QVariant::fromValue(entries.list), property);
    };
    setList(m_emails, kABEmailProperty);
    setList(m_phones, kABPhoneProperty);
    setList(m_addresses, kABAddressProperty);
    setList(m_urls, kABURLsProperty);
    setList(m_relatedNames, kABRelatedNamesProperty);
    setList(m_dates, kABOtherDatesProperty);
    for (const InstantService &service : instantServices())
        setList(m_instants.value(service.property), *service.property);
    if (!extras.isEmpty())
        set(QVariant::fromValue(extras), kQCKVCardExtrasProperty);
    return any ? person : QCKPersonPtr();
}

bool CardReader::map(const ContentLine &line)
{
    const QByteArray &name = line.name;
    // Said again by the writer, or naming the card in another program's store.
    if (name == "VERSION" || name == "FN" || name == "UID" || name == "REV" || name == "PRODID" || name == "X-ABUID"
        || name == "X-ABLABEL" || name == "X-ABADR") {
        if (name == "FN" && m_fullName.isEmpty())
            m_fullName = plainText(line);
        return true;
    }
    if (name == "N")
        return mapName(line);
    if (name == "ORG")
        return mapOrganization(line);
    static const QHash<QByteArray, const QString *> singleTexts = {
        {"TITLE", &kABJobTitleProperty},
        {"X-MAIDENNAME", &kABMaidenNameProperty},
        {"X-PHONETIC-FIRST-NAME", &kABFirstNamePhoneticProperty},
        {"X-PHONETIC-MIDDLE-NAME", &kABMiddleNamePhoneticProperty},
        {"X-PHONETIC-LAST-NAME", &kABLastNamePhoneticProperty},
    };
    const QString *property = singleTexts.value(name);
    for (const KitText &kit : kitTexts()) {
        if (name == kit.vCardName)
            property = kit.property;
    }
    if (property) {
        if (!m_texts.value(property).isEmpty())
            return false;
        m_texts.insert(property, plainText(line));
        return true;
    }
    if (name == "NICKNAME") {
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
    if (name == "NOTE") {
        const QString note = unescaped(text(line), m_v21);
        if (!note.isEmpty())
            m_note += (m_note.isEmpty() ? QString() : QStringLiteral("\n")) + note;
        return true;
    }
    if (name == "BDAY") {
        const std::optional<QDateTime> date = dateFromText(plainText(line));
        if (!date)
            return false;
        if (!m_birthday.isValid())
            m_birthday = *date;
        return *date == m_birthday;
    }
    if (name == "EMAIL" || name == "TEL") {
        QString value = plainText(line);
        const bool phone = name == "TEL";
        if (phone && line.param("VALUE").toLower() == "uri" && value.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive))
            value = value.mid(4).trimmed();
        if (!value.isEmpty())
            (phone ? m_phones : m_emails).add(value, label(line, phone ? EntryKind::Phone : EntryKind::Email), line.preference());
        return true;
    }
    if (name == "ADR")
        return mapAddress(line);
    if (name == "URL")
        return mapUrl(line);
    if (name == "PHOTO")
        return mapPhoto(line);
    if (name == "X-ABSHOWAS") {
        m_company = m_company || plainText(line).compare(QLatin1String("COMPANY"), Qt::CaseInsensitive) == 0;
        return true;
    }
    if (mapInstant(line) || mapRelatedName(line))
        return true;
    return mapDate(line);
}

bool CardReader::mapName(const ContentLine &line)
{
    if (m_haveName)
        return false;
    const QStringList parts = components(text(line), u';', m_v21);
    // An empty name ("N:;;;;", which 3.0 asks every card to have) leaves the place to another.
    m_haveName = !parts.join(QString()).trimmed().isEmpty();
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
    QStringList parts = components(text(line), u';', m_v21);
    m_haveOrganization = !parts.join(QString()).trimmed().isEmpty();
    if (!m_haveOrganization)
        return true;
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
    const QStringList parts = components(text(line), u';', m_v21);
    // PO box, extended address, street, city, region, postal code, country; Google adds the
    // whole address once more as an eighth part, which is left out.
    const QString *keys[] = {&kQCKAddressPostalBoxKey, &kQCKAddressExtensionKey, &kABAddressStreetKey, &kABAddressCityKey,
                             &kABAddressStateKey,      &kABAddressZIPKey,        &kABAddressCountryKey};
    QVariantMap address;
    for (qsizetype i = 0; i < 7 && i < parts.size(); ++i) {
        const QString part = parts[i].trimmed();
        if (!part.isEmpty())
            address.insert(*keys[i], part);
    }
    if (address.isEmpty())
        return true;
    const QString country = line.group.isEmpty() ? QString() : m_groupCountries.value(line.group.toLower());
    if (!country.isEmpty())
        address.insert(kABAddressCountryCodeKey, country);
    m_addresses.add(address, label(line, EntryKind::Address), line.preference());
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
    const QList<QByteArray> types = line.types();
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
    if (line.encoding() == Encoding::Base64) {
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
    if (line.name == "IMPP") {
        property = instantPropertyForService(QString::fromUtf8(line.param("X-SERVICE-TYPE")).remove(u' '));
    } else if (line.name == "X-GTALK" || line.name == "X-GOOGLE-TALK") {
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
    if (line.name == "IMPP") {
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
    if (line.name == "X-ABRELATEDNAMES") {
        label = groupLabel(line);
    } else if (const QString *fixed = named.value(line.name)) {
        label = *fixed;
    } else if (line.name == "RELATED") {
        // vCard 4.0 names a relation by an address unless it says the value is text.
        const QString value = plainText(line);
        if (line.param("VALUE").toLower() != "text"
            && (value.startsWith(QLatin1String("urn:"), Qt::CaseInsensitive) || value.contains(QLatin1String("://"))
                || value.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive)))
            return false;
        const QList<QByteArray> types = line.types();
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
    if (line.name == "X-ABDATE")
        label = groupLabel(line);
    else if (line.name == "ANNIVERSARY" || line.name == "X-ANNIVERSARY" || line.name == "X-EVOLUTION-ANNIVERSARY")
        label = kABAnniversaryLabel;
    else
        return false;
    const QString value = plainText(line);
    if (value.isEmpty())
        return true;
    const std::optional<QDateTime> date = dateFromText(value);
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
    for (const Param &param : line.params) {
        if (param.name == "ENCODING" || param.name == "CHARSET")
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
    if (line.encoding() == Encoding::Base64) {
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
    void finish(Card &card);
    void flushJunk();

    QByteArray m_text;
    bool m_unicode = false;
    QList<QByteArrayView> m_lines;
    QCKVCardReadResult m_result;
    int m_suppressed = 0;
    int m_junkFirst = 0, m_junkLast = 0;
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
    m_lines = splitLines(m_text);
}

void Reader::report(const QString &text)
{
    if (m_result.errors.size() < MaxErrors)
        m_result.errors.append(text);
    else
        ++m_suppressed;
}

void Reader::flushJunk()
{
    if (m_junkFirst == 0)
        return;
    report(m_junkFirst == m_junkLast ? QStringLiteral("line %1 is outside any card and is skipped").arg(m_junkFirst)
                                     : QStringLiteral("lines %1 to %2 are outside any card and are skipped").arg(m_junkFirst).arg(m_junkLast));
    m_junkFirst = m_junkLast = 0;
}

void Reader::finish(Card &card)
{
    CardReader reader(card, m_unicode, [this](const QString &text) { report(text); });
    if (const QCKPersonPtr person = reader.person())
        m_result.people.append(person);
    else
        report(QStringLiteral("card %1, line %2: the card holds no contact details and is skipped").arg(card.index).arg(card.line));
}

QCKVCardReadResult Reader::run()
{
    std::optional<Card> card;
    int cards = 0;
    const qsizetype count = m_lines.size();
    qsizetype i = 0;
    while (i < count) {
        const QByteArrayView raw = m_lines[i];
        const int lineNumber = int(qMin<qsizetype>(i + 1, INT_MAX));
        if (isBlank(raw)) {
            ++i;
            continue;
        }
        if (!card) {
            if (isMarker(raw, "BEGIN")) {
                flushJunk();
                card = Card{{}, ++cards, lineNumber, false};
            } else {
                if (m_junkFirst == 0)
                    m_junkFirst = lineNumber;
                m_junkLast = lineNumber;
            }
            ++i;
            continue;
        }
        if (isMarker(raw, "END")) {
            finish(*card);
            card.reset();
            ++i;
            continue;
        }
        if (isMarker(raw, "BEGIN")) {
            report(QStringLiteral("card %1, line %2: the card has no END:VCARD and ends where the next begins").arg(card->index).arg(card->line));
            finish(*card);
            card = Card{{}, ++cards, lineNumber, false};
            ++i;
            continue;
        }
        // One property: its line and the lines that continue it, up to a soft break of a
        // quoted-printable value, which the loop below applies first.
        QByteArray logical = raw.toByteArray();
        for (++i; i < count && startsWithBlank(m_lines[i]) && !endsInSoftBreak(logical); ++i)
            logical += m_lines[i].sliced(1);
        ContentLine line;
        line.line = lineNumber;
        // BEGIN and END in any other form (folded, with parameters, of another object) open or
        // close nothing here, and must not come back as a card's edge once written.
        if (!parseContentLine(logical, line) || line.name == "BEGIN" || line.name == "END") {
            report(QStringLiteral("card %1, line %2: the line is not a vCard property and is skipped").arg(card->index).arg(lineNumber));
            continue;
        }
        const Encoding encoding = line.encoding();
        // A quoted-printable value goes on after a "=" at the end of its line (2.1), whatever
        // starts the next one, an empty line included: a blank there is part of the value
        // (phones move a trailing blank to the next line), not a fold.
        while (encoding == Encoding::QuotedPrintable) {
            if (line.value.endsWith('=')) {
                line.value.chop(1);
                if (i >= count || isMarker(m_lines[i], "END") || isMarker(m_lines[i], "BEGIN")) {
                    report(QStringLiteral("card %1, line %2: the quoted-printable value goes on past the end of the card; "
                                          "it ends there")
                               .arg(card->index)
                               .arg(lineNumber));
                    break;
                }
                line.value += m_lines[i++];
            } else if (i < count && startsWithBlank(m_lines[i])) {
                line.value += m_lines[i++].sliced(1);
            } else {
                break;
            }
        }
        // 2.1 writers may go on with base64 data on lines that do not start with a blank (2.1
        // cards say their version before their picture).
        if (line.name == "VERSION")
            card->v21 = line.value.trimmed().startsWith("2.");
        while (encoding == Encoding::Base64 && card->v21 && i < count && isBase64Line(m_lines[i]))
            line.value += m_lines[i++];
        card->lines.append(std::move(line));
    }
    if (card) {
        report(QStringLiteral("card %1, line %2: the card has no END:VCARD and ends with the data").arg(card->index).arg(card->line));
        finish(*card);
    }
    flushJunk();
    if (cards == 0)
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
