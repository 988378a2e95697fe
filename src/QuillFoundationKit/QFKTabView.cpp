/*
 * Compares each tab's data, taken as text, with the identifier and stops at the first match; a
 * null widget matches nothing.
 */
#include "QuillFoundationKit/QFKTabView.h"

#include <QTabBar>
#include <QTabWidget>

namespace QFK {

bool hasItemWithIdentifier(const QTabWidget *tabView, const QString &identifier)
{
    if (!tabView)
        return false;
    for (int i = 0; i < tabView->count(); ++i) {
        if (tabView->tabBar()->tabData(i).toString() == identifier)
            return true;
    }
    return false;
}

} // namespace QFK
