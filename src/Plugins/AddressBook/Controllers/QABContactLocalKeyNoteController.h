#pragma once

#include "Kits/QuillAddressBookKit/QABKContactKeyNoteController.h"

class QABContactSLOutlineViewDelegate;
class QModelIndex;

// The window of one contact, with its summary: the contact's tasks (the local task model
// "QABTaskLocalModel"), file attachments ("QABAttachmentManager") and communications
// ("QCMKRecordManager"); an absent source leaves its section out. A click on a link row, or
// Return on it, folds or unfolds its section; a double click on an entry, or Return on it,
// opens the task ("QABTaskWindowController"), the record ("QABComCenterWindowController"), or
// the file or address with the desktop, which refuses what could run.
class QABContactLocalKeyNoteController : public QABKContactKeyNoteController
{
    Q_OBJECT

public:
    QABContactLocalKeyNoteController(const QString &bundlePath, bool readOnly);
    ~QABContactLocalKeyNoteController() override;

    // Fills the summary again; every section is folded.
    void reloadSpotLightView() override;
    // Opens the entry of that node; nothing for a section, a link row or a missing file.
    void openEntry(const QFKNode *node);

    // For tests.
    QTKOutlineView *summaryOutlineView() const { return m_summaryOutlineView; }
    QWidget *summaryPlaceholderView() const { return m_summaryPlaceholderView; }
    QABContactSLOutlineViewDelegate *summaryDelegate() const;
    QFKNodePtr tasksNode() const { return m_tasksNode; }
    QFKNodePtr attachmentsNode() const { return m_attachmentsNode; }
    QFKNodePtr communicationsNode() const { return m_communicationsNode; }

protected:
    void setupSLDescriptionView() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void makeDelegate();
    void fillTasks();
    void fillAttachments();
    void fillCommunications();
    void appendLinkRow(const QFKNodePtr &section);
    void clicked(const QModelIndex &index);
};
