#pragma once

#include <QString>

class QTabWidget;

namespace QFK {

// Whether `tabView` has a page with that identifier. A page's identifier is the data of its tab
// (tabView->tabBar()->setTabData(index, identifier)).
bool hasItemWithIdentifier(const QTabWidget *tabView, const QString &identifier);

} // namespace QFK
