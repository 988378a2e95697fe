#pragma once

#include <QString>

// What the running instance does at start, once it holds the single-instance lock and before any
// store is opened: the data folders are made private (0700), and the leftovers of writes and
// reverts that a kill interrupted are removed (from the search-metadata folders too).
class StartCleanup
{
public:
    static void run();
    // The same for the given folders; `dataFolder` and `metadataFolder` are searched below too,
    // without following links.
    static void run(const QString &dataFolder, const QString &preferencesFolder, const QString &addressBookFolder,
                    const QString &metadataFolder);
};
