#pragma once

#include "Contracts/ContractTypes.h"
#include "Plugins/PrintTray/PrintTrayFile.h"
#include "Plugins/PrintTray/PrintTrayQueue.h"
#include "Platform/Log.h"
#include "Platform/UserDefaults.h"

#include <QIcon>
#include <QString>
#include <QStringList>

#include <functional>

class QMainWindow;


// What the two trays share: their texts, images and node, their settings, and how a tray is
// restored from and saved into the tray file.
namespace PrintTray {

// A text of the plug-in's table "PDStrings"; the key itself where the table has none.
QString pdString(const char *key);
// The plug-in's image `name` ("PrintTray.tiff" …), from the icon theme's `themeName` when it has one.
QIcon icon(const QString &name, const QString &themeName = QString());
// The image `name` from the bundle of the class named `ownerClass`, else the plug-in's own.
QIcon imageFromBundleOf(const QString &name, const char *ownerClass);

// A tray's node: its "Number" empty until the tray first counts, "Model" when `model` is given.
QFKNodePtr makeTrayNode(const char *controller, QObject *model);
// Writes the queue length into the node's "Number".
void setNodeNumber(const QFKNodePtr &node, int count);

// "CleanPrintTray": the trays are kept between launches.
bool keepsTrays();
// "PrintNowWithPrintTray": elements dropped on a tray are also printed at once.
bool printsOnDrop();

// The program's main window; null while the shell is absent.
QMainWindow *mainWindow();

// Fills `queue` from the tray file's entries under `key`, in the file's order: an id that
// `lookUp` does not find is dropped (one log line for all of them); an entry whose date does
// not read with the current short-date format comes back without a date.
template <class Element>
void restore(PrintTrayQueue<Element> &queue, const QString &key, const char *className,
             const std::function<std::shared_ptr<Element>(const QString &)> &lookUp)
{
    const Expected<QVariantMap> entries = PrintTrayFile::readTray(key);
    if (!entries) {
        Log::line(QStringLiteral("%@: the print tray is not restored: %@"), className, entries.error());
        return;
    }
    QStringList missing;
    QHash<QString, QDateTime> readDates;
    for (auto it = entries.value().cbegin(); it != entries.value().cend(); ++it) {
        const std::shared_ptr<Element> element = lookUp(it.key());
        if (!element) {
            missing.append(it.key());
            continue;
        }
        const PrintTrayFile::Deposit deposit = PrintTrayFile::deposit(it.value(), readDates);
        queue.append(element, deposit.date, deposit.number);
    }
    if (!missing.isEmpty())
        Log::line(QStringLiteral("%@: %d deposits of %@ no longer exist and are dropped: %@"), className,
                  int(missing.size()), PrintTrayFile::path(), missing.join(QStringLiteral(", ")));
}

// Stores the queue under `key` of the tray file, keeping the rest of the file; a file that
// does not read as a dictionary is left untouched (one log line).
template <class Element>
void save(const PrintTrayQueue<Element> &queue, const QString &key, const char *className,
          const std::function<QString(const Element &)> &uniqueId)
{
    QVariantMap entries;
    for (const auto &element : queue.displayedPrints())
        entries.insert(uniqueId(*element), PrintTrayFile::entry(queue.dateDeposited(element), queue.printedCount(element)));
    const Status written = PrintTrayFile::writeTray(key, entries);
    if (!written)
        Log::line(QStringLiteral("%@: the print tray is not saved: %@"), className, written.error());
}

} // namespace PrintTray
