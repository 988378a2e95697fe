#pragma once

#include "Modules/DocumentMerge/QABMergeFields.h"
#include "Platform/Expected.h"

#include <QByteArray>
#include <QList>

// The XML parts of word-processor letters (a DOCX "word/…" part, an ODT "content.xml" or
// "styles.xml"). A placeholder is found in a paragraph's text as a reader sees it, across runs
// and spans, in one pass (QABMergeMatcher); the value goes where the placeholder starts and
// the rest of the placeholder leaves the runs it spanned. Elements are matched by namespace,
// whatever their prefix. A line break of a value becomes the format's own break element. Text
// of a paragraph that takes a value is written as ordinary text, never as a CDATA section.
class QABMergeXmlFormat
{
public:
    enum class Dialect { WordprocessingML, OpenDocument };

    static Expected<QByteArray> merge(const QByteArray &part, Dialect dialect, const QList<QABMergeField> &replacements);
    // A line of a value (no line break in it) as merge() writes it into a part's text.
    static QByteArray escapedLine(const QString &line);
};
