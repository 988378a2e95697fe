#pragma once

#include "Modules/DocumentMerge/QABMergeFields.h"
#include "Platform/Expected.h"

#include <QByteArray>
#include <QList>

// RTF letters. A placeholder is found in the text a reader sees, across groups and control
// words, with escaped braces and backslashes, "\'xx" (Windows-1252) and "\uN" characters
// understood, but never across a paragraph or line break nor in the font, colour and style
// tables or other hidden destinations; all in one pass (QABMergeMatcher). The value goes where
// the placeholder starts, written with RTF's escapes ("\line" for a line break); the rest of
// the placeholder leaves the text it spanned and every control word and brace stays, with a
// space after a control word that would otherwise run into what now follows it.
class QABMergeRtfFormat
{
public:
    static bool isRtf(const QByteArray &document);
    static Expected<QByteArray> merge(const QByteArray &document, const QList<QABMergeField> &replacements);
    // The value as RTF text.
    static QByteArray escaped(const QString &value);
};
