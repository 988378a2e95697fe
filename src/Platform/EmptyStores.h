#pragma once

#include <QString>
#include <QStringList>

// The stores a start makes before the user has put anything in them: an address book without
// contacts, a task file without tasks, the built-in categories, the example e-mail templates.
// When an earlier version's profile moves in, such a store in the new place gives way to the one
// that holds the user's data. The subsystems that make them register them, each with the test
// of what it writes when it finds nothing.
class EmptyStores
{
public:
    using Test = bool (*)(const QString &path);
    // What a store holds, in the user's words ("30 contacts"); empty when it cannot be told.
    using Describe = QString (*)(const QString &path);

    // `test` tells whether the file named `fileName` at a path holds nothing of the user's; the
    // files named like it with one of `companions` appended belong with it (a database's
    // journals) and go with it.
    static void add(const QString &fileName, Test test, const QStringList &companions = {});

    // The files of the empty store at `path` (what belongs with it first, the store last), or
    // none when `path` holds something of the user's or is no store registered.
    static QStringList filesOf(const QString &path);

    // Registers how to tell what a store file named `fileName` holds.
    static void addDescription(const QString &fileName, Describe describe);
    // What the store file at `path` holds, or empty.
    static QString describe(const QString &path);
};
