#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The sheets of the group pane, built in code ("AddressBookGroup").

// The new-group and rename sheets: a message, the name field, the category pop-up and OK and
// Cancel. OK is enabled exactly while the name is not empty.
class QABGroupNamePanel : public QDialog
{
    Q_OBJECT

public:
    QABGroupNamePanel(const QString &objectName, const QString &title, QWidget *parent = nullptr);

    QLabel *titleField = nullptr;
    QLineEdit *nameTextField = nullptr;
    QComboBox *labelPopupButton = nullptr;
    QPushButton *okButton = nullptr;
    QPushButton *cancelButton = nullptr;

    // "No Category" and one item per group category (key as data), "No Category" chosen.
    void fillCategories();
    // The chosen category key; empty for "No Category".
    QString chosenCategory() const;
};

// The mass edit sheet: a check box, label pop-up and completing fields per row.
class QABEditGroupPanel : public QDialog
{
    Q_OBJECT

public:
    explicit QABEditGroupPanel(QWidget *parent = nullptr);

    QLabel *editGroupPanelTitle = nullptr;
    QLabel *editGroupPanelImageTitle = nullptr;
    QCheckBox *editGroupLastNameButton = nullptr;
    QComboBox *editGroupLastNameTextField = nullptr;
    QCheckBox *editGroupFirstNameButton = nullptr;
    QComboBox *editGroupFirstNameTextField = nullptr;
    QCheckBox *editGroupJobButton = nullptr;
    QComboBox *editGroupJobTextField = nullptr;
    QCheckBox *editGroupOrgButton = nullptr;
    QComboBox *editGroupOrgTextField = nullptr;
    QCheckBox *editGroupAddressButton = nullptr;
    QComboBox *editGroupAddressPopupButton = nullptr;
    QComboBox *editGroupAddressCityTextField = nullptr;
    QComboBox *editGroupAddressZIPTextField = nullptr;
    QComboBox *editGroupAddressStreetTextField = nullptr;
    QComboBox *editGroupAddressCountryTextField = nullptr;
    QComboBox *editGroupAddressProvinceTextField = nullptr;
    QComboBox *editGroupAddressCountryPopupButton = nullptr;
    QCheckBox *editGroupPhoneButton = nullptr;
    QComboBox *editGroupPhonePopupButton = nullptr;
    QComboBox *editGroupPhoneTextField = nullptr;
    QCheckBox *editGroupEmailButton = nullptr;
    QComboBox *editGroupEmailPopupButton = nullptr;
    QComboBox *editGroupEmailTextField = nullptr;
    QCheckBox *editGroupWebButton = nullptr;
    QComboBox *editGroupWebPopupButton = nullptr;
    QComboBox *editGroupWebTextField = nullptr;
    QCheckBox *editGroupLabelButton = nullptr;
    QComboBox *editGroupLabelPopupButton = nullptr;
    QPushButton *editGroupOKButton = nullptr;
    QPushButton *editGroupCancelButton = nullptr;

    // Every text field, for resets.
    QList<QComboBox *> textFields() const;
};

// The confirmation before a mass edit, with its "do not ask again" box.
class QABMultipleDialogPanel : public QDialog
{
    Q_OBJECT

public:
    explicit QABMultipleDialogPanel(QWidget *parent = nullptr);

    QCheckBox *dontAskAgainButton = nullptr;
    QPushButton *openButton = nullptr;
    QPushButton *closeButton = nullptr;
};
