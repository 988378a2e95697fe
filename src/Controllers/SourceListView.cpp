/*
 * Builds the widgets of a source list in one place, so that lists made here share their look and
 * differ only in delegate, column width and accepted drags. The outline is set up first and then
 * wrapped in the titled view; both pointers are returned, and the caller places the view.
 */
#include "Controllers/SourceListView.h"

#include "Controllers/QABSourceListDelegate.h"
#include "Kits/QuillABPluginBaseKit/QABPluginView.h"
#include "Kits/QuillToolKit/QTKImageTextCell.h"
#include "Kits/QuillToolKit/QTKOutlineView.h"
#include "Platform/Strings.h"

#include <QHeaderView>

SourceListView SourceListView::make(QABSourceListDelegate *delegate, int maximumColumnWidth,
                                    const QStringList &draggedTypes)
{
    auto *outline = new QTKOutlineView;
    outline->resize(100, 100);
    outline->setTableColumnIdentifier(QLatin1String(QABSourceListDelegate::ColumnIdentifier));
    outline->setTreeDelegate(delegate);
    outline->setRowHeight(22);
    // Child rows start at the same left edge as their parents; the outline adds no indentation of
    // its own.
    outline->setIndentationPerLevel(0);
    // A view does not take ownership of its item delegate, so the cell is made a child of the
    // outline and goes with it.
    auto *cell = new QTKImageTextCell(outline);
    cell->setDrawPatternBackground(true);
    outline->setItemDelegate(cell);
    outline->setIconSize(QSize(16, 16));
    QFont font = outline->font();
    font.setPointSize(11);
    outline->setFont(font);
    // White stripes and separators: none to be seen.
    QPalette palette = outline->palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::AlternateBase, Qt::white);
    outline->setPalette(palette);
    outline->setAlternatingRowColors(false);
    // The single column fills the width of the outline, up to the maximum set next.
    outline->header()->setStretchLastSection(true);
    outline->header()->setMaximumSectionSize(maximumColumnWidth);
    outline->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    outline->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    outline->setFocusPolicy(Qt::StrongFocus);
    outline->registerForDraggedTypes(draggedTypes);

    auto *view = new QABPluginView(Strings::localized("CW7Strings", QStringLiteral("Sources")), outline);
    view->setGeometry(0, 350, 100, 100); // the enclosing split view sizes it
    // Focus given to the titled view goes on to the outline, so the keys reach the rows.
    view->setFocusProxy(outline);
    return {view, outline};
}
