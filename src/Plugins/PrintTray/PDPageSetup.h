#pragma once

#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <memory>

class QPrinter;

// The rules of the trays' page set-up, free of widgets and printers. Sizes are in points.
namespace PDPageSetup {

// A saved margin in points: "cm" is the value widened to double times 28.3464566929, "inches"
// the value times 72 in single precision, any other unit the value itself.
double marginInPoints(const QString &unit, float value);

// The paper of an identifier of the pane's paper table ("na-letter" …); US Letter for one the
// table lacks.
QPageSize pageSizeForPaperID(const QString &paperID);

// A Cards job: each card is `width` × `height` (the paper inside its margins), card i at
// (0, i × height) of a container `count` × `height` high, and printed alone on sheet i.
struct CardsGeometry
{
    double width = 0;
    double height = 0;
    int count = 0;

    QRectF container() const { return QRectF(0, 0, width, count * height); }
    QRectF page(int index) const { return QRectF(0, index * height, width, height); }
};
CardsGeometry cardsGeometry(const QSizeF &paper, const QMarginsF &margins, int count);

// Where content of `content` size starts in an area of `area` size: moved to the middle in each
// direction that is centred and has room to spare.
QPointF centringOffset(const QSizeF &content, const QSizeF &area, bool horizontally, bool vertically);

// How the instant print of a drop runs, by the action index and the set-up printer's name (empty
// when no printer is set up): 0 a preview, 1 with the print panel when no printer is set up,
// otherwise spooled at once.
enum class InstantPrint { Preview, SpoolWithPanels, Spool };
InstantPrint instantPrintMode(qint64 actionIndex, const QString &printerName);

} // namespace PDPageSetup

// A tray's own page set-up: the page layout (paper, orientation, margins, in points), the two
// centrings and the printer it prints on (the system's default when set up; empty for none).
class PDPrintInfo
{
public:
    // Without a saved set-up ("DefaultPaperIndex"): portrait, the system's default paper
    // ("DefaultPaperID", else "na-letter"), no centring and the default margins (72 points left
    // and right, 90 top and bottom). With one, the saved set-up (update).
    void setup();
    // Applies the saved set-up: orientation, the paper at the saved index of the pane's table
    // (an index outside it keeps the paper), the centrings and the four margins, each on its
    // side. Nothing before setup.
    void update();
    bool isSetUp() const { return m_setUp; }

    const QPageLayout &pageLayout() const { return m_layout; }
    bool horizontallyCentered() const { return m_horizontallyCentered; }
    bool verticallyCentered() const { return m_verticallyCentered; }
    QString printerName() const { return m_printerName; }
    void setPrinterName(const QString &name) { m_printerName = name; }

    // A printer of this set-up, for one job.
    std::unique_ptr<QPrinter> makePrinter() const;

private:
    QPageLayout m_layout;
    bool m_horizontallyCentered = false;
    bool m_verticallyCentered = false;
    QString m_printerName;
    bool m_setUp = false;
};
