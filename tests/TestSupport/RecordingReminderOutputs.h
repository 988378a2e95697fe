#pragma once

#include "Modules/Reminders/ReminderOutputs.h"

#include <QList>
#include <QStringList>

// What due reminders would play, say and ask for, recorded in place of the desktop's outputs.
// Header only: for tests that link the reminders module.

class RecordingSoundPlayer : public ReminderSoundPlayer
{
public:
    QStringList available; // the sounds that exist here
    QStringList played;
    bool canPlay(const QString &name) override { return available.contains(name); }
    bool play(const QString &name) override
    {
        if (!canPlay(name))
            return false;
        played.append(name);
        return true;
    }
};

class RecordingSpeaker : public ReminderSpeaker
{
public:
    bool speaking = false;
    QStringList said;
    bool isSpeaking() override { return speaking; }
    bool say(const QString &text) override
    {
        said.append(text);
        return true;
    }
};

class RecordingAttention : public AttentionRequester
{
public:
    QList<Request> requests;
    QList<int> cancelled;
    int requestUserAttention(const Request &request) override
    {
        requests.append(request);
        return int(requests.size());
    }
    void cancelUserAttentionRequest(int request) override { cancelled.append(request); }
};
