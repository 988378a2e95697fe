/*
 * Tests message boxes and panels that open without blocking and hand a code to a callback later.
 * An Alert is filled in, begun over a window or alone, and answered by a click or Escape; a Sheet
 * borrows an existing dialog, shows it and returns it to its former parent at the end. Callbacks
 * run at a later turn of the event loop, so the tests first check that nothing has arrived and
 * then wait with QTRY macros, which keep the loop running.
 */
#include "Platform/Gui/Alert.h"
#include "Platform/Gui/Sheet.h"
#include "LogCapture.h"
#include "TestMain.h"

#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <memory>

namespace {

// Compares the whole text, case included, and gives nullptr if no button has it.
QAbstractButton *buttonTitled(QMessageBox *box, const QString &title)
{
    for (QAbstractButton *button : box->buttons()) {
        if (button->text() == title)
            return button;
    }
    return nullptr;
}

// Fills all three buttons, so that each return code can be reached: 1 for the default, 0 for the
// alternate and -1 for the other.
Alert threeButtons()
{
    Alert alert;
    alert.title = QStringLiteral("Cardwell - Bugs Catcher");
    alert.message = QStringLiteral("Something happened");
    alert.defaultButton = QStringLiteral("By email...");
    alert.alternateButton = QStringLiteral("Don't send");
    alert.otherButton = QStringLiteral("Later");
    return alert;
}

} // namespace

class TestSheets : public QObject
{
    Q_OBJECT

private slots:
    void alertHandlerGetsTheButtonsCode_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("code");
        QTest::newRow("default") << "By email..." << 1;
        QTest::newRow("alternate") << "Don't send" << 0;
        QTest::newRow("other") << "Later" << -1;
    }

    void alertHandlerGetsTheButtonsCode()
    {
        QFETCH(QString, button);
        QFETCH(int, code);
        QWidget window;
        window.show();
        QList<int> codes;
        // The Alert is a temporary, gone at the end of this statement, so the box has to work
        // without it. The QPointer turns null when the box is deleted, which the last check waits
        // for.
        QPointer<QMessageBox> box = threeButtons().begin(&window, [&codes](int returnCode) { codes.append(returnCode); });
        QVERIFY(box->isVisible());
        QCOMPARE(box->windowModality(), Qt::WindowModal);
        QCOMPARE(box->parentWidget(), &window);
        QVERIFY(codes.isEmpty()); // opening never waits for the answer

        QAbstractButton *chosen = buttonTitled(box, button);
        QVERIFY(chosen);
        QTest::mouseClick(chosen, Qt::LeftButton);
        QVERIFY(codes.isEmpty()); // never inside the click
        QTRY_COMPARE(codes, QList<int>{code});
        QTRY_VERIFY(box.isNull()); // the alert deletes itself
    }

    // The window goes between the click and the handler's turn: the handler goes with it.
    void aHandlerGoesWithItsWindow()
    {
        // Held by pointer so that the window can be destroyed in the middle of the test.
        auto window = std::make_unique<QWidget>();
        window->show();
        int ran = 0;
        QMessageBox *box = threeButtons().begin(window.get(), [&ran](int) { ++ran; });
        QTest::mouseClick(buttonTitled(box, QStringLiteral("Later")), Qt::LeftButton);
        window.reset();
        // The deletion is posted after the click, so once the marker is gone, an answer queued by
        // the click would have had its turn too.
        QPointer<QObject> marker = new QObject;
        marker->deleteLater();
        QTRY_VERIFY(marker.isNull()); // a turn of the event loop has come and gone
        QCOMPARE(ran, 0);
    }

    void escapeChoosesTheAlternateElseTheOtherElseTheDefault_data()
    {
        QTest::addColumn<QString>("alternate");
        QTest::addColumn<QString>("other");
        QTest::addColumn<int>("code");
        // Both buttons are there and the alternate wins: Escape gives 0, not -1.
        QTest::newRow("alternate") << "Cancel" << "Later" << 0;
        QTest::newRow("other") << "" << "Later" << -1;
        // With neither of the others, Escape counts as the default button and gives 1.
        QTest::newRow("default alone") << "" << "" << 1;
    }

    void escapeChoosesTheAlternateElseTheOtherElseTheDefault()
    {
        QFETCH(QString, alternate);
        QFETCH(QString, other);
        QFETCH(int, code);
        Alert alert;
        alert.title = QStringLiteral("Are you sure?");
        alert.alternateButton = alternate;
        alert.otherButton = other;
        QList<int> codes;
        QMessageBox *box = alert.begin(nullptr, [&codes](int returnCode) { codes.append(returnCode); });
        QTest::keyClick(box, Qt::Key_Escape);
        QTRY_COMPARE(codes, QList<int>{code});
    }

    void freeStandingWithoutWindowAndOkByDefault()
    {
        Alert alert;
        alert.title = QStringLiteral("There is no new update available.");
        // No button text was set and no handler is passed: the box must supply its own OK button
        // and take the click without a callback.
        QMessageBox *box = alert.begin(nullptr);
        QVERIFY(!box->parentWidget());
        QCOMPARE(box->windowTitle(), QStringLiteral("Cardwell")); // the program's name, not the process's
        QCOMPARE(box->windowModality(), Qt::NonModal);
        QCOMPARE(box->buttons().size(), 1);
        QCOMPARE(box->buttons().first()->text(), QStringLiteral("OK"));
        QTest::mouseClick(box->buttons().first(), Qt::LeftButton); // no handler: nothing to call
    }

    void textsAreShownAsPlainText()
    {
        Alert alert;
        // Holds markup, an ampersand and format specifiers, all of which must come out unchanged.
        alert.title = QStringLiteral("<b>%@</b> & <i>title</i>");
        alert.message = QStringLiteral("<a href='http://x'>link</a> %d");
        QMessageBox *box = alert.begin(nullptr);
        QCOMPARE(box->text(), alert.title);
        QCOMPARE(box->textFormat(), Qt::PlainText);
        // QMessageBox has no accessor for this label, so it is found by the object name Qt gives
        // it internally. A Qt that renamed it would fail the next check.
        auto *informative = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"));
        QVERIFY(informative);
        QCOMPARE(informative->text(), alert.message);
        QCOMPARE(informative->textFormat(), Qt::PlainText);
        box->close();
    }

    void sheetEndsWithTheGivenCodeAndGivesThePanelBack()
    {
        QWidget window;
        window.show();
        // The panel's parent before the sheet. It is never shown; it is there to see that the
        // panel comes back to it.
        QWidget owner;
        auto *panel = new QDialog(&owner);
        panel->setWindowTitle(QStringLiteral("Panel"));
        QList<int> codes;
        QVERIFY(Sheet::begin(panel, &window, [&codes](int code) { codes.append(code); }));
        QVERIFY(panel->isVisible());
        QCOMPARE(panel->parentWidget(), &window);
        QCOMPARE(panel->windowModality(), Qt::WindowModal);

        // The code is passed through as given; 7 is neither QDialog::Accepted nor Rejected, so it
        // can't come from the dialog itself.
        Sheet::end(panel, 7);
        QVERIFY(codes.isEmpty()); // at the next turn
        QTRY_COMPARE(codes, QList<int>{7});
        QVERIFY(!panel->isVisible());
        QCOMPARE(panel->parentWidget(), &owner);

        // A second sheet with the same panel: only its own handler runs.
        QList<int> again;
        // Without a window the panel loses its parent for the time of the sheet and blocks
        // nothing.
        QVERIFY(Sheet::begin(panel, nullptr, [&again](int code) { again.append(code); }));
        QVERIFY(!panel->parentWidget());
        QCOMPARE(panel->windowModality(), Qt::NonModal);
        // Closing the dialog directly ends the sheet as well, with QDialog's own result: Rejected
        // is 0. The first handler must stay silent, so codes still holds the single 7.
        panel->reject();
        QTRY_COMPARE(again, QList<int>{0});
        QCOMPARE(codes, QList<int>{7});
        QCOMPARE(panel->parentWidget(), &owner);
    }

    void aPanelOnScreenIsNotBegunTwice()
    {
        QDialog panel;
        // The log message names the panel by its object name, not by its title.
        panel.setObjectName(QStringLiteral("thereIsNewUpdatePanel"));
        panel.setWindowTitle(QStringLiteral("A new version"));
        int ends = 0;
        QVERIFY(Sheet::begin(&panel, nullptr, [&ends](int) { ++ends; }));
        LogCapture log;
        // The refused handler adds 10 where the first adds 1, so the final 1 shows that the first
        // ran once and the second not at all.
        QVERIFY(!Sheet::begin(&panel, nullptr, [&ends](int) { ends += 10; }));
        QVERIFY(log.contains(QStringLiteral("Sheet: panel \"thereIsNewUpdatePanel\" is already on screen")));
        panel.accept();
        QTRY_COMPARE(ends, 1);
    }
};

CW_TEST_MAIN(TestSheets)
#include "tst_Sheets.moc"
