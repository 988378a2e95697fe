/*
 * Tests the printing of contacts as an HTML page, a PDF file and a preview window. Attribute names
 * are turned into properties, and these decide which values of a person reach the page. The
 * controller is given its contacts first, then the properties and the photo choice, before
 * document, print or showWindow is called. A controller that opens a window is made with new and
 * is not deleted by the tests, which use a QPointer to see that it goes once the preview is closed
 * or the progress cancelled.
 */
#include "Kits/QuillAddressBookKit/QABKContactPrintController.h"
#include "Kits/QuillContactKit/QCKMultiValue.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKPersonPrintPage.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Platform/ClassRegistry.h"
#include "Platform/UserDefaults.h"

#include "TestMain.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPrintPreviewWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QApplication>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTextDocument>

namespace {

// Makes a person with one work phone, one work email and a picture. Company and note are the same
// for each: the tags in the company show whether text is escaped, and the note must stay off a
// page that did not ask for it.
QCKPersonPtr contact(const QString &first, const QString &last, const QString &phone, const QString &email)
{
    QCKPersonPtr person = QCKPerson::create();
    person->setValueForProperty(first, kABFirstNameProperty);
    person->setValueForProperty(last, kABLastNameProperty);
    person->setValueForProperty(QStringLiteral("Acme <b>Tools</b>"), kABOrganizationProperty);
    person->setValueForProperty(QStringLiteral("Secret note"), kABNoteProperty);
    QCKMultiValue phones;
    phones.addValue(phone, kABPhoneWorkLabel);
    person->setValueForProperty(QVariant::fromValue(phones), kABPhoneProperty);
    QCKMultiValue emails;
    emails.addValue(email, kABWorkLabel);
    person->setValueForProperty(QVariant::fromValue(emails), kABEmailProperty);
    // A real PNG is encoded in memory, so the person carries image data that can be decoded. The
    // buffer writes straight into png, which is complete once save returns.
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    person->setImageData(png);
    return person;
}

} // namespace

class TestContactPrinting : public QObject
{
    Q_OBJECT

private slots:
    void attributeNamesGiveTheirProperties()
    {
        const QSet<QString> properties = QCKPersonPrintPage::propertiesForAttributeNames(
            {QStringLiteral("Phone"), QStringLiteral("Instant Messenger"), QStringLiteral("Photo"), QStringLiteral("Nope")});
        // Four names give six properties because one name can stand for several; the Jabber
        // property is there through "Instant Messenger".
        QCOMPARE(properties.size(), 6);
        QVERIFY(properties.contains(kABPhoneProperty));
        QVERIFY(properties.contains(kABJabberInstantProperty));
    }

    void pagesShowOnlyTheChosenPropertiesEscaped_data()
    {
        // QTest runs the function of the same name without "_data" once per row, so its checks are
        // made with photos and without.
        QTest::addColumn<bool>("withPhoto");
        QTest::newRow("photo") << true;
        QTest::newRow("no photo") << false;
    }

    void pagesShowOnlyTheChosenPropertiesEscaped()
    {
        QFETCH(bool, withPhoto);
        const QList<QCKPersonPtr> persons{contact(QStringLiteral("Ann"), QStringLiteral("Lee"), QStringLiteral("+33 1 23"), QStringLiteral("ann@example.org")),
                                          contact(QStringLiteral("Bob"), QStringLiteral("O'Neil"), QStringLiteral("+33 4 56"), QStringLiteral("bob@example.org"))};
        const QSet<QString> properties = QCKPersonPrintPage::propertiesForAttributeNames({QStringLiteral("Phone"), QStringLiteral("Company")});
        const QString path = QCKPersonPrintPage::createHtmlPrintWithContactsAndPropertiesWithIndexFontWithPhotos(
            persons, properties, 2, withPhoto);
        QVERIFY(path.endsWith(QStringLiteral("-contact-Print.html")));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString page = QString::fromUtf8(file.readAll());
        QVERIFY(page.contains(QStringLiteral("charset=utf-8")));
        // The font index 2 passed above comes out as 14 pixels.
        QVERIFY(page.contains(QStringLiteral("font-size: 14px")));
        QVERIFY(page.contains(QStringLiteral("+33 1 23")) && page.contains(QStringLiteral("+33 4 56")));
        QVERIFY(page.contains(QStringLiteral("Acme &lt;b&gt;Tools&lt;/b&gt;")));
        // Both persons have an email and a note, but only Phone and Company were chosen, so these
        // values must be absent.
        QVERIFY(!page.contains(QStringLiteral("ann@example.org")));
        QVERIFY(!page.contains(QStringLiteral("Secret note")));
        // One comparison serves both rows: the image tag must be present with photos and absent
        // without.
        QCOMPARE(page.contains(QStringLiteral("<img ")), withPhoto);

        // One contact's page is rewritten in place.
        const QString one = QCKPersonPrintPage::createHtmlPrintStringWithPropertiesWithIndexFontWithPhoto(
            *persons.first(), properties, 1, withPhoto);
        QVERIFY(one.endsWith(QStringLiteral("-Print.html")));
        QCOMPARE(QCKPersonPrintPage::createHtmlPrintStringWithPropertiesWithIndexFontWithPhoto(*persons.first(), properties, 1, withPhoto), one);
    }

    void printsToPdfWithTheChosenProperties_data()
    {
        QTest::addColumn<bool>("withPhoto");
        QTest::newRow("photo") << true;
        QTest::newRow("no photo") << false;
    }

    void printsToPdfWithTheChosenProperties()
    {
        QFETCH(bool, withPhoto);
        // Created by class name through the registry, as the ContactPrinting interface. The cast
        // reaches the setters of the concrete class, while printing stays the owner and must
        // outlive the plain pointer.
        auto printing = ClassRegistry::create<ContactPrinting>("QABKContactPrintController");
        QVERIFY(printing);
        auto *controller = dynamic_cast<QABKContactPrintController *>(printing.get());
        QVERIFY(controller);
        controller->initWithContacts({contact(QStringLiteral("Ann"), QStringLiteral("Lee"), QStringLiteral("+33 1 23"), QStringLiteral("ann@example.org")),
                                 contact(QStringLiteral("Bob"), QStringLiteral("Ray"), QStringLiteral("+33 4 56"), QStringLiteral("bob@example.org"))});
        controller->setDefaultProperties({QStringLiteral("Email")});
        controller->setDefaultWithPhoto(withPhoto);
        const std::unique_ptr<QTextDocument> document = controller->document();
        const QString text = document->toPlainText();
        QVERIFY(text.contains(QStringLiteral("ann@example.org")) && text.contains(QStringLiteral("bob@example.org")));
        QVERIFY(!text.contains(QStringLiteral("+33 1 23")));
        // Plain text carries no image tags, so the photo is looked for in the document's HTML.
        QCOMPARE(document->toHtml().contains(QStringLiteral("<img ")), withPhoto);

        QTemporaryDir dir;
        QPrinter printer(QPrinter::ScreenResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        // Format and file name are set before printing, so the output goes to a file in the
        // temporary folder and needs no real printer.
        printer.setOutputFileName(dir.filePath(QStringLiteral("contacts.pdf")));
        controller->print(&printer);
        QFile pdf(printer.outputFileName());
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        // A PDF file starts with these five bytes. The size check that follows rules out a file
        // with little more than a header.
        QVERIFY(pdf.read(5) == "%PDF-");
        QVERIFY(pdf.size() > 1000);
    }

    void thePreviewWindow()
    {
        // A stored 1 is read back below as font index 2, so the setting and the index passed to
        // the page functions are not the same number.
        UserDefaults::standardUserDefaults()->setObjectForKey(1, QStringLiteral("IndexContactFont"));
        auto *controller = new QABKContactPrintController;
        controller->initWithContacts({contact(QStringLiteral("Ann"), QStringLiteral("Lee"), QStringLiteral("+33 1 23"), QStringLiteral("ann@example.org")),
                                 contact(QStringLiteral("Bob"), QStringLiteral("Ray"), QStringLiteral("+33 4 56"), QStringLiteral("bob@example.org"))});
        controller->setDefaultProperties({QStringLiteral("Phone"), QStringLiteral("Email"), QStringLiteral("Company")});
        controller->setDefaultWithPhoto(true);
        QCOMPARE(QABKContactPrintController::indexFont(), 2);
        // A QPointer turns null when its object is destroyed, which makes the end of the
        // controller visible without touching freed memory.
        QPointer<QABKContactPrintController> guarded(controller);
        controller->showWindow();
        // Two contacts are few enough for the preview to exist as soon as showWindow returns,
        // unlike the long print below.
        QPrintPreviewDialog *dialog = controller->previewDialog();
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        dialog->resize(700, 600);
        QDir().mkpath(QStringLiteral(SCREENSHOTS));
        QVERIFY(dialog->grab().save(QStringLiteral(SCREENSHOTS "/contact_print_preview.png")));
        dialog->close();
        // The check is repeated while events are processed, so the controller may also be deleted
        // a little after the dialog closes.
        QTRY_VERIFY(!guarded);
    }

    // A long page is built behind a progress sheet: finished, the preview opens with every
    // contact; cancelled, nothing opens and the controller goes.
    void aLongPrintShowsItsProgress()
    {
        QList<QCKPersonPtr> many;
        // Because of "<=" the loop makes LongPrintContacts + 1 contacts, just beyond the limit.
        for (int i = 0; i <= QABKContactPrintController::LongPrintContacts; ++i)
            many.append(contact(QStringLiteral("P%1").arg(i), QStringLiteral("Long"), QStringLiteral("1"), QStringLiteral("p@example.org")));

        auto *finishing = new QABKContactPrintController;
        finishing->initWithContacts(many);
        finishing->setDefaultProperties({QStringLiteral("Phone")});
        QPointer<QABKContactPrintController> finished(finishing);
        finishing->showWindow();
        // Straight after showWindow there is only the sheet. The page is finished while the event
        // loop runs, so the preview has to be waited for.
        QVERIFY(finishing->progressSheet());
        QVERIFY(!finishing->previewDialog());
        // The pointer is tested first, so a controller that went too early fails the test and is
        // not dereferenced.
        QTRY_VERIFY(finished && finished->previewDialog());
        // The sheet may be deleted or merely hidden by now; either will do.
        QVERIFY(!finished->progressSheet() || !finished->progressSheet()->isVisible());
        const QString text = finished->document()->toPlainText();
        // "Long" is each contact's last name and occurs in none of its other values, so the count
        // equals the number of contacts on the page.
        QCOMPARE(text.count(QStringLiteral("Long")), QABKContactPrintController::LongPrintContacts + 1);
        finished->previewDialog()->close();
        QTRY_VERIFY(!finished);

        auto *cancelling = new QABKContactPrintController;
        cancelling->initWithContacts(many);
        QPointer<QABKContactPrintController> cancelled(cancelling);
        cancelling->showWindow();
        QVERIFY(cancelling->progressSheet());
        // QProgressDialog has no accessor for its cancel button, so the button is found by its
        // type.
        auto *cancel = cancelling->progressSheet()->findChild<QPushButton *>();
        QVERIFY(cancel);
        cancel->click();
        QTRY_VERIFY(!cancelled);
        // The cast gives null for any other kind of window, which then passes; only a visible
        // preview dialog fails the test.
        for (QWidget *window : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<QPrintPreviewDialog *>(window) || !window->isVisible());
    }
};

CW_TEST_MAIN(TestContactPrinting)
#include "tst_ContactPrinting.moc"
