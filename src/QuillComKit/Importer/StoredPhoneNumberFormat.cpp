#include "QuillComKit/Classes/QCMKPhoneNumberFormat.h"

// The program's phone format model is never loaded in the search's process: numbers stay as
// they are stored.
QString QCMKAutoFormatPhoneNumber(const QString &number)
{
    return number;
}
