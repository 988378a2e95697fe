#pragma once

#include <QString>

// What a due reminder does beyond its window, each behind a small interface so that tests put
// recording fakes in their place.

// The bundled alert sounds, by name ("Basso" … "Tink").
class ReminderSoundPlayer
{
public:
    virtual ~ReminderSoundPlayer() = default;

    // Whether a sound of that name exists and can be played here.
    virtual bool canPlay(const QString &name) = 0;
    // Plays it once, in the background; false when it cannot be played (nothing happens).
    virtual bool play(const QString &name) = 0;
};

// Speech with the default voice.
class ReminderSpeaker
{
public:
    virtual ~ReminderSpeaker() = default;

    // Whether our own speech is under way: nothing tells what other programs say.
    virtual bool isSpeaking() = 0;
    // Starts saying the text; false when no speech engine is available.
    virtual bool say(const QString &text) = 0;
};

// Asking for the user's attention: the main window's urgency and a desktop notification.
class AttentionRequester
{
public:
    virtual ~AttentionRequester() = default;

    struct Request
    {
        QString summary;
        QString body;
        // A theme sound the notification asks for ("alarm-clock-elapsed"); empty for none.
        QString soundName;
    };

    // A number naming the request, for cancelAttentionRequest.
    virtual int requestUserAttention(const Request &request) = 0;
    virtual void cancelUserAttentionRequest(int request) = 0;
};
