#pragma once

#include "Contracts/ContractTypes.h"
#include "Contracts/MenuValidation.h"
#include "Kits/QuillToolKit/QTKOutlineView.h"
#include "Kits/QuillToolKit/QTKOutlineViewTreeDelegate.h"
#include "Plugins/PrintTray/PDImageButton.h"

#include <QMenu>
#include <QPointer>

// What a sidebar asks of its tray.
class PrintTraySidebarOwner
{
public:
    virtual ~PrintTraySidebarOwner() = default;

    // Shows the sidebar's node: the buttons by its count, the table deselected, the search run.
    virtual void updateDisplayViewWithItem(const QFKNodePtr &node) = 0;
    virtual void clearPrintButtonActivated(QObject *sender) = 0;
    virtual void printAllButtonActivated(QObject *sender) = 0;
};

// The sidebar of a tray: one node standing for the whole tray, with its count, in an outline
// titled "Deposits" under the Clear, Print All and Preferences buttons. Selecting the node shows
// the tray's table. The buttons keep their image names as their state, as the tray's own do.
// The contact and task sidebars differ only in what their set-up names.
class PrintTraySidebar : public QTKOutlineViewTreeDelegate, public MenuValidation
{
    Q_OBJECT

public:
    static constexpr const char ColumnIdentifier[] = "GROUP_NAME";

    struct SetUp
    {
        const char *name;        // the node's "Name" and "Tooltip" (PDStrings)
        const char *controller;  // the node's "Controller"
        QIcon nodeImage;         // the node's "Image"
        QIcon rowImage;          // drawn in front of the row
        bool patternBackground;  // the name cell's shaded selection
        bool otherItemsEnabled;  // menu items other than Clear and Print All
    };

    PrintTraySidebar(PrintTraySidebarOwner *tray, SetUp setUp, QObject *parent = nullptr);
    ~PrintTraySidebar() override;

    QWidget *groupView() const { return m_groupView; }
    QTKOutlineView *groupOutlineView() const { return m_outline; }
    QFKNodePtr selectedGroupNode() const { return m_selectedGroupNode; }
    const QList<QFKNodePtr> &groupArray() const { return m_groupArray; }
    QMenu *popGroupMenu() const { return m_popGroupMenu; }

    // Makes the node, shows it and selects it, which shows the tray.
    void applicationIsStarting();
    // Writes the count into the selected node and redraws it.
    void setSelectedNodeNumber(int count);

    PDImageButton *clearPrintButton() const { return m_clearPrintButton; }
    PDImageButton *printAllButton() const { return m_printAllButton; }
    PDImageButton *printPrefButton() const { return m_printPrefButton; }
    void clearPrintButtonDisabled();
    void clearPrintButtonEnabled();
    void printAllButtonDisabled();
    void printAllButtonEnabled();
    // Clear and Print All together.
    void setClearAndPrintAllEnabled(bool enabled);

    // Clear and Print All are enabled while the node on the first row counts above 0.
    bool validateMenuItem(QFKMenuItem *item) override;

    // The outline's data.
    int outlineViewNumberOfChildrenOfItem(void *item) const override;
    void *outlineViewChildOfItem(int index, void *item) const override;
    void *outlineViewParentOfItem(void *item) const override;
    QVariant outlineViewObjectValueForTableColumnByItem(const QString &columnIdentifier, void *item) const override;
    QIcon outlineViewImageForItem(void *item) const override;
    QFont outlineViewFontForItem(void *item) const override;
    bool outlineViewShouldSelectItem(void *) const override { return true; }
    void outlineViewSelectionDidChange() override;
    QVariant data(const QModelIndex &index, int role) const override;

public slots:
    // Each does nothing while its button shows a disabled image.
    void clearPrintButtonActivated(QObject *sender);
    void printAllButtonActivated(QObject *sender);
    // Opens the preferences on the print tray pane, whatever the button shows.
    void printPrefButtonActivated(QObject *sender);

private:
    QFKNode *nodeAt(void *item) const;
    void validatePopGroupMenu();

    PrintTraySidebarOwner *m_tray;
    SetUp m_setUp;
    QList<QFKNodePtr> m_groupArray;
    QFKNodePtr m_selectedGroupNode;
    // The view belongs to whoever shows it; the sidebar lets go of it when it goes.
    QPointer<QWidget> m_groupView;
    QPointer<QTKOutlineView> m_outline;
    QPointer<PDImageButton> m_clearPrintButton;
    QPointer<PDImageButton> m_printAllButton;
    QPointer<PDImageButton> m_printPrefButton;
    QPointer<QMenu> m_popGroupMenu;
};
