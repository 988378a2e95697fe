#pragma once

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QWidget;

// The interface file "QABMailPreferences": the Emails pane with its tab view and the outgoing
// mail tab. The outgoing matrix's buttons have the ids of their rows.
struct QABMailPreferences
{
    enum Row { MailProgramRow = 0, SmtpServerRow = 1 };

    QWidget *prefView = nullptr;
    QTabWidget *mailTabView = nullptr;
    QButtonGroup *outgoingMatrix = nullptr;
    QLineEdit *smtpTextField = nullptr;
    QLabel *smtpProblemTextField = nullptr; // why the server text cannot be used
    QCheckBox *smtpWithLoginPwdButton = nullptr;
    QLineEdit *smtpLoginTextField = nullptr;
    QLineEdit *smtpPwdTextField = nullptr;  // masked
    QLabel *smtpPwdNoteTextField = nullptr; // why the stored password is not shown

    // Builds the outlets; the view is nobody's until the preferences window takes it.
    void loadPane();
};
