#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>

class CategoryService;
class QAction;
class QMenu;
class QObject;

// The category pop-up of an item window over the categories service ("QABLabelController";
// absent: no categories): "No Category", the categories of the item's kind, then the item that
// opens the categories pane. An item has at most one category.
namespace QTKCategoryMenu {

CategoryService *categories();

// The categories of one kind of item (CategoryService::getTaskKeys, …).
using Keys = QStringList (CategoryService::*)();

// A new menu without a parent: `noCategory` with `noneIcon`, then the categories of the item's
// kind by name and image, each checkable and carrying its key.
QMenu *make(Keys keys, const QString &noCategory, const QIcon &noneIcon);
// Just before the menu opens: the item's category is ticked, "No Category" without one.
void checkLinked(QMenu *menu, const QString &uid);
// The user chose `chosen` for the item `uid`: its link is replaced. False for the item that
// opens the categories pane, which links nothing.
bool choose(QAction *chosen, const QString &uid);
// The name the window's category button shows for the item.
QString labelText(const QString &uid, const QString &noCategory);

} // namespace QTKCategoryMenu
