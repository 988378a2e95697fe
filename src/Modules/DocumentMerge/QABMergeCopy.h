#pragma once

#include "Platform/Expected.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

// The copies of a merge run: named after the run's start, numbered in turn, with the extension
// of their format, and made with an exclusive create, so an earlier letter is never written over.
class QABMergeCopy
{
public:
    // "%m-%d-%y-%I-%M" of the moment (12-hour clock, no AM or PM mark).
    static QString timeStamp(const QDateTime &moment);
    // "merged_Contact-<time stamp>" with every blank removed.
    static QString stemForTimeStamp(const QString &timeStamp);
    // The extension of a letter by its content, so that the desktop opens it with the right
    // program: ".docx", ".odt", ".rtf", ".txt"; ".doc" for old binary documents and the rest.
    static QString extensionFor(const QByteArray &document);
    // Why `folder` cannot take letters (it is missing, not a folder, or not writable); empty
    // when it can.
    static QString destinationProblem(const QString &folder);

    // The template's bytes, read once for a run; an error (about "it", the file) when it cannot
    // be read or holds more than a letter may (64 MiB).
    static Expected<QByteArray> readTemplate(const QString &templatePath);
    // Writes the template's bytes into `folder` under the first free name of stem + extension,
    // stem + "-1" + extension, "-2" …, and answers the copy's full path. A name taken is
    // skipped; any other failure is the folder's, answered as an error, and leaves no partial copy.
    static Expected<QString> writeCopy(const QByteArray &document, const QString &extension, const QString &folder,
                                       const QString &stem);
};
