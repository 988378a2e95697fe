/*
 * Keeps the one installed phone number formatter and passes numbers through it, or back unchanged
 * when there is none.
 */
#include "QuillComKit/Classes/QCMKPhoneNumberFormat.h"

namespace {

QCMKPhoneNumberFormatter *installed = nullptr;

} // namespace

QCMKPhoneNumberFormatter::~QCMKPhoneNumberFormatter()
{
    // A formatter that was replaced earlier must not remove its successor.
    if (installed == this)
        installed = nullptr;
}

QCMKPhoneNumberFormatter *QCMKPhoneNumberFormatter::sharedFormatter()
{
    return installed;
}

void QCMKPhoneNumberFormatter::setSharedFormatter(QCMKPhoneNumberFormatter *formatter)
{
    installed = formatter;
}

QString QCMKAutoFormatPhoneNumber(const QString &number)
{
    return installed ? installed->autoFormatPhoneNumber(number) : number;
}
