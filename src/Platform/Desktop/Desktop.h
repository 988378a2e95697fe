#pragma once

#include "Platform/Expected.h"

#include <QString>
#include <QUrl>

// Opening addresses and documents with the user's own programs, behind an allow-list: web
// (http, https), ftp and mailto addresses, and local documents or folders that nothing can run
// (no execute permission, not a program, script or launcher by type). Everything else is refused
// with a readable reason and one log line. Opening goes through QDesktopServices, so tests
// catch it with QDesktopServices::setUrlHandler. Main thread only.
class Desktop
{
public:
    // A file: address is opened as a document; other schemes must be on the allow-list.
    static Status openUrl(const QUrl &url);
    static Status openDocument(const QString &path);
    // Shows the file selected in the file manager (org.freedesktop.FileManager1 on the session
    // bus); when no file manager answers, opens the folder that holds it.
    static Status revealInFileManager(const QString &path);
};
