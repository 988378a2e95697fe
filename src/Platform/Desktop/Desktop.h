#pragma once

#include "Platform/Expected.h"

#include <QString>
#include <QUrl>

#include <functional>

class QObject;

// Opening addresses and documents with the user's own programs, behind an allow-list: web
// (http, https), ftp and mailto addresses, and local documents or folders that nothing can run
// (no execute permission, not a program, script or launcher by type). Everything else is refused
// with a readable reason. An allowed address goes to xdg-open, run with it as its one argument
// (never through a shell) and waited for without blocking: its exit status tells whether a
// program took it. Every failure is logged in one line. Main thread only.
class Desktop
{
public:
    // How an opening ended: success, or the reason naming what could not be opened.
    using Outcome = std::function<void(const Status &outcome)>;
    // What opens an allowed address (a file: address for a document) and tells `done` once.
    using Opener = std::function<void(const QUrl &url, Outcome done)>;

    // A refusal reaches `outcome` before the call returns; an opening under way reaches it once
    // it has ended, unless `context` was destroyed first. A file: address is opened as a
    // document; other schemes must be on the allow-list.
    static void openUrl(const QUrl &url, const QObject *context, Outcome outcome);
    static void openDocument(const QString &path, const QObject *context, Outcome outcome);
    // Shows the file selected in the file manager (org.freedesktop.FileManager1 on the session
    // bus); when no file manager answers, opens the folder that holds it.
    static void revealInFileManager(const QString &path, const QObject *context, Outcome outcome);

    // Puts another opener in place of xdg-open (tests); a null one puts xdg-open back.
    static void setOpener(Opener opener);
};
