#include "Modules/Reminders/DesktopReminderOutputs.h"

#include "Kits/QuillToolKit/QTKInfoWindow.h"
#include "Platform/Log.h"

#include <QApplication>
#include <QAudioDevice>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QFile>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QTextToSpeech>
#include <QUrl>

namespace {

const QString NotificationService = QStringLiteral("org.freedesktop.Notifications");
const QString NotificationPath = QStringLiteral("/org/freedesktop/Notifications");

// Null without a session bus or without a notification service on it.
std::unique_ptr<QDBusInterface> notifications()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(NotificationService))
        return {};
    auto interface = std::make_unique<QDBusInterface>(NotificationService, NotificationPath, NotificationService, bus);
    interface->setTimeout(2000);
    return interface;
}

} // namespace

QStringList BundledSoundPlayer::soundNames()
{
    return {QStringLiteral("Basso"), QStringLiteral("Blow"),  QStringLiteral("Bottle"), QStringLiteral("Frog"),
            QStringLiteral("Funk"),  QStringLiteral("Glass"), QStringLiteral("Hero"),   QStringLiteral("Morse"),
            QStringLiteral("Ping"),  QStringLiteral("Pop"),   QStringLiteral("Purr"),   QStringLiteral("Sosumi"),
            QStringLiteral("Submarine"), QStringLiteral("Tink")};
}

QString BundledSoundPlayer::resourcePath(const QString &name)
{
    return QStringLiteral(":/Reminders/sounds/%1.wav").arg(name);
}

bool BundledSoundPlayer::canPlay(const QString &name)
{
    return soundNames().contains(name) && QFile::exists(resourcePath(name))
           && !QMediaDevices::defaultAudioOutput().isNull();
}

bool BundledSoundPlayer::play(const QString &name)
{
    if (!canPlay(name))
        return false;
    QSoundEffect *&effect = m_effects[name];
    if (!effect) {
        effect = new QSoundEffect(this);
        effect->setSource(QUrl(QStringLiteral("qrc") + resourcePath(name)));
    }
    effect->play();
    return true;
}

QTextToSpeech *SystemSpeaker::speech()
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

bool SystemSpeaker::isSpeaking()
{
    return m_speech && m_speech->state() == QTextToSpeech::Speaking;
}

bool SystemSpeaker::say(const QString &text)
{
    QTextToSpeech *engine = speech();
    if (!engine)
        return false;
    engine->say(text);
    return true;
}

int DesktopAttention::requestUserAttention(const Request &request)
{
    const int number = ++m_lastRequest;
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->isVisible() && !qobject_cast<QTKInfoWindow *>(window))
            QApplication::alert(window);
    if (const auto interface = notifications()) {
        QVariantMap hints;
        if (!request.soundName.isEmpty())
            hints.insert(QStringLiteral("sound-name"), request.soundName);
        const QDBusReply<uint> reply =
            interface->call(QStringLiteral("Notify"), QStringLiteral("Cardwell"), 0u, QStringLiteral("cardwell"),
                            request.summary, request.body, QStringList(), hints, -1);
        if (reply.isValid())
            m_notifications.insert(number, reply.value());
        else
            Log::line(QStringLiteral("QABReminderController: notification refused: %@"), reply.error().message());
    }
    return number;
}

void DesktopAttention::cancelUserAttentionRequest(int request)
{
    const auto found = m_notifications.constFind(request);
    if (found == m_notifications.constEnd())
        return;
    const uint id = found.value();
    m_notifications.remove(request);
    if (const auto interface = notifications())
        interface->call(QStringLiteral("CloseNotification"), id);
}
