#pragma once

#include "Contracts/ContractTypes.h"
#include "Kits/QuillToolKit/QTKOutlineViewTreeDelegate.h"

#include <QColor>
#include <QDir>
#include <QList>
#include <QMimeData>
#include <QPixmap>

class QABAddressBookGroupController;
class QMenu;

// The data source and delegate of the group outline: the rows' texts, icons with the category
// dot, colours, highlight and separator line; what a selection does to the buttons, the search
// field and the contacts shown; drags and drops, handed to the class a node names under
// "Controller"; and the vCard file of a group dragged out.
class QABGroupOvDelegate : public QTKOutlineViewTreeDelegate
{
    Q_OBJECT

public:
    explicit QABGroupOvDelegate(QABAddressBookGroupController *controller, QObject *parent = nullptr);

    void setGroupArray(const QList<QFKNodePtr> &roots) { groupArray = roots; }
    const QList<QFKNodePtr> &roots() const { return groupArray; }
    void setImportedGroup(bool imported) { importedGroupFlag = imported; }
    bool importedGroup() const { return importedGroupFlag; }
    void setPopupMenu(QMenu *menu) { m_popupMenu = menu; }
    QMenu *popupMenu() const { return m_popupMenu; }

    // The tree.
    int outlineViewNumberOfChildrenOfItem(void *item) const override;
    void *outlineViewChildOfItem(int index, void *item) const override;
    void *outlineViewParentOfItem(void *item) const override;
    bool outlineViewIsItemExpandable(void *item) const override;
    // The row text: "Name", or "Name<!--NB-->Number" while "ShowItems" is on; none for the
    // separator and for any column but "GROUP_NAME".
    QVariant outlineViewObjectValueForTableColumnByItem(const QString &columnIdentifier, void *item) const override;
    QIcon outlineViewImageForItem(void *item) const override;
    QFont outlineViewFontForItem(void *item) const override;
    bool outlineViewShouldSelectItem(void *item) const override;
    void outlineViewSelectionDidChange() override;
    Qt::DropAction outlineViewValidateDropProposedItemProposedChildIndex(QTKOutlineView *outlineView,
                                                                         const QMimeData *info, void *item,
                                                                         int index) const override;
    bool outlineViewAcceptDropItemChildIndex(QTKOutlineView *outlineView, const QMimeData *info, void *item,
                                             int index) override;
    // Drag out: the last node's "Controller" writes the data; none (no drag) when it is absent.
    QMimeData *outlineViewWriteItems(const QList<QFKNodePtr> &items) const;
    // The delete key: the group controller's removal, whatever the rows.
    void outlineViewDeleteItems();
    // The double action: edits the group of the row, for a node with a "UID" but "Last Import".
    void doubleClick(const QFKNode *node);

    // The row's look.
    QColor textColorForNode(const QFKNode &node) const;
    QPixmap iconForNode(const QFKNode &node) const;
    // The row image (a QIcon, QImage or QPixmap) with the category dot of `color` in its lower
    // right corner, from the shared icon cache; the image itself for an invalid colour.
    static QPixmap labelOnGroupWithImage(const QColor &color, const QVariant &image);
    static QPixmap labelOnEntGroup(const QColor &color);

    // The group's vCard file for a folder: the members' cards, one after the other, written as
    // UTF-8 and atomically into "vcards.vcf", or "vcards_<n>.vcf" with the first n from 1 free.
    // The file name; empty, and nothing written, for a node whose "UID" is not a group's.
    static QString writePromisedFile(const QString &uid, const QDir &folder);
    static QString promisedFileName(const QDir &folder);

    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::DropActions supportedDragActions() const override;

private:
    static QFKNode *node(void *item) { return static_cast<QFKNode *>(item); }
    QFKNodePtr sharedNode(void *item) const;
    QFKNodePtr nodeAtSelectedRow() const;
    bool isEnterpriseNode(const QFKNode &node) const;

    QABAddressBookGroupController *m_controller;
    QList<QFKNodePtr> groupArray;
    bool importedGroupFlag = false;
    QMenu *m_popupMenu = nullptr;
};

// The data of a dragged group: the group's id under "QABUIDGroup", and its vCard file as a file
// URL, written into the drag folder only when the drop target asks for the URLs.
class QABGroupDragData : public QMimeData
{
    Q_OBJECT

public:
    QABGroupDragData(const QString &uid, const QString &folder);

    QStringList formats() const override;
    bool hasFormat(const QString &mimeType) const override;

protected:
    QVariant retrieveData(const QString &mimeType, QMetaType type) const override;

private:
    QString m_uid;
    QString m_folder;
    mutable QString m_written; // the file, once written
};
