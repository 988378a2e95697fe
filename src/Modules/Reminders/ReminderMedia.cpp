// Sound and speech with Qt Multimedia and Qt TextToSpeech, in a library of their own that the
// reminders load the first time a sound is played or a text said: the two bring some sixty
// libraries (audio server, codecs) that a start need not load.
#include "Modules/Reminders/ReminderOutputs.h"
#include "Platform/Log.h"

#include <QAudioDevice>
#include <QHash>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QTextToSpeech>
#include <QUrl>

namespace {

class MediaSoundPlayer : public QObject, public ReminderSoundPlayer
{
public:
    // `name` is a resource path; the caller checked that it exists.
    bool canPlay(const QString &) override { return !QMediaDevices::defaultAudioOutput().isNull(); }

    bool play(const QString &path) override
    {
        if (!canPlay(path))
            return false;
        QSoundEffect *&effect = m_effects[path];
        if (!effect) {
            effect = new QSoundEffect(this);
            effect->setSource(QUrl(QStringLiteral("qrc") + path));
        }
        effect->play();
        return true;
    }

private:
    QHash<QString, QSoundEffect *> m_effects; // children
};

class MediaSpeaker : public QObject, public ReminderSpeaker
{
public:
    bool isSpeaking() override { return m_speech && m_speech->state() == QTextToSpeech::Speaking; }

    bool say(const QString &text) override
    {
        QTextToSpeech *engine = speech();
        if (!engine)
            return false;
        engine->say(text);
        return true;
    }

private:
    QTextToSpeech *speech()
    {
        if (!m_speech && !m_failed) {
            m_speech = new QTextToSpeech(this);
            if (m_speech->state() == QTextToSpeech::Error) {
                Log::line(QStringLiteral("QABReminderController: no speech engine: %@"), m_speech->errorString());
                delete m_speech;
                m_speech = nullptr;
                m_failed = true;
            }
        }
        return m_speech;
    }

    QTextToSpeech *m_speech = nullptr; // child
    bool m_failed = false;
};

} // namespace

extern "C" Q_DECL_EXPORT ReminderSoundPlayer *cardwellReminderSoundPlayer()
{
    return new MediaSoundPlayer;
}

extern "C" Q_DECL_EXPORT ReminderSpeaker *cardwellReminderSpeaker()
{
    return new MediaSpeaker;
}
