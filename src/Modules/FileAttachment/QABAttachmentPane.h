#pragma once

#include "Kits/QuillToolKit/QTKFilePreviewDelegateProtocol.h"
#include "Kits/QuillToolKit/QTKSplitViewDelegate.h"
#include "Modules/FileAttachment/QABAttachmentManager.h"

#include <QDateTime>

#include <functional>
#include <optional>

class QAction;
class QMenu;
class QToolButton;
class QTKBorderView;
class QTKFilePreview;
class QTKImage;
class QTKPopUpButton;
class QTKSLOutlineView;
class QTKSplitView;

// What the attachment panes of contacts and tasks share: a button bar, the attachment list and
// a preview of the selected attachment side by side. Every change of the list is saved at once
// and the owner's other views are told. The subclasses say which owners they take, whom they
// tell and their texts.
class QABAttachmentPane : public QABAttachmentManager,
                          public virtual AttachmentPane,
                          public QTKFilePreviewDelegateProtocol,
                          public QTKSplitViewDelegate
{
    Q_OBJECT

public:
    // The open panel: the paths chosen, or nothing when the user cancelled. Tests replace it.
    using OpenPanel = std::function<std::optional<QStringList>(QWidget *window, const QString &title,
                                                               const QString &message)>;
    static void setOpenPanel(OpenPanel panel); // an empty one restores the file dialog

    static constexpr qint64 LargestRenderedText = 999999;

    explicit QABAttachmentPane(QObject *parent = nullptr);
    ~QABAttachmentPane() override;

    // AttachmentPane
    QWidget *filesAttachmentView() override;
    void setOwner(const AttachmentOwner &owner) override;

    void addFileButtonActivated();
    void removeFileButtonActivated();
    void addURL() override;
    void addURLOK() override;
    void outlineViewDeleteItems(const QModelIndexList &items) override;
    bool outlineViewAcceptDrop(const QMimeData *data) override;
    bool outlineViewShouldSelectItem(const QModelIndex &item) const override;
    // The header row is drawn as a source-list heading, without image.
    QVariant data(const QModelIndex &index, int role) const override;
    void outlineViewSelectionDidChange();
    bool validateMenuItem(QAction *item);
    double splitViewConstrainSplitPositionOfSubviewAt(QTKSplitView *splitView, double proposedPosition, int) override;

    // QTKFilePreviewDelegateProtocol
    bool canDragFiles() override { return hasOwner(); }
    void appendFilesFromDraggingInfo(const QMimeData *data) override;
    void imagePreviewForPath(const QImage &image, const QString &path) override;
    void imagePreviewForURL(const QImage &image, const QString &address) override;

    // The pane's parts.
    QTKSLOutlineView *filesOutlineView() const { return m_filesOutlineView; }
    QTKFilePreview *previewView() const { return m_previewView; }
    QTKPopUpButton *addFileButton() const { return m_addFileButton; }
    QToolButton *removeFileButton() const { return m_removeFileButton; }
    QTKPopUpButton *actionsFileButton() const { return m_actionsFileButton; }
    QTKSplitView *docSplitView() const { return m_docSplitView; }
    QTKImage *imagePreview() const { return m_imagePreview; }
    QAction *revealMenuItem() const { return m_revealItem; }
    QAction *sendMenuItem() const { return m_sendItem; }
    QAction *addFileMenuItem() const { return m_addFileItem; }
    QAction *addURLMenuItem() const { return m_addURLItem; }
    bool removeButtonActive() const { return m_removeActive; }

    // Whether the user was told in this run that attachments cannot be saved.
    static bool toldSaveFailure();

protected:
    virtual bool acceptsOwner(const AttachmentOwner &owner) const = 0;
    // The owner's other views show the list again.
    virtual void refreshOwnerViews() = 0;
    virtual QString openPanelTitle() const = 0;
    virtual QString openPanelMessage() const = 0;
    virtual QString ownerName() const = 0;
    virtual QString disabledPreviewTitle() const = 0;
    // Whether a text file too large to draw shows the date it was changed under its icon.
    virtual bool titlesLargeTextFiles() const = 0;
    // The preview's background, holding the preview where it belongs.
    virtual QTKBorderView *makePreviewBackground(QTKFilePreview *preview) = 0;

    void saveFailed(const QString &reason) override;

private:
    void buildView();
    QMenu *makeMenu(const QString &hiddenFirstTitle);
    void selectLastRow();
    void expandHeader();
    void emptyPreview();
    void showWaiting();
    void showIcon(const QString &path, const QString &title);
    void setRemoveActive(bool active);
    QString selectedFile() const;
    static QString dateText(const QDateTime &date);

    QTKImage *m_imagePreview = nullptr;
    QTKSplitView *m_docSplitView = nullptr;
    QPointer<QWidget> m_filesAttachmentView;
    QTKSLOutlineView *m_filesOutlineView = nullptr;
    QTKFilePreview *m_previewView = nullptr;
    QTKPopUpButton *m_addFileButton = nullptr;
    QToolButton *m_removeFileButton = nullptr;
    QTKPopUpButton *m_actionsFileButton = nullptr;
    QMenu *m_addMenu = nullptr;
    QMenu *m_actionsMenu = nullptr;
    QAction *m_addFileItem = nullptr;
    QAction *m_addURLItem = nullptr;
    QAction *m_revealItem = nullptr;
    QAction *m_sendItem = nullptr;
    bool m_removeActive = false;
};
