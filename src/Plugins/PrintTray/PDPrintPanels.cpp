/*
 * Opens Qt's print dialog and preview window for the trays and holds the choice of which panels
 * are in use. Both windows open without blocking and delete themselves on close, so a caller goes
 * on at once and learns the outcome from its callbacks.
 */
#include "Plugins/PrintTray/PDPrintPanels.h"

#include "Plugins/PrintTray/PrintTrayCommon.h"

#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace {

// Qt's print dialog and preview window.
class SystemPrintPanels : public PDPrintPanels
{
public:
    void runPrintPanel(QPrinter *printer, QWidget *window, std::function<void(bool)> done) override
    {
        auto *dialog = new QPrintDialog(printer, window);
        dialog->setObjectName(QStringLiteral("printTrayPrintPanel"));
        dialog->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // A dialog emits `finished` whether it was accepted or rejected, so a cancelled panel
        // reaches `done` as false.
        QObject::connect(dialog, &QDialog::finished, dialog,
                         [done = std::move(done)](int result) { done(result == QDialog::Accepted); });
        dialog->open();
    }

    void willSpool(QPrinter *) override {}

    void runPreview(QPrinter *printer, QWidget *window, std::function<void(QPrinter *)> paint,
                    std::function<void()> closed) override
    {
        auto *dialog = new QPrintPreviewDialog(printer, window);
        dialog->setObjectName(QStringLiteral("printTrayPreview"));
        dialog->setWindowTitle(PrintTray::pdString("Print Tray"));
        dialog->setWindowModality(window ? Qt::WindowModal : Qt::NonModal);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(dialog, &QPrintPreviewDialog::paintRequested, dialog, std::move(paint));
        // Tied to destruction and not to `finished`: by the time `closed` runs, the dialog can no
        // longer ask `paint` for pages.
        QObject::connect(dialog, &QObject::destroyed, std::move(closed));
        dialog->open();
    }
};

PDPrintPanels *&chosen()
{
    // The pointer is not owned: panels that were set must live until they are replaced or reset
    // with null.
    static PDPrintPanels *panels = nullptr;
    return panels;
}

} // namespace

PDPrintPanels *PDPrintPanels::current()
{
    static SystemPrintPanels system;
    return chosen() ? chosen() : &system;
}

void PDPrintPanels::setCurrent(PDPrintPanels *panels)
{
    chosen() = panels;
}
