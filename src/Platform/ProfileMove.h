#pragma once

#include "Platform/Expected.h"

#include <QList>
#include <QString>

// The one-time move of a profile kept by earlier versions under "~/Library" into the XDG base
// folders. Run at start by the instance that holds the single-instance lock, before any store is
// opened. An old folder moves only when nothing stands at its new place: nothing is written over.
class ProfileMove
{
public:
    struct Folder
    {
        QString from;
        QString to;
    };

    // The program's old folders and their new places, a folder before those that go inside it.
    static QList<Folder> folders();

    // Moves each old folder that exists; one log line for each: moved, left in place or failed.
    static void run();
    static void run(const QList<Folder> &folders);

    // Moves `from` to `to`, which must not exist yet (its parent is made): a rename, or across
    // file systems copyThenRemove().
    static Status moveFolder(const QString &from, const QString &to);
    // Copies `from` into a fresh folder beside `to`, compares the copy with the original (every
    // folder, file content and link), then puts it in place and removes the original. On any
    // failure the original stays whole and the partial copy is removed. Files keep their modes
    // and modification times; sockets and pipes are not copied.
    static Status copyThenRemove(const QString &from, const QString &to);
};
