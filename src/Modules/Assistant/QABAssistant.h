#pragma once

#include <QDialog>
#include <QList>
#include <QString>

#include <functional>

class PageStack;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTKBorderView;
class QTKURLButton;

// The assistant's window. Closing it, by its close box or by Escape, only asks its owner
// (`shouldClose`); the owner hides it when it is done.
class QABAssistantWindow : public QDialog
{
    Q_OBJECT

public:
    std::function<void()> shouldClose;

    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;
};

// The interface file "Assistant": the step indicator, the pages and the navigation buttons.
// The outgoing matrix's buttons have the ids of their rows.
struct QABAssistant
{
    enum Row { MailProgramRow = 0, SmtpServerRow = 1 };

    // The pages' identifiers, in their order.
    static const QString CountryPage;
    static const QString MailboxPage; // only with a mailbox chooser
    static const QString OutgoingPage;
    static const QString EndPage;

    // The step indicator's images.
    static const QString NotReachedImage; // "dot-grayD.tif"
    static const QString LeftImage;       // "dot-grayN.tif"
    static const QString CurrentImage;    // "dot-blueN.tif"

    QABAssistantWindow *assistantWindow = nullptr;
    QWidget *stepMatrix = nullptr;
    QList<QLabel *> stepCells; // one per page, each showing one of the images above
    PageStack *stepTabview = nullptr;
    QList<QTKBorderView *> stepBorderViews; // one framed area per page
    QPushButton *quitButton = nullptr;
    QPushButton *previousButton = nullptr;
    QPushButton *nextButton = nullptr;

    QComboBox *prefAddressPopupButton = nullptr;

    QButtonGroup *outgoingMatrix = nullptr;
    QLineEdit *smtpTextField = nullptr;
    QLabel *smtpProblemTextField = nullptr; // why the server text cannot be used
    QCheckBox *smtpWithLoginPwdButton = nullptr;
    QLineEdit *smtpLoginTextField = nullptr;
    QLineEdit *smtpPwdTextField = nullptr;  // masked
    QLabel *smtpPwdNoteTextField = nullptr; // why the stored password is not shown

    QTKURLButton *urlButton1 = nullptr; // the maker's support web page
    QTKURLButton *urlButton2 = nullptr; // the maker's information address

    // Builds the window; the mailbox page exists only when `mailboxView` is given (the window
    // then owns it).
    void loadAssistant(QWidget *mailboxView);
    // Shows `image` in the step cell at `index`.
    void setStepImage(int index, const QString &image);
    static QString stepImageOf(const QLabel *cell);
};
