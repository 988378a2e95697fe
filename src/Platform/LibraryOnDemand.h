#pragma once

#include "Platform/Expected.h"

#include <QLibrary>
#include <QMutex>
#include <QString>

// One of the program's own libraries, loaded from the folder of its libraries the first time one
// of its entry points is asked for: what only it links (libcurl, libzip, sound and speech, and the
// libraries they bring) then costs nothing at start. Once loaded it stays loaded: what it made
// may outlive the object that loaded it.
class LibraryOnDemand
{
public:
    // `fileName` without a folder, e.g. "libCardwellReminderMedia.so".
    explicit LibraryOnDemand(QString fileName);

    // The function `symbol` of the library, loading it first; the error says which library or
    // entry point failed and why. A failed load is not tried again. Safe from any thread.
    Expected<QFunctionPointer> entry(const char *symbol);

private:
    // The folder the program's libraries were loaded from.
    static QString librariesFolder();

    QMutex m_mutex; // what follows
    QString m_fileName;
    QLibrary m_library;
    QString m_loadError;
};
