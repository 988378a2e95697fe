/*
 * Turns a tab-separated file into records of cells in three steps: the bytes are read under a size
 * cap, decoded with a fallback encoding, and split at the line end that suits the text. Only
 * readFile can report an error; once the bytes are read, decoding and splitting give a result for
 * whatever they hold.
 */
#include "Modules/ImportContacts/CsvTextReader.h"

#include "Platform/Log.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

Expected<CsvText> CsvTextReader::readFile(const QString &path, TextEncoding::Encoding encoding)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Expected<CsvText>::failure(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    // Refuses a large file before reading it. A file of exactly the maximum size is accepted, here
    // and in the check after the read.
    if (file.size() > MaximumFileSize)
        return Expected<CsvText>::failure(QStringLiteral("cannot read %1: the file is larger than 256 MiB").arg(path));
    // Read at most one byte past the cap: a file that grew since it was measured is refused too.
    const QByteArray bytes = file.read(MaximumFileSize + 1);
    // A failed read can return an empty array, just as an empty file does, so the error state has
    // to be asked for.
    if (file.error() != QFileDevice::NoError)
        return Expected<CsvText>::failure(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    if (bytes.size() > MaximumFileSize)
        return Expected<CsvText>::failure(QStringLiteral("cannot read %1: the file is larger than 256 MiB").arg(path));
    return parse(decode(bytes, encoding));
}

QString CsvTextReader::decode(const QByteArray &bytes, TextEncoding::Encoding encoding)
{
    Expected<QString> text = TextEncoding::decode(bytes, encoding);
    if (text)
        return std::move(text).value();
    Log::line(QStringLiteral("CsvTextReader: the file is not %1 (%2); read as Mac OS Roman")
                  .arg(TextEncoding::name(encoding), text.error()));
    // Mac OS Roman has a character for every byte.
    return TextEncoding::decode(bytes, TextEncoding::MacOSRoman).valueOr(QString());
}

CsvTextReader::LineEnd CsvTextReader::lineEndOf(const QString &text)
{
    // Each count plus one is the number of pieces a split at that line end would give.
    const qsizetype crlf = text.count(QLatin1String("\r\n")) + 1;
    const qsizetype cr = text.count(QLatin1Char('\r')) + 1;
    const qsizetype lf = text.count(QLatin1Char('\n')) + 1;
    // Every CR LF is also counted as a CR and as an LF, so CR LF can only tie, and does so when
    // neither character stands alone. "a\r\nb\nc" gives 2, 2 and 3 pieces, so it is split at LF
    // and the first cell keeps its CR.
    if (crlf >= cr && crlf >= lf)
        return LineEnd::Windows;
    return cr > lf ? LineEnd::Mac : LineEnd::Linux;
}

CsvText CsvTextReader::parse(const QString &text)
{
    QString separator;
    switch (lineEndOf(text)) {
    case LineEnd::Windows:
        separator = QStringLiteral("\r\n");
        Log::line(QStringLiteral("CsvTextReader: *** windows end of lines ***"));
        break;
    case LineEnd::Mac:
        separator = QStringLiteral("\r");
        Log::line(QStringLiteral("CsvTextReader: *** mac end of lines ***"));
        break;
    case LineEnd::Linux:
        separator = QStringLiteral("\n");
        Log::line(QStringLiteral("CsvTextReader: *** linux end of lines ***"));
        break;
    }
    // Records and cells in one walk: a line end ends the record before it, so the one at the end
    // of the file starts no record; other line-end characters stay inside cells.
    CsvText result;
    const char16_t lineEnd = separator.front().unicode();
    const bool pair = separator.size() == 2;
    const QChar *const begin = text.constData();
    const QChar *const end = begin + text.size();
    const QChar *cell = begin;
    QStringList row;
    const auto takeCell = [&](const QChar *at) { row.append(QString(cell, at - cell)); };
    const auto takeRow = [&] {
        result.columnCount = std::max(result.columnCount, int(row.size()));
        // The width is taken before the row is moved away, and serves as the guess for the next
        // row's size.
        const qsizetype width = row.size();
        result.rows.append(std::move(row));
        row = QStringList();
        row.reserve(width);
    };
    // An empty text meets the end test at once and gives one record with one empty cell.
    for (const QChar *p = begin;; ++p) {
        if (p == end) {
            takeCell(p);
            takeRow();
            break;
        }
        if (p->unicode() == u'\t') {
            takeCell(p);
            cell = p + 1;
        } else if (p->unicode() == lineEnd && (!pair || (p + 1 != end && p[1].unicode() == u'\n'))) {
            takeCell(p);
            takeRow();
            // For CR LF this steps onto the LF, which the loop's own increment then passes; for a
            // single character it adds 0.
            p += separator.size() - 1;
            cell = p + 1;
            // The text "a\n" ends here with one record. Going on would let the end test add a
            // second one with an empty cell.
            if (cell == end)
                break;
        }
    }
    return result;
}
