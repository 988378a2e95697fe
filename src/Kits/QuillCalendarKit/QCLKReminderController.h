#pragma once

#include "QuillVCalKit/Classes/QVKCalendarReminder.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>

class QLabel;
class QMenu;
class QPushButton;
class QTKInfoWindow;
class TaskModeController;

// The alert of one reminder: a window kept above the others with the reminder's title, note,
// fire time and stars, placed at a screen corner moved by an offset. Done completes the task
// (through the delegate), Open Task opens its window, Snooze fires the reminder again later,
// Close closes. The task's files and contacts come as two menus, each behind a button.
//
// Set it up, then showRemindWindow: the window owns the controller from then on, and both go
// when the window closes. The caller keeps nothing.
class QCLKReminderController : public QObject
{
    Q_OBJECT

public:
    // How much later a snoozed reminder fires again.
    static constexpr qint64 SnoozeMsecs = 10 * 60 * 1000;

    explicit QCLKReminderController(const QVKCalendarReminderPtr &reminder);
    // The window takes the menus (either may be null: no button then).
    QCLKReminderController(const QVKCalendarReminderPtr &reminder, QMenu *filesMenu, QMenu *contactsMenu);
    ~QCLKReminderController() override;

    void setDelegate(TaskModeController *delegate) { m_delegate = delegate; }
    void setWindowColor(const QColor &color);
    // A corner as "WindowReminderPosition" numbers them: 0 top left, 1 top right, 2 bottom
    // left, 3 bottom right; any other value counts as top left.
    void setWindowPosition(int corner) { m_corner = corner; }
    void setWindowDelta(const QSize &delta) { m_delta = delta; }
    // The screen the corner belongs to; an empty frame (the default) means the primary screen.
    void setScreenFrame(const QRect &frame) { m_screenFrame = frame; }
    void disableSnoozeButton();
    void showRemindWindow();

    // The frame of a window of `size` at the corner of `screen` moved by `delta` (rightwards
    // from a left corner, leftwards from a right one, downwards from a top one, upwards from a
    // bottom one).
    static QRect frameForCorner(const QRect &screen, const QSize &size, int corner, const QSize &delta);

    QTKInfoWindow *window() const { return m_window; }
    QVKCalendarReminderPtr reminder() const { return m_reminder; }
    QPushButton *doneButton() const { return m_doneButton; }
    QPushButton *openButton() const { return m_openButton; }
    QPushButton *snoozeButton() const { return m_snoozeButton; }
    QPushButton *closeButton() const { return m_closeButton; }
    QPushButton *filesButton() const { return m_filesButton; }
    QPushButton *contactsButton() const { return m_contactsButton; }

    // The buttons' actions.
    void doneActivated();
    void openTaskActivated();
    void snoozeActivated();
    void closeActivated();

private:
    void buildWindow(QMenu *filesMenu, QMenu *contactsMenu);

    QVKCalendarReminderPtr m_reminder;
    TaskModeController *m_delegate = nullptr;
    int m_corner = 0;
    QSize m_delta;
    QRect m_screenFrame;
    QTKInfoWindow *m_window = nullptr;
    QPushButton *m_doneButton = nullptr;
    QPushButton *m_openButton = nullptr;
    QPushButton *m_snoozeButton = nullptr;
    QPushButton *m_closeButton = nullptr;
    QPushButton *m_filesButton = nullptr;
    QPushButton *m_contactsButton = nullptr;
};
