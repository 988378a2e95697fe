/*
 * Gives reminders their sound, speech and desktop attention. Sound and speech come from objects
 * made by a separately loaded library: the first request loads it through one shared handle, and a
 * failed attempt is remembered per object, so the program goes on without it. An attention request
 * alerts the visible windows and, when the session bus offers a notification service, posts a
 * notification whose id is kept under the request number for a later cancel.
 */
#include "Modules/Reminders/DesktopReminderOutputs.h"

#include "Kits/QuillToolKit/QTKInfoWindow.h"
#include "Platform/LibraryOnDemand.h"
#include "Platform/Log.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QFile>

#include <memory>
#include <utility>

namespace {

const QString NotificationService = QStringLiteral("org.freedesktop.Notifications");
const QString NotificationPath = QStringLiteral("/org/freedesktop/Notifications");

// Null without a session bus or without a notification service on it.
std::unique_ptr<QDBusInterface> notifications()
{
    // Looked up anew for each request, so a service that starts or stops while the program runs is
    // noticed.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(NotificationService))
        return {};
    auto interface = std::make_unique<QDBusInterface>(NotificationService, NotificationPath, NotificationService, bus);
    // Calls through this interface block, so a service that hangs holds up the caller for about
    // two seconds per call.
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

namespace {

LibraryOnDemand &mediaLibrary()
{
    static LibraryOnDemand library(QStringLiteral("libCardwellReminderMedia.so"));
    return library;
}

// What the media library's entry point `symbol` makes, null (and said once) when it cannot load.
template <typename Made>
std::unique_ptr<Made> makeFromMediaLibrary(const char *symbol)
{
    const Expected<QFunctionPointer> entry = mediaLibrary().entry(symbol);
    if (!entry) {
        // Each template instance has its own flag: a missing library can be logged once for sound
        // and once for speech.
        static bool told = false;
        if (!std::exchange(told, true))
            Log::line(QStringLiteral("QABReminderController: no sound or speech: %@"), entry.error());
        return {};
    }
    // The symbol must be a function without arguments that returns a new Made; the cast cannot
    // check this. The result is owned from here on.
    return std::unique_ptr<Made>(reinterpret_cast<Made *(*)()>(entry.value())());
}

} // namespace

BundledSoundPlayer::BundledSoundPlayer() = default;
BundledSoundPlayer::~BundledSoundPlayer() = default;

bool BundledSoundPlayer::canPlay(const QString &name)
{
    if (!soundNames().contains(name) || !QFile::exists(resourcePath(name)))
        return false;
    if (!m_media && !m_failed) {
        m_media = makeFromMediaLibrary<ReminderSoundPlayer>("cardwellReminderSoundPlayer");
        // A failed load is final for this object; without the flag each later request would try
        // again.
        m_failed = !m_media;
    }
    return m_media && m_media->canPlay(resourcePath(name));
}

bool BundledSoundPlayer::play(const QString &name)
{
    // canPlay also fills m_media, so it has to come first: once it returns true the pointer is
    // set.
    return canPlay(name) && m_media->play(resourcePath(name));
}

SystemSpeaker::SystemSpeaker() = default;
SystemSpeaker::~SystemSpeaker() = default;

bool SystemSpeaker::isSpeaking()
{
    return m_media && m_media->isSpeaking(); // nothing said yet when never loaded
}

bool SystemSpeaker::say(const QString &text)
{
    if (!m_media && !m_failed) {
        m_media = makeFromMediaLibrary<ReminderSpeaker>("cardwellReminderSpeaker");
        m_failed = !m_media;
    }
    return m_media && m_media->say(text);
}

int DesktopAttention::requestUserAttention(const Request &request)
{
    // Numbers start at 1 and are given out even when no notification could be posted.
    const int number = ++m_lastRequest;
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->isVisible() && !qobject_cast<QTKInfoWindow *>(window))
            QApplication::alert(window);
    if (const auto interface = notifications()) {
        QVariantMap hints;
        if (!request.soundName.isEmpty())
            hints.insert(QStringLiteral("sound-name"), request.soundName);
        // The argument types must match the Notify signature, hence 0u. Zero replaces no earlier
        // notification, and -1 leaves the display time to the service.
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

// A number that is unknown, already cancelled or had no notification does nothing.
void DesktopAttention::cancelUserAttentionRequest(int request)
{
    const auto found = m_notifications.constFind(request);
    if (found == m_notifications.constEnd())
        return;
    // Copied before the removal, which invalidates the iterator.
    const uint id = found.value();
    m_notifications.remove(request);
    if (const auto interface = notifications())
        interface->call(QStringLiteral("CloseNotification"), id);
}
