/*
 * Settles empty labels before any localized lookup, then compares display names, so two different
 * raw labels can compare equal.
 */
#include "Modules/Enterprise/QABeGroupCompareLocalizedRoleLabels.h"

#include "Kits/QuillContactKit/QCKProperties.h"

int QABeGroupCompareLocalizedRoleLabels(const QString &a, const QString &b)
{
    if (a.isEmpty() || b.isEmpty())
        return a.isEmpty() ? (b.isEmpty() ? 0 : -1) : 1;
    return QCKLocalizedPropertyOrLabel(a).compare(QCKLocalizedPropertyOrLabel(b), Qt::CaseInsensitive);
}
