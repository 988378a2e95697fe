/*
 * Turns a property list of dictionaries into shared QCMKEmail records, in list order. Each failure
 * leaves through refuse(), which logs the message it returns; the manager is local until the end,
 * so one bad item also discards the records made before it.
 */
#include "Kits/QuillEmailKit/QEMKEmailTemplateManager.h"

#include "Platform/Log.h"
#include "Platform/PropertyList.h"
#include "QuillComKit/Classes/QCMKEmail.h"

namespace {

Expected<QEMKEmailTemplateManager> refuse(const QString &path, const QString &reason)
{
    const QString text = QStringLiteral("The template list “%1” cannot be read: %2").arg(path, reason);
    Log::line("QEMKEmailTemplateManager: %@", text);
    return Expected<QEMKEmailTemplateManager>::failure(text);
}

} // namespace

Expected<QEMKEmailTemplateManager> QEMKEmailTemplateManager::initWithContentsOfFile(const QString &path)
{
    const Expected<QVariantList> list = PropertyList::readArray(path, QCMKRecord::MaxFileSize);
    if (!list)
        return refuse(path, list.error());
    QEMKEmailTemplateManager manager;
    for (qsizetype i = 0; i < list.value().size(); ++i) {
        const QVariant &item = list.value().at(i);
        // Items are counted from 0 in the messages: the third is "item 2".
        if (item.typeId() != QMetaType::QVariantMap)
            return refuse(path, QStringLiteral("item %1 is not a dictionary.").arg(i));
        // Checked first, so no record is made from values that checkValues() turns down.
        if (const Status checked = QCMKRecord::checkValues(item.toMap()); !checked)
            return refuse(path, QStringLiteral("item %1: %2").arg(i).arg(checked.error()));
        manager.m_templates.push_back(std::make_shared<QCMKEmail>(item.toMap()));
    }
    return manager;
}
