#pragma once

#include "Platform/Expected.h"
#include "Platform/TextEncoding.h"

#include <QList>
#include <QString>
#include <QStringList>

// A tab-separated text file as records (one per line) of cells (one per TAB-separated field).
// Cells are taken as they stand: no quoting, no trimming; an empty line is one empty cell. The
// line end at the end of the file ends the last record.
struct CsvText
{
    QList<QStringList> rows;
    int columnCount = 0; // the largest number of cells of any record
};

class CsvTextReader
{
public:
    // Files above this are refused rather than read whole into memory.
    static constexpr qint64 MaximumFileSize = qint64(256) * 1024 * 1024;

    enum class LineEnd { Windows, Mac, Linux };

    // The file read whole and decoded in `encoding`, else as Mac OS Roman (which maps every
    // byte); an error when the file cannot be read or is too large.
    static Expected<CsvText> readFile(const QString &path, TextEncoding::Encoding encoding);
    static QString decode(const QByteArray &bytes, TextEncoding::Encoding encoding);

    // The line end most used decides how the text is split: CR LF when it gives at least as
    // many pieces as CR alone and LF alone (so a text without any line end is one line), else
    // CR when it gives more pieces than LF, else LF.
    static LineEnd lineEndOf(const QString &text);
    static CsvText parse(const QString &text);
};
