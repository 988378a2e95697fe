#pragma once

#include <QList>
#include <QRect>
#include <QSize>

// Where the next reminder window goes: a grid of cells laid over the screen, the open reminder
// windows counted in it, and the offset of the next window from its screen corner. Pure
// arithmetic over screen coordinates (y grows downwards); rows are counted from the bottom and
// columns from the left, as the corner table reads.
class ReminderGrid
{
public:
    // Corners, as the "WindowReminderPosition" setting numbers them.
    enum Corner { TopLeft = 0, TopRight = 1, BottomLeft = 2, BottomRight = 3 };

    static constexpr int BaseCellWidth = 250;
    static constexpr int BaseCellHeight = 200;
    static constexpr int CellMargin = 10;
    static constexpr int RowMargin = 20;

    // The grid for this screen and these open windows, with the windows counted in it.
    ReminderGrid(const QRect &screen, const QList<QRect> &windows, int corner);

    int columns() const { return m_columns; }
    int rows() const { return m_rows; }
    QSize cellSize() const { return {m_cellWidth, m_cellHeight}; }
    // How many windows lie in the cell (column from the left, row from the bottom); 0 outside.
    int occupancy(int column, int row) const;

    // The offset of the next window from its corner; 0, 0 when no cell is occupied or the
    // corner is not one of the four.
    QSize nextDelta() const;

private:
    // The cell a window falls in, from the corner it was placed from; false outside the grid.
    bool cellOf(const QRect &window, int &column, int &row) const;

    QRect m_screen;
    int m_corner;
    int m_cellWidth = BaseCellWidth;
    int m_cellHeight = BaseCellHeight;
    int m_columns = 1;
    int m_rows = 1;
    QList<int> m_count; // columns x rows, column major
};
