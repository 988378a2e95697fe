/*
 * Checks an outline view whose rows come from a tree delegate that also acts as its item model,
 * and a cell that splits a label into a main and a secondary text. Sources answers the view's
 * questions from a tree of Node objects, which travel as void pointers and are told apart by
 * address. SourceList puts tree, delegate, view and cell together, and the tests click, press
 * keys, select rows, reload or offer drops. They then read the selection, the number of change
 * announcements or the recorded drops.
 */
#include "Kits/QuillToolKit/QTKImageTextCell.h"
#include "Kits/QuillToolKit/QTKOutlineView.h"
#include "Kits/QuillToolKit/QTKOutlineViewTreeDelegate.h"
#include "TestMain.h"

#include <QMimeData>
#include <QPainter>

#include <memory>
#include <vector>

namespace {

// A node owns its children through unique_ptr, so a child's address stays the same when the vector
// grows; the delegate and the tests hold on to these addresses.
struct Node
{
    QString name;
    int number = 0;
    Node *parent = nullptr;
    std::vector<std::unique_ptr<Node>> children;

    // The temporary is moved into place while it has no children, so no child is left with a
    // parent pointer to the old object.
    Node *add(const QString &childName, int childNumber = 0)
    {
        children.push_back(std::make_unique<Node>(Node{childName, childNumber, this, {}}));
        return children.back().get();
    }
};

Node *node(void *item)
{
    return static_cast<Node *>(item);
}

// A source list's delegate in miniature: the label carries the count after the marker, drops
// are taken by the nodes that ask for them.
class Sources : public QTKOutlineViewTreeDelegate
{
public:
    // The top level as the view sees it; the nodes are not owned, and a test may insert or remove
    // some before a reload.
    QList<Node *> top;
    int selectionChanges = 0;
    QSet<Node *> takingDrops;
    QList<QPair<Node *, int>> drops;

    // A null item stands for the invisible root, whose children are the nodes in top.
    int outlineViewNumberOfChildrenOfItem(void *item) const override
    {
        return item ? int(node(item)->children.size()) : int(top.size());
    }
    void *outlineViewChildOfItem(int index, void *item) const override
    {
        return item ? node(item)->children.at(index).get() : top.at(index);
    }
    // Gives null for a top-level node; item itself must not be null here.
    void *outlineViewParentOfItem(void *item) const override { return node(item)->parent; }
    QVariant outlineViewObjectValueForTableColumnByItem(const QString &column, void *item) const override
    {
        if (column != QLatin1String("PLUGINS_NAME"))
            return {};
        const Node *n = node(item);
        // A number of 0 leaves out the marker as well: Deposit 1 with 2 becomes its name, the
        // marker and 2, while Trash stays a bare name.
        return n->number > 0 ? n->name + QTKImageTextCell::Marker + QString::number(n->number) : n->name;
    }
    void outlineViewSelectionDidChange() override { ++selectionChanges; }
    Qt::DropAction outlineViewValidateDropProposedItemProposedChildIndex(QTKOutlineView *, const QMimeData *,
                                                                         void *item, int) const override
    {
        return takingDrops.contains(node(item)) ? Qt::CopyAction : Qt::IgnoreAction;
    }
    bool outlineViewAcceptDropItemChildIndex(QTKOutlineView *, const QMimeData *, void *item, int childIndex) override
    {
        drops.append({node(item), childIndex});
        return true;
    }
};

// The tree: Address Book, Print Tray (Deposit 1, Deposit 2), Trash.
struct SourceList
{
    // Members are destroyed in reverse order, so the view goes first, then the delegate it uses,
    // and the nodes last.
    Node root;
    Node *addressBook;
    Node *printTray;
    Node *deposit1;
    Node *deposit2;
    Node *trash;
    Sources sources;
    QTKOutlineView view;

    SourceList()
    {
        addressBook = root.add(QStringLiteral("Address Book"), 12);
        printTray = root.add(QStringLiteral("Print Tray"));
        deposit1 = printTray->add(QStringLiteral("Deposit 1"), 2);
        deposit2 = printTray->add(QStringLiteral("Deposit 2"));
        trash = root.add(QStringLiteral("Trash"));
        // The root just owns these nodes. Their parent is reset to null, because
        // outlineViewParentOfItem() must give null at the top level; otherwise the root would
        // appear as an extra level above them.
        for (auto &child : root.children) {
            child->parent = nullptr;
            sources.top.append(child.get());
        }
        // Has to match the column name that Sources answers to, or the labels would be empty.
        view.setTableColumnIdentifier(QStringLiteral("PLUGINS_NAME"));
        view.setTreeDelegate(&sources);
        view.setItemDelegate(new QTKImageTextCell(&view));
        view.setRowHeight(22);
        view.resize(200, 400);
        view.show();
    }

    // The item must lie in an open branch, since visualRect() is empty for a row inside a closed
    // one.
    void click(Node *item, Qt::KeyboardModifiers modifiers = {})
    {
        const QModelIndex index = sources.indexForItem(item);
        QTest::mouseClick(view.viewport(), Qt::LeftButton, modifiers, view.visualRect(index).center());
    }
};

} // namespace

class TestQTKOutlineView : public QObject
{
    Q_OBJECT

private slots:
    void rowsShowTheLabelsAndHeadingsAreBold()
    {
        SourceList list;
        QCOMPARE(list.view.numberOfRows(), 3);
        QCOMPARE(list.view.itemAtRow(1), list.printTray);
        QVERIFY(!list.view.itemAtRow(3));
        const QModelIndex book = list.sources.indexForItem(list.addressBook);
        QCOMPARE(book.data().toString(), QStringLiteral("Address Book<!--NB-->12"));
        QVERIFY(!book.data(Qt::FontRole).value<QFont>().bold());
        QVERIFY(list.sources.indexForItem(list.printTray).data(Qt::FontRole).value<QFont>().bold());
        QCOMPARE(list.view.visualRect(book).height(), 22);

        // Opening the tray puts its two deposits at rows 2 and 3 and moves Trash from row 2 to row
        // 4.
        list.view.expandItem(list.printTray);
        QCOMPARE(list.view.numberOfRows(), 5);
        QCOMPARE(list.view.rowForItem(list.deposit2), 3);
        QCOMPARE(list.view.rowForItem(list.trash), 4);
    }

    void userSelectsLeavesOnlyAndNeverEmptiesTheSelection()
    {
        SourceList list;
        list.view.expandItem(list.printTray);
        list.click(list.addressBook);
        QCOMPARE(list.view.selectedItem(), list.addressBook);
        QCOMPARE(list.sources.selectionChanges, 1);

        list.click(list.printTray); // a heading
        QCOMPARE(list.view.selectedItem(), list.addressBook);
        list.click(list.addressBook, Qt::ControlModifier);
        QCOMPARE(list.view.selectedItem(), list.addressBook);
        // Five rows of 22 pixels end near y 110, so y 390 in a view 400 high hits no row.
        QTest::mouseClick(list.view.viewport(), Qt::LeftButton, {}, QPoint(50, 390)); // below the rows
        QCOMPARE(list.view.selectedItem(), list.addressBook);
        // Still the one change from the first click: the three clicks that left the selection
        // alone were not announced.
        QCOMPARE(list.sources.selectionChanges, 1);

        list.click(list.deposit1);
        QCOMPARE(list.view.selectedItem(), list.deposit1);
        QCOMPARE(list.view.selectedRow(), 2);
        QCOMPARE(list.sources.selectionChanges, 2);
    }

    void arrowKeysPassOverOpenHeadings()
    {
        SourceList list;
        list.view.setFocus();
        list.click(list.addressBook);
        // Closed, the heading is stopped at (the right key opens it) but not selected.
        QTest::keyClick(&list.view, Qt::Key_Down);
        // The current index and the selection part here: the keyboard position is on the heading
        // while Address Book stays selected.
        QCOMPARE(list.view.currentIndex(), list.sources.indexForItem(list.printTray));
        QCOMPARE(list.view.selectedItem(), list.addressBook);
        QTest::keyClick(&list.view, Qt::Key_Right);
        QVERIFY(list.view.isItemExpanded(list.printTray));
        QTest::keyClick(&list.view, Qt::Key_Down);
        QCOMPARE(list.view.selectedItem(), list.deposit1);
        // Open, it is passed over both ways.
        QTest::keyClick(&list.view, Qt::Key_Up);
        QCOMPARE(list.view.selectedItem(), list.addressBook);
        QTest::keyClick(&list.view, Qt::Key_Down);
        QCOMPARE(list.view.selectedItem(), list.deposit1);
        QTest::keyClick(&list.view, Qt::Key_Down);
        QTest::keyClick(&list.view, Qt::Key_Down);
        QCOMPARE(list.view.selectedItem(), list.trash);
    }

    void programSelectsByRow()
    {
        SourceList list;
        list.view.selectRow(2);
        QCOMPARE(list.view.selectedItem(), list.trash);
        QCOMPARE(list.sources.selectionChanges, 1);
        // Row 9 does not exist; the request is ignored rather than clearing the selection.
        list.view.selectRow(9);
        QCOMPARE(list.view.selectedItem(), list.trash);
        list.view.selectRow(2); // already selected: no change to announce
        QCOMPARE(list.sources.selectionChanges, 1);
    }

    void reloadKeepsSelectedAndExpandedItemsQuietly()
    {
        SourceList list;
        list.view.expandItem(list.printTray);
        list.view.selectRow(list.view.rowForItem(list.deposit2));
        QCOMPARE(list.sources.selectionChanges, 1);

        // A provider appears before the print tray and the tray's count changes.
        Node sharing{QStringLiteral("Sharing"), 0, nullptr, {}};
        list.sources.top.insert(1, &sharing);
        list.deposit1->number = 5;
        list.view.reloadData();
        QVERIFY(list.view.isItemExpanded(list.printTray));
        QCOMPARE(list.view.selectedItem(), list.deposit2);
        // With Sharing at row 1 the tray moves to row 2 and Deposit 2 from row 3 to row 4: the
        // selection follows the node, not the row number.
        QCOMPARE(list.view.selectedRow(), 4);
        QCOMPARE(list.sources.selectionChanges, 1);
        QCOMPARE(list.sources.indexForItem(list.deposit1).data().toString(), QStringLiteral("Deposit 1<!--NB-->5"));

        // The selected node's provider stops showing it: nothing selected, nothing announced,
        // until the program selects a row.
        list.sources.top.removeAll(list.printTray);
        list.view.reloadData();
        // The deposits still exist under root, but can no longer be reached from top, so the
        // selection cannot be restored.
        QVERIFY(!list.view.selectedItem());
        QCOMPARE(list.sources.selectionChanges, 1);
        list.view.selectRow(0);
        QCOMPARE(list.view.selectedItem(), list.addressBook);
        QCOMPARE(list.sources.selectionChanges, 2);
    }

    void dropsOfRegisteredTypesGoToTheDelegate()
    {
        SourceList list;
        // Two conditions must both hold for a drop: a registered type and the delegate's consent.
        list.view.registerForDraggedTypes({QStringLiteral("QABUIDPerson"), QStringLiteral("QABUIDTask")});
        list.sources.takingDrops = {list.addressBook};
        QMimeData people;
        people.setData(QStringLiteral("QABUIDPerson"), "QABAddressBookController");
        QMimeData text;
        text.setText(QStringLiteral("hello"));
        const QModelIndex book = list.sources.indexForItem(list.addressBook);
        const QModelIndex trash = list.sources.indexForItem(list.trash);

        // Row and column -1 with a valid parent is Qt's way of saying that the drop is on the item
        // itself.
        QVERIFY(list.sources.canDropMimeData(&people, Qt::CopyAction, -1, -1, book));
        QVERIFY(!list.sources.canDropMimeData(&people, Qt::CopyAction, -1, -1, trash));
        QVERIFY(!list.sources.canDropMimeData(&text, Qt::CopyAction, -1, -1, book));
        QVERIFY(!list.sources.dropMimeData(&people, Qt::CopyAction, -1, -1, trash));
        QVERIFY(list.sources.dropMimeData(&people, Qt::CopyAction, -1, -1, book));
        // One entry, with -1 passed on as the child index: the drop refused on Trash did not reach
        // the accept call.
        const QList<QPair<Node *, int>> expected{{list.addressBook, -1}};
        QCOMPARE(list.sources.drops, expected);
        QVERIFY(list.view.acceptDrops());
    }

    void markerSplitsTheText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("main");
        QTest::addColumn<QString>("secondary");
        QTest::newRow("count") << "Address Book<!--NB-->12" << "Address Book" << "12";
        QTest::newRow("size") << "report.pdf<!--NB-->1000.0 KB" << "report.pdf" << "1000.0 KB";
        QTest::newRow("no marker") << "All Communications (3)" << "All Communications (3)" << "";
        QTest::newRow("empty after") << "Name<!--NB-->" << "Name" << "";
        // Splitting stops at the first marker, so a second one stays in the secondary text.
        QTest::newRow("first marker only") << "a<!--NB-->b<!--NB-->c" << "a" << "b<!--NB-->c";
        QTest::newRow("empty") << "" << "" << "";
        // One dash is missing from the marker, so the whole string is plain text.
        QTest::newRow("near miss") << "x<!--NB->1" << "x<!--NB->1" << "";
    }

    void markerSplitsTheText()
    {
        QFETCH(QString, text);
        QFETCH(QString, main);
        QFETCH(QString, secondary);
        const QTKImageTextCell::Parts parts = QTKImageTextCell::splitText(text);
        QCOMPARE(parts.main, main);
        QCOMPARE(parts.secondary, secondary);
    }

    void secondaryTextIsDrawnAtTheRightEdge()
    {
        SourceList list;
        // Paints one cell into a white image, as wide as the view and as high as its rows, and
        // reports whether a pixel in columns 170 to 197 is no longer white.
        const auto inkAtRight = [&list](Node *item) {
            const QModelIndex index = list.sources.indexForItem(item);
            QImage image(200, 22, QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            QStyleOptionViewItem option;
            option.initFrom(&list.view);
            option.rect = image.rect();
            option.widget = &list.view;
            list.view.itemDelegate()->paint(&painter, option, index);
            painter.end();
            for (int x = 170; x < 198; ++x) {
                for (int y = 0; y < 22; ++y) {
                    if (image.pixel(x, y) != QColor(Qt::white).rgb())
                        return true;
                }
            }
            return false;
        };
        QVERIFY(inkAtRight(list.addressBook)); // "12" after the marker
        QVERIFY(!inkAtRight(list.trash));      // a short name alone
        const QStyleOptionViewItem option;
        auto *cell = static_cast<QTKImageTextCell *>(list.view.itemDelegate());
        // The hint must be narrower than the raw label, so the marker itself may not be measured
        // as text.
        QVERIFY(cell->sizeHint(option, list.sources.indexForItem(list.addressBook)).width()
                < QFontMetrics(option.font).horizontalAdvance(QStringLiteral("Address Book<!--NB-->12")));
    }
};

CW_TEST_MAIN(TestQTKOutlineView)
#include "tst_QTKOutlineView.moc"
