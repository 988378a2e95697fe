/*
 * Turns text with line breaks into a single trimmed line.
 */
#include "Kits/QuillAddressBookKit/QABKText.h"

namespace QABKText {

QString oneLine(const QString &text)
{
    QString line = text;
    // Done first, so a CR LF pair gives one blank, not two.
    line.replace(QLatin1String("\r\n"), QLatin1String(" "));
    for (QChar &c : line) {
        if (c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator || c == u'\v'
            || c == u'\f')
            c = u' ';
    }
    return line.trimmed();
}

} // namespace QABKText
