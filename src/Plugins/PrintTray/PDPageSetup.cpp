/*
 * Turns the saved page set-up into a Qt page layout and then into printers, working in points
 * throughout. The free functions do the arithmetic and take all they need as arguments.
 * PDPrintInfo reads the defaults: setup lays the base and calls update when a set-up was saved,
 * and makePrinter applies the result to a new printer for each job.
 */
#include "Plugins/PrintTray/PDPageSetup.h"

#include "Platform/UserDefaults.h"
#include "Plugins/PrintTray/QABPDPrefController.h"
#include "Platform/StandardDefaults.h"

#include <QHash>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>

namespace PDPageSetup {

double marginInPoints(const QString &unit, float value)
{
    if (unit == QLatin1String("cm"))
        return double(value) * 28.3464566929;
    // The product is formed in single precision and widened afterwards: 1.25 inches give 90
    // points.
    if (unit == QLatin1String("inches"))
        return double(value * 72.0f);
    return double(value);
}

QPageSize pageSizeForPaperID(const QString &paperID)
{
    // Identifiers are matched with their case, so "Executive" is found but "executive" falls back
    // to Letter.
    static const QHash<QString, QPageSize::PageSizeId> sizes = {
        {QStringLiteral("na-letter"), QPageSize::Letter}, {QStringLiteral("na-legal"), QPageSize::Legal},
        {QStringLiteral("iso-a4"), QPageSize::A4},        {QStringLiteral("iso-a5"), QPageSize::A5},
        {QStringLiteral("folio"), QPageSize::Folio},      {QStringLiteral("ledger"), QPageSize::Ledger},
        {QStringLiteral("tabloid"), QPageSize::Tabloid},  {QStringLiteral("Executive"), QPageSize::ExecutiveStandard},
    };
    return QPageSize(sizes.value(paperID, QPageSize::Letter));
}

CardsGeometry cardsGeometry(const QSizeF &paper, const QMarginsF &margins, int count)
{
    CardsGeometry geometry;
    // Margins wider than the paper give 0, not a negative size. Letter paper, 612 × 792, with
    // margins of 72 at the sides and 90 at top and bottom leaves cards of 468 × 612.
    geometry.width = std::max(0.0, paper.width() - margins.left() - margins.right());
    geometry.height = std::max(0.0, paper.height() - margins.top() - margins.bottom());
    geometry.count = std::max(0, count);
    return geometry;
}

QPointF centringOffset(const QSizeF &content, const QSizeF &area, bool horizontally, bool vertically)
{
    // Half the spare room goes before the content: 300 points in 468 start at 84. Content larger
    // than the area starts at 0, so its beginning is not pushed off the sheet.
    const double x = horizontally ? std::max(0.0, (area.width() - content.width()) / 2) : 0.0;
    const double y = vertically ? std::max(0.0, (area.height() - content.height()) / 2) : 0.0;
    return QPointF(x, y);
}

InstantPrint instantPrintMode(qint64 actionIndex, const QString &printerName)
{
    if (actionIndex == 0)
        return InstantPrint::Preview;
    // Only action 1 looks at the printer's name; an index such as 2 spools even when the name is
    // empty.
    return actionIndex == 1 && printerName.isEmpty() ? InstantPrint::SpoolWithPanels : InstantPrint::Spool;
}

} // namespace PDPageSetup

namespace {

// The margins of a set-up the pane never saved.
const QMarginsF DefaultMargins(72, 90, 72, 90);

} // namespace

void PDPrintInfo::setup()
{
    // Set before update is called, since update returns at once while this is false.
    m_setUp = true;
    m_printerName = QPrinterInfo::defaultPrinterName();
    if (defaults()->objectForKey(QStringLiteral("DefaultPaperIndex")).isValid()) {
        // Letter is only the starting paper here; update replaces it when the saved index is in
        // the table.
        m_layout = QPageLayout(PDPageSetup::pageSizeForPaperID(QStringLiteral("na-letter")), QPageLayout::Portrait,
                               DefaultMargins, QPageLayout::Point);
        update();
        return;
    }
    const QString paperID = defaults()->stringForKey(QStringLiteral("DefaultPaperID"));
    m_layout = QPageLayout(PDPageSetup::pageSizeForPaperID(paperID.isEmpty() ? QStringLiteral("na-letter") : paperID),
                           QPageLayout::Portrait, DefaultMargins, QPageLayout::Point);
    m_horizontallyCentered = false;
    m_verticallyCentered = false;
}

void PDPrintInfo::update()
{
    // The defaults are left unread until setup has given the layout a paper and margins to build
    // on.
    if (!m_setUp)
        return;
    m_layout.setOrientation(defaults()->boolForKey(QStringLiteral("DefaultPaperOrientation")) ? QPageLayout::Landscape
                                                                                                : QPageLayout::Portrait);
    // A negative index means no usable choice, and the layout keeps the paper it has.
    const int index = QABPDPrefController::storedPaperIndex();
    if (index >= 0) {
        const QString name = QABPDPrefController::paperNames().at(index);
        m_layout.setPageSize(PDPageSetup::pageSizeForPaperID(QABPDPrefController::paperDictionary().value(name).toString()));
    }
    m_verticallyCentered = defaults()->boolForKey(QStringLiteral("PrintVerticallyCentered"));
    m_horizontallyCentered = defaults()->boolForKey(QStringLiteral("PrintHorizontallyCentered"));
    // Each side is stored under its own pair of keys, such as "LeftMarginUnit" and
    // "LeftMarginValue", so the four sides may use different units.
    auto margin = [](const char *side) {
        const QString prefix = QLatin1String(side);
        return PDPageSetup::marginInPoints(defaults()->stringForKey(prefix + QStringLiteral("MarginUnit")),
                                           float(defaults()->doubleForKey(prefix + QStringLiteral("MarginValue"))));
    };
    // Margins that leave no room on the paper are refused by the layout, which keeps its own.
    m_layout.setMinimumMargins(QMarginsF());
    m_layout.setMargins(QMarginsF(margin("Left"), margin("Top"), margin("Right"), margin("Bottom")));
}

std::unique_ptr<QPrinter> PDPrintInfo::makePrinter() const
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // The printer is chosen before the layout is set, so that the layout is applied to the device
    // that will print. Without a name QPrinter keeps its own choice.
    if (!m_printerName.isEmpty())
        printer->setPrinterName(m_printerName);
    printer->setPageLayout(m_layout);
    return printer;
}
