#pragma once

#include <QHash>
#include <QItemSelectionModel>
#include <QTableView>

#include <functional>

// A table whose columns are known by identifiers, which the model answers in its horizontal
// header data under ColumnIdentifierRole. The user moves and resizes columns; with column
// management on, a menu on the header hides and shows them (asking first whether a column may
// go). The layout (shown columns in order, their widths, the highlighted column and the name
// of its sort indicator) is saved to and restored from the user defaults under keys the
// caller gives. Sorting is the caller's: the header only reports clicks and shows indicators.
class QTKTableView : public QTableView
{
    Q_OBJECT

public:
    static constexpr int ColumnIdentifierRole = Qt::UserRole + 0x7c0;

    // Empty keys are neither read nor written.
    struct LayoutKeys
    {
        QString columns;           // identifiers of the shown columns, in display order
        QString sizes;             // their widths, as numbers, same order
        QString highlightedColumn; // identifier of the highlighted column
        QString order;             // name of that column's sort indicator image
    };

    using ColumnShouldHide = std::function<bool(const QString &identifier)>;

    explicit QTKTableView(QWidget *parent = nullptr);

    int columnWithIdentifier(const QString &identifier) const; // the model's column, -1 when none
    QString identifierOfColumn(int column) const;
    QStringList shownColumnIdentifiers() const; // in display order

    void hideTableColumn(const QString &identifier);
    void showTableColumn(const QString &identifier);
    // Widths the user cannot leave; equal limits fix the width.
    void setColumnWidthLimits(const QString &identifier, int minWidth, int maxWidth);
    // The last shown column takes the width the others leave in the view, unless it has a
    // maximum width: then it keeps its own and the rest stays empty.
    void setSizesLastColumnToFit(bool on);
    // The column that takes the width the other shown columns leave in the view (never less
    // than its minimum), as the view and the other columns change size; the last column is
    // then not stretched. Empty: none.
    void setFlexibleColumn(const QString &identifier);

    // The header menu that hides and shows columns. Each column is listed under the title its
    // header has at the moment this is switched on (its tool tip for a header showing an image).
    void activateColumnsManagement(bool on);
    void setColumnShouldHide(ColumnShouldHide shouldHide) { m_columnShouldHide = std::move(shouldHide); }

    QString highlightedTableColumn() const { return m_highlighted; }
    void setHighlightedTableColumn(const QString &identifier);
    // An empty name removes the indicator. The header draws QTKImage's arrows.
    void setIndicatorImageInTableColumn(const QString &imageName, const QString &identifier);
    QString indicatorImageInTableColumn(const QString &identifier) const;

    // Shows the columns named, in that order and at those widths (a width of 0 or less keeps the
    // column's own), and hides the others; unknown identifiers are passed over.
    void setColumnLayout(const QStringList &identifiers, const QList<int> &widths);

    void saveColumnLayout(const LayoutKeys &keys) const;
    // Leaves the built-in layout where the keys hold nothing usable; identifiers the table does
    // not have are passed over.
    void restoreColumnLayout(const LayoutKeys &keys);

    // A selection model asks each of its ranges about every row and column it is asked about
    // (each painted cell, the header, its selected rows), so a selection of thousands of rows
    // made one range per row answers in quadratic time. These two keep and read it in ranges.

    // The rows holding a selected item, in ascending order, read from the selected ranges.
    QList<int> selectedRowNumbers() const;
    // Selects the whole rows given (any order, repeats and rows outside the table ignored) in
    // one change of the selection, contiguous rows made one range (two changes when a Clear
    // replaces a selection by another and either holds many ranges: all deselected, then the
    // rows selected). `command` is the selection model's (ClearAndSelect, Select, ...); with an
    // empty list only its Clear acts.
    void selectRows(const QList<int> &rows, QItemSelectionModel::SelectionFlags command);

signals:
    void didClickTableColumn(const QString &identifier);

protected:
    // The viewport's size (a scroll area's resize events are its viewport's).
    void resizeEvent(QResizeEvent *event) override;

private:
    void showColumnsMenu(const QPoint &position);
    void setColumnShownFromMenu(const QString &identifier, bool shown);
    void keepWidthInLimits(int column, int newSize);
    void fitLastColumn();
    void fitFlexibleColumn();
    void updateSortIndicator();

    struct Limits
    {
        int minWidth;
        int maxWidth;
    };
    QHash<QString, Limits> m_limits;
    QHash<QString, QString> m_indicators;
    QHash<QString, QString> m_menuTitles;
    ColumnShouldHide m_columnShouldHide;
    QString m_highlighted;
    bool m_columnsManagement = false;
    bool m_sizesLastColumnToFit = false;
    QString m_flexibleColumn;
};
