// The precompiled header is made by compiling a file of its target; this is that file.
#include "TestPrecompiled.h"
