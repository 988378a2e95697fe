#pragma once

#include "Platform/Expected.h"
#include "Plugins/PrintTray/PDPageSetup.h"

#include <QObject>
#include <QPointer>
#include <QProgressDialog>

#include <memory>
#include <vector>

class QPagedPaintDevice;
class QPainter;
class QPrinter;

class QTextDocument;
class QWidget;

// One print job of a tray, which owns its pages: the HTML pages the page makers wrote, read when
// added, laid out in points (a page's pixel is a point) inside the margins of the device's page
// layout. The List style prints its one page over as many sheets as it needs, moved by the
// set-up's centring; the Cards style prints each card alone on its sheet, clipped to it.
class PDPrintJob : public QObject
{
    Q_OBJECT

public:
    enum class Style { List, Cards };
    // How a started job runs: with the print panel, spooled at once, or in the system's preview.
    enum class Mode { Panels, Spool, Preview };
    // A job of more sheets prints one sheet per turn of the event loop behind a progress dialog.
    static constexpr int LongJobSheets = 20;

    PDPrintJob(Style style, const PDPrintInfo &printInfo, QObject *parent = nullptr);
    ~PDPrintJob() override;

    Style style() const { return m_style; }
    // Reads a page (List: the only one; Cards: the next card). A page that cannot be read makes
    // the job fail.
    Status addPage(const QString &path);
    int pageCount() const { return int(m_pages.size()); }

    // Draws every sheet on the device, whose page layout is the job's.
    Status render(QPagedPaintDevice *device);
    // Draws the sheets as a PDF file at `path` (written anew).
    Status writePdf(const QString &path);

    // Runs the job on its own printer (window-modal on `window` where it shows anything) through
    // the current print panels; `finished(success)` once, then the job deletes itself. A job
    // cancelled in its panel or its progress dialog reports no success.
    void start(Mode mode, QWidget *window);
    // The printer of a started job.
    QPrinter *printer() const { return m_printer.get(); }
    // The progress dialog of a long job while it prints; null otherwise.
    QProgressDialog *progressDialog() const { return m_progress; }

signals:
    void sheetPrinted(int sheet);
    void finished(bool success);

private:
    struct Layout
    {
        QSizeF area;   // inside the margins, in points
        double scale;  // device units per point
        int sheets;
    };
    Layout layOut(QPagedPaintDevice *device);
    void drawSheet(QPainter &painter, const Layout &layout, int sheet);
    void printPages(QWidget *window);
    void printNextSheet();
    void finish(bool success);

    Style m_style;
    PDPrintInfo m_printInfo;
    std::vector<std::unique_ptr<QTextDocument>> m_pages;
    Status m_status = Status::success();
    std::unique_ptr<QPrinter> m_printer;
    std::unique_ptr<QPainter> m_painter;
    Layout m_layout{};
    int m_nextSheet = 0;
    QPointer<QProgressDialog> m_progress;
    bool m_finished = false;
};
