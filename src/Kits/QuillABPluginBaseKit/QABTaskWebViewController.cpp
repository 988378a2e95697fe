/*
 * Shows in an HtmlView the page that a page source gives for the tasks held: one for none, one for
 * several, or the single task's own. displayOwners stores the tasks first, so that
 * displayOwnerIfNecessary can tell later whether a task is the only one held and ask for its page
 * again.
 */
#include "Kits/QuillABPluginBaseKit/QABTaskWebViewController.h"

#include "Contracts/ClassNames.h"
#include "Contracts/Contacts.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Desktop/Desktop.h"
#include "Platform/Gui/Alert.h"
#include "Platform/Gui/HtmlView.h"
#include "Platform/Strings.h"


QABTaskWebViewController::QABTaskWebViewController(QABTaskPageSource *pages, QObject *parent)
    : QObject(parent), m_pages(pages), m_view(new HtmlView)
{
    m_view->setObjectName(QStringLiteral("taskView"));
    const HtmlView::LinkHandler openContact = [](const QUrl &url) {
        // The opener is looked up at each click; when none is registered the link does nothing.
        // For contact:42 the path passed on is 42.
        if (auto *windows = ClassRegistry::find<ContactWindowOpener>(ClassName::QABContactWindowController))
            windows->openInSeparateWindowWithContactId(url.path());
    };
    m_view->setLinkHandler(QStringLiteral("contact"), openContact);
    m_view->setLinkHandler(QStringLiteral("mcontact"), openContact);
    const HtmlView::LinkHandler openWeb = [this](const QUrl &url) {
        Desktop::openUrl(url, this,
                         Alert::failureTeller(m_view, Strings::localized("ABStrings", QStringLiteral("The link cannot be opened."))));
    };
    for (const char *scheme : {"http", "https", "ftp", "mailto"})
        m_view->setLinkHandler(QString::fromLatin1(scheme), openWeb);
}

QABTaskWebViewController::~QABTaskWebViewController()
{
    // A placed view belongs to its parent widget; one that was never placed has no other owner.
    if (m_view && !m_view->parent())
        delete m_view;
}

void QABTaskWebViewController::displayOwners(const QList<QVKCalendarTodoPtr> &tasks)
{
    m_owners = tasks;
    if (tasks.isEmpty())
        show(m_pages->emptyTaskPage());
    else if (tasks.size() == 1)
        showTask(tasks.first());
    else
        show(m_pages->manyTaskPage());
}

void QABTaskWebViewController::displayOwnerIfNecessary(const QVKCalendarTodoPtr &task)
{
    if (task && m_owners.size() == 1 && m_owners.first() == task)
        showTask(task);
}

// A page that cannot be made is never shown blank: the view says why.
void QABTaskWebViewController::showTask(const QVKCalendarTodoPtr &task)
{
    const Expected<QUrl> page = m_pages->pageForTask(task);
    if (page) {
        show(page.value());
        return;
    }
    // The text shown next has no page URL behind it, so shownPage answers an empty one rather than
    // the page before.
    m_shown = QUrl();
    m_view->showHtml(m_pages->unshownTaskPage(page.error()));
}

void QABTaskWebViewController::show(const QUrl &page)
{
    m_shown = page;
    // A URL that is not a local file, an empty one included, clears the view, yet m_shown still
    // records it.
    if (page.isLocalFile())
        m_view->showFile(page.toLocalFile());
    else
        m_view->clear();
}
