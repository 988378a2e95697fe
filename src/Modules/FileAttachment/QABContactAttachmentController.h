#pragma once

#include "Modules/FileAttachment/QABAttachmentPane.h"

// The attachments of the contact selected in the contacts mode, in its lower tab.
class QABContactAttachmentController : public QABAttachmentPane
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
    bool titlesLargeTextFiles() const override { return true; }
    QTKBorderView *makePreviewBackground(QTKFilePreview *preview) override;
};
