/*
 * Translates between the address book's values and their vCard spellings, through fixed tables and
 * small parsers. Labels go through one table per group of entry kinds, searched by types when
 * reading and by label when writing, so the order of rows matters both ways. Both date readers
 * share one day parser and place the day at noon UTC, and the date writer takes the day back in
 * UTC. The tables are function-local statics, built at the first call and returned by reference.
 */
#include "Kits/QuillContactKit/QCKVCardFormat.h"

#include "Kits/QuillContactKit/QCKProperties.h"

#include <QHash>
#include <QTimeZone>

#include <algorithm>
#include <cstring>

namespace QCKVCard {

namespace {

// Holds the address of a label constant, so the label's text is read at lookup and not when the
// table is built.
struct LabelTypes
{
    const QString *label;
    QList<QByteArray> types;
};

// Phone labels, most precise first: the reader takes the first whose types are all present.
const QList<LabelTypes> &phoneLabels()
{
    // CELL with WORK must stand before CELL alone and WORK alone, or a work mobile would be read
    // as one of those. Where a label has two rows, the first is the one written: a lone FAX is
    // read as a work fax but goes out as WORK and FAX.
    static const QList<LabelTypes> labels = {
        {&kABPhoneHomeFAXLabel, {"HOME", "FAX"}},  {&kABPhoneWorkFAXLabel, {"WORK", "FAX"}},
        {&kABPhoneWorkFAXLabel, {"FAX"}},           {&kQCKPhoneMobileWorkLabel, {"CELL", "WORK"}},
        {&kABPhoneMobileLabel, {"CELL"}},           {&kABPhoneMobileLabel, {"IPHONE"}},
        {&kQCKPhonePagerWorkLabel, {"PAGER", "WORK"}}, {&kABPhonePagerLabel, {"PAGER"}},
        {&kQCKPhoneMainWorkLabel, {"MAIN", "WORK"}}, {&kABPhoneMainLabel, {"MAIN"}},
        {&kABPhoneWorkLabel, {"WORK"}},             {&kABPhoneHomeLabel, {"HOME"}},
    };
    return labels;
}

const QList<LabelTypes> &placeLabels()
{
    static const QList<LabelTypes> labels = {{&kABWorkLabel, {"WORK"}}, {&kABHomeLabel, {"HOME"}}};
    return labels;
}

const QList<LabelTypes> &labelsOf(EntryKind kind)
{
    // Every kind but Phone knows only work and home.
    return kind == EntryKind::Phone ? phoneLabels() : placeLabels();
}

// Labels of the address book that other programs write as "_$!<Name>!$_".
const QStringList &standardLabels()
{
    static const QStringList labels = {
        kABWorkLabel, kABHomeLabel, kABOtherLabel, kABPhoneMobileLabel, kABPhoneMainLabel, kABPhoneHomeFAXLabel,
        kABPhoneWorkFAXLabel, kABPhonePagerLabel, kQCKPhoneMainWorkLabel, kQCKPhoneMobileWorkLabel,
        kQCKPhonePagerWorkLabel, kABAnniversaryLabel, kABFatherLabel, kABMotherLabel, kABBrotherLabel, kABSisterLabel,
        kABChildLabel, kABFriendLabel, kABSpouseLabel, kABPartnerLabel, kABAssistantLabel, kABManagerLabel,
        HomePageLabel,
    };
    return labels;
}

// Reads `count` ASCII digits from `from`, or gives -1 when the text is too short or holds anything
// else. isDigit also accepts the digits of other scripts, for which subtracting '0' would give a
// wrong number, hence the second test.
int digits(QStringView text, qsizetype from, qsizetype count)
{
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        if (i >= text.size() || !text[i].isDigit() || text[i].unicode() > 0x7f)
            return -1;
        value = value * 10 + (text[i].unicode() - '0');
    }
    return value;
}

} // namespace

QString labelForTypes(EntryKind kind, const QVarLengthArray<QByteArray, 4> &types)
{
    for (const LabelTypes &entry : labelsOf(kind)) {
        // Types the row does not name are ignored, so WORK with VOICE still gives the work label.
        // The comparison is exact, byte for byte.
        bool all = true;
        for (const QByteArray &type : entry.types) {
            all = all && std::any_of(types.cbegin(), types.cend(), [&type](const QByteArray &given) {
                      return given.size() == type.size() && std::memcmp(given.constData(), type.constData(), size_t(type.size())) == 0;
                  });
        }
        if (all)
            return *entry.label;
    }
    return kABOtherLabel;
}

std::optional<QList<QByteArray>> typesForLabel(EntryKind kind, QAnyStringView label)
{
    // An empty list means that no TYPE is needed, which differs from the nullopt below.
    if (QAnyStringView::equal(label, kABOtherLabel))
        return QList<QByteArray>();
    for (const LabelTypes &entry : labelsOf(kind)) {
        if (QAnyStringView::equal(*entry.label, label))
            return entry.types;
    }
    return std::nullopt;
}

QString labelFromABLabel(const QString &value)
{
    QString label = value.trimmed();
    // The two wrappers take 4 characters each, so a text of 8 or fewer has no name inside and
    // stays as it is. "_$!<Spouse>!$_" has 14 and leaves the 6 of "Spouse". The loop also unwraps
    // a label that was wrapped more than once.
    while (label.size() > 8 && label.startsWith(QLatin1String("_$!<")) && label.endsWith(QLatin1String(">!$_")))
        label = label.mid(4, label.size() - 8).trimmed();
    return label;
}

bool isStandardLabel(QAnyStringView label)
{
    const QStringList &labels = standardLabels();
    return std::any_of(labels.cbegin(), labels.cend(), [&](const QString &standard) { return QAnyStringView::equal(standard, label); });
}

namespace {

std::optional<QDate> dayFromText(QStringView text)
{
    text = text.trimmed();
    // The time and its zone are dropped without conversion, so the day is the one written,
    // whatever offset follows.
    const qsizetype time = text.indexOf(u'T');
    if (time >= 0)
        text = text.left(time);
    // The year stays 1604 unless one is read; as a leap year it lets "--0229" pass as a valid
    // date.
    int year = YearUnknown, month = -1, day = -1;
    if (text.startsWith(u"--")) {
        // "--0322" has its day at index 4, "--03-22" at index 5 after the dash.
        const bool dashed = text.size() == 7 && text[4] == u'-';
        if (text.size() != 6 && !dashed)
            return std::nullopt;
        month = digits(text, 2, 2);
        day = digits(text, dashed ? 5 : 4, 2);
    } else if (text.size() == 10 && text[4] == u'-' && text[7] == u'-') {
        year = digits(text, 0, 4);
        month = digits(text, 5, 2);
        day = digits(text, 8, 2);
    } else if (text.size() == 8) {
        year = digits(text, 0, 4);
        month = digits(text, 4, 2);
        day = digits(text, 6, 2);
    } else {
        return std::nullopt;
    }
    const QDate date(year, month, day);
    // A month or day that failed to parse is -1 and makes the date invalid. The year needs its own
    // test, because QDate accepts negative years and would take -1 as one.
    if (year < 0 || !date.isValid())
        return std::nullopt;
    return date;
}

} // namespace

std::optional<QDateTime> dateFromText(QStringView text)
{
    const std::optional<QDate> day = dayFromText(text);
    if (!day)
        return std::nullopt;
    return QDateTime(*day, QTime(12, 0), QTimeZone::utc());
}

std::optional<qint64> msecsFromDateText(QStringView text)
{
    // Noon UTC of the day, counted from the epoch's day (Julian day 2440588).
    constexpr qint64 DayMs = 24 * 3600 * 1000;
    const std::optional<QDate> day = dayFromText(text);
    if (!day)
        return std::nullopt;
    // Done in whole numbers without building a QDateTime. For 1970-01-02 the Julian day is
    // 2440589, so one day of 86400000 ms plus half a day gives 129600000.
    return (day->toJulianDay() - 2440588) * DayMs + DayMs / 2;
}

QString textForDate(const QDateTime &date)
{
    // Taken in UTC because the readers put the day at noon UTC; the local day could be another one
    // in zones far from it.
    const QDate day = date.toUTC().date();
    if (day.year() == YearUnknown)
        return day.toString(QStringLiteral("--MM-dd"));
    // Padding keeps the text at the 10 characters the reader expects: the year 980 becomes "0980".
    return QStringLiteral("%1-%2-%3")
        .arg(day.year(), 4, 10, QLatin1Char('0'))
        .arg(day.month(), 2, 10, QLatin1Char('0'))
        .arg(day.day(), 2, 10, QLatin1Char('0'));
}

QByteArray imageType(const QByteArray &data)
{
    if (data.startsWith("\xFF\xD8"))
        return "JPEG";
    if (data.startsWith("\x89PNG"))
        return "PNG";
    if (data.startsWith("GIF8"))
        return "GIF";
    // The two TIFF byte orders. The second signature contains a null byte, so its length is given;
    // as a plain C string it would end after "MM".
    if (data.startsWith("II*") || data.startsWith(QByteArray("MM\0*", 4)))
        return "TIFF";
    return {};
}

const QList<InstantService> &instantServices()
{
    // One name per property, whereas the table of service names below accepts several for the same
    // property.
    static const QList<InstantService> services = {
        {&kABAIMInstantProperty, "X-AIM"},     {&kABICQInstantProperty, "X-ICQ"},
        {&kABMSNInstantProperty, "X-MSN"},     {&kABYahooInstantProperty, "X-YAHOO"},
        {&kABJabberInstantProperty, "X-JABBER"},
    };
    return services;
}

const QString *instantPropertyForService(const QString &service)
{
    static const QHash<QString, const QString *> services = {
        {QStringLiteral("aim"), &kABAIMInstantProperty},       {QStringLiteral("icq"), &kABICQInstantProperty},
        {QStringLiteral("msn"), &kABMSNInstantProperty},       {QStringLiteral("msnim"), &kABMSNInstantProperty},
        {QStringLiteral("yahoo"), &kABYahooInstantProperty},   {QStringLiteral("ymsgr"), &kABYahooInstantProperty},
        {QStringLiteral("jabber"), &kABJabberInstantProperty}, {QStringLiteral("xmpp"), &kABJabberInstantProperty},
        {QStringLiteral("gtalk"), &kABJabberInstantProperty},  {QStringLiteral("googletalk"), &kABJabberInstantProperty},
    };
    // The keys are lower case to match the lowered name, so "Jabber" and "JABBER" find the same
    // row.
    return services.value(service.toLower(), nullptr);
}

const QList<KitText> &kitTexts()
{
    // Each property and each line name stands in one row only, so a search from either side has a
    // single answer.
    static const QList<KitText> texts = {
        {&kQCKCategoryProperty, "X-QCK-CATEGORY"},
        {&kQCKIndustryProperty, "X-QCK-INDUSTRY"},
        {&kQCKDivisionProperty, "X-QCK-DIVISION"},
        {&kQCKEmployeesProperty, "X-QCK-EMPLOYEES"},
        {&kQCKStockProperty, "X-QCK-STOCK"},
        {&kQCKTerritoryProperty, "X-QCK-TERRITORY"},
        {&kQCKRegionProperty, "X-QCK-REGION"},
        {&kQCKSicProperty, "X-QCK-SIC"},
        {&kQCKAPEProperty, "X-QCK-APE"},
        {&kQCKBankNumberProperty, "X-QCK-BANK-NUMBER"},
        {&kQCKVATNumberProperty, "X-QCK-VAT-NUMBER"},
        {&kQCKCustomerNumberProperty, "X-QCK-CUSTOMER-NUMBER"},
    };
    return texts;
}

} // namespace QCKVCard
