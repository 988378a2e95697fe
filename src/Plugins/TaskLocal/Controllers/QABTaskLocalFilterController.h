#pragma once

#include "Kits/QuillABPluginBaseKit/QABTaskFilterController.h"

// The criteria list of the local task list: the kit's criteria model as it is.
class QABTaskLocalFilterController : public QABTaskFilterController
{
    Q_OBJECT

public:
    using QABTaskFilterController::QABTaskFilterController;
};
