/*
 * Configures the shared sidebar for the contact tray by passing its node title, the tray's class
 * name and two images to the base class, which does the rest.
 */
#include "Plugins/PrintTray/QABPDGroupController.h"

#include "Contracts/ClassNames.h"
#include "Plugins/PrintTray/PrintTrayCommon.h"

QABPDGroupController::QABPDGroupController(PrintTraySidebarOwner *tray, QObject *parent)
    : PrintTraySidebar(tray,
                       {"Contacts deposits", ClassName::QABPDController,
                        PrintTray::imageFromBundleOf(QStringLiteral("contacts.tiff"), ClassName::QABAddressBookController),
                        PrintTray::icon(QStringLiteral("contacts.tiff")), false, false},
                       parent)
{
}
