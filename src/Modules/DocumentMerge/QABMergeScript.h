#pragma once

#include "Modules/DocumentMerge/QABMergeFields.h"
#include "Platform/Expected.h"

#include <QList>
#include <QString>

// The script text that fills one letter: it names the word processor, opens the copy and
// replaces each merge field in it, then saves. Every path, name and value is written as a
// script string literal, so no value can become a statement; parse() reads the same dialect
// back for the script host.
class QABMergeScript
{
public:
    // What a script asks: the copy to open (in script form), the document the replacements are
    // made in, and the replacements in order.
    struct Contents
    {
        QString openPath;
        QList<QString> documentNames; // one per replacement
        QList<QABMergeField> replacements;
    };

    // The text between double quotes, with every backslash and double quote escaped.
    static QString literal(const QString &text);
    // The copy's path as the script names it: "/Volumes/" removed, then each "/" made ":".
    static QString scriptPath(const QString &path);
    // The whole script for the copy at `copyPath` (a full path) and the fields.
    static QString build(const QString &copyPath, const QList<QABMergeField> &fields);
    // The script read back; a text this dialect does not hold (an unterminated literal, a line
    // it does not know, lines out of order) is an error naming the line.
    static Expected<Contents> parse(const QString &script);
};
