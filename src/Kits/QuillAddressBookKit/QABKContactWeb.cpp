/*
 * Ties the shared multi-value editor to the URLs property, labels and heading.
 */
#include "Kits/QuillAddressBookKit/QABKContactWeb.h"

#include "Kits/QuillContactKit/QCKProperties.h"

QABKContactWeb::QABKContactWeb(QWidget *parent)
    : QABKContactMultiValueEditor(kABURLsProperty, QABKLabels::Kind::Url, QABKLabels::text("Web Addresses"), parent)
{
}
