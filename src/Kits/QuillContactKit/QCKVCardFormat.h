#pragma once

#include <QAnyStringView>
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVarLengthArray>

#include <optional>

// What the vCard reader and writer share: how entry labels travel as TYPE parameters or as
// "X-ABLabel" lines, the date forms and the instant-messaging properties.
namespace QCKVCard {

// The year of a date written without one ("--0203"): a year no one is born in.
constexpr int YearUnknown = 1604;

// The label other programs give a web address that is the home page.
inline const QString HomePageLabel = QStringLiteral("HomePage");

// The kinds of list entries whose labels travel as TYPE parameters.
enum class EntryKind { Email, Phone, Address, Instant };

// The label of an entry from its TYPE values (upper case): kABOtherLabel when they name none.
QString labelForTypes(EntryKind kind, const QVarLengthArray<QByteArray, 4> &types);
// The TYPE values that carry `label` (none for kABOtherLabel); nothing when only an "X-ABLabel"
// line can carry it.
std::optional<QList<QByteArray>> typesForLabel(EntryKind kind, QAnyStringView label);

// The label an "X-ABLabel" value names ("_$!<Spouse>!$_" → kABSpouseLabel, custom text as is).
QString labelFromABLabel(const QString &value);
// Whether a label is one of the address book's own, that "X-ABLabel" writes "_$!<Name>!$_".
bool isStandardLabel(QAnyStringView label);

// A date written "1980-03-22", "19800322", "1980-03-22T10:00:00Z", "--0322" or "--03-22", as
// the address book keeps dates without a time: noon UTC of that day (year 1604 when none is
// written), so that every time zone shows the same day. Nothing when the text is no date.
std::optional<QDateTime> dateFromText(QStringView text);
// The same date in ms since the epoch, for readers that keep no QDateTime.
std::optional<qint64> msecsFromDateText(QStringView text);
// The day of such a date, "1980-03-22" or "--03-22" when its year is unknown.
QString textForDate(const QDateTime &date);

// The type of a picture by its first bytes: "JPEG", "PNG", "GIF", "TIFF", or empty.
QByteArray imageType(const QByteArray &data);

// The properties of instant-messaging accounts and the names they have in vCards.
struct InstantService
{
    const QString *property; // kABAIMInstantProperty …
    const char *vCardName;   // "X-AIM" …
};
const QList<InstantService> &instantServices();
// The property of a service named by an IMPP address scheme ("xmpp") or an X-SERVICE-TYPE
// parameter ("Jabber"), null for a service the address book has no property for.
const QString *instantPropertyForService(const QString &service);

// The kit's own texts of a company card (category, industry …) and their "X-QCK-…" lines.
struct KitText
{
    const QString *property;
    const char *vCardName;
};
const QList<KitText> &kitTexts();

} // namespace QCKVCard
