/*
 * Logs once, at construction, why contacts appear offline; the constant answers themselves are
 * inline in the header.
 */
#include "Modules/Chat/NoInstantMessageService.h"

#include "Platform/Log.h"

NoInstantMessageService::NoInstantMessageService(QObject *parent) : InstantMessageService(parent)
{
    Log::line(QStringLiteral("NoInstantMessageService: this system has no instant-messaging presence service; "
                             "every contact is shown offline"));
}
