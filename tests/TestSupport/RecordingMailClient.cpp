/*
 * Registers itself as the current MailClient while it lives; compose() appends the message, or
 * answers the set failure text without recording it.
 */
#include "RecordingMailClient.h"

RecordingMailClient::RecordingMailClient()
{
    MailClient::setCurrent(this);
}

RecordingMailClient::~RecordingMailClient()
{
    MailClient::setCurrent(nullptr);
}

Status RecordingMailClient::compose(const MailMessage &message)
{
    if (!failure.isEmpty())
        return Status::failure(failure);
    composed.append(message);
    return Status::success();
}
