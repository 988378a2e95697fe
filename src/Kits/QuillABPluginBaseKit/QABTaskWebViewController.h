#pragma once

#include "Contracts/ContractTypes.h"
#include "Platform/Expected.h"
#include "Platform/Gui/HtmlView.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>

// Where the task pages live: the program writes them, the view only shows them.
class QABTaskPageSource
{
public:
    virtual ~QABTaskPageSource() = default;

    virtual QUrl emptyTaskPage() = 0;
    virtual QUrl manyTaskPage() = 0;
    // Says why when the task's page cannot be made.
    virtual Expected<QUrl> pageForTask(const QVKCalendarTodoPtr &task) = 0;
    // The page shown instead, telling the user that reason.
    virtual QString unshownTaskPage(const QString &reason) = 0;
};

// The HTML view of the selected tasks: the empty page for none, the task's own page for one and
// the page for several otherwise. Contact links ("contact:<id>", "mcontact:<id>") open the
// contact's window; web links go to the desktop.
class QABTaskWebViewController : public QObject
{
    Q_OBJECT

public:
    explicit QABTaskWebViewController(QABTaskPageSource *pages, QObject *parent = nullptr);
    ~QABTaskWebViewController() override;

    void displayOwners(const QList<QVKCalendarTodoPtr> &tasks);
    // Shows the task's page again when it is the one shown (its page was rewritten).
    void displayOwnerIfNecessary(const QVKCalendarTodoPtr &task);
    const QList<QVKCalendarTodoPtr> &owners() const { return m_owners; }
    // The page shown last.
    QUrl shownPage() const { return m_shown; }

    HtmlView *taskView() const { return m_view.data(); }

private:
    void show(const QUrl &page);
    void showTask(const QVKCalendarTodoPtr &task);

    QABTaskPageSource *m_pages; // not owned
    QPointer<HtmlView> m_view; // owned by its parent widget once placed, else by this object
    QList<QVKCalendarTodoPtr> m_owners;
    QUrl m_shown;
};
