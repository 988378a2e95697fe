/*
 * Lays out HTML pages and draws them sheet by sheet on a PDF or a printer. addPage loads the
 * documents first; then writePdf or a preview draws them in one go through render, while a real
 * print runs through printPages and printNextSheet. Both ways share layOut and drawSheet, so they
 * give the same sheets. A page that fails to load leaves its error in m_status, which stops later
 * output. A job begun with start ends in finish, which reports the outcome once and deletes the
 * job, so it must live on the heap.
 */
#include "Plugins/PrintTray/PDPrintJob.h"

#include "Platform/Log.h"
#include "Platform/Strings.h"
#include "Plugins/PrintTray/PDPrintPanels.h"
#include "Plugins/PrintTray/PrintTrayCommon.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFileInfo>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QProgressDialog>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>

namespace {

// Pages are small; anything bigger is not one of ours.
constexpr qint64 MaxPageBytes = 64 * 1024 * 1024;

} // namespace

PDPrintJob::PDPrintJob(Style style, const PDPrintInfo &printInfo, QObject *parent)
    : QObject(parent)
    , m_style(style)
    , m_printInfo(printInfo)
{
}

PDPrintJob::~PDPrintJob()
{
    // A painter still open on the printer ends with it.
    m_painter.reset();
    // The dialog's parent is the window, not the job, so it would not go away with the job by
    // itself.
    delete m_progress;
}

Status PDPrintJob::addPage(const QString &path)
{
    QFile file(path);
    // The size is checked before anything is read into memory; a file of exactly MaxPageBytes
    // still passes.
    if (path.isEmpty() || file.size() > MaxPageBytes || !file.open(QIODevice::ReadOnly)) {
        // The error is kept as well as returned: a good page added later does not clear it, so a
        // job with a page lacking is not printed.
        m_status = Status::failure(Strings::format("the page %@ cannot be read", path.isEmpty() ? QStringLiteral("(none)") : path));
        return m_status;
    }
    auto document = std::make_unique<QTextDocument>();
    // The closing slash marks the path as a directory; without it, relative image and style
    // addresses would resolve one level too high.
    document->setBaseUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath() + u'/'));
    document->setHtml(QString::fromUtf8(file.readAll()));
    m_pages.push_back(std::move(document));
    return Status::success();
}

// Measures the job for one device and sets the documents' widths to match, so it must run before
// drawSheet and again for another device. The caller makes sure there is at least one page,
// because the plain style reads the first one.
PDPrintJob::Layout PDPrintJob::layOut(QPagedPaintDevice *device)
{
    Layout layout;
    layout.area = device->pageLayout().paintRect(QPageLayout::Point).size();
    // Layout is done in points and scaled up only when drawn: at 600 dots per inch the factor is
    // 600 / 72, about 8.33.
    layout.scale = device->logicalDpiX() / 72.0;
    if (m_style == Style::Cards) {
        const PDPageSetup::CardsGeometry cards =
            PDPageSetup::cardsGeometry(device->pageLayout().fullRect(QPageLayout::Point).size(),
                                       device->pageLayout().margins(QPageLayout::Point), pageCount());
        layout.area = QSizeF(cards.width, cards.height);
        for (const auto &card : m_pages)
            card->setTextWidth(cards.width);
        layout.sheets = cards.count;
    } else {
        QTextDocument *page = m_pages.front().get();
        // Giving the document a page size makes Qt break it into pages, which become the sheets.
        // This style prints the first added page only.
        page->setPageSize(layout.area);
        layout.sheets = page->pageCount();
    }
    return layout;
}

// Draws one sheet in points from the top left of the printable area. The painter's state is saved
// and restored, so the scale, clip and shift of one sheet don't add up on the next.
void PDPrintJob::drawSheet(QPainter &painter, const Layout &layout, int sheet)
{
    painter.save();
    painter.scale(layout.scale, layout.scale);
    QAbstractTextDocumentLayout::PaintContext context;
    if (m_style == Style::Cards) {
        // Each card on its own sheet, cut at the sheet's edge.
        const PDPageSetup::CardsGeometry cards{layout.area.width(), layout.area.height(), layout.sheets};
        context.clip = QRectF(QPointF(), cards.page(sheet).size());
        painter.setClipRect(context.clip);
        m_pages.at(size_t(sheet))->documentLayout()->draw(&painter, context);
    } else {
        QTextDocument *page = m_pages.front().get();
        const double height = layout.area.height();
        // Content on several sheets counts as full height, so its vertical offset is 0 and the
        // page breaks stay in place. Only a single sheet is measured down to its last block: 412
        // points of content in 612 move down by 100.
        QSizeF content(page->idealWidth() + 2 * page->documentMargin(), height);
        if (layout.sheets == 1)
            content.setHeight(page->documentLayout()->blockBoundingRect(page->lastBlock()).bottom() + page->documentMargin());
        const QPointF offset = PDPageSetup::centringOffset(content, layout.area, m_printInfo.horizontallyCentered(),
                                                           m_printInfo.verticallyCentered());
        // The clip is set before the translation, so it stays on the printable area while the
        // document moves beneath it.
        painter.setClipRect(QRectF(QPointF(), layout.area));
        // The document is one tall strip and is pulled up by the sheets already drawn: with a
        // height of 612, sheet 2 moves it up 1224 points, and context.clip names the strip from
        // 1224 to 1836.
        painter.translate(offset.x(), offset.y() - sheet * height);
        context.clip = QRectF(0, sheet * height, layout.area.width(), height);
        page->documentLayout()->draw(&painter, context);
    }
    painter.restore();
}

Status PDPrintJob::render(QPagedPaintDevice *device)
{
    if (!m_status)
        return m_status;
    if (m_pages.empty())
        return Status::failure(QStringLiteral("the job has no page"));
    const Layout layout = layOut(device);
    if (layout.area.isEmpty())
        return Status::failure(QStringLiteral("the margins leave no room on the paper"));
    QPainter painter;
    if (!painter.begin(device))
        return Status::failure(QStringLiteral("the printer cannot start"));
    for (int sheet = 0; sheet < layout.sheets; ++sheet) {
        // Beginning the painter has already opened the first sheet; a new page before it would
        // leave a blank one.
        if (sheet > 0)
            device->newPage();
        drawSheet(painter, layout, sheet);
    }
    if (!painter.end())
        return Status::failure(QStringLiteral("the printer cannot finish"));
    return Status::success();
}

Status PDPrintJob::writePdf(const QString &path)
{
    // An old file must go first, or its size could pass the check below when nothing new was
    // written.
    QFile::remove(path);
    QPdfWriter writer(path);
    writer.setCreator(QStringLiteral("Cardwell"));
    writer.setPageLayout(m_printInfo.pageLayout());
    const Status rendered = render(&writer);
    if (!rendered)
        return rendered;
    if (QFileInfo(path).size() <= 0)
        return Status::failure(Strings::format("cannot write %@", path));
    return Status::success();
}

// Makes the printer for this job and hands it to the panels, which call back into the job. The
// printer stays in m_printer because those callbacks and the later sheets still use it.
void PDPrintJob::start(Mode mode, QWidget *window)
{
    m_printer = m_printInfo.makePrinter();
    PDPrintPanels *panels = PDPrintPanels::current();
    switch (mode) {
    case Mode::Panels:
        panels->runPrintPanel(m_printer.get(), window, [this, window](bool confirmed) {
            if (confirmed)
                printPages(window);
            else
                finish(false);
        });
        break;
    case Mode::Spool:
        panels->willSpool(m_printer.get());
        printPages(window);
        break;
    case Mode::Preview:
        panels->runPreview(
            m_printer.get(), window,
            [this](QPrinter *printer) {
                // The preview passes the printer to draw on, and each call lays the pages out
                // again for it. A failure here is only logged.
                if (const Status drawn = render(printer); !drawn)
                    Log::line(QStringLiteral("PDPrintJob: the preview cannot be drawn: %@"), drawn.error());
            },
            [this] { finish(true); });
        break;
    }
}

// Opens the painter once for the whole job. Short jobs are printed before this returns; longer
// ones go one sheet per turn of the event loop, so the window can repaint and Cancel can be
// pressed.
void PDPrintJob::printPages(QWidget *window)
{
    if (!m_status || m_pages.empty()) {
        Log::line(QStringLiteral("PDPrintJob: nothing is printed: %@"), m_status ? QStringLiteral("the job has no page") : m_status.error());
        finish(false);
        return;
    }
    m_layout = layOut(m_printer.get());
    m_painter = std::make_unique<QPainter>();
    if (m_layout.area.isEmpty() || !m_painter->begin(m_printer.get())) {
        Log::line(QStringLiteral("PDPrintJob: the printer %@ cannot start"), m_printer->printerName());
        finish(false);
        return;
    }
    m_nextSheet = 0;
    if (m_layout.sheets <= LongJobSheets) {
        // The loop also stops on m_finished, which finish sets after the last sheet or a failure.
        while (m_nextSheet < m_layout.sheets && !m_finished)
            printNextSheet();
        return;
    }
    // Qt's printing shows no progress of its own: this one shows it page by page.
    m_progress = new QProgressDialog(PrintTray::pdString("Printing..."), PrintTray::pdString("Cancel"), 0, m_layout.sheets, window);
    m_progress->setObjectName(QStringLiteral("printTrayProgress"));
    m_progress->setWindowTitle(m_progress->labelText());
    m_progress->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    // Left on, these would hide and reset the dialog when the last value is reached, before finish
    // has closed the job.
    m_progress->setAutoClose(false);
    m_progress->setAutoReset(false);
    m_progress->setMinimumDuration(0);
    connect(m_progress, &QProgressDialog::canceled, this, [this] {
        m_printer->abort();
        finish(false);
    });
    m_progress->show();
    QTimer::singleShot(0, this, &PDPrintJob::printNextSheet);
}

void PDPrintJob::printNextSheet()
{
    // A timer set before a cancel may still fire afterwards, when the painter has already ended.
    if (m_finished)
        return;
    if (m_progress && m_progress->wasCanceled()) {
        m_printer->abort();
        finish(false);
        return;
    }
    if (m_nextSheet > 0)
        m_printer->newPage();
    drawSheet(*m_painter, m_layout, m_nextSheet);
    ++m_nextSheet;
    if (m_progress)
        m_progress->setValue(m_nextSheet);
    emit sheetPrinted(m_nextSheet);
    if (m_finished)
        return;
    if (m_nextSheet < m_layout.sheets) {
        if (m_progress)
            QTimer::singleShot(0, this, &PDPrintJob::printNextSheet);
        return;
    }
    // The painter is ended here rather than in finish, because its result decides whether the job
    // succeeded.
    const bool ended = m_painter->end();
    if (!ended)
        Log::line(QStringLiteral("PDPrintJob: the printer %@ cannot finish the job"), m_printer->printerName());
    finish(ended);
}

// Every path may call this, but only the first call counts, so finished is emitted once.
void PDPrintJob::finish(bool success)
{
    if (m_finished)
        return;
    m_finished = true;
    if (m_progress) {
        // Closing a QProgressDialog emits canceled, which would abort the printer after a good job
        // if it were still connected.
        disconnect(m_progress, &QProgressDialog::canceled, this, nullptr);
        m_progress->close();
        m_progress->deleteLater();
    }
    if (m_painter && m_painter->isActive())
        m_painter->end();
    emit finished(success);
    // Deletion waits for the event loop, since callers such as printNextSheet are still running in
    // this object.
    deleteLater();
}
