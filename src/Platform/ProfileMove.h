#pragma once

#include "Platform/Expected.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The one-time move of a profile kept by earlier versions under "~/Library" into the XDG base
// folders. Run at start by the instance that holds the single-instance lock, before any store is
// opened. Each old entry moves to its new place, or into the folder already there: nothing is
// written over, except a store that the program made there holding nothing. An entry that
// stands in both places with the same content stays only in the new place, so the next start
// finishes a move that was killed. Every folder's move is planned and checked (what stands in
// both places, what can be read and removed, the room on each file system) before any moves.
class ProfileMove
{
public:
    // A data folder that cannot move stops the start: opened apart, its stores would show the
    // user nothing. Caches and logs, which the program rebuilds or only appends to, stay in place
    // and are tried again at the next start.
    enum class Kind { Data, Cache };

    struct Folder
    {
        QString from;
        QString to;
        // In a folder shared with other programs, the program's own entries (a trailing "*"
        // matches any end); empty when the whole folder is the program's.
        QStringList entries;
        Kind kind = Kind::Data;
        // Settings files (property-list dictionaries) that, found in both places, are merged:
        // the old file's values win key by key, keys only the new one holds stay. One that does
        // not read as settings (damaged, cut short) is set aside, in either place, as the stores
        // set theirs aside: the other one, if any, is then the settings.
        QStringList merged = {};
    };

    struct Failure
    {
        QString from;
        QString to;
        QString reason;
        QString remedy;              // what the user can do, then start again
        bool somethingMoved = false; // part of the profile moved at this start all the same
    };

    struct Options
    {
        // The files of a store at `path` in the new place that the program made and that holds
        // nothing (an empty address book, no tasks); empty when it holds something. Such a store
        // gives way to the old one.
        std::function<QStringList(const QString &path)> placeholder;
        // What a store file holds, told when two files stand in each other's way ("12 contacts");
        // empty when not known.
        std::function<QString(const QString &path)> describe;
        // Told of each settings file that could not be read as settings and was set aside so
        // that the rest could move: where it was, why, and where it is kept now.
        std::function<void(const QString &path, const QString &reason, const QString &aside)> setAside;
        // Tests: copy as across file systems; the room left at a folder (else the file system's
        // figure); called once a copy is made, before it is compared with the original; called
        // before every change on the disk.
        bool alwaysCopy = false;
        std::function<qint64(const QString &folder)> freeBytes;
        std::function<void(const QString &copy)> copied;
        std::function<void()> beforeChange;
    };

    // The program's old folders and their new places, a folder before those that go inside it.
    static QList<Folder> folders();

    // Moves what exists of each old folder; one log line for each: moved or failed. Answers the
    // data folders that could not move: their old place keeps everything, the new one got
    // nothing that a store would read as empty. When a data folder cannot move, none moves.
    static QList<Failure> run(const Options &options);
    static QList<Failure> run(const QList<Folder> &folders, const Options &options);

    // Where a path into an old folder of the program is now (stored paths and links written
    // before the move); any other path as it is.
    static QString newPlace(const QString &path);

    // A path as the user knows it: the home folder written "~".
    static QString shown(const QString &path);
};
