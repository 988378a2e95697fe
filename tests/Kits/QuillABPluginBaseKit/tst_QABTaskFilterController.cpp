/*
 * Tests a list model of task filters, and a table view whose delegate keeps separator rows from
 * being selected or double-clicked. Each test loads the same four sample rows with setRows and
 * then reads the model's roles, clicks in the view or replaces counts.
 */
#include "TestMain.h"

#include "Kits/QuillABPluginBaseKit/QABTaskFilterCell.h"
#include "Kits/QuillABPluginBaseKit/QABTaskFilterController.h"

#include <QSignalSpy>
#include <QTableView>
#include <QTest>

namespace {

// The tests address these rows by number: 0 is the fixed entry, 1 the separator, 2 a category with
// a colour and 3 a contact without one.
QList<QABTaskFilterRow> sampleRows()
{
    using Kind = QABTaskFilterRow::Kind;
    return {{Kind::Fixed, QStringLiteral("All Tasks"), {}, 3},
            {Kind::Separator, {}, {}, 0},
            {Kind::Category, QStringLiteral("Work"), QColor(Qt::red), 2},
            {Kind::Contact, QStringLiteral("Ann Lee"), {}, 1}};
}

} // namespace

class tst_QABTaskFilterController : public QObject
{
    Q_OBJECT

private slots:
    void rowsDrawnFromTheirEntries();
    void separatorsNeitherSelectedNorDoubleClicked();
    void countReplacedInPlace();
};

void tst_QABTaskFilterController::rowsDrawnFromTheirEntries()
{
    QABTaskFilterController model;
    model.setRows(sampleRows());
    QCOMPARE(model.rowCount(), 4);
    QCOMPARE(model.index(0).data().toString(), QStringLiteral("All Tasks<!--NB-->3"));
    QCOMPARE(model.index(2).data().toString(), QStringLiteral("Work<!--NB-->2"));
    QCOMPARE(model.index(3).data().toString(), QStringLiteral("Ann Lee<!--NB-->1"));
    // Only a row with a colour has a decoration; without one the role gives an invalid variant,
    // not an empty pixmap.
    QVERIFY(!model.index(2).data(Qt::DecorationRole).value<QPixmap>().isNull());
    QVERIFY(!model.index(3).data(Qt::DecorationRole).isValid());
    QVERIFY(model.index(1).data(QABTaskFilterController::SeparatorRole).toBool());
    QVERIFY(!model.index(1).data().isValid());
}

void tst_QABTaskFilterController::separatorsNeitherSelectedNorDoubleClicked()
{
    QABTaskFilterController model;
    model.setRows(sampleRows());
    QTableView view;
    view.setModel(&model);
    // setItemDelegate does not take ownership, so the view is passed as parent and deletes the
    // delegate.
    view.setItemDelegate(new QABTaskFilterCell(&view));
    view.setSelectionMode(QAbstractItemView::SingleSelection);
    view.resize(240, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QSignalSpy doubleClicks(&view, &QAbstractItemView::doubleClicked);

    // visualRect answers in viewport coordinates, which is why the clicks are sent to the viewport
    // and not to the view.
    const QPoint separator = view.visualRect(model.index(1)).center();
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, separator);
    QVERIFY(view.selectionModel()->selectedRows().isEmpty());
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, separator);
    QCOMPARE(doubleClicks.size(), 0);

    // The same clicks on an ordinary row are the counter-check: a view that ignored every click
    // would pass the separator part too.
    const QPoint contact = view.visualRect(model.index(3)).center();
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, contact);
    // With nothing selected, value(0) gives an invalid index whose row is -1, so the comparison
    // fails without reading past the list.
    QCOMPARE(view.selectionModel()->selectedRows().value(0).row(), 3);
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, contact);
    QCOMPARE(doubleClicks.size(), 1);
}

void tst_QABTaskFilterController::countReplacedInPlace()
{
    QABTaskFilterController model;
    model.setRows(sampleRows());
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    model.replaceCountAtRow(0, 2);
    model.replaceCountAtRow(1, 5); // a separator has no count
    model.replaceCountAtRow(9, 5);
    // Only row 0 changes, from 3 to 2. Row 1 is the separator and row 9 lies beyond the four rows,
    // so neither adds a signal.
    QCOMPARE(changes.size(), 1);
    QCOMPARE(model.index(0).data().toString(), QStringLiteral("All Tasks<!--NB-->2"));
}

CW_TEST_MAIN(tst_QABTaskFilterController)
#include "tst_QABTaskFilterController.moc"
