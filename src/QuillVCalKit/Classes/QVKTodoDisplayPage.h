#pragma once

#include "Platform/Expected.h"
#include "QuillVCalKit/Classes/QVKCalendarTodo.h"
#include "QuillVCalKit/Classes/QVKGlobal.h"

// The display page of a task, as the task views show it: a header with the task's picture,
// title and completion, rows for the priority and its stars, the web address, the dates, the
// reminder and the linked contacts, then the note. The page carries only structure, ids and
// classes; "showview.css" beside it in the page cache lays it out.
//
// Three variants, each its own file in the page cache (QVKTodoPageCache::displayPagePath): the
// ordinary page links the web address and the contacts ("contact:<id>" on the name,
// "mcontact:<id>" on its number); the read-only page links only the web address; the trashed
// page shows the trash picture and links nothing. Only web addresses of safe schemes (http,
// https, ftp, mailto) become links. Every value of the task and of its contacts is escaped;
// pages are UTF-8 and say so. Main thread only.
class QVK_EXPORT QVKTodoDisplayPage
{
public:
    enum Variant { Ordinary, ReadOnly, Trashed };

    // Write (or rewrite) the page of that variant, whole or not at all. The cache folder must
    // exist: the page is not written otherwise. A failure is logged; the page is then missing and
    // made again when shown.
    static void createHtmlDisplayString(const QVKCalendarTodo &task);
    static void createHtmlReadOnlyDisplayString(const QVKCalendarTodo &task);
    static void createTrashedHtmlDisplayString(const QVKCalendarTodo &task);

    // The builder behind the three; the task store writes the ordinary page of each of its tasks
    // with it. Says why the page could not be written.
    static Status creationOfHtmlDisplay(const QVKCalendarTodo &task, Variant variant);
    // The page of that variant as it is now.
    static QString html(const QVKCalendarTodo &task, Variant variant);

    // The ordinary page no longer shows the task as it is: its file is removed by the task file
    // batch (QVKTaskFileBatch), and the page made again when it is shown.
    static void dropHtmlDisplay(const QVKCalendarTodo &task);
    static void dropHtmlDisplays(const QList<QVKCalendarTodoPtr> &tasks);
};
