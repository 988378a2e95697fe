#pragma once

#include "Platform/Expected.h"

#include <QString>
#include <QStringList>

// The category and industry lists of the enterprise group editor: an array of names in the
// user's order, in the data folder ("categoryTemplates.plist", "industryTemplates.plist"), else
// the built-in copy of the same name. A user file that is not an array of names is set aside
// ("<file>.unreadable-<time>", one log line) and the built-in list is used, so that the next
// write does not replace it unseen.
namespace EGroupTemplateFile {

QString userPath(const QString &fileName);
QString builtInPath(const QString &fileName);

// The list of the user file when it exists, else the built-in one.
QStringList read(const QString &fileName);
// Writes the user file whole, atomically; an error names the file.
Status write(const QString &fileName, const QStringList &titles);

} // namespace EGroupTemplateFile
