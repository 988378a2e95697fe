/*
 * Keeps the print trays' queues in one property list, with a key per tray. A read loads the whole
 * file and picks out one key; a write loads it again, replaces that key and writes everything
 * back. Entries are made by entry() and read by deposit(), which agree on the two field names and
 * on the user's date format.
 */
#include "Plugins/PrintTray/PrintTrayFile.h"

#include "QuillFoundationKit/QFKFileManager.h"
#include "Platform/CalendarDateFormat.h"
#include "Platform/Paths.h"
#include "Platform/PropertyList.h"
#include "Platform/UserDefaults.h"

#include <QFileInfo>

const QString PrintTrayFile::ContactsKey = QStringLiteral("Contacts");
const QString PrintTrayFile::TasksKey = QStringLiteral("Tasks");

namespace {

const QString DateKey = QStringLiteral("Date");
const QString NumberKey = QStringLiteral("Number");

Expected<QVariantMap> readWholeFile()
{
    // A file not there yet counts as an empty dictionary, so the first write goes through; a file
    // that is there but unreadable stays an error.
    if (!QFileInfo::exists(PrintTrayFile::path()))
        return QVariantMap();
    return PropertyList::readDictionary(PrintTrayFile::path());
}

} // namespace

QString PrintTrayFile::path()
{
    return Paths::dataFile(QStringLiteral("PrintTray.plist"));
}

QString PrintTrayFile::shortDateFormat()
{
    const QString format = UserDefaults::standardUserDefaults()->stringForKey(QStringLiteral("NSShortDateFormatString"));
    return format.isEmpty() ? QStringLiteral("%Y-%m-%d") : format;
}

Expected<QVariantMap> PrintTrayFile::readTray(const QString &key)
{
    Expected<QVariantMap> file = readWholeFile();
    if (!file)
        return Expected<QVariantMap>::failure(file.error());
    // A missing key gives an invalid QVariant, which toMap() turns into an empty map.
    return file.value().value(key).toMap();
}

Status PrintTrayFile::writeTray(const QString &key, const QVariantMap &entries)
{
    // Read again at each write, so what the other tray has saved meanwhile is carried over.
    Expected<QVariantMap> file = readWholeFile();
    if (!file)
        return Status::failure(file.error());
    if (!QFK::createDirectoriesAtPathAttributes(Paths::dataFolder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        return Status::failure(QStringLiteral("cannot make the folder %1").arg(Paths::dataFolder()));
    QVariantMap whole = file.value();
    whole.insert(key, entries);
    return PropertyList::writeFile(path(), whole);
}

QVariantMap PrintTrayFile::entry(const QDateTime &date, const QString &number)
{
    // Formatted in local time: with "%Y-%m-%d", 14:30 on 5 March 2024 is kept as "2024-03-05" and
    // the time of day is dropped.
    return {{DateKey, CalendarDateFormat::format(date.toLocalTime(), shortDateFormat())}, {NumberKey, number}};
}

PrintTrayFile::Deposit PrintTrayFile::deposit(const QVariant &entry, QHash<QString, QDateTime> &readDates)
{
    const QVariantMap values = entry.toMap();
    Deposit deposit;
    const QString dateText = values.value(DateKey).toString();
    auto known = readDates.constFind(dateText);
    // Text that does not parse is remembered too. The hash is keyed by text alone, so one hash
    // fits one date format.
    if (known == readDates.cend())
        known = readDates.insert(dateText, CalendarDateFormat::parse(dateText, shortDateFormat()));
    deposit.date = known.value();
    const QVariant number = values.value(NumberKey);
    deposit.number = number.isValid() ? number.toString() : QStringLiteral("0");
    return deposit;
}
