/*
 * Finds the persons of a category by asking the category service for each person's link, and keeps
 * a running count in the node's own data.
 */
#include "Plugins/AddressBook/Controllers/QABSmartGroup.h"

#include "Contracts/Categories.h"
#include "Contracts/ClassNames.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Platform/ClassRegistry.h"

std::shared_ptr<QABSmartGroup> QABSmartGroup::separator()
{
    static const std::shared_ptr<QABSmartGroup> node =
        std::make_shared<QABSmartGroup>(QVariantMap{{QStringLiteral("UID"), QStringLiteral("<?$Separator$?>")}});
    return node;
}

void QABSmartGroup::incrementCountBy(int delta)
{
    // The subscript adds a missing entry, and an invalid value reads as 0, so the first increment
    // on a node without a number gives 1.
    QVariant &number = nodeData()[QStringLiteral("Number")];
    number = QVariant(number.toInt() + delta);
}

QList<QCKPersonPtr> QABSmartGroup::queryWithObject(const QList<QCKPersonPtr> &persons) const
{
    auto *categories = ClassRegistry::find<CategoryService>(ClassName::QABLabelController);
    if (!categories)
        return {};
    const QString key = nodeData().value(QStringLiteral("UID")).toString();
    QList<QCKPersonPtr> found;
    for (const QCKPersonPtr &person : persons) {
        if (categories->linkForKey(person->uniqueId()) == key)
            found.append(person);
    }
    return found;
}
