#pragma once

class PhoneFormatTableView;
class QComboBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QWidget;

// The "PhonesFormat" interface: on the left the country pop-up, the example-number search field
// and the list of available formats with its add button; on the right the user's own formats,
// in priority order, with the add and remove buttons. The owner connects the actions.
struct PhonesFormat
{
    QWidget *prefView = nullptr;
    QProgressBar *searchProgressIndicator = nullptr;
    QComboBox *formattersListPopUpButton = nullptr;
    PhoneFormatTableView *availableFormattersTableView = nullptr;
    QLineEdit *searchTextField = nullptr;
    PhoneFormatTableView *formatTableView = nullptr;
    QPushButton *addFormatButton = nullptr;
    QPushButton *remFormatButton = nullptr;
    QPushButton *addSelectedFormatersButton = nullptr;

    static PhonesFormat load();
};
