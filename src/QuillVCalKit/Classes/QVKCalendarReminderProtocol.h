#pragma once

#include "QuillVCalKit/Classes/QVKGlobal.h"

#include <QObject>

class QVKReminderTimer;

// What the reminder scheduler's delegate answers. The delegate is a QObject that also derives
// from this class and names it with Q_INTERFACES(QVKCalendarReminderProtocol).
class QVK_EXPORT QVKCalendarReminderProtocol
{
public:
    virtual ~QVKCalendarReminderProtocol();

    // A reminder came due: `timer->reminder()` is the reminder. Called on the main thread. The
    // timer stays in the scheduler (and blocks arming the same reminder again) until someone
    // calls removeReminder; it may be kept only until then.
    virtual void startReminder(QVKReminderTimer *timer) = 0;
};

#define QVKCalendarReminderProtocol_iid "com.cobaltwren.QuillVCalKit.QVKCalendarReminderProtocol"
Q_DECLARE_INTERFACE(QVKCalendarReminderProtocol, QVKCalendarReminderProtocol_iid)
