/*
 * Builds phone format records from typed patterns or packed search results, and filters what may
 * be typed into a pattern.
 */
#include "Modules/PhoneTemplate/PhoneFormatRecord.h"

namespace PhoneFormatRecord {

// Digits wrap after 9: "+## ### ### ####" gives "+01 234 567 8901".
QString sampleForPattern(const QString &pattern)
{
    QString sample = pattern;
    int next = 0;
    for (QChar &c : sample) {
        if (c == u'#')
            c = QChar(u'0' + next++ % 10);
    }
    return sample;
}

QVariantMap recordForPattern(const QString &pattern, int row)
{
    return {{PatternKey, pattern}, {IndexKey, QString::number(row)}, {SampleKey, sampleForPattern(pattern)}};
}

std::optional<QVariantMap> recordForSearchResult(const QString &result)
{
    bool ok = false;
    const int length = result.left(3).trimmed().toInt(&ok);
    // For "  5##-##abcd01-23" the length is 5, at least 12 characters are needed, the pattern is
    // "##-##" and the sample "01-23".
    if (!ok || length < 0 || result.size() < 3 + length + TrailerLength)
        return std::nullopt;
    return QVariantMap{{PatternKey, result.mid(3, length)}, {SampleKey, result.mid(3 + length + TrailerLength)}};
}

QString filteredFormatText(const QString &text)
{
    static const QString allowed = QStringLiteral("0123456789#\" -()+_.,/");
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text) {
        if (allowed.contains(c))
            kept.append(c);
    }
    return kept;
}

} // namespace PhoneFormatRecord
