#pragma once

class QAbstractItemView;
class QFont;
class QTableView;

// Rows sized in points, the unit of font sizes, so that a row scales with its font at the
// screen's resolution and always holds the font's full height, accents over capitals and
// descenders included.
namespace RowHeight {

// Pixels in a point on `view`'s screen: the unit of rows, and of the pane heights that show them.
double pixelsPerPoint(const QAbstractItemView *view);

// The height in pixels of a row of `points` for `font` on `view`'s screen.
int pixels(double points, const QFont &font, const QAbstractItemView *view);

// Gives `table`'s rows that height for its own font.
void apply(QTableView *table, double points);

} // namespace RowHeight
