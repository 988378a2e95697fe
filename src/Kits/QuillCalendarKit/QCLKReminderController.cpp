/*
 * Builds and runs the alert window of one reminder. The constructor lays out every widget from the
 * reminder's values, which are not read again for display, while corner, offset and screen frame
 * take effect only when showRemindWindow places the window. The task itself is known here by the
 * reminder's reference UID: Done hands it to the delegate and Open Task looks it up in the task
 * store. Snooze works on the reminder and the shared scheduler instead. Every button handler ends
 * by closing the window, whether or not it had anything to act on.
 */
#include "Kits/QuillCalendarKit/QCLKReminderController.h"

#include "Contracts/ClassNames.h"
#include "Contracts/Modes.h"
#include "Contracts/SourceProviders.h"
#include "Contracts/Tasks.h"
#include "Contracts/TaskWindows.h"
#include "Kits/QuillToolKit/QTKInfoWindow.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Clock.h"
#include "Platform/Strings.h"
#include "QuillVCalKit/Classes/QVKCalendarReminderManager.h"
#include "QuillVCalKit/Classes/QVKCalendarTodo.h"
#include "QuillVCalKit/Classes/QVKCalendarTodoManager.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

QString cw7(const char *key)
{
    return Strings::localized("CW7Strings", QString::fromUtf8(key));
}

// Light text on a dark window colour, dark text on a light one.
QColor textColorOn(const QColor &background)
{
    // An invalid colour tells setWindowColor to leave the label colours alone: under half opacity,
    // what lies behind the window decides how readable the text is.
    if (!background.isValid() || background.alphaF() < 0.5)
        return {};
    // The limit sits slightly above the middle, so a medium grey of 128 (lightness about 0.50)
    // still gets white text.
    return background.lightnessF() < 0.55 ? QColor(Qt::white) : QColor(Qt::black);
}

// Filled stars followed by hollow ones, five in all: a priority worth 3 stars gives three filled
// and two hollow. This relies on number2stars staying within 0 to 5.
QString starsFor(int priority)
{
    const int stars = QVKCalendarTodo::number2stars(QString::number(priority));
    return QString(stars, QChar(0x2605)) + QString(5 - stars, QChar(0x2606));
}

} // namespace

QCLKReminderController::QCLKReminderController(const QVKCalendarReminderPtr &reminder)
    : QCLKReminderController(reminder, nullptr, nullptr)
{
}

// Builds the whole window at once, so the setters and button accessors can be used as soon as the
// constructor returns.
QCLKReminderController::QCLKReminderController(const QVKCalendarReminderPtr &reminder, QMenu *filesMenu,
                                               QMenu *contactsMenu)
    : m_reminder(reminder)
{
    buildWindow(filesMenu, contactsMenu);
}

QCLKReminderController::~QCLKReminderController() = default;

void QCLKReminderController::buildWindow(QMenu *filesMenu, QMenu *contactsMenu)
{
    m_window = new QTKInfoWindow;
    m_window->setObjectName(QStringLiteral("reminderWindow"));
    // The window becomes the parent and deletes the controller with itself, so a controller must
    // be created with new, never on the stack.
    setParent(m_window);
    const QString title = m_reminder ? m_reminder->displayString() : QString();
    // Only the window title falls back to a general word; the title label stays empty for a
    // reminder without text.
    m_window->setWindowTitle(title.isEmpty() ? cw7("Reminder") : title);

    auto *layout = new QVBoxLayout(m_window);
    auto *header = new QHBoxLayout;
    auto *titleLabel = new QLabel(title, m_window);
    titleLabel->setObjectName(QStringLiteral("titleLabel"));
    QFont titleFont = titleLabel->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    titleLabel->setFont(titleFont);
    titleLabel->setWordWrap(true);
    header->addWidget(titleLabel, 1);
    auto *starsLabel = new QLabel(starsFor(m_reminder ? m_reminder->priority() : 0), m_window);
    starsLabel->setObjectName(QStringLiteral("starsLabel"));
    starsLabel->setAccessibleName(cw7("Priority"));
    header->addWidget(starsLabel, 0, Qt::AlignTop);
    layout->addLayout(header);

    const QDateTime fireTime = m_reminder ? m_reminder->runTimeCalendarDate() : QDateTime();
    // A missing or invalid fire time leaves the label empty.
    auto *timeLabel = new QLabel(fireTime.isValid() ? QLocale().toString(fireTime, QLocale::LongFormat) : QString(),
                                 m_window);
    timeLabel->setObjectName(QStringLiteral("timeLabel"));
    layout->addWidget(timeLabel);
    auto *noteLabel = new QLabel(m_reminder ? m_reminder->noteString() : QString(), m_window);
    noteLabel->setObjectName(QStringLiteral("noteLabel"));
    noteLabel->setWordWrap(true);
    noteLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    noteLabel->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    layout->addWidget(noteLabel, 1);

    auto *menus = new QHBoxLayout;
    // Without a menu no button is made and the result is null, so filesButton() and
    // contactsButton() can be null.
    const auto menuButton = [this, menus](QMenu *menu, const char *label) -> QPushButton * {
        if (!menu)
            return nullptr;
        auto *button = new QPushButton(cw7(label), m_window);
        // The button takes ownership of the menu. The flags are passed along because setParent
        // without them drops the popup window type and would embed the menu in the button.
        menu->setParent(button, menu->windowFlags());
        button->setMenu(menu);
        menus->addWidget(button);
        return button;
    };
    m_filesButton = menuButton(filesMenu, "&Files");
    m_contactsButton = menuButton(contactsMenu, "C&ontacts");
    menus->addStretch(1);
    layout->addLayout(menus);

    auto *buttons = new QHBoxLayout;
    m_doneButton = new QPushButton(QIcon::fromTheme(QStringLiteral("task-complete")), cw7("&Done"), m_window);
    m_openButton = new QPushButton(QIcon::fromTheme(QStringLiteral("document-open")), cw7("Open &Task"), m_window);
    m_snoozeButton = new QPushButton(cw7("&Snooze"), m_window);
    m_closeButton = new QPushButton(QIcon::fromTheme(QStringLiteral("window-close")), cw7("&Close"), m_window);
    m_closeButton->setDefault(true);
    for (QPushButton *button : {m_doneButton, m_openButton, m_snoozeButton, m_closeButton}) {
        button->setAutoDefault(true);
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
    connect(m_doneButton, &QPushButton::clicked, this, &QCLKReminderController::doneActivated);
    connect(m_openButton, &QPushButton::clicked, this, &QCLKReminderController::openTaskActivated);
    connect(m_snoozeButton, &QPushButton::clicked, this, &QCLKReminderController::snoozeActivated);
    connect(m_closeButton, &QPushButton::clicked, this, &QCLKReminderController::closeActivated);

    // The minimum is applied first and the maximum last: a hint of 500 x 150 becomes 420 x 190.
    // The size must be settled before showRemindWindow, which uses it to find the position.
    m_window->resize(m_window->sizeHint().expandedTo(QSize(240, 190)).boundedTo(QSize(420, 320)));
}

void QCLKReminderController::setWindowColor(const QColor &color)
{
    m_window->setWindowColor(color);
    const QColor text = textColorOn(color);
    if (!text.isValid())
        return;
    QPalette palette = m_window->palette();
    palette.setColor(QPalette::WindowText, text);
    // Covers the labels present at this moment, at any depth; the buttons keep their own palette.
    for (QLabel *label : m_window->findChildren<QLabel *>())
        label->setPalette(palette);
}

void QCLKReminderController::disableSnoozeButton()
{
    m_snoozeButton->setEnabled(false);
}

QRect QCLKReminderController::frameForCorner(const QRect &screen, const QSize &size, int corner, const QSize &delta)
{
    // Testing for the right-hand and bottom corners makes every unknown number fall back to top
    // left.
    const bool fromLeft = corner != 1 && corner != 3;
    const bool fromTop = corner != 2 && corner != 3;
    // The far edge is left plus width, since QRect::right() is one pixel less. On a 1920 x 1080
    // screen at 0,0, a 300 x 200 window in corner 3 with offset 10 x 20 lands at x = 1920 - 300 -
    // 10 = 1610 and y = 1080 - 200 - 20 = 860.
    const int x = fromLeft ? screen.left() + delta.width() : screen.left() + screen.width() - size.width() - delta.width();
    const int y = fromTop ? screen.top() + delta.height() : screen.top() + screen.height() - size.height() - delta.height();
    return {QPoint(x, y), size};
}

void QCLKReminderController::showRemindWindow()
{
    QRect screen = m_screenFrame;
    if (screen.isEmpty())
        if (QScreen *primary = QGuiApplication::primaryScreen())
            screen = primary->geometry();
    // Moving before show keeps the window from appearing elsewhere first. With no screen known,
    // the position is left to the window system.
    if (!screen.isEmpty())
        m_window->move(frameForCorner(screen, m_window->size(), m_corner, m_delta).topLeft());
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    // With the focus on Close, a stray press of the space bar dismisses the alert rather than
    // completing or snoozing the task.
    m_closeButton->setFocus();
}

void QCLKReminderController::doneActivated()
{
    if (m_delegate && m_reminder)
        m_delegate->completeTaskWithUID(m_reminder->referenceUID());
    // Closing comes last because the window owns this controller.
    m_window->close();
}

void QCLKReminderController::openTaskActivated()
{
    auto *model = ClassRegistry::find<TaskModel>(ClassName::QABTaskLocalModel);
    auto *windows = ClassRegistry::find<TaskWindows>(ClassName::QABTaskWindowController);
    // The task is looked up at the click, not when the alert was built, so a task no longer in the
    // store opens nothing and the alert just closes.
    if (model && windows && m_reminder && model->todoManager())
        if (const QVKCalendarTodoPtr task = model->todoManager()->findTodoWithId(m_reminder->referenceUID()))
            windows->openInSeparateWindow({task});
    m_window->close();
}

void QCLKReminderController::snoozeActivated()
{
    if (m_reminder) {
        QVKCalendarReminderManager *scheduler = QVKCalendarReminderManager::sharedInstance();
        // The reminder leaves the scheduler before its times change and returns afterwards, so it
        // is never altered while scheduled.
        scheduler->removeReminder(m_reminder);
        // Counted from the click, not from the original fire time: an alert for 9:00 snoozed at
        // 9:07 comes back at 9:17.
        const QDateTime later = Clock::now().addMSecs(SnoozeMsecs);
        m_reminder->setSnoozeTimeCalendarDate(later);
        m_reminder->setRunTimeCalendarDate(later);
        scheduler->addReminder(m_reminder);
    }
    m_window->close();
}

void QCLKReminderController::closeActivated()
{
    m_window->close();
}
