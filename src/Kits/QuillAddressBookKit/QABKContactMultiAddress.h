#pragma once

#include "Kits/QuillAddressBookKit/QABKContactMultiValueEditor.h"

// The editor of a person's addresses, used by the contact form and the enterprise group editor.
class QABKContactMultiAddress : public QABKContactMultiValueEditor
{
    Q_OBJECT

public:
    explicit QABKContactMultiAddress(QWidget *parent = nullptr);
};
