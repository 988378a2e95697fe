#pragma once

#include "Platform/Expected.h"

#include <QDateTime>
#include <QString>

// The copies of a merge run: named after the run's start, numbered in turn, and made with an
// exclusive create, so an earlier letter is never written over.
class QABMergeCopy
{
public:
    // "%m-%d-%y-%I-%M" of the moment (12-hour clock, no AM or PM mark).
    static QString timeStamp(const QDateTime &moment);
    // "merged_Contact-<time stamp>" with every blank removed.
    static QString stemForTimeStamp(const QString &timeStamp);
    // Copies the template into `folder` under the first free name of stem + ".doc",
    // stem + "-1.doc", "-2.doc" …, and answers the copy's full path. A name taken is skipped;
    // any other failure answers an error and leaves no partial copy.
    static Expected<QString> copyTemplate(const QString &templatePath, const QString &folder, const QString &stem);
};
