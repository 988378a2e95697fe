#pragma once

#include "Platform/Expected.h"

#include <QString>

// Every per-user path of the program, under the XDG base folders: $XDG_DATA_HOME,
// $XDG_CONFIG_HOME, $XDG_CACHE_HOME and $XDG_STATE_HOME, each read at every call, so that tests
// can move them. A variable unset, empty or not a full path stands for its default in $HOME.
class Paths
{
public:
    static QString home();
    static QString dataHome();                     // $XDG_DATA_HOME, else ~/.local/share
    static QString configHome();                   // $XDG_CONFIG_HOME, else ~/.config
    static QString cacheHome();                    // $XDG_CACHE_HOME, else ~/.cache
    static QString stateHome();                    // $XDG_STATE_HOME, else ~/.local/state

    static QString dataFolder();                   // <data home>/Cardwell
    static QString dataFile(const QString &name);  // a file of the data folder
    static QString communicationsFolder();         // <data folder>/Communications
    static QString addressBookFolder();            // <data folder>/AddressBook
    static QString calendarsFolder();              // <data folder>/Calendars
    static QString calendarSourcesFolder();        // <calendars folder>/Sources
    static QString cacheFolder();                  // <cache home>/Cardwell
    static QString metadataFolder();               // <cache folder>/Metadata
    static QString taskMetadataFolder();           // <metadata folder>/Tasks
    static QString communicationsMetadataFolder(); // <metadata folder>/Communications
    static QString mapCacheFolder();               // <cache folder>/MapCache
    static QString preferencesFolder();            // <config home>/Cardwell
    static QString preferencesFile(const QString &domain);
    static QString logsFolder();                   // <state home>/Cardwell
    static QString pluginsFolder();                // the program's installed plug-ins folder

    // The folder proposed where the user saves files by default: the desktop as the user's
    // settings name it, or the home folder when there is none.
    static QString desktopFolder();
    // `folder` when it is a folder, otherwise the home folder: where a panel opens.
    static QString folderOrHome(const QString &folder);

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
