#pragma once

#include "QuillVCalKit/Classes/QVKCalendarTodo.h"
#include "QuillVCalKit/Classes/QVKGlobal.h"

#include <QList>
#include <QSet>
#include <QString>

// Printable pages of tasks, showing only the chosen properties at a size given as a font index
// (body text 2 × index + 10 pixels): one page for one task, one for a list of tasks. The style
// is in the page and images are named by absolute file URLs (copies in the page cache), so a
// page needs nothing beside it. The print tray loads the returned path.
//
// Chosen properties that make a difference: SUMMARY and PRIORITY (one-task page only; the list
// page always shows both), PERCENT-COMPLETE, URL, DTSTART, DUE, COMPLETED, X-CONTACT-ID and
// DESCRIPTION. Values are escaped; pages are UTF-8 and say so. The pages are written into the
// page cache, which must exist (they are not written otherwise, and the path is answered all the
// same). Main thread only.
class QVK_EXPORT QVKTodoPrintPages
{
public:
    // Writes "<uid>-Print.html" in the page cache (replacing it) and answers its path.
    static QString createHtmlPrintStringWithPropertiesWithIndexFont(const QVKCalendarTodo &task,
                                                                    const QSet<QString> &properties, int indexFont);
    // Writes a new "<unique string>-task-Print.html" for the tasks, in order, and answers its path.
    static QString createHtmlPrintWithTasksAndPropertiesWithIndexFont(const QList<QVKCalendarTodoPtr> &tasks,
                                                                      const QSet<QString> &properties, int indexFont);
};
