#pragma once

#include "Contracts/Contacts.h"

#include <QObject>
#include <QPointer>
#include <QSet>

#include <memory>

class QPrinter;
#include <QPrintPreviewDialog>
class QTextDocument;

// The print window of contacts: a print preview of the contacts' print page (the properties of
// the chosen attribute names, the pictures when asked), printed through the system's printers
// or to a PDF file. Made per use; it deletes itself when its window closes.
class QABKContactPrintController : public QObject, public ContactPrinting
{
    Q_OBJECT

public:
    Q_INVOKABLE QABKContactPrintController();
    ~QABKContactPrintController() override;

    void setContacts(const QList<QCKPersonPtr> &persons) override { m_contacts = persons; }
    void setDefaultProperties(const QStringList &attributeNames) override;
    void setDefaultWithPhoto(bool withPhoto) override { m_withPhoto = withPhoto; }
    // The preview, window-modal over the active window.
    void showWindow() override;

    QSet<QString> properties() const { return m_properties; }
    bool withPhoto() const { return m_withPhoto; }
    // The page as printed, its pictures loaded. Its sizes are pixels: print it on a printer of
    // screen resolution (as the preview does).
    std::unique_ptr<QTextDocument> document() const;
    void print(QPrinter *printer) const;
    QPrintPreviewDialog *previewDialog() const { return m_dialog; }

    // The text size of the page: the print settings' font choice plus one.
    static int indexFont();

private:
    QList<QCKPersonPtr> m_contacts;
    QSet<QString> m_properties;
    bool m_withPhoto = false;
    QPointer<QPrintPreviewDialog> m_dialog;
    std::unique_ptr<QPrinter> m_printer;
};
