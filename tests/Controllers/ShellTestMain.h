#pragma once

// CW_TEST_MAIN with the program's own application object. The process's name (the test's) names
// its temporary folder, so no test empties the folder of a running Cardwell.
#include "Controllers/QABApplication.h"
#define CW_TEST_APPLICATION QABApplication
#include "TestMain.h"
