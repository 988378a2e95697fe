/*
 * Keeps the holds of each thread as a stack linked through m_outer, so they must end in reverse
 * order of creation, on the thread that made them.
 */
#include "QuillVCalKit/Classes/QVKReminderHold.h"

#include "QuillVCalKit/Classes/QVKCalendarReminderManager.h"

#include <utility>

namespace QVK {

namespace {

thread_local ReminderHold *innermost = nullptr;

} // namespace

ReminderHold::ReminderHold() : m_outer(std::exchange(innermost, this))
{
}

ReminderHold::~ReminderHold()
{
    innermost = m_outer;
}

ReminderHold *ReminderHold::current()
{
    return innermost;
}

void ReminderHold::arm()
{
    QVKCalendarReminderManager::sharedInstance()->addReminders(std::exchange(m_reminders, {}));
}

} // namespace QVK
