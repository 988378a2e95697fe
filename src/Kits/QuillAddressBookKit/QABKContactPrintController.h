#pragma once

#include "Contracts/Contacts.h"

#include <QObject>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QProgressDialog>
#include <QSet>

#include <memory>

class QPrinter;
class QTextDocument;

// The print window of contacts: a print preview of the contacts' print page (the properties of
// the chosen attribute names, the pictures when asked), printed through the system's printers
// or to a PDF file. Made per use; it deletes itself when its window closes. The page of more than
// LongPrintContacts contacts is built a piece at a time behind a progress sheet whose Cancel
// ends the print.
class QABKContactPrintController : public QObject, public ContactPrinting
{
    Q_OBJECT

public:
    Q_INVOKABLE QABKContactPrintController();
    ~QABKContactPrintController() override;

    void initWithContacts(const QList<QCKPersonPtr> &persons) override { m_contacts = persons; }
    void setDefaultProperties(const QStringList &attributeNames) override;
    void setDefaultWithPhoto(bool withPhoto) override { m_withPhoto = withPhoto; }
    static constexpr int LongPrintContacts = 200;

    // The preview, window-modal over the active window.
    void showWindow() override;

    QSet<QString> properties() const { return m_properties; }
    bool withPhoto() const { return m_withPhoto; }
    // The page as printed, its pictures loaded. Its sizes are pixels: print it on a printer of
    // screen resolution (as the preview does).
    std::unique_ptr<QTextDocument> document() const;
    void print(QPrinter *printer) const;
    QPrintPreviewDialog *previewDialog() const { return m_dialog; }
    // The progress sheet while a long page is built; null otherwise.
    QProgressDialog *progressSheet() const { return m_progress; }

    // The text size of the page: the print settings' font choice plus one.
    static int indexFont();

private:
    void openPreview();
    void buildNextPiece();

    QList<QCKPersonPtr> m_contacts;
    QSet<QString> m_properties;
    bool m_withPhoto = false;
    QPointer<QPrintPreviewDialog> m_dialog;
    std::unique_ptr<QPrinter> m_printer;
    QPointer<QProgressDialog> m_progress;
    QString m_page; // a long page, built before the preview opens
    qsizetype m_built = 0;
};
