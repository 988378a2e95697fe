/*
 * Holds the contacts mode's rules as plain functions that keep no state, so each result depends on
 * the arguments and the header's constants.
 */
#include "Plugins/AddressBook/Controllers/ContactModeLayout.h"

#include "Kits/QuillToolKit/QTKImage.h"

#include <cmath>

namespace ContactModeLayout {

double constrainedTablePaneHeight(double proposed, double height)
{
    if (proposed < MinimumTablePaneHeight)
        return MinimumTablePaneHeight;
    // In a view 500 high, 420 is past 400 and gives 500, which leaves the lower pane nothing;
    // exactly 400 is kept.
    if (proposed > height - LowerPaneMargin)
        return height;
    return proposed;
}

double startTablePaneHeight(qint64 stored, double windowHeight, double pixelsPerPoint)
{
    // For a window 600 high, 449 is taken and 450 is not. A stored height is returned unscaled;
    // only the default is converted, 200 points at 1.5 giving 300.
    if (stored > 0 && double(stored) < windowHeight - StartWindowMargin)
        return double(stored);
    return std::round(DefaultTablePaneHeight * pixelsPerPoint);
}

QString tabIdentifier(LowerTab tab)
{
    switch (tab) {
    case LowerTab::Tasks:
        return QStringLiteral("QABTaskForContactController");
    case LowerTab::Communications:
        return QStringLiteral("ComCenter");
    case LowerTab::Attachments:
        return QStringLiteral("QABContactAttachmentController");
    case LowerTab::Map:
        return QStringLiteral("Map");
    }
    return {};
}

LowerTab tabForIdentifier(const QString &identifier)
{
    if (identifier.isEmpty())
        return LowerTab::Tasks;
    // Compares with tabIdentifier's own results, so the two directions cannot drift apart; a new
    // tab must join this list.
    for (LowerTab tab : {LowerTab::Tasks, LowerTab::Communications, LowerTab::Attachments, LowerTab::Map}) {
        if (identifier == tabIdentifier(tab))
            return tab;
    }
    return LowerTab::Attachments;
}

int sortingOrderForIndicator(const QString &indicatorName)
{
    return indicatorName.contains(QLatin1String("Descending")) ? 1 : -1;
}

QString indicatorForSortingOrder(int order)
{
    return order == 1 ? QTKImage::arrowDownImage() : QTKImage::arrowUpImage();
}

} // namespace ContactModeLayout
