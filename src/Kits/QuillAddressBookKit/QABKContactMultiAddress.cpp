/*
 * Ties the shared multi-value editor to the address property, the address labels and its heading.
 */
#include "Kits/QuillAddressBookKit/QABKContactMultiAddress.h"

#include "Kits/QuillContactKit/QCKProperties.h"

QABKContactMultiAddress::QABKContactMultiAddress(QWidget *parent)
    : QABKContactMultiValueEditor(kABAddressProperty, QABKLabels::Kind::Address, QABKLabels::text("Addresses"), parent)
{
}
