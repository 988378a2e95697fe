/*
 * Turns a set of contacts into an HTML page and shows it in a print preview. The contacts,
 * properties and photo choice must be set before showWindow(). A short list goes straight to
 * openPreview() and document() renders it on request; a long one is first gathered in m_page by
 * buildNextPiece(), which runs once per event loop turn. The controller ends its own life when the
 * preview is destroyed or the progress sheet is cancelled, so it must be created on the heap.
 */
#include "Kits/QuillAddressBookKit/QABKContactPrintController.h"

#include "Contracts/ClassNames.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKPersonPrintPage.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Strings.h"
#include "Platform/UserDefaults.h"

#include <QApplication>
#include <QImage>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>

CW_REGISTER_CREATABLE_CLASS(QABKContactPrintController, ContactPrinting);

QABKContactPrintController::QABKContactPrintController() = default;

QABKContactPrintController::~QABKContactPrintController()
{
    // The preview uses m_printer without owning it, so it has to go before the members are
    // destroyed. The pointer is null if the preview is already gone.
    delete m_dialog;
}

void QABKContactPrintController::setDefaultProperties(const QStringList &attributeNames)
{
    m_properties = QCKPersonPrintPage::propertiesForAttributeNames(attributeNames);
}

int QABKContactPrintController::indexFont()
{
    return int(UserDefaults::standardUserDefaults()->integerForKey(QStringLiteral("IndexContactFont"))) + 1;
}

std::unique_ptr<QTextDocument> QABKContactPrintController::document() const
{
    auto document = std::make_unique<QTextDocument>();
    if (m_withPhoto) {
        // The page names its pictures by file; the document is given them, as it loads nothing.
        for (const QCKPersonPtr &person : m_contacts) {
            const QString path = QCKPersonPrintPage::picturePath(*person, true);
            if (!path.isEmpty())
                document->addResource(QTextDocument::ImageResource, QUrl::fromLocalFile(path),
                                      QImage::fromData(person->imageData()));
        }
    }
    // A page built in pieces takes precedence; otherwise the HTML is made anew on every call from
    // the current settings.
    document->setHtml(m_page.isEmpty() ? QCKPersonPrintPage::html(m_contacts, m_properties, indexFont(), m_withPhoto)
                                       : m_page);
    return document;
}

void QABKContactPrintController::print(QPrinter *printer) const
{
    document()->print(printer);
}

void QABKContactPrintController::showWindow()
{
    // Exactly 200 contacts still open directly; 201 are built in pieces.
    if (m_contacts.size() <= LongPrintContacts) {
        openPreview();
        return;
    }
    // The pieces are built on the main thread between events, so the sheet stays live.
    m_page = QCKPersonPrintPage::pageStart(indexFont());
    m_built = 0;
    m_progress = new QProgressDialog(Strings::localized("ABStrings", QStringLiteral("Preparing the contacts to print...")),
                                     Strings::localized("ABStrings", QStringLiteral("Cancel")), 0,
                                     int(m_contacts.size()), QApplication::activeWindow());
    m_progress->setObjectName(QStringLiteral("contactPrintProgress"));
    m_progress->setWindowTitle(m_progress->labelText());
    m_progress->setWindowModality(Qt::WindowModal);
    m_progress->setAttribute(Qt::WA_DeleteOnClose);
    // Reaching the maximum would otherwise reset and close the sheet by itself; buildNextPiece()
    // closes it.
    m_progress->setAutoClose(false);
    m_progress->setAutoReset(false);
    m_progress->setMinimumDuration(0);
    connect(m_progress, &QProgressDialog::canceled, this, [this] {
        m_progress->close();
        deleteLater(); // nothing is printed
    });
    m_progress->show();
    QTimer::singleShot(0, this, &QABKContactPrintController::buildNextPiece);
}

void QABKContactPrintController::buildNextPiece()
{
    // A queued call can still arrive after Cancel, because deleteLater() has not yet taken effect.
    if (!m_progress || m_progress->wasCanceled())
        return;
    constexpr qsizetype Piece = 50;
    // With 230 contacts the calls end at 50, 100, 150, 200 and 230.
    const qsizetype end = std::min(m_built + Piece, m_contacts.size());
    for (; m_built < end; ++m_built)
        m_page += QCKPersonPrintPage::contactBlock(*m_contacts.at(m_built), m_properties, m_withPhoto);
    m_progress->setValue(int(m_built));
    if (m_built < m_contacts.size()) {
        QTimer::singleShot(0, this, &QABKContactPrintController::buildNextPiece);
        return;
    }
    m_page += QCKPersonPrintPage::pageEnd();
    // Closing the sheet reports a cancel; this one is done.
    disconnect(m_progress, &QProgressDialog::canceled, this, nullptr);
    m_progress->close();
    openPreview();
}

void QABKContactPrintController::openPreview()
{
    // The page's sizes are in pixels of 1/96 inch, as in the print tray's web view.
    m_printer = std::make_unique<QPrinter>(QPrinter::ScreenResolution);
    m_dialog = new QPrintPreviewDialog(m_printer.get(), QApplication::activeWindow());
    m_dialog->setObjectName(QStringLiteral("contactPrintPreview"));
    m_dialog->setWindowTitle(Strings::localized("ABStrings", QStringLiteral("Print Contacts")));
    m_dialog->setWindowModality(Qt::WindowModal);
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The preview asks for its pages whenever it has to generate them, and each request builds a
    // fresh document.
    connect(m_dialog, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter *printer) { print(printer); });
    connect(m_dialog, &QObject::destroyed, this, &QObject::deleteLater);
    // Returns at once, which is why the printer and dialog are members and not locals.
    m_dialog->open();
}
