#pragma once

#include <QImage>
#include <QStyledItemDelegate>

// The cell of every list whose texts may carry the marker "<!--NB-->": the text before the
// marker is the main text, the text after it (a count, a size, a date) is drawn apart, at the
// right edge in a quieter colour. The item's image (Qt::DecorationRole) stands in front. When
// the row is too narrow the main text is shortened, never the part after the marker.
class QTKImageTextCell : public QStyledItemDelegate
{
    Q_OBJECT

public:
    static const QString Marker; // "<!--NB-->"
    // Roles the cell reads besides the text, image, font and text colour (Qt::ForegroundRole):
    // a rounded highlight behind the row (bool), and a separator line across it (bool).
    enum Role { BezierBackgroundRole = Qt::UserRole + 400, NeedsLineRole };

    struct Parts
    {
        QString main;
        QString secondary; // empty without a marker
    };
    // Splits at the first marker.
    static Parts splitText(const QString &text);

    // An image of the cell's own bundle ("graystar"); null when there is none. Any thread.
    static QImage bundleImage(const QString &name);

    using QStyledItemDelegate::QStyledItemDelegate;

    // A selected row gets a shaded highlight, as in source lists, instead of a flat one.
    void setDrawPatternBackground(bool draw) { m_patternBackground = draw; }
    bool drawsPatternBackground() const { return m_patternBackground; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    bool m_patternBackground = false;
};
