#pragma once

#include <functional>

class QPrinter;
class QWidget;

// Where the trays meet the system's printing: the print panel, a job without panels and the
// preview window. Tests put their own in, which confirm or cancel and print to PDF files.
class PDPrintPanels
{
public:
    virtual ~PDPrintPanels() = default;

    // The print panel, window-modal on `window`; `done(true)` once the user confirmed, with
    // `printer` set up as chosen, `done(false)` when cancelled. Never blocks.
    virtual void runPrintPanel(QPrinter *printer, QWidget *window, std::function<void(bool confirmed)> done) = 0;
    // A job without panels is about to print on `printer`.
    virtual void willSpool(QPrinter *printer) = 0;
    // The system's preview of a job, window-modal on `window` (a free window without one), which
    // asks `paint` for the pages as often as it needs; `closed` once it has gone. Never blocks.
    virtual void runPreview(QPrinter *printer, QWidget *window, std::function<void(QPrinter *)> paint,
                            std::function<void()> closed) = 0;

    // The panels the trays use: the system's unless others were set.
    static PDPrintPanels *current();
    // Null puts the system's back.
    static void setCurrent(PDPrintPanels *panels);
};
