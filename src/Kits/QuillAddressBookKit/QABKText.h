#pragma once

#include <QString>

// How the contact editor tidies what the user typed.
namespace QABKText {

// One line: line breaks (and the other line and paragraph separators) become blanks, then the
// text is trimmed.
QString oneLine(const QString &text);

} // namespace QABKText
