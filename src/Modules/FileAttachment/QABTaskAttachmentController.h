/*
 * Declares the hooks that fit the shared pane to tasks: which owners it takes, which views it
 * reloads, its wording and the background behind its preview.
 */
#pragma once

#include "Modules/FileAttachment/QABAttachmentPane.h"

// The attachments of the task selected in the tasks mode.
class QABTaskAttachmentController : public QABAttachmentPane
{
    Q_OBJECT

public:
    using QABAttachmentPane::QABAttachmentPane;

protected:
    bool acceptsOwner(const AttachmentOwner &owner) const override;
    void refreshOwnerViews() override;
    QString openPanelTitle() const override;
    QString openPanelMessage() const override;
    QString ownerName() const override;
    QString disabledPreviewTitle() const override;
    // The contact pane answers true here, so the two panes differ on this point.
    bool titlesLargeTextFiles() const override { return false; }
    QTKBorderView *makePreviewBackground(QTKFilePreview *preview) override;
};
