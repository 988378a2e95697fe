#pragma once

#include <QWidget>

class HtmlView;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTextEdit;
class QToolButton;

// The window of a message document, built in code. One e-mail ("CW7Email") has To, Cc and Bcc;
// a mailing ("CW7Emailing") has the address field (To or Bcc), the contacts it goes to and the
// Insert Placeholder menu. The body is edited by text mode: plain text, rich text, or HTML source
// with its preview.
class QMEKEmailWindow : public QWidget
{
    Q_OBJECT

public:
    enum TextMode { PlainText = 0, RichText = 1, HtmlSource = 2 };

    QMEKEmailWindow(bool mailing, QWidget *parent = nullptr);

    bool isMailing() const { return m_mailing; }
    TextMode textMode() const;
    void setTextMode(TextMode mode);
    // Inserts the text at the cursor of the body shown.
    void insertIntoBody(const QString &text);

    QLineEdit *senderNameField = nullptr;
    QLineEdit *senderField = nullptr;
    QLineEdit *toField = nullptr;  // an e-mail only
    QLineEdit *ccField = nullptr;  // an e-mail only
    QLineEdit *bccField = nullptr; // an e-mail only
    QLineEdit *subjectField = nullptr;
    QComboBox *sendModePopUp = nullptr; // a mailing only: 0 To, 1 Bcc
    QListWidget *recipientsList = nullptr; // a mailing only
    QComboBox *textModePopUp = nullptr;
    QToolButton *placeholderButton = nullptr; // a mailing only
    QStackedWidget *bodyStack = nullptr;
    QPlainTextEdit *plainBody = nullptr;
    QTextEdit *richBody = nullptr;
    QPlainTextEdit *htmlBody = nullptr;
    HtmlView *htmlPreview = nullptr;
    QListWidget *attachmentsList = nullptr;
    QPushButton *addAttachmentButton = nullptr;
    QPushButton *removeAttachmentButton = nullptr;
    QPushButton *sendButton = nullptr;
    QPushButton *saveTemplateButton = nullptr; // a mailing only
    QPushButton *cancelButton = nullptr;

signals:
    // The window was asked to close (its close button, Escape or Cancel).
    void closeRequested();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    bool m_mailing;
};
