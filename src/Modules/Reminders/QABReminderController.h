#pragma once

#include "Contracts/ApplicationLifecycle.h"
#include "Contracts/ContractTypes.h"
#include "Contracts/Reminders.h"
#include "Kits/QuillPrefKit/QABPreferencesProtocol.h"
#include "Modules/Reminders/ReminderPane.h"
#include "QuillVCalKit/Classes/QVKCalendarReminder.h"
#include "QuillVCalKit/Classes/QVKCalendarReminderProtocol.h"

#include <QColor>
#include <QObject>
#include <QRect>
#include <QSize>

#include <memory>

class AttentionRequester;
class QCMKEmail;
class QMenu;
class ReminderSoundPlayer;
class ReminderSpeaker;

// What happens when a reminder comes due: by its mode, the reminder window with a sound or
// spoken text, the window alone, an e-mail, or an address or file opened; and the user's
// attention is asked for. Each new window goes into a free cell of a grid over the screen.
// Also the Reminders preference pane. The scheduler's delegate, set by the tasks mode.
class QABReminderController : public QObject,
                              public QABPreferencesProtocol,
                              public QVKCalendarReminderProtocol,
                              public ApplicationLifecycle,
                              public ReminderSoundPreview
{
    Q_OBJECT
    Q_INTERFACES(QVKCalendarReminderProtocol)

public:
    static const QString WindowReminderColorKey;
    static const QString BounceIconReminderKey;
    static const QString WindowReminderPositionKey;
    static const QString ReminderTemplateIndexKey;
    static const QString ReminderTemplateWithFileKey;
    // The sound name that means speech.
    static const QString VoiceName;
    // Asked of the notification when no sound of our own can be played.
    static const QString FallbackThemeSound;

    static QABReminderController *sharedInstance();

    // QVKCalendarReminderProtocol.
    void startReminder(QVKReminderTimer *timer) override;
    // The same for a reminder at hand.
    void startReminderWithReminder(const QVKCalendarReminderPtr &reminder);

    // Places and shows the reminder's window with the task's menus.
    void displayMessageWithReminder(const QVKCalendarReminderPtr &reminder);
    void sendMailWithReminder(const QVKCalendarReminderPtr &reminder);
    // Web, ftp and mail addresses with the desktop's programs, an existing file as a document;
    // anything else is logged. The open reminders and the Files menu both go through here.
    void openURL(const QString &entry);
    void openContact(const QString &contactId);

    // The task's menus; null when it has no attachments (no contact found).
    QMenu *filesMenuForTask(const QVKCalendarTodoPtr &task);
    QMenu *contactsMenuForTask(const QVKCalendarTodoPtr &task);
    // The offset of the last window placed from its corner.
    QSize deltaSize() const { return m_deltaSize; }

    // The window colour and corner the settings hold now.
    static QColor windowColor();
    static int windowPosition();

    // QABPreferencesProtocol.
    void setupPreferences() override;
    void loadPreferences() override;
    void savePreferences() override;
    // Shows the default settings; saving the pane stores them.
    void defaultsActivated(QObject *sender) override;
    QWidget *preferencesClientView() override { return m_pane.prefView; }
    QPKIconbarPrefItem iconbarPrefItem() const override { return m_prefIconbarItem; }

    // The pane's actions.
    void menuNeedsUpdate();
    void testButtonActivated();
    const ReminderPane &outlets() const { return m_pane; }

    // ReminderSoundPreview: through the same sound and voice as due reminders.
    bool playSound(const QString &name) override;
    bool sayText(const QString &text) override;

    // Tests put fakes in; null keeps the desktop's own. Not owned.
    void setOutputs(ReminderSoundPlayer *sound, ReminderSpeaker *speaker, AttentionRequester *attention);
    // Tests give a screen of their own; an empty one means the primary screen.
    void setScreenFrame(const QRect &frame) { m_screenFrame = frame; }

private:
    QABReminderController();
    void awakeFromNib();
    QRect screenFrame() const;
    QVKCalendarTodoPtr taskForReminder(const QVKCalendarReminderPtr &reminder) const;
    std::shared_ptr<QCMKEmail> reminderEmail(const QVKCalendarReminderPtr &reminder) const;
    QString writeCalendarFile(const QVKCalendarTodoPtr &task) const;

    ReminderPane m_pane;
    QPKIconbarPrefItem m_prefIconbarItem;
    QSize m_deltaSize{0, 0};
    QRect m_screenFrame;

    std::unique_ptr<ReminderSoundPlayer> m_ownSound;
    std::unique_ptr<ReminderSpeaker> m_ownSpeaker;
    std::unique_ptr<AttentionRequester> m_ownAttention;
    ReminderSoundPlayer *m_sound = nullptr;
    ReminderSpeaker *m_speaker = nullptr;
    AttentionRequester *m_attention = nullptr;
};
