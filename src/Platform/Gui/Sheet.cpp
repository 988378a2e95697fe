#include "Platform/Gui/Sheet.h"

#include "Platform/Log.h"

#include <QDialog>
#include <QPointer>

bool Sheet::begin(QDialog *panel, QWidget *window, EndHandler handler)
{
    if (panel->isVisible()) {
        Log::line(QStringLiteral("Sheet: panel \"%@\" is already on screen"), panel->objectName());
        return false;
    }
    const QPointer<QWidget> previousParent = panel->parentWidget();
    const Qt::WindowFlags flags = panel->windowFlags();
    QWidget *owner = window ? window->window() : nullptr;
    if (owner != previousParent)
        panel->setParent(owner, flags);

    QObject::connect(
        panel, &QDialog::finished, panel,
        [panel, previousParent, owner, flags, handler](int returnCode) {
            if (owner != previousParent)
                panel->setParent(previousParent, flags);
            // Once the click that ended the sheet has returned (see Alert::begin).
            if (handler)
                QMetaObject::invokeMethod(panel, [handler, returnCode] { handler(returnCode); }, Qt::QueuedConnection);
        },
        Qt::SingleShotConnection);
    panel->setWindowModality(owner ? Qt::WindowModal : Qt::NonModal);
    panel->show();
    // In front of its window and taking the keyboard, also when opened from a menu or a timer.
    panel->raise();
    panel->activateWindow();
    return true;
}

void Sheet::end(QDialog *panel, int returnCode)
{
    panel->done(returnCode);
}
