#pragma once

#include "Contracts/ContractTypes.h"
#include "Contracts/Shell.h"
#include "Kits/QuillMessageKit/QMEKMailing.h"

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QProgressDialog>

#include <memory>

class QMEKEmailWindow;


// A message document: one e-mail ("CW7Email") or a mailing from a template ("CW7Emailing"),
// edited in its window and sent through the sender its delegate makes. A failed send keeps the
// window and its text and says why; a mailing reports, per recipient, how far its message got.
class QMEKDocument : public QObject, public MessageDocument
{
    Q_OBJECT

public:
    static constexpr QLatin1String EmailType{"CW7Email"};
    static constexpr QLatin1String EmailingType{"CW7Emailing"};
    // Above this many compose windows the user is asked first.
    static constexpr int ComposeWindowsWithoutAsking = 10;

    QMEKDocument(const QString &type, std::shared_ptr<QCMKEmail> email, QList<QCKPersonPtr> recipients,
                 QObject *parent = nullptr);
    ~QMEKDocument() override;

    // "Email_Doc_plain", "Email_Doc_rtf", "Email_Doc_html" and "Alert16": the theme's icon when
    // it has one, else the one shipped with the documents.
    static QIcon imageNamed(const QString &name);

    void setDocDelegate(QMEKDocDelegateProtocol *delegate) override { m_delegate = delegate; }
    QMEKDocDelegateProtocol *docDelegate() const { return m_delegate; }
    void setLastTemplatePath(const QString &path) override { m_lastTemplatePath = path; }
    QString lastTemplatePath() const { return m_lastTemplatePath; }
    void reloadData() override;
    void editTemplateActivated(QObject *sender) override;
    void newTemplateActivated(QObject *sender) override;
    QWidget *emailWindow() const override;

    QString type() const { return m_type; }
    QMEKEmailWindow *window() const { return m_window; }
    // The record the window's fields describe now.
    std::shared_ptr<QCMKEmail> email() const;
    QList<QCKPersonPtr> recipients() const { return m_recipients; }
    // The mailing under way or last run; null before the first send.
    QMEKMailing *mailing() const { return m_mailing; }
    QProgressDialog *progressDialog() const { return m_progress; }

    void showWindows();
    // Send (an e-mail) or Send Mailing.
    void sendActivated() override;
    // Saves the template at its path, or as a new file of the template folder.
    void saveTemplateActivated();
    // Closes the window unless a send is under way.
    void close();
    // Stops a mailing after the message in flight and waits for it.
    void stopSending();

signals:
    void closed(QMEKDocument *document);
    // A send or a mailing ended; the report or the failure is on show.
    void sendingEnded();

private:
    void sendEmail();
    void sendMailing();
    void confirmThen(const QString &title, const QString &message, std::function<void()> next);
    void startMailing(std::shared_ptr<QEMKSendEmailController> sender, QList<QMEKMailing::Recipient> recipients,
                      bool withProgress);
    void mailingFinished();
    void showFailure(const QString &title, const QString &reason);
    std::shared_ptr<QEMKSendEmailController> makeSender();
    void addAttachments();
    void removeAttachments();

    QString m_type;
    std::shared_ptr<QCMKEmail> m_email;
    QList<QCKPersonPtr> m_recipients;
    QMEKDocDelegateProtocol *m_delegate = nullptr;
    QString m_lastTemplatePath;
    QMEKEmailWindow *m_window = nullptr;
    QPointer<QMEKMailing> m_mailing;
    QPointer<QProgressDialog> m_progress;
};
