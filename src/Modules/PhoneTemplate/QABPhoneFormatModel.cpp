/*
 * Reduces a phone number to its digits and a mark for "+", then fits these to patterns whose slots
 * take the digits one by one. The user's patterns are parsed into formatters when the object is
 * created and again on formattersChanged, so a change in the settings has no effect before that
 * call. autoFormatPhoneNumber uses this parsed list, while findFormatsMatchingNumber searches the
 * separate built-in table and returns packed strings for the settings pane.
 */
#include "Modules/PhoneTemplate/QABPhoneFormatModel.h"

#include "Contracts/ClassNames.h"
#include "Modules/PhoneTemplate/PhoneFormatRecord.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Log.h"
#include "Platform/PropertyList.h"
#include "Platform/UserDefaults.h"

namespace {

bool isDigit(QChar c)
{
    // Limited to ASCII on purpose of the comparison: QChar::isDigit also accepts digits of other
    // scripts, which would not equal the fixed digits of a pattern.
    return c >= u'0' && c <= u'9';
}

bool isSlot(QChar c)
{
    return c == u'#' || isDigit(c);
}

struct Digits
{
    QString digits;
    bool international = false;
};

Digits digitsOf(const QString &number)
{
    Digits result;
    result.digits.reserve(number.size());
    // A "+" counts wherever it stands. "+1 (23) 45" gives the digits "12345" with international
    // set.
    for (const QChar c : number) {
        if (isDigit(c))
            result.digits.append(c);
        else if (c == u'+')
            result.international = true;
    }
    return result;
}

} // namespace

const QString QABPhoneFormatModel::BuiltInFormatsResource = QStringLiteral(":/PhoneTemplate/phoneFormats.plist");

CW_REGISTER_SHARED_CLASS(QABPhoneFormatModel, PhoneFormatter, QCMKPhoneNumberFormatter);

QABPhoneFormatModel *QABPhoneFormatModel::sharedInstance()
{
    static QABPhoneFormatModel *const shared = new QABPhoneFormatModel;
    return shared;
}

QABPhoneFormatModel::QABPhoneFormatModel(const QString &builtInFormats, QObject *parent)
    : QObject(parent)
{
    // If the table can't be read it stays empty: searches then find nothing, but the user's own
    // formats still work.
    Expected<QVariantMap> table = PropertyList::readDictionary(builtInFormats);
    if (table)
        dictionaryFormats = std::move(table).value();
    else
        Log::line(QStringLiteral("QABPhoneFormatModel: no built-in formats: %@"), table.error());
    readFormatters();
}

void QABPhoneFormatModel::readFormatters()
{
    formatters.clear();
    const QVariantList records = UserDefaults::standardUserDefaults()->arrayForKey(PhoneFormatRecord::UserFormatsKey);
    for (qsizetype i = 0; i < records.size(); ++i) {
        const QVariant &record = records.at(i);
        const QVariant pattern = record.toMap().value(PhoneFormatRecord::PatternKey);
        // Both types are tested because the conversions are lenient: toMap turns a non-map into an
        // empty map, and toString would accept a number as a pattern.
        if (record.metaType().id() != QMetaType::QVariantMap || pattern.metaType().id() != QMetaType::QString) {
            Log::line(QStringLiteral("QABPhoneFormatModel: phone format %d is not a format record; skipped"), int(i));
            continue;
        }
        Formatter formatter;
        formatter.pattern = pattern.toString();
        // The pattern "+1 (##) #" gives the slots "1###" with both hasFixedDigit and international
        // set.
        for (const QChar c : std::as_const(formatter.pattern)) {
            if (isSlot(c)) {
                formatter.slotDigits.append(c);
                formatter.hasFixedDigit = formatter.hasFixedDigit || c != u'#';
            } else if (c == u'+') {
                formatter.international = true;
            }
        }
        formatters.append(std::move(formatter));
    }
}

QString QABPhoneFormatModel::autoFormatPhoneNumber(const QString &number) const
{
    if (formatters.isEmpty())
        return number;
    const Digits digits = digitsOf(number);
    for (const Formatter &formatter : formatters) {
        // After this test there is exactly one digit for each slot, so the loops below can index
        // the digits without a check of their own.
        if (formatter.slotDigits.size() != digits.digits.size() || formatter.international != digits.international)
            continue;
        if (formatter.hasFixedDigit) {
            bool fits = true;
            for (qsizetype i = 0; fits && i < formatter.slotDigits.size(); ++i)
                fits = formatter.slotDigits.at(i) == u'#' || formatter.slotDigits.at(i) == digits.digits.at(i);
            if (!fits)
                continue;
        }
        // With the pattern "+1 (##) #", the number "+1 234" becomes "+1 (23) 4". The "+" comes
        // from the pattern, since it is not a slot.
        QString written;
        written.reserve(formatter.pattern.size());
        qsizetype next = 0;
        for (const QChar c : formatter.pattern)
            written.append(isSlot(c) ? digits.digits.at(next++) : c);
        return written;
    }
    return number;
}

QString QABPhoneFormatModel::autoFormatPhoneNumber(const QString &number)
{
    // Without as_const this overload would call itself without end.
    return std::as_const(*this).autoFormatPhoneNumber(number);
}

QStringList QABPhoneFormatModel::findFormatsMatchingNumber(const QString &number)
{
    const Digits digits = digitsOf(number);
    const qsizetype count = digits.digits.size();
    foundFormatters.clear();
    if (count > 13)
        return {};
    const QVariantList byCount =
        dictionaryFormats.value(digits.international ? QStringLiteral("plus") : QStringLiteral("noPlus")).toList();
    // A count for which the table has no entry gives an empty list, and so no results.
    for (const QVariant &candidate : byCount.value(count).toList()) {
        if (candidate.metaType().id() == QMetaType::QString)
            foundFormatters.append(candidate.toString());
    }

    QStringList results;
    for (const QString &candidate : std::as_const(foundFormatters)) {
        if (candidate.size() < PhoneFormatRecord::TrailerLength)
            continue;
        const QString pattern = candidate.left(candidate.size() - PhoneFormatRecord::TrailerLength);
        if (pattern.size() > 99)
            continue; // its length would not fit the two digits a reader takes
        QString sample;
        qsizetype position = 0;
        bool fits = true;
        // For the digits "1234" and the table string "1 ##-#[ZZ]", the pattern has 6 characters
        // and the sample becomes "1 23-4". The result is "06 1 ##-#[ZZ]1 23-4".
        for (qsizetype i = 0; fits && i < pattern.size(); ++i) {
            const QChar c = pattern.at(i);
            if (!isSlot(c)) {
                sample.append(c);
                continue;
            }
            // A table entry with more slots than digits does not fit.
            fits = position < count && (c == u'#' || c == digits.digits.at(position));
            if (fits)
                sample.append(digits.digits.at(position++));
        }
        // A pattern with fewer slots than digits ends with digits left over and is refused as
        // well.
        if (!fits || position != count)
            continue;
        results.append(QStringLiteral("%1 ").arg(pattern.size(), 2, 10, QLatin1Char('0')) + candidate + sample);
    }
    return results;
}

void QABPhoneFormatModel::formattersChanged()
{
    readFormatters();
}
