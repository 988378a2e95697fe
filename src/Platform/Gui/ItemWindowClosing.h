#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// The close-all operations the item window managers (records, contacts, tasks) share, over their
// controllers by unique id and the ids in opening order. Closing a window takes it out of the
// manager's tables, so the order is walked from a copy.
namespace ItemWindowClosing {

// Closes every window in opening order; stops at the first one holding unsaved edits and
// answers false.
template <class Controller, class WindowOf>
bool closeAll(const QStringList &order, const QHash<QString, Controller *> &windows, WindowOf windowOf)
{
    const QStringList ids = order;
    for (const QString &uid : ids) {
        Controller *controller = windows.value(uid);
        if (!controller)
            continue;
        if (controller->isEdited())
            return false;
        windowOf(controller)->close();
    }
    return true;
}

// Asks every window holding unsaved edits to close (each asks its own question).
template <class Controller, class WindowOf>
void closeEdited(const QStringList &order, const QHash<QString, Controller *> &windows, WindowOf windowOf)
{
    const QStringList ids = order;
    for (const QString &uid : ids) {
        Controller *controller = windows.value(uid);
        if (controller && controller->isEdited())
            windowOf(controller)->close();
    }
}

} // namespace ItemWindowClosing
