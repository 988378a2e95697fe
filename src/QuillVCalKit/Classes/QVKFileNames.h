#pragma once

#include <QString>

// Names of the files kept per task (library-internal).
namespace QVK {

// The base name of a file named after a task's UID: the UID itself, with "%", "/" and control
// characters percent-encoded ("%25", "%2F" …), so that an id read from a file never names
// another folder and QUrl::fromPercentEncoding gives the UID back. Add the extension to it.
QString fileNameForUID(const QString &uid);

} // namespace QVK
