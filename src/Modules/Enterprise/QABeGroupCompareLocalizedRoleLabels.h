#pragma once

#include <QString>

// Orders role labels as the role menus list them: a missing (empty) label first, then by display
// name, case-insensitively. Negative when `a` goes first, zero when equal, as a sort function.
int QABeGroupCompareLocalizedRoleLabels(const QString &a, const QString &b);
