#pragma once

#include "Plugins/PrintTray/PrintTraySidebar.h"

// The contact tray's sidebar: the node "Contacts deposits" with the address book's image; menu
// items other than Clear and Print All are disabled.
class QABPDGroupController : public PrintTraySidebar
{
    Q_OBJECT

public:
    explicit QABPDGroupController(PrintTraySidebarOwner *tray, QObject *parent = nullptr);
};
