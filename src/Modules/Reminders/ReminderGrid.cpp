/*
 * Counts the open windows per cell once, on construction, and nextDelta then reads those counts to
 * place the next window. Both measure from the same screen corner, so an offset from nextDelta
 * leads to the cell in which cellOf later finds the window. A changed set of windows needs a new
 * grid.
 */
#include "Modules/Reminders/ReminderGrid.h"

#include <algorithm>

ReminderGrid::ReminderGrid(const QRect &screen, const QList<QRect> &windows, int corner)
    : m_screen(screen), m_corner(corner)
{
    for (const QRect &window : windows) {
        m_cellWidth = std::max(m_cellWidth, window.width());
        m_cellHeight = std::max(m_cellHeight, window.height());
    }
    m_cellWidth += CellMargin;
    m_cellHeight += CellMargin;

    // At least one cell each way, even for a window larger than the screen.
    m_columns = std::max(1, screen.width() / m_cellWidth);
    m_rows = std::max(1, screen.height() / m_cellHeight);
    // A wider gap between rows may cost one row. For a height of 1080 and cells 210 high there are
    // 5 rows with 216 each; 210 + 20 does not fit, so the grid becomes 4 rows of 230.
    if (m_cellHeight + RowMargin > screen.height() / m_rows) {
        m_rows = std::max(1, m_rows - 1);
        m_cellHeight += RowMargin;
    }

    m_count = QList<int>(m_columns * m_rows, 0);
    for (const QRect &window : windows) {
        int column = 0;
        int row = 0;
        if (cellOf(window, column, row))
            ++m_count[column * m_rows + row];
    }
}

bool ReminderGrid::cellOf(const QRect &window, int &column, int &row) const
{
    // Measured from the corner the windows are placed from, so that a window counts in the cell
    // it was put in even where the cells do not fill the screen.
    const bool fromLeft = m_corner == TopLeft || m_corner == BottomLeft;
    const bool fromTop = m_corner == TopLeft || m_corner == TopRight;
    // Left plus width is used because QRect::right() is one pixel less than that.
    const int across = fromLeft ? window.left() - m_screen.left()
                                : (m_screen.left() + m_screen.width()) - (window.left() + window.width());
    const int down = fromTop ? window.top() - m_screen.top()
                             : (m_screen.top() + m_screen.height()) - (window.top() + window.height());
    if (across < 0 || down < 0)
        return false;
    const int columnsIn = across / m_cellWidth;
    const int rowsIn = down / m_cellHeight;
    if (columnsIn >= m_columns || rowsIn >= m_rows)
        return false;
    // Back from distances to fixed numbering: with 4 rows, a window at a top corner has rowsIn 0
    // and gets row 3.
    column = fromLeft ? columnsIn : m_columns - 1 - columnsIn;
    row = fromTop ? m_rows - 1 - rowsIn : rowsIn;
    return true;
}

int ReminderGrid::occupancy(int column, int row) const
{
    if (column < 0 || row < 0 || column >= m_columns || row >= m_rows)
        return 0;
    return m_count.at(column * m_rows + row);
}

QSize ReminderGrid::nextDelta() const
{
    if (m_corner < TopLeft || m_corner > BottomRight)
        return {0, 0};
    const bool rightToLeft = m_corner == TopLeft || m_corner == BottomLeft;
    const bool bottomToTop = m_corner == TopLeft || m_corner == TopRight;
    // Searches from the cell farthest from the corner back towards it, so gaps nearer the corner
    // are not refilled. From the top left, with 4 rows of 230, a lone window in row 3 gives 0,
    // 230.
    for (int i = 0; i < m_columns; ++i) {
        const int c = rightToLeft ? m_columns - 1 - i : i;
        for (int j = 0; j < m_rows; ++j) {
            const int r = bottomToTop ? j : m_rows - 1 - j;
            if (occupancy(c, r) == 0)
                continue;
            const int columnsAcross = rightToLeft ? c : m_columns - c - 1;
            if (bottomToTop) {
                if (r == 0)
                    return {(columnsAcross + 1) * m_cellWidth, 0};
                return {columnsAcross * m_cellWidth, (m_rows - r) * m_cellHeight};
            }
            if (r == m_rows - 1)
                return {(columnsAcross + 1) * m_cellWidth, 0};
            return {columnsAcross * m_cellWidth, (r + 1) * m_cellHeight};
        }
    }
    return {0, 0};
}
