#pragma once

#include <QString>

// How a call's phone number is written. The program installs its phone format model here at
// start; until one is installed (and in the search importer, which brings its own) a number is
// written as given.
class QCMKPhoneNumberFormatter
{
public:
    virtual ~QCMKPhoneNumberFormatter();

    // The number rewritten by the user's formats; unchanged when none fits.
    virtual QString autoFormatPhoneNumber(const QString &number) const = 0;

    // The installed formatter, null when none. Not owned; it must outlive its use.
    static QCMKPhoneNumberFormatter *sharedFormatter();
    static void setSharedFormatter(QCMKPhoneNumberFormatter *formatter);
};

// The number as the installed formatter writes it.
QString QCMKAutoFormatPhoneNumber(const QString &number);
