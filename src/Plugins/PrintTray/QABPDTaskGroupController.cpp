/*
 * Sets up the shared tray sidebar for tasks: the constructor hands PrintTraySidebar the node
 * title, the tray's class name and two images looked up through the task model's class.
 */
#include "Plugins/PrintTray/QABPDTaskGroupController.h"

#include "Contracts/ClassNames.h"
#include "Plugins/PrintTray/PrintTrayCommon.h"

QABPDTaskGroupController::QABPDTaskGroupController(PrintTraySidebarOwner *tray, QObject *parent)
    : PrintTraySidebar(tray,
                       {"Tasks Print Trays", ClassName::QABPDTaskController,
                        PrintTray::imageFromBundleOf(QStringLiteral("all.tiff"), ClassName::QABTaskLocalModel),
                        PrintTray::imageFromBundleOf(QStringLiteral("onetask.tiff"), ClassName::QABTaskLocalModel), true, true},
                       parent)
{
}
