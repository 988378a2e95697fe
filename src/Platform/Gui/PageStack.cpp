/*
 * Keeps pages under a hidden tab bar, where each tab's data holds the identifier that lookup and
 * selection go by.
 */
#include "Platform/Gui/PageStack.h"

#include "Platform/Log.h"

#include <QTabBar>

PageStack::PageStack(QWidget *parent)
    : QTabWidget(parent)
{
    setDocumentMode(true); // no frame
    tabBar()->hide();
}

bool PageStack::addPageWithIdentifier(const QString &identifier, QWidget *view)
{
    // A refused view is not reparented and stays the caller's; an accepted one becomes the tab
    // widget's.
    if (indexOfIdentifier(identifier) >= 0) {
        Log::line(QStringLiteral("PageStack: a page \"%@\" exists already"), identifier);
        return false;
    }
    const int index = addTab(view ? view : new QWidget, identifier);
    tabBar()->setTabData(index, identifier);
    return true;
}

int PageStack::indexOfIdentifier(const QString &identifier) const
{
    // A tab added through addTab directly has no data and reads as an empty identifier.
    for (int index = 0; index < count(); ++index) {
        if (tabBar()->tabData(index).toString() == identifier)
            return index;
    }
    return -1;
}

bool PageStack::selectPageWithIdentifier(const QString &identifier)
{
    const int index = indexOfIdentifier(identifier);
    if (index < 0)
        return false;
    setCurrentIndex(index);
    return true;
}

QString PageStack::selectedIdentifier() const
{
    return currentIndex() >= 0 ? tabBar()->tabData(currentIndex()).toString() : QString();
}
