/*
 * Paints an item cell whose text may hold a second part behind a marker: the main part stands at
 * the left and is elided, the second is aligned to the right edge. In paint the style draws the
 * background and the image with the text taken out, and both parts are then drawn by hand. The
 * size hint splits the text in the same way and adds the same gap, so the two methods must change
 * together.
 */
#include "Kits/QuillToolKit/QTKImageTextCell.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>

const QString QTKImageTextCell::Marker = QStringLiteral("<!--NB-->");

namespace {

constexpr int Gap = 6; // between the main text and the part after the marker

} // namespace

QTKImageTextCell::Parts QTKImageTextCell::splitText(const QString &text)
{
    // Splits at the first marker, which belongs to neither part: "a<!--NB-->b" gives "a" and "b".
    // Further markers stay in the second part.
    const qsizetype at = text.indexOf(Marker);
    if (at < 0)
        return {text, {}};
    return {text.left(at), text.mid(at + Marker.size())};
}

QImage QTKImageTextCell::bundleImage(const QString &name)
{
    // A name without a resource gives a null image.
    return QImage(QStringLiteral(":/QuillToolKit/%1.png").arg(name));
}

void QTKImageTextCell::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const Parts parts = splitText(opt.text);
    const QWidget *widget = opt.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    const bool selected = opt.state & QStyle::State_Selected;

    // The style draws the background and the image; the texts are drawn here.
    opt.text.clear();
    // The shade takes the place of the style's selection, so the selected flag is cleared to keep
    // the style from painting over it. The earlier copy in `selected` still decides the text
    // colours.
    if (m_patternBackground && selected) {
        const QColor highlight = opt.palette.color(QPalette::Highlight);
        QLinearGradient shade(opt.rect.topLeft(), opt.rect.bottomLeft());
        shade.setColorAt(0, highlight.lighter(125));
        shade.setColorAt(1, highlight);
        painter->fillRect(opt.rect, shade);
        opt.state &= ~QStyle::State_Selected;
    }
    // Drawn before the style's part, so that the image lies on top. The radius is half the height,
    // which makes the ends round: a cell 20 high gets a pill of 18 with a radius of 9.
    if (index.data(BezierBackgroundRole).toBool() && !selected) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(opt.palette.color(QPalette::Highlight).lighter(160));
        const QRectF pill = QRectF(opt.rect).adjusted(1.5, 1, -1.5, -1);
        painter->drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
        painter->restore();
    }
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    // Drawn after the style, so that its background cannot hide the line.
    if (index.data(NeedsLineRole).toBool()) {
        painter->save();
        painter->setPen(opt.palette.color(QPalette::Mid));
        const int y = opt.rect.center().y();
        painter->drawLine(opt.rect.left() + 4, y, opt.rect.right() - 4, y);
        painter->restore();
    }

    // The style places the text after the image; it runs to the cell's right edge.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    QRect textRect = opt.rect.adjusted(0, 0, -margin, 0);
    textRect.setLeft(style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget).left());
    const QPalette::ColorGroup group = opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    const QVariant ownColor = index.data(Qt::ForegroundRole);
    // The model's own colour counts in unselected cells alone; a selected one keeps the palette's
    // highlighted text colour.
    const QColor textColor = !selected && ownColor.canConvert<QColor>() && ownColor.value<QColor>().isValid()
                                 ? ownColor.value<QColor>()
                                 : opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);

    painter->save();
    painter->setFont(opt.font);
    const QFontMetrics metrics(opt.font);
    if (!parts.secondary.isEmpty()) {
        // The second part is served first and may take the whole width; the main text gets the
        // rest. In a text area from 0 to 99, a second part 30 wide covers 70 to 99 and the main
        // text ends at 64.
        const int width = std::min(metrics.horizontalAdvance(parts.secondary), textRect.width());
        const QRect secondaryRect(textRect.right() - width + 1, textRect.top(), width, textRect.height());
        painter->setPen(selected ? textColor : opt.palette.color(group, QPalette::PlaceholderText));
        painter->drawText(secondaryRect, Qt::AlignRight | Qt::AlignVCenter, parts.secondary);
        textRect.setRight(secondaryRect.left() - Gap);
    }
    painter->setPen(textColor);
    // When the second part fills the cell, the remaining width is negative, so it is raised to 0
    // before the main text is elided.
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                      metrics.elidedText(parts.main, opt.textElideMode, std::max(0, textRect.width())));
    painter->restore();
}

QSize QTKImageTextCell::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const Parts parts = splitText(opt.text);
    // The style measures the main part alone, so the marker adds no width; the second part is
    // added below in the cell's font.
    opt.text = parts.main;
    const QWidget *widget = opt.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    QSize size = style->sizeFromContents(QStyle::CT_ItemViewItem, &opt, QSize(), widget);
    if (!parts.secondary.isEmpty())
        size.rwidth() += Gap + QFontMetrics(opt.font).horizontalAdvance(parts.secondary);
    // A row height the model asks for wins.
    if (const QSize hint = index.data(Qt::SizeHintRole).toSize(); hint.height() > 0)
        size.setHeight(hint.height());
    return size;
}
