#pragma once

#include "Modules/DocumentMerge/QABMergeFields.h"
#include "Platform/Expected.h"
#include "Platform/TextEncoding.h"

#include <QByteArray>
#include <QList>

#include <optional>

// Plain-text letters: UTF-8 (with or without a byte-order mark), else Windows-1252. The
// placeholders are replaced in one pass (QABMergeMatcher); line breaks of a value
// become the file's own ("\r\n" when the file uses it, else "\n"). The file keeps its
// encoding and its byte-order mark; a value the encoding cannot hold is an error.
class QABMergeTextFormat
{
public:
    // Whether the bytes read as text of one of the two encodings (no NUL byte).
    static bool isText(const QByteArray &document);
    // Which of the two the bytes read as; none when they are not text.
    static std::optional<TextEncoding::Encoding> encodingOf(const QByteArray &document);
    // A line of a value (no line break in it) as merge() writes it in that encoding.
    static Expected<QByteArray> encodedLine(const QString &line, TextEncoding::Encoding encoding);
    static Expected<QByteArray> merge(const QByteArray &document, const QList<QABMergeField> &replacements);
};
