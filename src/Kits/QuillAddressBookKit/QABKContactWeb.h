#pragma once

#include "Kits/QuillAddressBookKit/QABKContactMultiValueEditor.h"

// The editor of a person's web addresses, used by the contact form and the enterprise group editor.
class QABKContactWeb : public QABKContactMultiValueEditor
{
    Q_OBJECT

public:
    explicit QABKContactWeb(QWidget *parent = nullptr);
};
