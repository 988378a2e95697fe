#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableView;

// The merge's progress panel: it cannot be dismissed while it is locked (the merge runs).
class QABMergingPanel : public QDialog
{
    Q_OBJECT

public:
    using QDialog::QDialog;

    bool locked = false;
    void reject() override;
};

// The "DocumentMerge" interface: the Merge pane (the template table with its Add, Edit and
// Remove buttons), the add and edit sheets, the merge sheet and the progress panel. The owner
// connects the actions; every panel ends with Return (its default button) and Escape.
struct DocumentMergeInterface
{
    QWidget *prefView = nullptr;
    QTableView *prefTableView = nullptr;
    QPushButton *prefAddButton = nullptr;
    QPushButton *prefEditButton = nullptr;
    QPushButton *prefRemoveButton = nullptr;

    QDialog *editPanel = nullptr;
    QPushButton *editChangeButton = nullptr;
    QLineEdit *editNameTextField = nullptr;
    QLineEdit *editFileTextField = nullptr;
    QPushButton *editOKButton = nullptr;
    QPushButton *editCancelButton = nullptr;

    QDialog *addPanel = nullptr;
    QPushButton *addChangeButton = nullptr;
    QLineEdit *addNameTextField = nullptr;
    QLineEdit *addFileTextField = nullptr;
    QPushButton *addFileOKButton = nullptr;
    QPushButton *addCancelButton = nullptr;

    QDialog *mergePanel = nullptr;
    QLabel *mergeTitleTextField = nullptr;
    QComboBox *mergeTemplatePopUpButton = nullptr;
    QLineEdit *mergeFolderNameTextField = nullptr;
    QPushButton *mergeFolderSetButton = nullptr;
    QCheckBox *mergeCreateCommunicationButton = nullptr;
    QPushButton *mergeValidButton = nullptr;
    QPushButton *mergeCancelButton = nullptr;

    QABMergingPanel *mergingPanel = nullptr;
    QProgressBar *mergeProgressBar = nullptr;
    QLabel *mergingStatusTextField = nullptr;
    QLabel *mergingTitleTextField = nullptr;
    QPushButton *mergingValidButton = nullptr;
    QLabel *mergingProgressTextField = nullptr;

    // Every widget made; the panels and the pane have no parent and belong to the caller.
    static DocumentMergeInterface load();
};
