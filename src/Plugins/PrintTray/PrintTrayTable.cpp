/*
 * Runs a tray's table view: columns, sorting, selection, stripes, row size and keys. A header
 * click moves the arrow and the highlight, which are the only record of the sort;
 * reloadDataWithSelection reads them back, has the queue sorted through the callback, reloads the
 * model and selects the same elements again by key. Selection changes are held back meanwhile and
 * told at most once, at the end. Return, Delete and double clicks become signals, so the printing
 * and removing are left to whoever listens.
 */
#include "Plugins/PrintTray/PrintTrayTable.h"

#include "Kits/QuillToolKit/QTKImage.h"
#include "Platform/Gui/RowHeight.h"
#include "Platform/UserDefaults.h"
#include "Plugins/PrintTray/PrintTraySortOrders.h"
#include "Plugins/PrintTray/PrintTrayTableModel.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QSet>

namespace {

struct ColumnSetUp {
    const char *identifier;
    int width;
    int minWidth;
    int maxWidth;
};

// Built widths; the icon column is fixed.
constexpr ColumnSetUp ColumnSetUps[] = {
    {PrintTray::Column::Icone, 24, 24, 24},
    {PrintTray::Column::Name, 200, 90, QWIDGETSIZE_MAX},
    {PrintTray::Column::Number, 70, 24, QWIDGETSIZE_MAX},
    {PrintTray::Column::Date, 160, 90, QWIDGETSIZE_MAX},
};

} // namespace

PrintTrayTable::PrintTrayTable(PrintTrayTableModel *model, Keys keys, SortQueue sortQueue, QObject *parent)
    : QObject(parent)
    , m_model(model)
    , m_tableView(new QTKTableView)
    , m_keys(std::move(keys))
    , m_sortQueue(std::move(sortQueue))
{
    QTKTableView *table = m_tableView;
    // The model comes before the widths below, which are set on columns that exist only once the
    // view has a model.
    table->setModel(model);
    table->setShowGrid(true);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    table->setWordWrap(false);
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->setMinimumSectionSize(1); // rows as high as the appearance asks
    table->verticalHeader()->setDefaultSectionSize(RowHeight::pixels(16, table->font(), table));
    table->horizontalHeader()->setMinimumSectionSize(16); // the style's minimum would widen the icon column
    for (const ColumnSetUp &setUp : ColumnSetUps) {
        const QString identifier = QLatin1String(setUp.identifier);
        table->setColumnWidth(table->columnWithIdentifier(identifier), setUp.width);
        table->setColumnWidthLimits(identifier, setUp.minWidth, setUp.maxWidth);
    }
    table->setColumnShouldHide(&PrintTrayTable::columnShouldHide);
    // The menu lists the icon column as "Type", its header shows the image alone.
    model->setIconeTitleShown(true);
    table->activateColumnsManagement(true);
    model->setIconeTitleShown(false);
    table->installEventFilter(this);
    connect(table, &QTKTableView::didClickTableColumn, this, &PrintTrayTable::didClickTableColumn);
    // A double click on the icon column is left out and prints nothing.
    connect(table, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid() && index.column() != PrintTrayTableModel::columnOf(QLatin1String(PrintTray::Column::Icone)))
            emit printRequested();
    });
    connect(model, &QAbstractItemModel::modelReset, this, &PrintTrayTable::connectSelection);
    connectSelection();
}

// The view is deleted here only while it has no parent; otherwise the parent owns it. The filter
// comes off first, so that events sent by the dying view do not reach this object halfway through
// its own destruction.
PrintTrayTable::~PrintTrayTable()
{
    if (m_tableView && !m_tableView->parent()) {
        m_tableView->removeEventFilter(this);
        delete m_tableView;
    }
}

// Name and icon must stay visible; any other identifier may be hidden.
bool PrintTrayTable::columnShouldHide(const QString &identifier)
{
    return identifier != QLatin1String(PrintTray::Column::Name) && identifier != QLatin1String(PrintTray::Column::Icone);
}

void PrintTrayTable::connectSelection()
{
    // Unique: the selection model stays across resets; the connection is made once.
    connect(m_tableView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &PrintTrayTable::selectionModelDidChange, Qt::UniqueConnection);
}

// Clearing and restoring the selection during a reload also lands here, and then only leaves a
// note for the end of the reload.
void PrintTrayTable::selectionModelDidChange()
{
    if (m_reloading)
        m_changedWhileReloading = true;
    else
        emit selectionDidChange();
}

// The first click on a column gives the down arrow, which sorts ascending, and a second gives the
// up arrow, descending. The other columns lose their arrows, so coming back to one of them starts
// at ascending again.
void PrintTrayTable::didClickTableColumn(const QString &identifier)
{
    QTKTableView *table = m_tableView;
    for (const QString &other : PrintTrayTableModel::columnIdentifiers()) {
        if (other != identifier)
            table->setIndicatorImageInTableColumn(QString(), other);
    }
    const bool wasDown = table->indicatorImageInTableColumn(identifier) == QTKImage::arrowDownImage();
    table->setIndicatorImageInTableColumn(wasDown ? QTKImage::arrowUpImage() : QTKImage::arrowDownImage(), identifier);
    table->setHighlightedTableColumn(identifier);
    reloadDataWithSelection(true);
}

// Up means descending; a column without an arrow counts as ascending.
bool PrintTrayTable::sortsDescending() const
{
    return m_tableView->indicatorImageInTableColumn(m_tableView->highlightedTableColumn()) == QTKImage::arrowUpImage();
}

void PrintTrayTable::reloadDataWithSelection(bool keep)
{
    // Keys are noted before the sort because row numbers change with it: with A, B, C and A
    // selected, a descending sort moves A from row 0 to row 2, and row 2 is selected afterwards.
    QList<const void *> selectedPrints;
    if (keep) {
        for (int row : selectedRows())
            selectedPrints.append(m_model->elementKey(row));
    }
    // The selection is told once, at the end: the tray rebuilds its preview for each change.
    m_reloading = true;
    m_changedWhileReloading = false;
    m_tableView->clearSelection();
    const QString highlighted = m_tableView->highlightedTableColumn();
    // Without a highlighted column the model knows, or without a callback, the queue keeps its
    // order.
    if (PrintTrayTableModel::columnOf(highlighted) >= 0 && m_sortQueue)
        m_sortQueue(highlighted, sortsDescending());
    // Reloaded after the sort and before the lookup, so that rowOfKey answers with the new rows.
    m_model->reload();
    QList<int> rows;
    for (const void *key : std::as_const(selectedPrints)) {
        const int row = m_model->rowOfKey(key);
        // An element no longer in the model has no row and drops out of the selection.
        if (row >= 0)
            rows.append(row);
    }
    if (!rows.isEmpty())
        selectRows(rows);
    // Lowered before the signal, so that a listener that changes the selection again is heard as
    // usual. Clearing and selecting again counts as a change even when the same elements end up
    // selected.
    m_reloading = false;
    if (m_changedWhileReloading)
        emit selectionDidChange();
}

QList<int> PrintTrayTable::selectedRows() const
{
    return m_tableView->selectedRowNumbers();
}

// The current row can be unselected, for instance after a Ctrl-click that took it out; the last
// selected row then stands in, or -1 when there is none.
int PrintTrayTable::selectedRow() const
{
    const QModelIndex current = m_tableView->selectionModel()->currentIndex();
    if (current.isValid() && m_tableView->selectionModel()->isRowSelected(current.row(), QModelIndex()))
        return current.row();
    const QList<int> rows = selectedRows();
    return rows.isEmpty() ? -1 : rows.last();
}

void PrintTrayTable::selectRows(const QList<int> &rows)
{
    m_tableView->selectRows(rows, QItemSelectionModel::ClearAndSelect);
    // Scrolls to the first row of the list as given, which after a sort need not be the topmost
    // one.
    if (!rows.isEmpty())
        m_tableView->scrollTo(m_model->index(rows.first(), 0));
}

// Puts the exact arrow images back, because the click and sort methods compare against them for
// equality. Nothing is sorted here; the restored order takes effect at the next reload.
void PrintTrayTable::restoreLayout()
{
    QTKTableView *table = m_tableView;
    table->restoreColumnLayout(m_keys.layout);
    // The stored name tells the arrows apart by "Descending" alone.
    const QString highlighted = table->highlightedTableColumn();
    if (!highlighted.isEmpty()) {
        const bool down = table->indicatorImageInTableColumn(highlighted).contains(QLatin1String("Descending"));
        table->setIndicatorImageInTableColumn(down ? QTKImage::arrowDownImage() : QTKImage::arrowUpImage(), highlighted);
    }
    applyStripes();
}

void PrintTrayTable::saveLayout() const
{
    m_tableView->saveColumnLayout(m_keys.layout);
}

void PrintTrayTable::applyStripes()
{
    UserDefaults *defaults = UserDefaults::standardUserDefaults();
    const bool striped = defaults->integerForKey(m_keys.stripesState) == 1;
    QColor color(Qt::white);
    if (striped) {
        const QVariantList rgba = defaults->arrayForKey(m_keys.stripesColor);
        // Missing components count as 1 and the others are held within 0 to 1: a stored list of
        // 0.5 and 2 gives 0.5, 1, 1, 1.
        auto component = [&rgba](int i) { return i < rgba.size() ? std::clamp(UserDefaults::doubleValue(rgba.at(i)), 0.0, 1.0) : 1.0; };
        color = QColor::fromRgbF(float(component(0)), float(component(1)), float(component(2)), float(component(3)));
    }
    m_tableView->setAlternatingRowColors(striped);
    setColorForPrintTableView(color);
}

// AlternateBase is the palette role Qt paints alternate rows with; stripeColor reads the colour
// back from it, so no copy is kept.
void PrintTrayTable::setColorForPrintTableView(const QColor &color)
{
    QPalette palette = m_tableView->palette();
    palette.setColor(QPalette::AlternateBase, color);
    m_tableView->setPalette(palette);
    m_tableView->viewport()->update();
}

QColor PrintTrayTable::stripeColor() const
{
    return m_tableView->palette().color(QPalette::AlternateBase);
}

// "0" gives 11 points in rows of 16, "1" gives 13 in 17, and any other text 15 in 23. The heights
// are converted with the new font, not the one the view had.
void PrintTrayTable::setRowSizeForPrintTableView(const QString &sizeIndex)
{
    const int points = sizeIndex == QLatin1String("0") ? 11 : (sizeIndex == QLatin1String("1") ? 13 : 15);
    const int rowHeight = sizeIndex == QLatin1String("0") ? 16 : (sizeIndex == QLatin1String("1") ? 17 : 23);
    QFont font = QApplication::font();
    font.setPointSize(points);
    m_model->setCellFont(font);
    m_tableView->verticalHeader()->setDefaultSectionSize(RowHeight::pixels(rowHeight, font, m_tableView));
    m_tableView->viewport()->update();
}

bool PrintTrayTable::eventFilter(QObject *watched, QEvent *event)
{
    // The type first: a table being destroyed still sends events, no longer as a table.
    if (event->type() == QEvent::KeyPress && watched == m_tableView) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Qt tells the main key, Return, from the keypad's Enter. Answering true keeps the view
        // from handling the key as well.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            emit printRequested();
            return true;
        }
        // Backspace is tested by itself because the platform's Delete shortcut does not include it
        // everywhere.
        if (key->matches(QKeySequence::Delete) || key->key() == Qt::Key_Backspace) {
            emit deleteRequested();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
