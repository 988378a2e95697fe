/*
 * Selects one record, then none, and compares what the controller writes to its page file with
 * what its view shows. The record's text goes from its properties through displayOwners into an
 * HTML file at pagePath, with markup characters escaped, and comView turns that page back into
 * readable text.
 */
#include "TestMain.h"

#include "Kits/QuillABPluginBaseKit/QABComWebViewController.h"
#include "Platform/Paths.h"
#include "QuillComKit/Classes/QCMKRecord.h"

#include <QFile>
#include <QTest>

class tst_QABComWebViewController : public QObject
{
    Q_OBJECT

private slots:
    void pageOfSelection();
};

void tst_QABComWebViewController::pageOfSelection()
{
    QVERIFY(Paths::prepareTemporaryFolder().ok());
    auto record = std::make_shared<QCMKRecord>();
    // The list marker between the summary's parts is no text for a page.
    QVERIFY(record->setValueForProperty(QStringLiteral("<b>Lunch</b> & <script>x</script><!--NB-->Ann"), kQCMKSummaryProperty));
    QVERIFY(record->setValueForProperty(QStringLiteral("line one\n<i>two</i>"), kQCMKCommentProperty));

    QABComWebViewController controller;
    controller.setClass(QStringLiteral("QCMKCall"));
    controller.displayOwners({record});

    // Written into the page cache and shown from there, every value escaped.
    QFile page(controller.pagePath());
    QVERIFY(controller.pagePath().endsWith(QLatin1String("/QCMKRecordPages/QCMKCall-selection.html")));
    QVERIFY(page.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(page.readAll());
    QVERIFY(html.contains(QLatin1String("&lt;b&gt;Lunch&lt;/b&gt; &amp; &lt;script&gt;")));
    QVERIFY(html.contains(QLatin1String("line one<br>&lt;i&gt;two&lt;/i&gt;")));
    QVERIFY(!html.contains(QLatin1String("<script>")));
    // Rendering undoes the escaping, so the tags are back as literal text, and the marker between
    // the two parts reads as " - ".
    QVERIFY(controller.comView()->toPlainText().contains(QLatin1String("<b>Lunch</b> & <script>x</script> - Ann")));
    // The search leaves out the angle brackets so that an escaped marker, "&lt;!--NB--&gt;", would
    // be caught as well.
    QVERIFY(!html.contains(QLatin1String("NB--")));

    controller.displayOwners({});
    QCOMPARE(controller.owners().size(), 0);
    QVERIFY(controller.comView()->toPlainText().contains(QLatin1String("No communication selected")));
}

CW_TEST_MAIN(tst_QABComWebViewController)
#include "tst_QABComWebViewController.moc"
