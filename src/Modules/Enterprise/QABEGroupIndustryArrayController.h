#pragma once

#include "Modules/Enterprise/QABEGroupTemplateArrayController.h"

// The industry list of the enterprise group editor; new entries are "New Industry", "New Industry #1"…
class QABEGroupIndustryArrayController : public QABEGroupTemplateArrayController
{
    Q_OBJECT

public:
    explicit QABEGroupIndustryArrayController(QList<QVariantMap> *content, QObject *parent = nullptr);
};
