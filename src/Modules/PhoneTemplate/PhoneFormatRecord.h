#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

// The records of the user's phone formats as the settings keep them ("phoneFormatters": an array
// of dictionaries) and the pane's lists show them: the format, its index text and its sample,
// keyed by the identifiers of the lists' columns.
namespace PhoneFormatRecord {

inline const QString UserFormatsKey = QStringLiteral("phoneFormatters");
inline const QString PatternKey = QStringLiteral("FORMAT_FORMATTERS_COLUMN");
inline const QString IndexKey = QStringLiteral("FORMAT_INDEX_COLUMN");
inline const QString SampleKey = QStringLiteral("FORMAT_SAMPLE_COLUMN");

// The characters after each format of the built-in table.
inline constexpr int TrailerLength = 4;

// The format with its "#" written as 0, 1, … 9, 0, 1 … in order: "(###) ###-####" gives
// "(012) 345-6789".
QString sampleForPattern(const QString &pattern);

// A record of a format typed or edited at `row`.
QVariantMap recordForPattern(const QString &pattern, int row);

// The record of one search result of the phone format model (the format's length in its first
// three characters, the format, four characters skipped, the sample); none when the result is
// too short for what it announces.
std::optional<QVariantMap> recordForSearchResult(const QString &result);

// The text without the characters a format cannot hold (anything but digits, "#", the double
// quote, space, "-", "(", ")", "+", "_", ".", "," and "/").
QString filteredFormatText(const QString &text);

} // namespace PhoneFormatRecord
