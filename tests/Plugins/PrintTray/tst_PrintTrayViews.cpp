/*
 * Drives the print tray views for contacts and tasks as a user would: selecting rows, pressing
 * keys, clicking buttons, searching and paging a preview. The trays are shared instances, so
 * queues and views carry over from one test to the next; the contact tray is emptied before each
 * test, while the tests that use the task tray clear it themselves. Typically a test queues
 * elements, asks the tray for its view, works on the table, and then compares the label, the
 * controls or the queue. Print requests are counted through a recorded journal.
 */
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "QuillFoundationKit/QFKNode.h"
#include "Kits/QuillToolKit/QTKPDFView.h"
#include "Kits/QuillToolKit/QTKTableView.h"
#include "Plugins/PrintTray/PDImageButton.h"
#include "Plugins/PrintTray/PrintTrayMainView.h"
#include "Plugins/PrintTray/PrintTrayTable.h"
#include "Plugins/PrintTray/PrintTrayTableModel.h"
#include "Plugins/PrintTray/QABPDController.h"
#include "Plugins/PrintTray/QABPDTaskController.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarTodo.h"

#include "PrintTrayFakes.h"
#include "TestMain.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QToolButton>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

namespace {

QABPDController *tray()
{
    return QABPDController::sharedInstance();
}

// Only the first name is set. The list holds the same shared pointers that go into the tray, so a
// test can compare the queue with the very objects it added.
QList<QCKPersonPtr> persons(const QStringList &names)
{
    QList<QCKPersonPtr> made;
    for (const QString &name : names) {
        QCKPersonPtr person = QCKPerson::create();
        person->setValueForProperty(name, kABFirstNameProperty);
        made.append(person);
    }
    return made;
}

// Keeps the given order, which the tests rely on when they pick tasks by index, such as queued[1]
// for the second summary.
QList<QVKCalendarTodoPtr> tasks(const QStringList &summaries)
{
    QList<QVKCalendarTodoPtr> made;
    for (const QString &summary : summaries) {
        auto task = std::make_shared<QVKCalendarTodo>();
        task->setObjectForKey(summary, kQVKSummaryProperty);
        made.append(task);
    }
    return made;
}

} // namespace

class tst_PrintTrayViews : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // The tray outlives the test, so elements left by the previous one would shift the rows
        // and counts.
        tray()->clearPrintButtonActivated(nullptr);
    }

    void cleanup()
    {
        // Deferred deletes are posted events; sending them here destroys those objects before the
        // next test starts. The null receiver covers every object.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void selectionSetsLabelAndControls()
    {
        tray()->addContacts(persons({"Ann", "Bo", "Cy", "Di", "Ed"}));
        auto *view = qobject_cast<PrintTrayMainView *>(tray()->displayView());
        QVERIFY(view);
        PrintTrayTable *table = tray()->printTable();
        // Five elements are queued but no row is selected, so printing and zooming start out
        // disabled.
        QCOMPARE(view->printButton->imageName(), QStringLiteral("PrintDisabled.tiff"));
        QVERIFY(!view->printButton->isEnabled());
        QVERIFY(!view->zoomSlider->isEnabled());

        table->selectRows({1});
        QCOMPARE(view->searchFoundTextField->text(), QStringLiteral("1 element selected"));
        QCOMPARE(view->printButton->imageName(), QStringLiteral("PrintMetal.tiff"));
        QVERIFY(view->printButton->isEnabled() && view->otherPrintButton->isEnabled());
        QVERIFY(view->zoomSlider->isEnabled() && view->localStepper->isEnabled() && view->minZoomButton->isEnabled());

        // Rows need not be adjacent: 0, 1, 3 and 4 give four elements, and the label switches to
        // the plural.
        table->selectRows({0, 1, 3, 4});
        QCOMPARE(view->searchFoundTextField->text(), QStringLiteral("4 elements selected"));
        QCOMPARE(tray()->selectedObjects().size(), 4);

        table->selectRows({});
        // Clearing the selection disables the controls but leaves the last count in the label, so
        // the text alone does not tell whether something is selected.
        QCOMPARE(view->searchFoundTextField->text(), QStringLiteral("4 elements selected"));
        QCOMPARE(view->otherPrintButton->imageName(), QStringLiteral("PrintPreviewDisabled.tiff"));
        QVERIFY(!view->printButton->isEnabled() && !view->maxZoomButton->isEnabled() && !view->pageTextField->isEnabled());
    }

    void deleteKeyRemovesTheSelection()
    {
        const QList<QCKPersonPtr> queued = persons({"Ann", "Bo", "Cy", "Di", "Ed"});
        tray()->addContacts(queued);
        // The result is dropped; the call keeps to the order used throughout, the view first and
        // then its table.
        tray()->displayView();
        PrintTrayTable *table = tray()->printTable();
        table->selectRows({0, 2, 4});
        QTest::keyClick(table->tableView(), Qt::Key_Delete);
        // Rows 0, 2 and 4 must go as one set, leaving Bo and Di. Removing them one by one with
        // unadjusted row numbers would hit Di instead of Cy after Ann is gone.
        QCOMPARE(tray()->queue().displayedPrints(), QList<QCKPersonPtr>({queued[1], queued[3]}));
        // The node holds the count as text, and it has to follow the queue just as the table rows
        // do.
        QCOMPARE(tray()->pluginNode()->nodeData().value(QStringLiteral("Number")).toString(), QStringLiteral("2"));
        QCOMPARE(table->tableView()->model()->rowCount(), 2);
        QVERIFY(table->selectedRows().isEmpty());
    }

    void taskTrayKeepsItsSelectionAndDeletes()
    {
        QABPDTaskController *taskTray = QABPDTaskController::sharedInstance();
        const QList<QVKCalendarTodoPtr> queued = tasks({"Write", "Call", "Buy", "Pay"});
        taskTray->addTasks(queued);
        auto *view = qobject_cast<PrintTrayMainView *>(taskTray->mainView());
        QVERIFY(view);
        PrintTrayTable *table = taskTray->printTable();
        table->selectRows({1, 3});
        QCOMPARE(taskTray->selectedElements(), QList<QVKCalendarTodoPtr>({queued[1], queued[3]}));
        QCOMPARE(view->searchFoundTextField->text(), QStringLiteral("2 elements selected"));
        // A header click sorts by summary and the same tasks stay selected.
        table->didClickTableColumn(QStringLiteral("PRINT_NAME"));
        QCOMPARE(taskTray->selectedElements(), QList<QVKCalendarTodoPtr>({queued[1], queued[3]}));
        // Sorted, the tray reads Buy, Call, Pay, Write, so Call and Pay have moved from rows 1 and
        // 3 to rows 1 and 2.
        QCOMPARE(table->selectedRows(), QList<int>({1, 2}));
        // The size is fixed before the grab so that the picture does not depend on how large the
        // view was before.
        view->resize(760, 360);
        QVERIFY(QDir().mkpath(QStringLiteral(SCREENSHOTS)));
        QVERIFY(view->grab().save(QStringLiteral(SCREENSHOTS "/print-tray-tasks.png")));

        QTest::keyClick(table->tableView(), Qt::Key_Delete);
        // Buy now stands before Write, which shows that the header click reordered the queue
        // itself and not just the table.
        QCOMPARE(taskTray->queue().displayedPrints(), QList<QVKCalendarTodoPtr>({queued[2], queued[0]}));
        QVERIFY(taskTray->selectedElements().isEmpty());
        // The setup before each test empties only the contact tray, so the task tray is cleared
        // here. The table falls to zero rows without a separate reload.
        taskTray->clearPrintButtonActivated(nullptr);
        QCOMPARE(table->tableView()->model()->rowCount(), 0);
    }

    void printRequestsPrintTheSelection()
    {
        tray()->addContacts(persons({"Ann", "Bo", "Cy"}));
        auto *view = qobject_cast<PrintTrayMainView *>(tray()->displayView());
        PrintTrayTable *table = tray()->printTable();
        table->selectRows({0, 2});
        RecordingPrintPanels panels;
        // With confirmation off each request still leaves one entry, so the journal size counts
        // the requests.
        panels.confirm = false;
        // The signal is emitted directly, so no pixel position is involved. Column 0 must not
        // print, while column 1 in the same row does.
        emit table->tableView()->doubleClicked(table->model()->index(0, 0)); // the icon column
        QVERIFY(panels.journal.isEmpty());
        emit table->tableView()->doubleClicked(table->model()->index(0, 1));
        QCOMPARE(panels.journal.size(), 1);
        QTest::mouseClick(view->printButton, Qt::LeftButton);
        QCOMPARE(panels.journal.size(), 2);
        QCOMPARE(panels.window, view->window());

        QABPDTaskController *taskTray = QABPDTaskController::sharedInstance();
        // Tasks may still be queued from before; row 1 has to be Call here.
        taskTray->clearPrintButtonActivated(nullptr);
        taskTray->addTasks(tasks({"Write", "Call"}));
        taskTray->mainView();
        taskTray->printTable()->selectRows({1});
        // Return in the table is a print request too, and both trays report to the same journal.
        QTest::keyClick(taskTray->printTable()->tableView(), Qt::Key_Return);
        QCOMPARE(panels.journal.size(), 3);
    }

    void theSearchCountsTheQueue()
    {
        tray()->addContacts(persons({"Ann", "Bo", "Cy"}));
        auto *view = qobject_cast<PrintTrayMainView *>(tray()->displayView());
        QLineEdit field;
        field.setText(QStringLiteral("Bo"));
        tray()->searchActivated(&field);
        // Only one person is called Bo, yet the label reports the size of the whole queue.
        QCOMPARE(view->searchFoundTextField->text(), QStringLiteral("3 element(s) found(s)"));
        // The queue is never filtered.
        QCOMPARE(tray()->printTable()->model()->rowCount(), 3);
        // A selection comes back after the reload, and the label counts it again.
        tray()->printTable()->selectRows({1});
        tray()->searchActivated(&field);
        QCOMPARE(tray()->printTable()->selectedRows(), QList<int>({1}));
        QCOMPARE(view->searchFoundTextField->text(), QStringLiteral("1 element selected"));
        tray()->printTable()->selectRows({});
        field.clear();
        tray()->searchActivated(&field);
        // With no selection and an empty field, the search empties the label instead of counting.
        QCOMPARE(view->searchFoundTextField->text(), QString());
    }

    void thePreviewPagesThroughItsPdf()
    {
        auto *view = qobject_cast<PrintTrayMainView *>(tray()->displayView());
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("preview.pdf"));
        {
            // The block must end before the file is loaded: the painter is destroyed first and
            // then the writer, which completes the PDF on disk.
            QPdfWriter writer(path);
            QPainter painter(&writer);
            painter.drawText(100, 100, QStringLiteral("1"));
            writer.newPage();
            painter.drawText(100, 100, QStringLiteral("2"));
        }
        QVERIFY(view->pdfView->loadImageFromPath(path).ok());
        // Loading alone sets up the paging controls: the stepper starts at 1 rather than 0 and
        // stops at the page count.
        QCOMPARE(view->localStepper->value(), 1);
        QCOMPARE(view->localStepper->maximum(), 2);
        QCOMPARE(view->pageTextField->text(), QStringLiteral("1"));
        QCOMPARE(view->totalPageTextField->text(), QStringLiteral("/ 2"));
        QCOMPARE(view->zoomSlider->maximum(), QTKPDFView::MaximumZoom);
    }

    void screenshot()
    {
        tray()->addContacts(persons({"Ann", "Bo", "Cy"}));
        QWidget *view = tray()->displayView();
        view->resize(760, 360);
        tray()->printTable()->selectRows({1});
        // mkpath also succeeds when the folder already exists, so repeated runs pass.
        QVERIFY(QDir().mkpath(QStringLiteral(SCREENSHOTS)));
        QVERIFY(view->grab().save(QStringLiteral(SCREENSHOTS "/print-tray-contacts.png")));
    }
};

CW_TEST_MAIN(tst_PrintTrayViews)
#include "tst_PrintTrayViews.moc"
