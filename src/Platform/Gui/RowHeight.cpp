#include "Platform/Gui/RowHeight.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QHeaderView>
#include <QTableView>
#include <QtMath>

namespace RowHeight {

double pixelsPerPoint(const QAbstractItemView *view)
{
    return view->viewport()->logicalDpiY() / 72.0;
}

int pixels(double points, const QFont &font, const QAbstractItemView *view)
{
    const QPaintDevice *device = view->viewport();
    const int scaled = qCeil(points * pixelsPerPoint(view));
    // Cells centre a line of the font; accents over capitals can reach above its ascent.
    const QFontMetrics metrics(font, device);
    const QRect ink = metrics.tightBoundingRect(QStringLiteral("ÉÅÇÖÑjgpqy"));
    const int above = std::max(0, -ink.top() - metrics.ascent());
    const int below = std::max(0, ink.bottom() - metrics.descent());
    // A pixel of air on either side, and one for a grid line.
    return std::max(scaled, metrics.height() + 2 * (std::max(above, below) + 1) + 1);
}

void apply(QTableView *table, double points)
{
    const int height = pixels(points, table->font(), table);
    // The minimum first: a smaller row would be held up by the former minimum.
    table->verticalHeader()->setMinimumSectionSize(height);
    table->verticalHeader()->setDefaultSectionSize(height);
    table->viewport()->update();
}

} // namespace RowHeight
