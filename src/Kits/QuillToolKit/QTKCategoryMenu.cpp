/*
 * Builds a pop-up of categories and turns the ticks and choices in it into links kept by the
 * categories service. A category action carries its key as data; the "No Category" entry, the
 * separator and the edit entry carry none, and that absence is how the functions tell them apart.
 * The service is looked up again in each call, and without one the menu still offers its fixed
 * entries.
 */
#include "Kits/QuillToolKit/QTKCategoryMenu.h"

#include "Contracts/Categories.h"
#include "Contracts/ClassNames.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Strings.h"

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QPixmap>

namespace QTKCategoryMenu {

namespace {

// The menu's own item that opens the categories pane rather than choosing a category.
const char *const EditCategoriesItem = "cwEditCategories";

} // namespace

CategoryService *categories()
{
    return ClassRegistry::find<CategoryService>(ClassName::QABLabelController);
}

QMenu *make(Keys keys, const QString &noCategory, const QIcon &noneIcon)
{
    CategoryService *service = categories();
    auto *menu = new QMenu;
    QAction *none = menu->addAction(noneIcon, noCategory);
    none->setCheckable(true);
    if (service) {
        for (const QString &key : (service->*keys)()) {
            QAction *item = menu->addAction(QIcon(QPixmap::fromImage(service->imageForKey(key))), service->nameForKey(key));
            item->setData(key);
            item->setCheckable(true);
        }
    }
    menu->addSeparator();
    QAction *edit = menu->addAction(Strings::localized("TasksStrings", QStringLiteral("Edit Categories...")));
    edit->setProperty(EditCategoriesItem, true);
    // The menu is the context object, so the connection ends with it. The service is looked up at
    // the click, not kept from when the menu was built.
    QObject::connect(edit, &QAction::triggered, menu, [] {
        if (CategoryService *found = categories())
            found->createNewCategory(nullptr);
    });
    return menu;
}

void checkLinked(QMenu *menu, const QString &uid)
{
    if (!menu)
        return;
    CategoryService *service = categories();
    const QString linked = service && !uid.isEmpty() ? service->linkForKey(uid) : QString();
    bool matched = false;
    const QList<QAction *> items = menu->actions();
    for (QAction *item : items) {
        // The validity test is needed because an unlinked item gives an empty `linked`, which
        // would equal the empty string read from the separator's missing data.
        const bool on = item->data().isValid() && item->data().toString() == linked;
        item->setChecked(on);
        matched = matched || on;
    }
    // Also reached when the linked key is not among this menu's categories.
    if (!matched && !items.isEmpty())
        items.first()->setChecked(true); // "No Category"
}

bool choose(QAction *chosen, const QString &uid)
{
    if (!chosen || chosen->property(EditCategoriesItem).toBool())
        return false;
    CategoryService *service = categories();
    if (!uid.isEmpty() && service) {
        // The old link goes first, which keeps an item to one category. "No Category" has no data
        // and so stops after the removal.
        service->removeLink(uid);
        if (chosen->data().isValid())
            service->addLinkForKey(chosen->data().toString(), uid);
    }
    return true;
}

QString labelText(const QString &uid, const QString &noCategory)
{
    CategoryService *service = categories();
    if (!service || uid.isEmpty())
        return noCategory;
    const QString key = service->linkForKey(uid);
    // A linked key without a name is shown like no link at all.
    const QString name = key.isEmpty() ? QString() : service->nameForKey(key);
    return name.isEmpty() ? noCategory : name;
}

} // namespace QTKCategoryMenu
