#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>

class QCMKEmail;
class QEMKSendEmailController;
class QMEKDocument;

// What a message document asks of its delegate (the program's e-mail template service).
class QMEKDocDelegateProtocol
{
public:
    virtual ~QMEKDocDelegateProtocol() = default;

    // Template path to [subject, text mode].
    virtual QMap<QString, QStringList> templateDictionary() = 0;
    // The folder where new templates are saved.
    virtual QString directoryPath() = 0;
    // A configured sender, made for one send; null when SMTP is chosen and no server is set.
    virtual std::shared_ptr<QEMKSendEmailController> createSendEmailController() = 0;
    // Tells the user that no outgoing server is set, on the document's window.
    virtual void displayServerProblemWithDocument(QMEKDocument *document) = 0;
    // The document saved a template at `path` (subject from the record, or `name`).
    virtual void saveEmailWithPath(const QCMKEmail &email, const QString &path) = 0;
    virtual void saveEmailWithNameWithPath(const QCMKEmail &email, const QString &name, const QString &path) = 0;
};
