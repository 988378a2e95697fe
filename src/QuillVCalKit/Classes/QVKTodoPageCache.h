#pragma once

#include "Platform/Expected.h"
#include "QuillVCalKit/Classes/QVKGlobal.h"
#include "QuillVCalKit/Classes/QVKTodoDisplayPage.h"

#include <QString>
#include <QUrl>

class QVKCalendarTodo;

// The task page cache: the folder "QVKCalendarTodo" of the private temporary folder, where the
// task pages live for web views to load by file URL. It holds the three display pages of each
// task, the print pages, the placeholder pages "empty.html" and "many.html" with their style
// sheet "todo.css", and copies of the framework's style sheet "showview.css" and images, which
// the display pages name by relative addresses.
//
// Nothing in it lasts beyond a run: the task mode removes it when it starts and stops, and
// creates it when its view is loaded; the task store creates it too. Files are written whole or
// not at all: a page that cannot be written is missing, and made again when shown; the URL
// operations still answer its address, and shownPageURL says why a page cannot be shown. Main
// thread only.
class QVK_EXPORT QVKTodoPageCache
{
public:
    // "<temporary folder>/QVKCalendarTodo"; empty when there is no temporary folder.
    static QString cacheFolder();

    // Creates the folder (private), writes the placeholder pages and copies the framework's
    // style sheet and images that are not there yet (an image already copied stays this run).
    static void createHtmlCache();
    // Removes the folder and everything in it, without following links.
    static void cleanHtmlCache();
    // Creates the folder if needed and writes "todo.css", the placeholder pages' style sheet:
    // body text `size` pixels, the class "bigger" size + 2, "reallyBigger" size + 4.
    static void createCssWithSize(int size);

    // The file URLs of the placeholder pages for no task and for several tasks (not checked).
    static QUrl emptyTodoURL();
    static QUrl manyTodoURL();

    // The file of a task's display page: "<uid>.html", "<uid>-RO.html" or "<uid>-Trashed.html",
    // with every ":" and "/" of the unique id as "-". Empty when there is no temporary folder.
    static QString displayPagePath(const QVKCalendarTodo &task, QVKTodoDisplayPage::Variant variant);
    // The file of a task's one-task print page, "<uid>-Print.html" (named the same way).
    static QString printPagePath(const QVKCalendarTodo &task);

    // The file URL of a task's display page, read-only page or trashed page; the page is written
    // first when its file is missing (an existing page is not brought up to date).
    static QUrl todoURL(const QVKCalendarTodo &task);
    static QUrl todoReadOnlyURL(const QVKCalendarTodo &task);
    static QUrl trashedTodoURL(const QVKCalendarTodo &task);
    // The file URL of the task's page as a view shows it: its pending write done, or the page
    // made now when it is missing (the cache folder too). Says why when it cannot be made.
    static Expected<QUrl> shownPageURL(const QVKCalendarTodo &task, QVKTodoDisplayPage::Variant variant);
    // A page that tells the user why a task's page cannot be shown, for the view to show instead.
    static QString unshownPageHtml(const QString &reason);
    // Deletes the task's read-only, trashed and ordinary pages (its print page stays).
    static void removeTodoURL(const QVKCalendarTodo &task);

    // The framework's file `name` ("checked.png") as a file of the cache, copied there when
    // missing; empty when the framework has no such file or the cache folder is missing.
    static QString resourcePath(const QString &name);

private:
    static QUrl pageURL(const QVKCalendarTodo &task, QVKTodoDisplayPage::Variant variant);
    static Status makePage(const QVKCalendarTodo &task, QVKTodoDisplayPage::Variant variant);
    static QString pagePath(const QVKCalendarTodo &task, const QString &suffix);
};
