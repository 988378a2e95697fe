/*
 * Tests a file dialog that lets the user pick one existing file together with its text encoding.
 * Until the accessory view is created encodingNumber answers UTF-8; from then on the pop-up's
 * current entry decides, and cleanAccessoryView takes the pop-up away again. A second test covers
 * the file-type filter and saves a picture of the shown panel.
 */
#include "Kits/QuillABPluginBaseKit/QABEncodingOpenPanel.h"

#include "TestMain.h"

#include <QComboBox>
#include <QDir>
#include <QGridLayout>

class TestQABEncodingOpenPanel : public QObject
{
    Q_OBJECT

private slots:
    void encodingChoice()
    {
        const std::unique_ptr<QABEncodingOpenPanel> panel = QABEncodingOpenPanel::openPanel();
        // The pop-up needs a dialog drawn by Qt, since a native one has no widget layout to hold
        // it.
        QVERIFY(panel->testOption(QFileDialog::DontUseNativeDialog));
        QCOMPARE(panel->fileMode(), QFileDialog::ExistingFile);
        QCOMPARE(panel->directory().absolutePath(), QDir::homePath());
        QVERIFY(!panel->encodingPopUp());
        QCOMPARE(panel->encodingNumber(), TextEncoding::UTF8);

        panel->createAccessoryView();
        QComboBox *popUp = panel->encodingPopUp();
        QVERIFY(popUp);
        QCOMPARE(popUp->count(), 5);
        QCOMPARE(popUp->itemText(0), QStringLiteral("UTF-8"));
        QCOMPARE(panel->encodingNumber(), TextEncoding::UTF8);
        // Indexes start at 0, so 4 is the last of the five entries. Moving on to 2 shows that the
        // number follows each later choice.
        popUp->setCurrentIndex(4);
        QCOMPARE(panel->encodingNumber(), TextEncoding::MacOSRoman);
        popUp->setCurrentIndex(2);
        QCOMPARE(panel->encodingNumber(), TextEncoding::WindowsLatin1);

        panel->createAccessoryView(); // once only
        // Searched by object name because Qt's own file dialog contains combo boxes too.
        QCOMPARE(panel->findChildren<QComboBox *>(QStringLiteral("encodingPopUp")).size(), 1);
        panel->cleanAccessoryView();
        QVERIFY(!panel->encodingPopUp());
        QVERIFY(panel->findChildren<QComboBox *>(QStringLiteral("encodingPopUp")).isEmpty());
    }

    void fileTypes()
    {
        const std::unique_ptr<QABEncodingOpenPanel> panel = QABEncodingOpenPanel::openPanel();
        panel->setAllowedFileTypes({QStringLiteral("csv"), QStringLiteral("tsv"), QStringLiteral("txt"), QStringLiteral("tab")});
        QCOMPARE(panel->nameFilters().size(), 1);
        // The four extensions share one filter. Only its ending is compared, so the label before
        // the bracket is free to change.
        QVERIFY(panel->nameFilters().first().endsWith(QStringLiteral("(*.csv *.tsv *.txt *.tab)")));
        panel->createAccessoryView();
        panel->resize(640, 420);
        panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
        QDir().mkpath(QStringLiteral(SCREENSHOTS));
        QVERIFY(panel->grab().save(QStringLiteral(SCREENSHOTS "/QABEncodingOpenPanel.png")));
    }
};

CW_TEST_MAIN(TestQABEncodingOpenPanel)
#include "tst_QABEncodingOpenPanel.moc"
