#pragma once

#include "Platform/UserDefaults.h"

// The user's defaults, as the files that read many of them call them.
inline UserDefaults *defaults()
{
    return UserDefaults::standardUserDefaults();
}
