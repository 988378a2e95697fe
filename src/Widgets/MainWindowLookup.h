#pragma once

#include "Contracts/ClassNames.h"
#include "Contracts/Shell.h"
#include "Platform/ClassRegistry.h"
#include "Widgets/QABMainWindow.h"

// The program's main window, the parent of sheets and alerts; null while the shell is absent.
inline QWidget *mainWindow()
{
    const auto *shell = ClassRegistry::find<MainWindowController>(ClassName::QABController);
    return shell ? shell->mainWindow() : nullptr;
}
