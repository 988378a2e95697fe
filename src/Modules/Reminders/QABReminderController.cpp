/*
 * Acts on due reminders and runs the preference pane that shapes how they appear. A due reminder
 * first asks for attention, then its mode leads to a window with or without sound or speech, an
 * e-mail, or an opened address or file. The two halves meet in the user defaults: the pane stores
 * colour, corner and mail template there, and a due reminder reads them afresh. setupPreferences
 * has to build the pane before loading or saving has any effect. Task models, controllers and the
 * mail service are looked up in the class registry at the time of use, and the code copes when one
 * is absent.
 */
#include "Modules/Reminders/QABReminderController.h"

#include "Contracts/Categories.h"
#include "Contracts/ClassNames.h"
#include "Contracts/Contacts.h"
#include "Contracts/Modes.h"
#include "Contracts/Shell.h"
#include "Contracts/SourceProviders.h"
#include "Contracts/Tasks.h"
#include "Kits/QuillCalendarKit/QCLKReminderController.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKMultiValue.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Kits/QuillToolKit/QTKInfoWindow.h"
#include "Modules/Reminders/DesktopReminderOutputs.h"
#include "Modules/Reminders/ReminderGrid.h"
#include "Platform/AtomicFile.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Desktop/Desktop.h"
#include "Platform/Gui/Alert.h"
#include "Platform/Gui/WindowPlacement.h"
#include "Platform/Log.h"
#include "Platform/Paths.h"
#include "Platform/Strings.h"
#include "Platform/UserDefaults.h"
#include "QuillComKit/Classes/QCMKEmail.h"
#include "QuillComKit/Classes/QCMKRecordKeys.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarTodo.h"
#include "QuillVCalKit/Classes/QVKCalendarTodoManager.h"
#include "QuillVCalKit/Classes/QVKReminderTimer.h"
#include "Platform/StringTables.h"

#include <QCheckBox>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QTemporaryDir>
#include <QUrl>

CW_REGISTER_SHARED_CLASS(QABReminderController, QABPreferencesProtocol, ApplicationLifecycle, ReminderSoundPreview);

const QString QABReminderController::WindowReminderColorKey = QStringLiteral("WindowReminderColor");
const QString QABReminderController::BounceIconReminderKey = QStringLiteral("BounceIconReminder");
// Its presence also marks that settings were stored before: awakeFromNib writes the defaults when
// it is missing.
const QString QABReminderController::WindowReminderPositionKey = QStringLiteral("WindowReminderPosition");
// 0 is the built-in mail; n above 0 is the nth path of the template dictionary, which is also row
// n of the pop-up.
const QString QABReminderController::ReminderTemplateIndexKey = QStringLiteral("ReminderTemplateIndex");
const QString QABReminderController::ReminderTemplateWithFileKey = QStringLiteral("ReminderTemplateWithFile");
const QString QABReminderController::VoiceName = QStringLiteral("Voice");
const QString QABReminderController::FallbackThemeSound = QStringLiteral("alarm-clock-elapsed");

namespace {

UserDefaults *defaults()
{
    return UserDefaults::standardUserDefaults();
}

const QColor DefaultWindowColor = QColor::fromRgbF(56 / 255.0, 62 / 255.0, 143 / 255.0, 0.6);

// The colour as the setting keeps it: red, green, blue and alpha, each written with "%f".
QVariantList colorList(const QColor &color)
{
    // Six decimals each: the default colour gives "0.219608", "0.243137", "0.560784" and
    // "0.600000". windowColor reads the parts back in this order.
    QVariantList list;
    for (float part : {color.redF(), color.greenF(), color.blueF(), color.alphaF()})
        list.append(QString::asprintf("%f", double(part)));
    return list;
}

MailTemplateService *mailTemplates()
{
    return ClassRegistry::find<MailTemplateService>(ClassName::QABAddressBookMailTemplates);
}

// The templates in one order for the pop-up and the mail: the template dictionary's (by path).
QStringList templatePaths()
{
    // Looked up on each call, as the service may be absent; there are then no templates. QMap
    // returns its keys sorted, the order in which menuNeedsUpdate adds its rows, so a stored row
    // number finds the same template here.
    MailTemplateService *templates = mailTemplates();
    return templates ? templates->templateDictionary().keys() : QStringList();
}

QString ownEmailAddress()
{
    // Empty when the address book has no card for the user; the built-in mail then gets no sender.
    const QCKPersonPtr me = QCKAddressBook::sharedAddressBook()->me();
    if (!me)
        return {};
    return me->valueForProperty(kABEmailProperty).value<QCKMultiValue>().primaryValue().toString();
}

} // namespace

QABReminderController *QABReminderController::sharedInstance()
{
    // Made on first use and never deleted, so the menu actions connected to it stay valid until
    // the program ends.
    static QABReminderController *instance = new QABReminderController;
    return instance;
}

QABReminderController::QABReminderController()
{
    // Fills the three output pointers at once; the other methods use them without a null check.
    setOutputs(nullptr, nullptr, nullptr);
}

void QABReminderController::setOutputs(ReminderSoundPlayer *sound, ReminderSpeaker *speaker,
                                       AttentionRequester *attention)
{
    // The desktop's own outputs are made only when needed and then kept, so going back to null
    // after a fake finds the same object, with its loaded library and request numbers.
    if (!sound && !m_ownSound)
        m_ownSound = std::make_unique<BundledSoundPlayer>();
    if (!speaker && !m_ownSpeaker)
        m_ownSpeaker = std::make_unique<SystemSpeaker>();
    if (!attention && !m_ownAttention)
        m_ownAttention = std::make_unique<DesktopAttention>();
    m_sound = sound ? sound : m_ownSound.get();
    m_speaker = speaker ? speaker : m_ownSpeaker.get();
    m_attention = attention ? attention : m_ownAttention.get();
}

bool QABReminderController::playSound(const QString &name)
{
    return m_sound->play(name);
}

bool QABReminderController::sayText(const QString &text)
{
    // Speaks without asking isSpeaking first, unlike a due reminder.
    return m_speaker->say(text);
}

QColor QABReminderController::windowColor()
{
    const QVariantList parts = defaults()->arrayForKey(WindowReminderColorKey);
    // A setting that is missing or does not have exactly four parts gives the default colour as a
    // whole; parts are not mixed with defaults.
    if (parts.size() != 4)
        return DefaultWindowColor;
    QList<double> values;
    // Each part is brought into the range fromRgbF expects: one that reads as 1.5 becomes 1.0.
    for (const QVariant &part : parts)
        values.append(std::clamp(UserDefaults::doubleValue(part), 0.0, 1.0));
    return QColor::fromRgbF(float(values[0]), float(values[1]), float(values[2]), float(values[3]));
}

int QABReminderController::windowPosition()
{
    return int(defaults()->integerForKey(WindowReminderPositionKey));
}

void QABReminderController::startReminder(QVKReminderTimer *timer)
{
    if (timer)
        startReminderWithReminder(timer->reminder());
}

void QABReminderController::startReminderWithReminder(const QVKCalendarReminderPtr &reminder)
{
    if (!reminder)
        return;
    const int mode = reminder->reminderMode();
    // The same field serves two modes: the sound's name for Sound, the address or path to open for
    // Open.
    const QString sound = reminder->pathToFileString();

    AttentionRequester::Request request;
    request.summary = reminder->displayString().isEmpty() ? cw7Text("Cardwell Reminder") : reminder->displayString();
    request.body = reminder->noteString();
    // Only a named sound that our player cannot play falls back to the theme sound. The
    // notification then carries it, while the play call further down fails without effect. Speech
    // never takes this way, even if the speaker cannot be loaded.
    if (mode == QVKCalendarReminder::Sound && sound != VoiceName && !m_sound->canPlay(sound))
        request.soundName = FallbackThemeSound;
    // Asked before the switch for every mode, including ones the switch does not handle. The
    // number is needed again for the cancel at the end.
    const int attention = m_attention->requestUserAttention(request);

    switch (mode) {
    case QVKCalendarReminder::Sound:
        // The window comes first, so the reminder is visible even if neither sound nor speech
        // works.
        displayMessageWithReminder(reminder);
        if (sound == VoiceName) {
            // Only our own speech can be seen: it is not interrupted.
            if (!m_speaker->isSpeaking())
                m_speaker->say(Strings::format(cw7Text("Don't forget... %@... %@"), reminder->displayString(),
                                               reminder->noteString()));
        } else {
            m_sound->play(sound);
        }
        break;
    case QVKCalendarReminder::Message:
        displayMessageWithReminder(reminder);
        break;
    case QVKCalendarReminder::Email:
        sendMailWithReminder(reminder);
        break;
    case QVKCalendarReminder::Open:
        openURL(sound);
        break;
    default:
        break;
    }
    if ((mode == QVKCalendarReminder::Email || mode == QVKCalendarReminder::Open)
        && defaults()->boolForKey(BounceIconReminderKey))
        m_attention->cancelUserAttentionRequest(attention);
}

QRect QABReminderController::screenFrame() const
{
    // A frame set from outside wins. Without a primary screen a nominal 1024 by 768 area keeps the
    // placement working with a non-empty rectangle.
    if (!m_screenFrame.isEmpty())
        return m_screenFrame;
    QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}

QVKCalendarTodoPtr QABReminderController::taskForReminder(const QVKCalendarReminderPtr &reminder) const
{
    // Null without a registered task model, its manager or a reminder. Callers treat that as a
    // reminder without a task: no menus and no calendar file.
    auto *model = ClassRegistry::find<TaskModel>(ClassName::QABTaskLocalModel);
    if (!model || !model->todoManager() || !reminder)
        return nullptr;
    return model->todoManager()->findTodoWithId(reminder->referenceUID());
}

void QABReminderController::displayMessageWithReminder(const QVKCalendarReminderPtr &reminder)
{
    // Read once, because the grid offset is measured from this corner; the window must get the
    // same corner and offset or it would land in another cell.
    const int corner = windowPosition();
    QList<QRect> windows;
    // The frames are collected before the new controller exists, so the new window cannot count
    // itself as an occupied place.
    for (QTKInfoWindow *window : QTKInfoWindow::openWindows())
        windows.append(WindowPlacement::frame(window));
    m_deltaSize = ReminderGrid(screenFrame(), windows, corner).nextDelta();

    const QVKCalendarTodoPtr task = taskForReminder(reminder);
    QMenu *files = task ? filesMenuForTask(task) : nullptr;
    QMenu *contacts = task ? contactsMenuForTask(task) : nullptr;
    auto *controller = new QCLKReminderController(reminder, files, contacts);
    // Everything the window needs is set before showRemindWindow, which comes last.
    controller->setDelegate(ClassRegistry::find<TaskModeController>(ClassName::QABTaskController));
    controller->setWindowColor(windowColor());
    controller->setWindowPosition(corner);
    controller->setWindowDelta(m_deltaSize);
    controller->setScreenFrame(screenFrame());
    controller->showRemindWindow();
}

QMenu *QABReminderController::filesMenuForTask(const QVKCalendarTodoPtr &task)
{
    auto *attachments = ClassRegistry::find<AttachmentModel>(ClassName::QABAttachmentModel);
    // A missing attachment model counts as no attachments, and the caller then passes on a null
    // menu.
    const QStringList files = attachments ? attachments->attachedFilesForTask(task) : QStringList();
    if (files.isEmpty())
        return nullptr;
    auto *menu = new QMenu;
    menu->addSeparator();
    // A disabled action between two separators serves as the heading.
    menu->addAction(cw7Text("Files Attachment"))->setEnabled(false);
    menu->addSeparator();
    QFileIconProvider icons;
    for (const QString &file : files) {
        QAction *item = nullptr;
        // An entry with "://" is shown in full with a web icon, anything else as a file name with
        // its file icon. An entry with a file scheme therefore looks like an address here, though
        // openURL opens it as a local file.
        if (file.contains(QLatin1String("://"))) {
            item = menu->addAction(QIcon::fromTheme(QStringLiteral("text-html"), QIcon(QStringLiteral(":/Reminders/url.png"))),
                                   file);
        } else {
            const QFileInfo info(file);
            item = menu->addAction(icons.icon(info), info.fileName());
        }
        // The label may be just the file name, so the full entry is kept with the action.
        item->setData(file);
        // The entry is captured by value: the action outlives the local list the loop refers to.
        connect(item, &QAction::triggered, this, [this, file] { openURL(file); });
    }
    return menu;
}

QMenu *QABReminderController::contactsMenuForTask(const QVKCalendarTodoPtr &task)
{
    // The task must not be null here; displayMessageWithReminder checks it. Null is returned only
    // for an empty id list, so a menu whose contacts are all gone holds its heading alone.
    const QStringList ids = task->objectForKey(kQVKContactIdProperty).toStringList();
    if (ids.isEmpty())
        return nullptr;
    auto *menu = new QMenu;
    menu->addSeparator();
    menu->addAction(cw7Text("Linked Contacts"))->setEnabled(false);
    menu->addSeparator();
    for (const QString &id : ids) {
        // The cast also drops a record that is not a person, in the same way as an id without a
        // record.
        const QCKPersonPtr person =
            std::dynamic_pointer_cast<QCKPerson>(QCKAddressBook::sharedAddressBook()->recordForUniqueId(id));
        if (!person)
            continue; // deleted since it was linked
        const bool company = person->isCompany();
        const QIcon icon = company ? QIcon::fromTheme(QStringLiteral("x-office-address-book"),
                                                      QIcon(QStringLiteral(":/Reminders/Company16.png")))
                                   : QIcon::fromTheme(QStringLiteral("avatar-default"),
                                                      QIcon(QStringLiteral(":/Reminders/Person16.png")));
        QAction *item =
            menu->addAction(icon, company ? person->displayOrgNameWithFullName() : person->displayFullNameWithOrgName());
        item->setData(id);
        // Only the id is captured, not the person, so the contact is looked up when the item is
        // chosen.
        connect(item, &QAction::triggered, this, [this, id] { openContact(id); });
    }
    return menu;
}

void QABReminderController::openURL(const QString &entry)
{
    const QUrl url(entry);
    const QString scheme = url.scheme().toLower();
    // Opened from a reminder or its window's menu: told in the window in front.
    const Desktop::Outcome tell = Alert::failureTeller(nullptr, cw7Text("The item cannot be opened."));
    // Only these schemes go to the desktop as addresses. An entry with another scheme falls
    // through and is tried as a path.
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("ftp")
        || scheme == QLatin1String("mailto")) {
        Desktop::openUrl(url, this, tell);
        return;
    }
    // A file address is turned into a plain path first, since QFileInfo does not understand the
    // scheme. An entry such as "/tmp/a.txt" has no scheme and is used as it stands.
    const QString path = scheme == QLatin1String("file") ? url.toLocalFile() : entry;
    // An empty entry, or a file removed since the reminder was set, ends at the log line and shows
    // no message to the user.
    if (!path.isEmpty() && QFileInfo::exists(path)) {
        Desktop::openDocument(path, this, tell);
        return;
    }
    Log::line(QStringLiteral("QABReminderController: nothing to open at %@"), entry);
}

void QABReminderController::openContact(const QString &contactId)
{
    // Without a registered contact window opener the click does nothing.
    if (auto *windows = ClassRegistry::find<ContactWindowOpener>(ClassName::QABContactWindowController))
        windows->openInSeparateWindowWithContactId(contactId);
}

std::shared_ptr<QCMKEmail> QABReminderController::reminderEmail(const QVKCalendarReminderPtr &reminder) const
{
    const qint64 index = defaults()->integerForKey(ReminderTemplateIndexKey);
    // Zero and negative values mean the built-in mail and pass by without a log line.
    if (index > 0) {
        const QStringList paths = templatePaths();
        // The stored number counts from 1, the list from 0: with three templates, 3 reads
        // paths.at(2), while 4 is logged and the built-in mail is used.
        if (index <= paths.size()) {
            // The template is returned as read, without the reminder's title or note; those go
            // only into the built-in mail below.
            Expected<std::unique_ptr<QCMKEmail>> read = QCMKRecord::fromFile<QCMKEmail>(paths.at(int(index - 1)));
            if (read)
                return std::shared_ptr<QCMKEmail>(std::move(read).value());
            Log::line(QStringLiteral("QABReminderController: template %@ unreadable, the built-in reminder is sent: %@"),
                      paths.at(int(index - 1)), read.error());
        } else {
            Log::line(QStringLiteral("QABReminderController: no template %@, the built-in reminder is sent"), index);
        }
    }
    // Reached by default and after each failure above, so the result is never null and
    // sendMailWithReminder can use it unchecked.
    auto email = std::make_shared<QCMKEmail>();
    (void)email->setValueForProperty(cw7Text("Cardwell Reminder"), kQCMKEmailTitleProperty);
    (void)email->setValueForProperty(qint64(4), kQCMKEmailTextFormatProperty);
    if (const QString sender = ownEmailAddress(); !sender.isEmpty())
        (void)email->setValueForProperty(sender, kQCMKEmailSenderProperty);
    (void)email->setValueForProperty(Strings::format(cw7Text("Cardwell informs you that you have to do:%@\n\nDescription:%@"),
                                                     reminder->displayString(), reminder->noteString()),
                                     kQCMKEmailTextBodyProperty);
    return email;
}

QString QABReminderController::writeCalendarFile(const QVKCalendarTodoPtr &task) const
{
    // A fresh private folder per mail: the mail program may still read the file after the next one.
    const QString base = Paths::temporaryFolder();
    // Qt replaces the XXXXXX with a unique ending. The system's temporary folder stands in when
    // the program has none of its own.
    QTemporaryDir folder(QDir(base.isEmpty() ? QDir::tempPath() : base).filePath(QStringLiteral("Reminder-XXXXXX")));
    if (!folder.isValid()) {
        Log::line(QStringLiteral("QABReminderController: no folder for the calendar file: %@"), folder.errorString());
        return {};
    }
    // Otherwise the folder and the file in it would be deleted when this method returns, before
    // the mail is sent. Nothing here removes it later.
    folder.setAutoRemove(false);
    const QString path = folder.filePath(QStringLiteral("Todo.ics"));
    // An empty path tells the caller that there is no file; the mail then goes out without it.
    if (const Status written = AtomicFile::write(path, task->icsStringRepresentation().toUtf8()); !written) {
        Log::line(QStringLiteral("QABReminderController: cannot write %@: %@"), path, written.error());
        return {};
    }
    return path;
}

void QABReminderController::sendMailWithReminder(const QVKCalendarReminderPtr &reminder)
{
    // Needed even for the built-in mail, because this service also opens and addresses the
    // message.
    MailTemplateService *templates = mailTemplates();
    if (!templates) {
        Log::line(QStringLiteral("QABReminderController: no e-mail templates, the reminder e-mail is not sent"));
        return;
    }
    std::shared_ptr<QCMKEmail> email = reminderEmail(reminder);
    // The calendar file needs the setting, a task that is still found and a successful write. If
    // one of them fails, the mail is still sent, just without the file.
    if (defaults()->boolForKey(ReminderTemplateWithFileKey))
        if (const QVKCalendarTodoPtr task = taskForReminder(reminder))
            if (const QString path = writeCalendarFile(task); !path.isEmpty()) {
                // Appended to the list already there, so a template keeps its own attachments.
                QVariantList files = email->valueForProperty(kQCMKEmailFilesProperty).toList();
                files.append(path);
                (void)email->setValueForProperty(files, kQCMKEmailFilesProperty);
            }

    MailTemplateRecipient recipient;
    recipient.templateEmail = email;
    const QString address = reminder->emailString();
    // An empty address leaves the recipient list empty rather than holding one empty entry.
    if (!address.isEmpty())
        recipient.emails = {address};
    MessageDocument *document = templates->openEmailTo(recipient);
    // With an address the mail leaves at once; without one it stays open for the user.
    if (document && !address.isEmpty())
        document->sendActivated();
}

void QABReminderController::setupPreferences()
{
    // The icon bar item is filled in again on each call, the pane below only once.
    m_prefIconbarItem = QPKIconbarPrefItem(QStringLiteral("ReminderId"));
    m_prefIconbarItem.setCategoryName(cw7Text("Tasks"));
    m_prefIconbarItem.setTitle(cw7Text("Reminders"));
    m_prefIconbarItem.setImage(QIcon::fromTheme(QStringLiteral("appointment-soon"),
                                                QIcon(QStringLiteral(":/Reminders/ReminderPrefs.png"))));
    // awakeFromNib must run once per pane: a second run would connect the test button twice, and
    // one click would open two windows.
    if (!m_pane.prefView) {
        m_pane = ReminderPane::build();
        awakeFromNib();
    }
}

void QABReminderController::awakeFromNib()
{
    m_pane.emailTemplatePopUpButton->aboutToShow = [this] { menuNeedsUpdate(); };
    connect(m_pane.testButton, &QPushButton::clicked, this, &QABReminderController::testButtonActivated);
    // The pop-up needs its first row before either branch below, as selecting row 0 of an empty
    // list selects nothing.
    menuNeedsUpdate();
    // No corner stored yet: the first launch.
    if (!defaults()->objectForKey(WindowReminderPositionKey).isValid()) {
        // Puts the defaults into the controls, from which savePreferences stores them. That writes
        // the corner too, so the next launch takes the other branch.
        defaultsActivated(nullptr);
        savePreferences();
    } else {
        loadPreferences();
    }
}

void QABReminderController::menuNeedsUpdate()
{
    ReminderTemplatePopUp *popUp = m_pane.emailTemplatePopUpButton;
    // Remembered before clear, which loses the selection. A pop-up that is still empty reports -1;
    // row 0 then has no data, and the path comes out empty.
    const int selected = std::max(0, popUp->currentIndex());
    const QString selectedPath = popUp->itemData(selected).toString();
    popUp->clear();
    // Row 0 is the built-in mail and carries an empty path, which sets it apart from the
    // templates.
    popUp->addItem(cw7Text("Default Reminder Template"), QString());
    if (MailTemplateService *templates = mailTemplates()) {
        const QMap<QString, QStringList> dictionary = templates->templateDictionary();
        // The first string of the value is the label, or an empty one if the list is empty; the
        // path goes along as data.
        for (auto it = dictionary.constBegin(); it != dictionary.constEnd(); ++it)
            popUp->addItem(it.value().value(0), it.key());
    }
    // The same template again, found by its path (two templates may share a subject).
    const int again = selectedPath.isEmpty() ? 0 : popUp->findData(selectedPath);
    // If template B was in row 2 and a new path sorts before it, B is selected again in row 3. A
    // template that is gone gives -1 and falls back to the built-in row.
    popUp->setCurrentIndex(again >= 0 ? again : 0);
}

void QABReminderController::loadPreferences()
{
    // Does nothing until setupPreferences has built the pane.
    if (!m_pane.prefView)
        return;
    m_pane.windowColorWell->setColor(windowColor());
    m_pane.bounceIconButton->setChecked(defaults()->boolForKey(BounceIconReminderKey));
    m_pane.windowPositionScreenView->setWindowMode(windowPosition());
    // Refilled before the stored row is chosen, because the check below depends on the current
    // count: with two templates there are three rows, so 2 is accepted and 3 falls back to 0.
    menuNeedsUpdate();
    const qint64 index = defaults()->integerForKey(ReminderTemplateIndexKey);
    m_pane.emailTemplatePopUpButton->setCurrentIndex(index >= 0 && index < m_pane.emailTemplatePopUpButton->count()
                                                         ? int(index) : 0);
    m_pane.emailTemplateSwitchButton->setChecked(defaults()->boolForKey(ReminderTemplateWithFileKey));
}

void QABReminderController::savePreferences()
{
    // Without a pane there are no controls to read, and the stored settings stay as they are.
    if (!m_pane.prefView)
        return;
    defaults()->setObjectForKey(colorList(m_pane.windowColorWell->color()), WindowReminderColorKey);
    defaults()->setBoolForKey(m_pane.bounceIconButton->isChecked(), BounceIconReminderKey);
    defaults()->setIntegerForKey(m_pane.windowPositionScreenView->windowMode(), WindowReminderPositionKey);
    // A pop-up without a selection reports -1, stored as 0 for the built-in mail. Otherwise the
    // row number is what reminderEmail expects.
    defaults()->setIntegerForKey(std::max(0, m_pane.emailTemplatePopUpButton->currentIndex()), ReminderTemplateIndexKey);
    defaults()->setBoolForKey(m_pane.emailTemplateSwitchButton->isChecked(), ReminderTemplateWithFileKey);
}

void QABReminderController::defaultsActivated(QObject *)
{
    if (!m_pane.prefView)
        return;
    // The same colour that windowColor falls back to, so the pane and a due reminder agree on the
    // default.
    m_pane.windowColorWell->setColor(DefaultWindowColor);
    m_pane.bounceIconButton->setChecked(false);
    m_pane.windowPositionScreenView->setWindowMode(0);
    m_pane.emailTemplatePopUpButton->setCurrentIndex(0);
    m_pane.emailTemplateSwitchButton->setChecked(false);
}

void QABReminderController::testButtonActivated()
{
    // A made-up reminder without a task, shown straight through the window controller: no sound,
    // no attention request and no menus.
    auto reminder = std::make_shared<QVKCalendarReminder>();
    reminder->setDisplayString(cw7Text("Reminder Test"));
    reminder->setPriority(1);
    auto *controller = new QCLKReminderController(reminder);
    // Colour and corner come from the controls, not the defaults, so a change can be tried before
    // it is saved. No grid offset is set, and deltaSize keeps its last value.
    controller->setWindowColor(m_pane.windowColorWell->color());
    controller->setWindowPosition(m_pane.windowPositionScreenView->windowMode());
    controller->setScreenFrame(screenFrame());
    // This reminder is in no schedule, so there is nothing to postpone.
    controller->disableSnoozeButton();
    controller->showRemindWindow();
}
