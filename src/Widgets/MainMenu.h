#pragma once

#include <QKeySequence>
#include <QList>

class QABMainWindow;
class QFKMenuItem;
class QMenu;
class QMenuBar;
class QObject;

// The "MainMenu" interface: the main window's menu bar (File, Edit, View, Contacts, Tasks,
// Communications, Window, Help). Every command is a self-validating QFKMenuItem whose action
// goes to `target` (the application delegate); Quit goes to `application` and works from every
// window of the program; Find is the window's own find action. The five menus rebuilt as they
// open are left empty for their delegate.
struct MainMenu
{
    QMenuBar *menuBar = nullptr;
    QMenu *labelCardMenu = nullptr; // categories of contacts
    QMenu *labelTaskMenu = nullptr; // categories of tasks
    QMenu *labelComMenu = nullptr;  // categories of communication records
    QMenu *pluginMenu = nullptr;    // commands of the optional plug-ins
    QMenu *sendMailMenu = nullptr;  // an e-mail from a template
    QList<QMenu *> menus;           // every menu and submenu, the five above included
    QList<QFKMenuItem *> items;     // the fixed commands, Quit included
    QFKMenuItem *quitItem = nullptr;

    static MainMenu load(QABMainWindow *window, QObject *target, QObject *application);
    // The desktop's Quit keys; Ctrl+Q where the platform names none.
    static QList<QKeySequence> quitKeys();
};
