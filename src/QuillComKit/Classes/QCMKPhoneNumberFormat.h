#pragma once

#include <QString>

// A call's phone number as the program's phone format model ("QABPhoneFormatModel", looked up
// by class name at each use) writes it; the number as given where that model is not loaded.
QString QCMKAutoFormatPhoneNumber(const QString &number);
