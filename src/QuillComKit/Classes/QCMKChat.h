#pragma once

#include "QuillComKit/Classes/QCMKRecord.h"

// A chat (text, audio or video). Keeps the generic duration under "CHAT-DURATION"; can be
// opened when its transcript file exists.
class QCMKChat : public QCMKRecord
{
public:
    static constexpr QLatin1String ClassName{"QCMKChat"};

    QCMKChat();
    explicit QCMKChat(const QVariantMap &dictionary);

    QString className() const override { return ClassName; }
    bool isOpenable() const override;

protected:
    // Subject, the marker, the chat type, " - " and the duration as hh:mm.
    QVariant builtSummary() const override;
    QString durationKey() const override { return kQCMKChatDurationProperty; }
};
