#pragma once

#include "Modules/Reminders/ReminderOutputs.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <memory>

// The sounds shipped with the program (WAV files in the resources), played with Qt Multimedia
// from the library "libCardwellReminderMedia.so", loaded when a known sound is first asked for.
class BundledSoundPlayer : public QObject, public ReminderSoundPlayer
{
    Q_OBJECT

public:
    BundledSoundPlayer();
    ~BundledSoundPlayer() override;

    // The fourteen sound names, in menu order.
    static QStringList soundNames();
    static QString resourcePath(const QString &name);

    bool canPlay(const QString &name) override;
    bool play(const QString &name) override;

private:
    std::unique_ptr<ReminderSoundPlayer> m_media; // plays resource paths
    bool m_failed = false;
};

// Qt TextToSpeech with its default engine and voice, from the same library, loaded when a text is
// first said.
class SystemSpeaker : public QObject, public ReminderSpeaker
{
    Q_OBJECT

public:
    SystemSpeaker();
    ~SystemSpeaker() override;

    bool isSpeaking() override;
    bool say(const QString &text) override;

private:
    std::unique_ptr<ReminderSpeaker> m_media;
    bool m_failed = false;
};

// QApplication::alert on the program's windows, plus a notification through
// org.freedesktop.Notifications on the session bus when that service is there.
class DesktopAttention : public QObject, public AttentionRequester
{
    Q_OBJECT

public:
    int requestUserAttention(const Request &request) override;
    void cancelUserAttentionRequest(int request) override;

private:
    int m_lastRequest = 0;
    QHash<int, uint> m_notifications; // request number to notification id
};
