#pragma once

#include "Platform/Expected.h"

#include <QString>

// Every per-user path of the program, derived from $HOME so that tests can move it.
class Paths
{
public:
    static QString home();
    static QString dataFolder();                   // ~/Library/Application Support/Cardwell
    static QString dataFile(const QString &name);  // a file of the data folder
    static QString communicationsFolder();         // <data folder>/Communications
    static QString metadataFolder();               // ~/Library/Caches/Metadata/Cardwell
    static QString taskMetadataFolder();           // <metadata folder>/Tasks
    static QString communicationsMetadataFolder(); // <metadata folder>/Communications
    static QString preferencesFolder();            // ~/Library/Preferences
    static QString preferencesFile(const QString &domain);
    static QString addressBookFolder();            // ~/Library/Application Support/AddressBook
    static QString pluginsFolder();                // the program's installed plug-ins folder

    static QString userName();
    static QString processName();

    // "/tmp/<user>-<process>", where the private temporary folder is made when it can be.
    static QString nominalTemporaryFolder();
    // The private temporary folder "/tmp/<user>-<process>": created with mode 0700, or emptied
    // when it is already ours. A symbolic link, a non-folder or a folder of another user there is
    // refused: a fresh private folder is used instead and one line logged.
    static Expected<QString> prepareTemporaryFolder();
    // The prepared folder, preparing it on first use; empty when it cannot be made.
    static QString temporaryFolder();

    // Removes everything inside `path` without following symbolic links; the folder stays.
    static Status emptyFolder(const QString &path);
    // Removes the folder `path` and everything in it, without following symbolic links. A
    // missing folder (or a link, left alone) is nothing to remove.
    static void removeFolder(const QString &path);
};
