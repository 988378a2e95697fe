#pragma once

#include "Contracts/Categories.h"

#include <QAbstractItemModel>
#include <QMap>
#include <QDialog>
#include <QPointer>
#include <QTreeView>

class QLabel;
class QMenu;
class QMimeData;
class QPushButton;
class QTKCompletionTextField;
class QTreeView;

// One owner's attachment list (a contact's or a task's) while it is shown or edited, and the
// item model of its outline: one header row per category ("All Attachments" only), the
// attachments under it. It takes drops and web addresses, opens, reveals and mails attachments,
// and writes the list back to the store ("QABAttachmentModel") with save().
class QABAttachmentManager : public QAbstractItemModel, public virtual AttachmentList
{
    Q_OBJECT

public:
    static const QString AllAttachments; // "All Attachments"
    static const QString AllCategories;  // "All Categories"
    static const QString URLColumn;      // "URL"
    // Drags of contacts, tasks and vCards are never taken as attachments.
    static const QStringList RefusedDragTypes;

    explicit QABAttachmentManager(QObject *parent = nullptr);
    ~QABAttachmentManager() override;

    // AttachmentList
    void setOwner(const AttachmentOwner &owner) override;
    AttachmentOwner owner() const override { return m_owner; }
    void load() override;
    void flush() override;
    void save() override;
    void addAttachedFile(const QString &file) override;
    void removeAttachedFile(const QString &file) override;
    QStringList attachedFiles() const override;
    bool attachedFileIsURL(const QString &file) const override { return isURL(file); }
    QString displayNameForFile(const QString &file) const override;
    bool fileExists(const QString &file) const override;
    QIcon imageForFile(const QString &file) const override;
    QAbstractItemModel *outlineModel() override { return this; }

    bool hasOwner() const { return !std::holds_alternative<std::monostate>(m_owner); }
    QStringList attachedFilesForCategory(const QString &name) const;
    // "All Attachments" is refused with a beep.
    void removeCategory(const QString &name);

    static bool isURL(const QString &file) { return file.contains(QLatin1String("://")); }
    // The row text: the name, then "<!--NB-->" and the size in KB or MB when above 0 bytes.
    static QString displayTextForFile(const QString &displayName, qint64 bytes);
    // The size the file system gives (following links); 0 for a web address or nothing there.
    static qint64 sizeOfFile(const QString &file);
    // An image of the program's own, by icon-theme name first.
    static QIcon namedImage(const QString &themeName, const QString &bundledName);

    // The outline shown over this model: reloads, scrolls and the context menu go to it.
    void setOutlineView(QTreeView *view);
    QTreeView *outlineView() const { return m_outlineView; }
    QModelIndex headerIndex() const { return index(0, 0); }
    void reloadData();
    bool isCategory(const QModelIndex &index) const { return index.isValid() && index.internalId() == 0; }
    // The attachment of an index; empty for a category row.
    QString fileForIndex(const QModelIndex &index) const;
    QModelIndexList selectedIndexes() const;

    // What the outline asks.
    virtual void outlineViewActivatedItems(const QModelIndexList &items);
    virtual void outlineViewDeleteItems(const QModelIndexList &items);
    virtual bool outlineViewShouldSelectItem(const QModelIndex &item) const;
    bool outlineViewValidateDrop(const QMimeData *data) const;
    virtual bool outlineViewAcceptDrop(const QMimeData *data);
    // A new context menu for the selection (the caller owns it).
    QMenu *outlineViewMenu();

    // Actions.
    void revealAttachmentsInFinder(const QString &path);
    void sendEmailActivated(const QString &path);
    virtual void addURL();
    virtual void addURLOK();
    void addURLCancel();
    void launchURLActivated();

    // The add-URL sheet, made on first use.
    QDialog *addURLSheetPanel() const { return m_addURLSheetPanel; }
    QTKCompletionTextField *addURLSheetTextField() const { return m_addURLSheetTextField; }
    QLabel *addURLSheetTitle() const { return m_addURLSheetTitle; }

    // The item model.
    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QStringList mimeTypes() const override;
    Qt::DropActions supportedDropActions() const override;
    bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                         const QModelIndex &parent) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;

protected:
    // The store could not write its file (it has logged why).
    virtual void saveFailed(const QString &reason);
    // Tells the user why something could not be done, on the outline's window.
    void tellUser(const QString &title, const QString &reason) const;
    QWidget *window() const;
    void scrollToLastAttachment();

private:
    void loadAttachmentInterface();
    QStringList categories() const { return m_categoriesToPathes.value(AllCategories); }

    AttachmentOwner m_owner;
    QMap<QString, QStringList> m_categoriesToPathes;
    QPointer<QTreeView> m_outlineView;

    QPointer<QDialog> m_addURLSheetPanel; // a sheet still open goes with its window
    QPushButton *m_addURLSheetOKButton = nullptr;
    QPushButton *m_addURLSheetCancelButton = nullptr;
    QTKCompletionTextField *m_addURLSheetTextField = nullptr;
    QLabel *m_addURLSheetTitle = nullptr;
};
