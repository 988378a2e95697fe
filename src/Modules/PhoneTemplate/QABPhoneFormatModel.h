#pragma once

#include "Contracts/Categories.h"
#include "QuillComKit/Classes/QCMKPhoneNumberFormat.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Writes phone numbers with the user's ordered list of formats ("phoneFormatters" in the
// settings) and proposes built-in formats for an example number.
//
// A format is made of slots and other characters: a slot is "#" (any digit) or a digit (that
// digit only); every other character is copied as it is. A format holding "+" applies only to
// numbers holding "+", the others only to numbers without. A number fits a format when it has as
// many digits as the format has slots and every fixed slot holds its digit; anything but digits
// and "+" in the number is ignored.
//
// The built-in table "phoneFormats.plist" is a dictionary with "plus" (formats of numbers written
// with "+") and "noPlus", each an array indexed by the count of digits (0 to 13); each entry is
// an array of strings, a format with exactly that many slots followed by four characters that
// are not part of it: the region where the format is written so, as "[CC]" with the two-letter
// country code, "[ZZ]" for a format used in many regions.
//
// Main thread only; only the creation of the shared instance is guarded.
class QABPhoneFormatModel : public QObject, public PhoneFormatter, public QCMKPhoneNumberFormatter
{
    Q_OBJECT

public:
    static const QString BuiltInFormatsResource;

    static QABPhoneFormatModel *sharedInstance();

    // Reads the built-in table from `builtInFormats` and the user's formats from the settings.
    explicit QABPhoneFormatModel(const QString &builtInFormats = BuiltInFormatsResource, QObject *parent = nullptr);

    // The number written by the first of the user's formats that fits it; the very same string
    // when none does.
    QString autoFormatPhoneNumber(const QString &number) const override;
    QString autoFormatPhoneNumber(const QString &number) override;
    // One result per built-in format fitting the number, in the table's order: the format's
    // length in two digits, a space, the table's string (format and its four characters), then
    // the number written with it. Empty past 13 digits.
    QStringList findFormatsMatchingNumber(const QString &number) override;
    void formattersChanged() override;

private:
    // A user format, taken apart once when read.
    struct Formatter
    {
        QString pattern;
        QString slotDigits; // "#" or the fixed digit, in order
        bool hasFixedDigit = false;
        bool international = false;
    };

    void readFormatters();

    QVariantMap dictionaryFormats;
    QList<Formatter> formatters;
    QStringList foundFormatters;
};
