#pragma once

#include "Platform/Expected.h"
#include "Platform/UnfinishedWork.h"

#include <QString>
#include <QStringList>

#include <optional>

// A restore that has begun changing the user's data, recorded in the data folder
// ("Restore.unfinished") once the current data is set aside and before anything of it changes;
// removed once the restore has ended whole or been undone. A start that finds it puts back what
// the restore had set aside, so that a stop anywhere in a restore leaves the data as it was.
struct RestoreJournal
{
    QString work;            // the restore's private folder beside the data folder
    bool categories = false; // the category files set aside, in "<work>/aside/categories"
    bool contacts = false;   // the address book set aside, in "<work>/aside/ab.abbu"
    QStringList members;     // the data folder's members the package holds, swapped in by rename
    bool massEdits = false;  // the mass-edit record set aside (else there was none)

    QString aside() const { return work + QStringLiteral("/aside"); }
    QString staged() const { return work + QStringLiteral("/package"); }

    static QString path();
    // The journal a stop left, none without a file, or one that cannot be used: unreadable, or
    // naming what is not a restore's own folder beside the data folder (a link, a folder
    // elsewhere). Such a record is set aside under a new name and told here once; `work` is the
    // folder's resolved path.
    struct Found;
    static Found read();
    // Whether a record that could not be used is kept aside in the data folder: until the user
    // has seen to it, no restore's folder is taken for a leftover.
    static bool unusableRecordKept();
    Status write() const;
    static Status remove();
};

struct RestoreJournal::Found
{
    std::optional<RestoreJournal> journal;
    std::optional<UnfinishedWork::Unusable> unusable;
};
