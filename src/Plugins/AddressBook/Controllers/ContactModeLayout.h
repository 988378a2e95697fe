#pragma once

#include <QString>

// The layout rules of the contacts mode, apart from its widgets: where the divider between the
// contact table and the lower tabs may go, the table's height at start, which lower tab a stored
// identifier names and how the sort order is read back from the stored indicator's name.
namespace ContactModeLayout {

// In points, the unit of the rows: converted at the screen's resolution, it shows as many rows
// as it would where a point is a pixel.
inline constexpr double DefaultTablePaneHeight = 200;
inline constexpr double MinimumTablePaneHeight = 100;
// Lower panes smaller than this close, and a stored table height within it of the window's
// height is not taken.
inline constexpr double LowerPaneMargin = 100;
inline constexpr double StartWindowMargin = 150;
// The card view keeps this width; the left pane takes the rest.
inline constexpr double CardViewWidth = 280;

// Where the divider goes when the user drags it to `proposed` in a split view `height` high:
// never above 100, and close to the bottom it closes the lower pane.
double constrainedTablePaneHeight(double proposed, double height);

// The table pane's height at start: the stored height when it lies in (0, window height - 150),
// else 200 points, `pixelsPerPoint` pixels each.
double startTablePaneHeight(qint64 stored, double windowHeight, double pixelsPerPoint);

// The lower tabs, in the order of the navigation bar's buttons.
enum class LowerTab { Tasks = 0, Communications = 1, Attachments = 2, Map = 3 };

// The identifiers the tab buttons store under "ContactTabIdentifier".
QString tabIdentifier(LowerTab tab);
// The tab a stored identifier names; none stored means the tasks, an unknown one the attachments.
LowerTab tabForIdentifier(const QString &identifier);

// -1 ascending, 1 descending: the indicator of a descending sort is the one whose name says so.
int sortingOrderForIndicator(const QString &indicatorName);
QString indicatorForSortingOrder(int order);

} // namespace ContactModeLayout
