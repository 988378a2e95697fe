#pragma once

#include "Kits/QuillAddressBookKit/QABKContactMultiValueEditor.h"

// The editor of a person's phone numbers, used by the contact form and the enterprise group editor.
class QABKContactMultiPhone : public QABKContactMultiValueEditor
{
    Q_OBJECT

public:
    explicit QABKContactMultiPhone(QWidget *parent = nullptr);
};
