/*
 * Hands the shared template list code the caller's list and the localized title for new entries.
 */
#include "Modules/Enterprise/QABEGroupIndustryArrayController.h"

#include "Platform/Strings.h"

QABEGroupIndustryArrayController::QABEGroupIndustryArrayController(QList<QVariantMap> *content, QObject *parent)
    : QABEGroupTemplateArrayController(content, Strings::localized("ABStrings", QStringLiteral("New Industry")), parent)
{
}
