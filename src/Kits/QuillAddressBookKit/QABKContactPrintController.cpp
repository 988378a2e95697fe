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
#include <QTextDocument>
#include <QUrl>

CW_REGISTER_CREATABLE_CLASS(QABKContactPrintController, ContactPrinting);

QABKContactPrintController::QABKContactPrintController() = default;

QABKContactPrintController::~QABKContactPrintController()
{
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
    document->setHtml(QCKPersonPrintPage::html(m_contacts, m_properties, indexFont(), m_withPhoto));
    return document;
}

void QABKContactPrintController::print(QPrinter *printer) const
{
    document()->print(printer);
}

void QABKContactPrintController::showWindow()
{
    // The page's sizes are in pixels of 1/96 inch, as in the print tray's web view.
    m_printer = std::make_unique<QPrinter>(QPrinter::ScreenResolution);
    m_dialog = new QPrintPreviewDialog(m_printer.get(), QApplication::activeWindow());
    m_dialog->setObjectName(QStringLiteral("contactPrintPreview"));
    m_dialog->setWindowTitle(Strings::localized("ABStrings", QStringLiteral("Print Contacts")));
    m_dialog->setWindowModality(Qt::WindowModal);
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_dialog, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter *printer) { print(printer); });
    connect(m_dialog, &QObject::destroyed, this, &QObject::deleteLater);
    m_dialog->open();
}
