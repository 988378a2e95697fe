/*
 * Ties the shared multi-value editor to the phone property, phone labels and heading.
 */
#include "Kits/QuillAddressBookKit/QABKContactMultiPhone.h"

#include "Kits/QuillContactKit/QCKProperties.h"

QABKContactMultiPhone::QABKContactMultiPhone(QWidget *parent)
    : QABKContactMultiValueEditor(kABPhoneProperty, QABKLabels::Kind::Phone, QABKLabels::text("Phones"), parent)
{
}
