#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <optional>

// The text operations of the foundation kit.
//
// Wildcard patterns ("<b>*</b>", "P*D", "AALARM:*\n") are literal text, never regular
// expressions, with one "*" standing for any run of characters: the first "*" is the wildcard,
// any later one is literal. A match starts at the first place the text before the "*" stands
// and is the shortest that reaches the text after it; several matches never overlap. A pattern
// without "*" matches its own text and captures nothing (an empty text); a pattern that is
// only "*", or empty, matches nothing. Comparison is case-sensitive.
class QTableView;

namespace QFK {

// A new globally unique text at every call ("3F2504E0-4F89-11D3-9A0C-0305E82C3301").
QString uniqueString();

// Whether `text` contains `part`, case-sensitive; an empty part is contained in any text.
bool hasString(const QString &text, const QString &part);

// The text standing at the "*" in the first match, or nothing when there is no match.
std::optional<QString> findRegexFirstString(const QString &text, const QString &pattern);
// The texts standing at the "*" in every match, in the order of the text.
QStringList findRegexString(const QString &text, const QString &pattern);

// Each word with its first letter in upper case and the rest in lower case; words are
// separated by blanks and no-break spaces, which are kept as they are.
QString capitalizedString(const QString &text);
// The text with the HTML character entities of letters ("&eacute;", "&#233;", "&#xE9;")
// replaced by the letters; every other entity ("&amp;") stays as written.
QString stringFromAccentuatedHTMLString(const QString &text);

// Replaces every occurrence of `target` (an empty target changes nothing).
void replaceStringWithString(QString &text, const QString &target, const QString &replacement);
// Replaces every match of `pattern`; the first "*" of `replacement` receives the matched text.
void replaceRegexStringWithRegexString(QString &text, const QString &pattern, const QString &replacement);

// `text` cut to fit `length` points in the application font at `fontSize` points, with
// `indicator` appended when cut (the indicator alone when nothing else fits). Cuts fall between
// whole characters. Needs the GUI application object.
QString truncatedStringWithStringIndicatorStringFittingLengthFontSize(const QString &text, const QString &indicator,
                                                                      double length, double fontSize);
// `text` cut the same way to fit the width of the table's column in the table's font, leaving
// room for the cell's image when one is given.
QString truncatedStringWithStringIndicatorStringFittingTableViewTableColumnWithImage(const QString &text,
                                                                                      const QString &indicator,
                                                                                      const QTableView *tableView,
                                                                                      int column, const QImage &image = {});

} // namespace QFK
