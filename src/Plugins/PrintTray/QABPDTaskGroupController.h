#pragma once

#include "Plugins/PrintTray/PrintTraySidebar.h"

// The task tray's sidebar: the node "Tasks Print Trays" with the task list's images; menu items
// other than Clear and Print All are enabled.
class QABPDTaskGroupController : public PrintTraySidebar
{
    Q_OBJECT

public:
    explicit QABPDTaskGroupController(PrintTraySidebarOwner *tray, QObject *parent = nullptr);
};
