/*
 * Passes the category list and the translated title of new entries to the template controller.
 */
#include "Modules/Enterprise/QABEGroupCategoryArrayController.h"

#include "Platform/Strings.h"

QABEGroupCategoryArrayController::QABEGroupCategoryArrayController(QList<QVariantMap> *content, QObject *parent)
    : QABEGroupTemplateArrayController(content, Strings::localized("ABStrings", QStringLiteral("New Category")), parent)
{
}
