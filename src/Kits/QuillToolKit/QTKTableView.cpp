/*
 * Manages a table's columns by identifier rather than by number: which are shown, in what order,
 * how wide, and which one carries the sort arrow. Header signals drive the upkeep: a resize goes
 * through keepWidthInLimits and then fitFlexibleColumn, a move through fitLastColumn. Spare room
 * goes to the flexible column if one is named, otherwise to the last one shown if that is asked
 * for. Layouts pass through UserDefaults as parallel lists of identifiers and widths. Identifiers
 * are looked up in the model, so a layout restored before the model is set has no effect.
 */
#include "Kits/QuillToolKit/QTKTableView.h"

#include "Kits/QuillToolKit/QTKImage.h"
#include "Platform/UserDefaults.h"

#include <QHeaderView>
#include <QMenu>
#include <QResizeEvent>
#include <QSet>

#include <algorithm>
#include <vector>

QTKTableView::QTKTableView(QWidget *parent)
    : QTableView(parent)
{
    setSortingEnabled(false);
    verticalHeader()->hide();
    QHeaderView *header = horizontalHeader();
    header->setSectionsMovable(true);
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QHeaderView::customContextMenuRequested, this, &QTKTableView::showColumnsMenu);
    connect(header, &QHeaderView::sectionClicked, this,
            [this](int column) { emit didClickTableColumn(identifierOfColumn(column)); });
    connect(header, &QHeaderView::sectionResized, this, [this](int column, int, int newSize) {
        // Limits come first, so that the flexible column is fitted to the widths that remain. A
        // resize of the flexible column itself is not answered with a fit, as fitFlexibleColumn
        // causes such resizes.
        keepWidthInLimits(column, newSize);
        if (identifierOfColumn(column) != m_flexibleColumn)
            fitFlexibleColumn();
    });
    connect(header, &QHeaderView::sectionMoved, this, &QTKTableView::fitLastColumn);
}

int QTKTableView::columnWithIdentifier(const QString &identifier) const
{
    // An empty identifier is turned away, as it would match a column that has none.
    if (!model() || identifier.isEmpty())
        return -1;
    for (int column = 0; column < model()->columnCount(); ++column) {
        if (identifierOfColumn(column) == identifier)
            return column;
    }
    return -1;
}

QString QTKTableView::identifierOfColumn(int column) const
{
    return model() ? model()->headerData(column, Qt::Horizontal, ColumnIdentifierRole).toString() : QString();
}

QStringList QTKTableView::shownColumnIdentifiers() const
{
    QStringList identifiers;
    const QHeaderView *header = horizontalHeader();
    // Visual places follow the order the user has arranged; the model's column numbers do not
    // change with moves.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        if (!header->isSectionHidden(column))
            identifiers.append(identifierOfColumn(column));
    }
    return identifiers;
}

void QTKTableView::hideTableColumn(const QString &identifier)
{
    const int column = columnWithIdentifier(identifier);
    if (column >= 0)
        setColumnHidden(column, true);
    fitLastColumn();
}

void QTKTableView::showTableColumn(const QString &identifier)
{
    const int column = columnWithIdentifier(identifier);
    if (column >= 0)
        setColumnHidden(column, false);
    fitLastColumn();
}

void QTKTableView::setColumnWidthLimits(const QString &identifier, int minWidth, int maxWidth)
{
    // The limits are kept even if the model has no such column. A maximum below the minimum is
    // raised to it, as std::clamp needs: 40 and 0 become 40 and 40, and the width is then fixed.
    m_limits.insert(identifier, {minWidth, std::max(minWidth, maxWidth)});
    const int column = columnWithIdentifier(identifier);
    if (column < 0)
        return;
    horizontalHeader()->setSectionResizeMode(column, minWidth >= maxWidth ? QHeaderView::Fixed : QHeaderView::Interactive);
    keepWidthInLimits(column, columnWidth(column));
    fitLastColumn();
}

void QTKTableView::setSizesLastColumnToFit(bool on)
{
    m_sizesLastColumnToFit = on;
    if (on)
        fitLastColumn();
    else
        horizontalHeader()->setStretchLastSection(false);
}

void QTKTableView::setFlexibleColumn(const QString &identifier)
{
    m_flexibleColumn = identifier;
    // The header's own stretching would claim the same room for the last column.
    if (!identifier.isEmpty())
        horizontalHeader()->setStretchLastSection(false);
    fitFlexibleColumn();
}

void QTKTableView::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    fitFlexibleColumn();
}

void QTKTableView::fitFlexibleColumn()
{
    const int flexible = columnWithIdentifier(m_flexibleColumn);
    QHeaderView *header = horizontalHeader();
    if (flexible < 0 || header->isSectionHidden(flexible))
        return;
    int others = 0;
    for (int column = 0; column < header->count(); ++column) {
        if (column != flexible && !header->isSectionHidden(column))
            others += header->sectionSize(column);
    }
    const auto limits = m_limits.constFind(m_flexibleColumn);
    const int least = limits == m_limits.constEnd() ? header->minimumSectionSize() : limits->minWidth;
    // With a viewport of 600 and 350 taken by the others, the column gets 250. With 550 taken and
    // a minimum of 120 it gets 120, and the columns are wider than the viewport. A maximum is not
    // looked at here: the resize brings in keepWidthInLimits, which applies it.
    const int width = std::max(viewport()->width() - others, least);
    if (width != header->sectionSize(flexible))
        header->resizeSection(flexible, width);
}

// Titles are read at this call, so the model must be set by then; the menu goes on using them if
// the header text changes later. A column without a title is listed by its tooltip.
void QTKTableView::activateColumnsManagement(bool on)
{
    m_columnsManagement = on;
    m_menuTitles.clear();
    if (!on || !model())
        return;
    for (int column = 0; column < model()->columnCount(); ++column) {
        QString title = model()->headerData(column, Qt::Horizontal).toString();
        if (title.isEmpty())
            title = model()->headerData(column, Qt::Horizontal, Qt::ToolTipRole).toString();
        m_menuTitles.insert(identifierOfColumn(column), title);
    }
}

void QTKTableView::setHighlightedTableColumn(const QString &identifier)
{
    m_highlighted = identifier;
    updateSortIndicator();
}

void QTKTableView::setIndicatorImageInTableColumn(const QString &imageName, const QString &identifier)
{
    if (imageName.isEmpty())
        m_indicators.remove(identifier);
    else
        m_indicators.insert(identifier, imageName);
    updateSortIndicator();
}

QString QTKTableView::indicatorImageInTableColumn(const QString &identifier) const
{
    return m_indicators.value(identifier);
}

// Hidden columns are left out, and the two lists match by index: with a at 100, b hidden and c at
// 60 they are a, c and 100, 60. An empty key skips its part. The indicator saved is that of the
// highlighted column alone.
void QTKTableView::saveColumnLayout(const LayoutKeys &keys) const
{
    UserDefaults *defaults = UserDefaults::standardUserDefaults();
    QVariantList identifiers;
    QVariantList widths;
    const QHeaderView *header = horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        if (header->isSectionHidden(column))
            continue;
        identifiers.append(identifierOfColumn(column));
        widths.append(double(header->sectionSize(column)));
    }
    if (!keys.columns.isEmpty())
        defaults->setObjectForKey(identifiers, keys.columns);
    if (!keys.sizes.isEmpty())
        defaults->setObjectForKey(widths, keys.sizes);
    if (!keys.highlightedColumn.isEmpty())
        defaults->setObjectForKey(m_highlighted.isEmpty() ? QVariant() : QVariant(m_highlighted), keys.highlightedColumn);
    if (!keys.order.isEmpty()) {
        const QString indicator = indicatorImageInTableColumn(m_highlighted);
        defaults->setObjectForKey(indicator.isEmpty() ? QVariant() : QVariant(indicator), keys.order);
    }
}

void QTKTableView::restoreColumnLayout(const LayoutKeys &keys)
{
    UserDefaults *defaults = UserDefaults::standardUserDefaults();
    QStringList saved;
    if (!keys.columns.isEmpty()) {
        for (const QVariant &entry : defaults->arrayForKey(keys.columns)) {
            const QString identifier = entry.toString();
            if (entry.typeId() == QMetaType::QString && columnWithIdentifier(identifier) >= 0 && !saved.contains(identifier))
                saved.append(identifier);
        }
    }
    // A list naming none of the columns would leave an empty table: it is not used.
    if (!saved.isEmpty() && model()) {
        const QVariantList widths = keys.sizes.isEmpty() ? QVariantList() : defaults->arrayForKey(keys.sizes);
        const QVariantList entries = defaults->arrayForKey(keys.columns);
        QStringList identifiers;
        QList<int> sizes;
        for (qsizetype i = 0; i < entries.size(); ++i) {
            // Entries that cannot be used keep their place, so that widths still match by index:
            // from a, gone, b with 100, 50, 80, b gets 80. A missing width becomes 0, which
            // setColumnLayout takes as leaving the width alone.
            identifiers.append(entries.at(i).typeId() == QMetaType::QString ? entries.at(i).toString() : QString());
            sizes.append(i < widths.size() ? int(UserDefaults::doubleValue(widths.at(i))) : 0);
        }
        setColumnLayout(identifiers, sizes);
    }
    if (!keys.highlightedColumn.isEmpty()) {
        const QString highlighted = defaults->stringForKey(keys.highlightedColumn);
        if (columnWithIdentifier(highlighted) >= 0) {
            m_highlighted = highlighted;
            if (!keys.order.isEmpty())
                setIndicatorImageInTableColumn(defaults->stringForKey(keys.order), highlighted);
            updateSortIndicator();
        }
    }
}

// Hides the columns not named and moves the others to the front in the order given. With a, b, c
// and the list c, a, the first step moves c to place 0, and a is then already at place 1; b ends
// up hidden behind them.
void QTKTableView::setColumnLayout(const QStringList &identifiers, const QList<int> &widths)
{
    if (!model())
        return;
    QHeaderView *header = horizontalHeader();
    for (int column = 0; column < model()->columnCount(); ++column)
        setColumnHidden(column, !identifiers.contains(identifierOfColumn(column)));
    int place = 0;
    for (qsizetype i = 0; i < identifiers.size(); ++i) {
        const int column = columnWithIdentifier(identifiers.at(i));
        if (column < 0 || header->visualIndex(column) < place)
            continue; // unknown, or a repeat of a column already placed
        header->moveSection(header->visualIndex(column), place++);
        // A width outside the column's limits is corrected by the sectionResized handler.
        const int width = i < widths.size() ? widths.at(i) : 0;
        if (width > 0)
            header->resizeSection(column, width);
    }
    fitLastColumn();
}

QList<int> QTKTableView::selectedRowNumbers() const
{
    QList<int> rows;
    const QItemSelectionModel *selection = selectionModel();
    const int count = model() ? model()->rowCount(rootIndex()) : 0;
    if (!selection || count <= 0)
        return rows;
    // One flag per row takes care of order and duplicates, as ranges may share rows and come
    // unsorted: 4 to 6 and 2 to 4 give 2, 3, 4, 5, 6. A row counts as soon as one of its cells is
    // selected.
    std::vector<bool> isSelected(size_t(count), false);
    for (const QItemSelectionRange &range : selection->selection()) {
        if (range.parent() != rootIndex())
            continue;
        for (int row = std::max(range.top(), 0); row <= std::min(range.bottom(), count - 1); ++row)
            isSelected[size_t(row)] = true;
    }
    for (int row = 0; row < count; ++row) {
        if (isSelected[size_t(row)])
            rows.append(row);
    }
    return rows;
}

// Rows out of range are dropped and neighbours joined, so that the selection model handles few
// ranges: 7, 3, 4, 4, 5 become 3 to 5 and 7. With no rows left, a command containing Clear still
// empties the selection.
void QTKTableView::selectRows(const QList<int> &rows, QItemSelectionModel::SelectionFlags command)
{
    QItemSelectionModel *selection = selectionModel();
    if (!selection || !model())
        return;
    const int count = model()->rowCount(rootIndex());
    const int lastColumn = model()->columnCount(rootIndex()) - 1;
    QList<int> sorted;
    sorted.reserve(rows.size());
    for (int row : rows) {
        if (row >= 0 && row < count)
            sorted.append(row);
    }
    std::sort(sorted.begin(), sorted.end());
    QItemSelection ranges;
    for (qsizetype i = 0; i < sorted.size() && lastColumn >= 0;) {
        const int top = sorted.at(i);
        int bottom = top;
        while (++i < sorted.size() && sorted.at(i) <= bottom + 1)
            bottom = sorted.at(i);
        ranges.append(QItemSelectionRange(model()->index(top, 0, rootIndex()), model()->index(bottom, lastColumn, rootIndex())));
    }
    // The model tells what changed by splitting the old ranges and the new ones against each
    // other, pair by pair: where either are many, the old selection is dropped on its own first
    // and the new one made over nothing, both of which it tells at once.
    constexpr qsizetype ManyRanges = 32;
    // Without Clear in the command the old selection has to survive, so it is not dropped. With 20
    // old and 20 new ranges the sum passes 32: the selection is cleared here, Clear is taken out
    // of the command, and selectionChanged may come twice, first for the emptied selection.
    if (command & QItemSelectionModel::Clear) {
        const qsizetype old = selection->selection().size();
        if (old > 0 && old + ranges.size() > ManyRanges) {
            selection->clearSelection();
            command &= ~QItemSelectionModel::SelectionFlags(QItemSelectionModel::Clear);
        }
    }
    selection->select(ranges, command);
}

void QTKTableView::showColumnsMenu(const QPoint &position)
{
    if (!m_columnsManagement || !model())
        return;
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QHeaderView *header = horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        const QString identifier = identifierOfColumn(column);
        const QString title = m_menuTitles.value(identifier, model()->headerData(column, Qt::Horizontal).toString());
        QAction *action = menu->addAction(title.isEmpty() ? identifier : title);
        action->setCheckable(true);
        // Set before the connection is made, so that ticking the shown columns here does not call
        // setColumnShownFromMenu. The lambda keeps the identifier, which still finds the column if
        // its number has changed.
        action->setChecked(!header->isSectionHidden(column));
        connect(action, &QAction::toggled, this,
                [this, identifier](bool shown) { setColumnShownFromMenu(identifier, shown); });
    }
    menu->popup(header->viewport()->mapToGlobal(position));
}

// A refusal to hide needs no undoing in the menu, which is built anew from the header each time.
void QTKTableView::setColumnShownFromMenu(const QString &identifier, bool shown)
{
    if (shown) {
        showTableColumn(identifier);
        return;
    }
    // The last shown column stays, and so does any the caller keeps.
    if (shownColumnIdentifiers().size() <= 1 || (m_columnShouldHide && !m_columnShouldHide(identifier)))
        return;
    hideTableColumn(identifier);
}

void QTKTableView::keepWidthInLimits(int column, int newSize)
{
    const auto limits = m_limits.constFind(identifierOfColumn(column));
    if (limits == m_limits.constEnd())
        return;
    const int width = std::clamp(newSize, limits->minWidth, limits->maxWidth);
    if (width != newSize)
        horizontalHeader()->resizeSection(column, width); // comes back here within the limits
}

void QTKTableView::fitLastColumn()
{
    if (!m_flexibleColumn.isEmpty()) {
        fitFlexibleColumn(); // it takes the room
        return;
    }
    if (!m_sizesLastColumnToFit)
        return; // the header's own setting stands
    // The header's stretch knows no maximum width: a column with one is left at its width.
    QHeaderView *header = horizontalHeader();
    bool stretch = true;
    // Looks from the end for the last column shown, whose maximum alone decides; with every column
    // hidden, stretching stays on.
    for (int visual = header->count() - 1; visual >= 0; --visual) {
        const int column = header->logicalIndex(visual);
        if (header->isSectionHidden(column))
            continue;
        const auto limits = m_limits.constFind(identifierOfColumn(column));
        stretch = limits == m_limits.constEnd() || limits->maxWidth >= QWIDGETSIZE_MAX;
        break;
    }
    header->setStretchLastSection(stretch);
}

void QTKTableView::updateSortIndicator()
{
    QHeaderView *header = horizontalHeader();
    const int column = columnWithIdentifier(m_highlighted);
    const QString indicator = indicatorImageInTableColumn(m_highlighted);
    const bool up = indicator == QTKImage::arrowUpImage();
    // An image other than the two arrows, or none at all, hides the indicator, as does a
    // highlighted column the model lacks.
    if (column < 0 || (!up && indicator != QTKImage::arrowDownImage())) {
        header->setSortIndicatorShown(false);
        return;
    }
    // Qt's header draws an ascending order with a down arrow, and a descending one with an
    // up arrow.
    header->setSortIndicator(column, up ? Qt::DescendingOrder : Qt::AscendingOrder);
    header->setSortIndicatorShown(true);
}
