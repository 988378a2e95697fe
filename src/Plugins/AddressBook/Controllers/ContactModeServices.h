#pragma once

#include "Contracts/Categories.h"
#include "Contracts/ClassNames.h"
#include "Contracts/Contacts.h"
#include "Contracts/Shell.h"
#include "Platform/ClassRegistry.h"
#include "Widgets/MainWindowLookup.h"

// The services the contacts mode's files look up by class name, each may be absent, and the main
// window (Widgets/MainWindowLookup.h).
inline EnterpriseGroups *enterpriseStore()
{
    return ClassRegistry::find<EnterpriseGroups>(ClassName::QABEnterpriseGroupController);
}

inline CategoryService *categories()
{
    return ClassRegistry::find<CategoryService>(ClassName::QABLabelController);
}

// The synchronised device and the shared nodes follow a change of the contacts.
inline void tellSharingAndIpod()
{
    if (auto *ipod = ClassRegistry::find<ContactMirror>(ClassName::QABIpodContactController))
        ipod->updateContacts();
    if (auto *server = ClassRegistry::find<SharedNodesServer>(ClassName::QABRDVServer))
        server->updateSharedNodes();
}
