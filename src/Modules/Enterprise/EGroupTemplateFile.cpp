/*
 * Reads and writes lists of names, with the user's file taking precedence over the built-in
 * resource. read() returns a good user file as it is, even when it holds no names; a bad one is
 * moved aside and logged, and then, as with no user file, the built-in list is used. write()
 * touches the user's path alone, so the fallback stays intact.
 */
#include "Modules/Enterprise/EGroupTemplateFile.h"

#include "Platform/DamagedFile.h"
#include "Platform/Log.h"
#include "Platform/Paths.h"
#include "Platform/PropertyList.h"

#include <QFileInfo>

namespace {

// The names of a list, or nothing when it is not an array of strings.
std::optional<QStringList> namesOf(const Expected<QVariantList> &array)
{
    if (!array)
        return std::nullopt;
    QStringList names;
    for (const QVariant &item : array.value()) {
        // One item of another type rejects the whole list, so a damaged file is not taken for a
        // shorter one.
        if (item.typeId() != QMetaType::QString)
            return std::nullopt;
        names.append(item.toString());
    }
    return names;
}

} // namespace

namespace EGroupTemplateFile {

QString userPath(const QString &fileName)
{
    return Paths::dataFile(fileName);
}

QString builtInPath(const QString &fileName)
{
    return QStringLiteral(":/Enterprise/") + fileName;
}

QStringList read(const QString &fileName)
{
    const QString user = userPath(fileName);
    if (QFileInfo::exists(user)) {
        if (const std::optional<QStringList> names = namesOf(PropertyList::readArray(user)))
            return *names;
        const Expected<QString> aside = DamagedFile::moveAside(user);
        Log::line(QStringLiteral("EGroupTemplateFile: %@ is not a list of names; %@; the built-in list is used"), user,
                  aside ? QStringLiteral("it was set aside as ") + aside.value() : aside.error());
    }
    // An unreadable built-in list ends as an empty list, not as an error.
    return namesOf(PropertyList::readArray(builtInPath(fileName))).value_or(QStringList());
}

Status write(const QString &fileName, const QStringList &titles)
{
    QVariantList array;
    for (const QString &title : titles)
        array.append(title);
    const Status written = PropertyList::writeFile(userPath(fileName), array);
    if (!written)
        Log::line(QStringLiteral("EGroupTemplateFile: %@"), written.error());
    return written;
}

} // namespace EGroupTemplateFile
