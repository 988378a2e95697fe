#pragma once

#include <QGuiApplication>

// The busy cursor over the whole application while it lives: for a command on many items that
// may hold the main thread for longer than about half a second.
class BusyCursor
{
public:
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};
