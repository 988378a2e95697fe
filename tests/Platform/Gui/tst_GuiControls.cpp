/*
 * Tests a page stack keyed by strings and a check box cell delegate, driving the widgets and
 * reading back their state. Pages are added, selected and refused by identifier. The cell's tests
 * put the delegate in a QTableView over a QStandardItemModel, send mouse or key events to the
 * viewport and read the check state from the item, so a pass means that the change reached the
 * model.
 */
#include "Platform/Gui/CheckBoxCell.h"
#include "Platform/Gui/PageStack.h"
#include "LogCapture.h"
#include "TestMain.h"

#include <QLabel>
#include <QMouseEvent>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTableView>

namespace {

// What a double click delivers: press, release, double click, release.
void doubleClick(QWidget *widget, const QPoint &position)
{
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                              QEvent::MouseButtonRelease}) {
        // Qt reports the buttons still held after the event, so a release of the left button
        // carries NoButton while a press carries LeftButton.
        const bool release = type == QEvent::MouseButtonRelease;
        QMouseEvent event(type, position, widget->mapToGlobal(position), Qt::LeftButton,
                          release ? Qt::NoButton : Qt::LeftButton, {});
        QApplication::sendEvent(widget, &event);
    }
}

} // namespace

class TestGuiControls : public QObject
{
    Q_OBJECT

private slots:
    void pagesAreKeyedByIdentifier()
    {
        PageStack stack;
        auto *contacts = new QLabel(QStringLiteral("contacts"));
        QVERIFY(stack.addPageWithIdentifier(QStringLiteral("QABAddressBookController"), contacts));
        QVERIFY(stack.addPageWithIdentifier(QStringLiteral("QABPDController"), nullptr)); // an empty page
        QCOMPARE(stack.indexOfIdentifier(QStringLiteral("QABPDController")), 1);
        QCOMPARE(stack.indexOfIdentifier(QStringLiteral("QABTrashController")), -1);
        QCOMPARE(stack.tabBar()->tabData(1).toString(), QStringLiteral("QABPDController")); // as every tab view
        QVERIFY(!stack.tabBar()->isVisible());
        // The first page added is the selected one without a select call.
        QCOMPARE(stack.selectedIdentifier(), QStringLiteral("QABAddressBookController"));

        QVERIFY(stack.selectPageWithIdentifier(QStringLiteral("QABPDController")));
        QCOMPARE(stack.selectedIdentifier(), QStringLiteral("QABPDController"));
        // The page was added as nullptr, yet selecting it must still give a widget to show.
        QVERIFY(stack.currentWidget());
        // An unknown identifier is refused and leaves the selection where it was.
        QVERIFY(!stack.selectPageWithIdentifier(QStringLiteral("QABTrashController")));
        QCOMPARE(stack.selectedIdentifier(), QStringLiteral("QABPDController"));

        LogCapture log;
        // A duplicate identifier is refused: the count stays 2, and the identifier still leads to
        // the first label, not the new one.
        QVERIFY(!stack.addPageWithIdentifier(QStringLiteral("QABAddressBookController"), new QLabel));
        QCOMPARE(stack.count(), 2);
        QVERIFY(stack.selectPageWithIdentifier(QStringLiteral("QABAddressBookController")));
        QCOMPARE(stack.currentWidget(), contacts);
        QVERIFY(log.contains(QStringLiteral("PageStack: a page \"QABAddressBookController\" exists already")));
    }

    void checkBoxCellHandsTheOtherStateToTheModel_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        QTest::newRow("box alone, on") << "" << true << int(Qt::Checked) << int(Qt::Unchecked);
        QTest::newRow("box alone, off") << "" << true << int(Qt::Unchecked) << int(Qt::Checked);
        QTest::newRow("titled") << "Photo" << true << int(Qt::Unchecked) << int(Qt::Checked);
        // Before equals after here: a click on a disabled row must change nothing.
        QTest::newRow("disabled row") << "" << false << int(Qt::Unchecked) << int(Qt::Unchecked);
    }

    void checkBoxCellHandsTheOtherStateToTheModel()
    {
        QFETCH(QString, title);
        QFETCH(bool, enabled);
        QFETCH(int, before);
        QFETCH(int, after);
        QStandardItemModel model(2, 1);
        auto *item = new QStandardItem(title);
        item->setData(before, Qt::CheckStateRole);
        item->setEnabled(enabled);
        item->setEditable(false);
        // The item goes in the second row, so that the current row checked below, 1, can't be
        // mistaken for the first. The model takes ownership of it.
        model.setItem(1, 0, item);
        QTableView view;
        view.setModel(&model);
        // A view doesn't own its delegate; the parent given here deletes it.
        view.setItemDelegate(new CheckBoxCell(&view));
        view.resize(300, 200);
        view.show();

        const QRect cell = view.visualRect(model.index(1, 0));
        // visualRect() gives viewport coordinates, so the click goes to the viewport and not to
        // the view.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(item->data(Qt::CheckStateRole).toInt(), after);
        if (enabled)
            QCOMPARE(view.currentIndex().row(), 1); // the press selected the row
    }

    void spaceBarTogglesAndDoubleClickTogglesOnceWithoutEditor()
    {
        QStandardItemModel model(1, 1);
        auto *item = new QStandardItem;
        item->setData(Qt::Unchecked, Qt::CheckStateRole);
        model.setItem(0, 0, item);
        QTableView view;
        view.setModel(&model);
        view.setItemDelegate(new CheckBoxCell(&view));
        view.show();
        view.setCurrentIndex(model.index(0, 0));
        QTest::keyClick(view.viewport(), Qt::Key_Space);
        QCOMPARE(item->data(Qt::CheckStateRole).toInt(), int(Qt::Checked));

        // The item is Checked here. One toggle gives Unchecked; if both releases toggled, it would
        // end Checked again and the next check would fail.
        doubleClick(view.viewport(), view.visualRect(model.index(0, 0)).center());
        QCOMPARE(item->data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        QVERIFY(!view.findChild<QLineEdit *>()); // the item is editable, yet no editor opened
    }
};

CW_TEST_MAIN(TestGuiControls)
#include "tst_GuiControls.moc"
