#pragma once

#include "Platform/Desktop/MailClient.h"

#include <QList>

// Stands in for the user's mail program while it lives: records every message it is asked to
// compose, and fails with `failure` when that is set.
class RecordingMailClient final : public MailClient
{
public:
    RecordingMailClient();
    ~RecordingMailClient() override;
    RecordingMailClient(const RecordingMailClient &) = delete;
    RecordingMailClient &operator=(const RecordingMailClient &) = delete;

    Status compose(const MailMessage &message) override;

    QList<MailMessage> composed;
    QString failure;
};
