#pragma once

#include "Contracts/Shell.h"

#include <QList>
#include <QObject>

class QMEKDocument;

// Makes and keeps the open message documents ("QMEKDocumentController"). While the program
// launches no document may be made. When the program quits, a mailing under way stops after
// the message in flight.
class QMEKDocumentController : public QObject, public MessageDocumentController
{
    Q_OBJECT

public:
    static QMEKDocumentController *sharedInstance();

    void setCanCreateDocuments(bool can) override { m_canCreateDocuments = can; }
    bool canCreateDocuments() const { return m_canCreateDocuments; }
    MessageDocument *openUntitledDocumentOfTypeDisplay(const QString &type, bool display) override;
    MessageDocument *openUntitledDocumentOfTypeDisplayEmail(const QString &type, bool display,
                                                            const QCMKEmail &email) override;
    MessageDocument *openUntitledDocumentOfTypeDisplayEmailRecipients(const QString &type, bool display,
                                                                      const QCMKEmail &email,
                                                                      const QList<QCKPersonPtr> &recipients) override;

    QList<QMEKDocument *> documents() const { return m_documents; }
    // Stops every mailing after its message in flight and waits for them.
    void stopSending();

private:
    QMEKDocumentController();
    QMEKDocument *open(const QString &type, bool display, const QCMKEmail *email, const QList<QCKPersonPtr> &recipients);

    bool m_canCreateDocuments = true;
    QList<QMEKDocument *> m_documents;
};
