#pragma once

#include <QString>

// The reminder alerts' sound and voice ("QABReminderController"), for trying out the sound a
// reminder is given.
class ReminderSoundPreview
{
public:
    virtual ~ReminderSoundPreview() = default;

    // Plays the alert sound of that name once ("Basso" … "Tink"); false when it cannot be played.
    virtual bool playSound(const QString &name) = 0;
    // Starts saying the text with the default voice; false without speech.
    virtual bool sayText(const QString &text) = 0;
};
