/*
 * Creates message documents, keeps them in a list while they are open, and answers requests for
 * new ones through a single private open(). The three public open calls differ only in the record
 * and recipients they pass on. A document leaves the list when it emits closed, and when the
 * application quits the documents still listed are told to stop sending.
 */
#include "Kits/QuillMessageKit/QMEKDocumentController.h"

#include "Kits/QuillMessageKit/QMEKDocument.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Log.h"
#include "QuillComKit/Classes/QCMKEmail.h"

#include <QCoreApplication>

CW_REGISTER_SHARED_CLASS(QMEKDocumentController, MessageDocumentController);

QMEKDocumentController *QMEKDocumentController::sharedInstance()
{
    // Held by pointer, so no destructor runs for it at exit, when the application object may
    // already be gone.
    static QMEKDocumentController *instance = new QMEKDocumentController;
    return instance;
}

QMEKDocumentController::QMEKDocumentController()
{
    // The quit connection is made only here, so the application object has to exist before the
    // first call to sharedInstance().
    if (QCoreApplication *application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &QMEKDocumentController::stopSending);
}

MessageDocument *QMEKDocumentController::openUntitledDocumentOfTypeDisplay(const QString &type, bool display)
{
    return open(type, display, nullptr, {});
}

MessageDocument *QMEKDocumentController::openUntitledDocumentOfTypeDisplayEmail(const QString &type, bool display,
                                                                                const QCMKEmail &email)
{
    return open(type, display, &email, {});
}

MessageDocument *QMEKDocumentController::openUntitledDocumentOfTypeDisplayEmailRecipients(
    const QString &type, bool display, const QCMKEmail &email, const QList<QCKPersonPtr> &recipients)
{
    return open(type, display, &email, recipients);
}

QMEKDocument *QMEKDocumentController::open(const QString &type, bool display, const QCMKEmail *email,
                                           const QList<QCKPersonPtr> &recipients)
{
    if (!m_canCreateDocuments)
        return nullptr;
    if (type != QMEKDocument::EmailType && type != QMEKDocument::EmailingType) {
        Log::line("QMEKDocumentController: no document of type %@", type);
        return nullptr;
    }
    // The document gets a record object of its own, built from the caller's dictionary, so it
    // keeps no pointer to an email that may live only for this call. Without an email it starts
    // from an empty record.
    auto record = email ? std::make_shared<QCMKEmail>(email->dictionaryRepresentation()) : std::make_shared<QCMKEmail>();
    auto *document = new QMEKDocument(type, std::move(record), recipients, this);
    m_documents.append(document);
    // The signal comes from the document itself, so deleteLater() puts the deletion off until
    // control is back in the event loop; a plain delete would destroy the object while its own
    // code is still running.
    connect(document, &QMEKDocument::closed, this, [this](QMEKDocument *closed) {
        m_documents.removeOne(closed);
        closed->deleteLater();
    });
    if (display)
        document->showWindows();
    return document;
}

void QMEKDocumentController::stopSending()
{
    // Each call waits for its document before the next one is asked, so the waits add up.
    for (QMEKDocument *document : std::as_const(m_documents))
        document->stopSending();
}
