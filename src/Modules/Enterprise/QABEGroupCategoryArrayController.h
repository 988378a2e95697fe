#pragma once

#include "Modules/Enterprise/QABEGroupTemplateArrayController.h"

// The category list of the enterprise group editor; new entries are "New Category", "New Category #1"…
class QABEGroupCategoryArrayController : public QABEGroupTemplateArrayController
{
    Q_OBJECT

public:
    explicit QABEGroupCategoryArrayController(QList<QVariantMap> *content, QObject *parent = nullptr);
};
