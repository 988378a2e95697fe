#pragma once

#include "Modules/Reminders/ReminderOutputs.h"

#include <QHash>
#include <QObject>
#include <QPointer>

class QSoundEffect;
class QTextToSpeech;

// The sounds shipped with the program (WAV files in the resources), played with Qt Multimedia.
class BundledSoundPlayer : public QObject, public ReminderSoundPlayer
{
    Q_OBJECT

public:
    // The fourteen sound names, in menu order.
    static QStringList soundNames();
    static QString resourcePath(const QString &name);

    bool canPlay(const QString &name) override;
    bool play(const QString &name) override;

private:
    QHash<QString, QSoundEffect *> m_effects; // children
};

// Qt TextToSpeech with its default engine and voice, made on first use.
class SystemSpeaker : public QObject, public ReminderSpeaker
{
    Q_OBJECT

public:
    bool isSpeaking() override;
    bool say(const QString &text) override;

private:
    QTextToSpeech *speech();

    QTextToSpeech *m_speech = nullptr; // child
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
