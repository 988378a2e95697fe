#pragma once

#include "Contracts/Shell.h"
#include "Controllers/QABSourceListDelegate.h"

#include <QObject>

class QABPluginView;
class QTKOutlineView;

// The delegate of the task source list. When the user picks a leaf, the window is titled after
// it ("Cardwell - %@"), before the selection; a selection by a rebuild leaves the title alone.
// The selected node's "Model" goes to its controller (setDataModel), and the tasks mode shows
// that controller.
class QABTaskPluginOutlineViewDelegate : public QABSourceListDelegate
{
    Q_OBJECT

public:
    explicit QABTaskPluginOutlineViewDelegate(QObject *parent = nullptr);

    bool outlineViewShouldSelectItem(void *item) const override;

protected:
    void selectionStep(const QFKNodePtr &node) override;
};

// The task source list at the top left of the tasks mode: the local tasks' node, then the nodes
// of the sharing, iPod, "QABSBModel", phone, print-tray and trash task sources that are present,
// in that order. Its view is made with it. It rebuilds on "QABTaskNodeChangedNotification",
// keeping the selected node selected.
class QABTaskPluginController : public QObject, public TaskSourceList
{
    Q_OBJECT

public:
    static QABTaskPluginController *sharedInstance();

    QWidget *pluginView() override;
    QTKOutlineView *taskPluginOutlineView() const { return m_taskPluginOutlineView; }
    QABTaskPluginOutlineViewDelegate *treeDelegate() const { return m_treeDelegate; }

    // Shows the local tasks' node alone.
    void loadOutlineViewWithLocalPluginNode() override;
    void reloadPluginData();
    void reloadTaskPluginNode(const QFKNodePtr &node) override;
    QFKNodePtr selectedNode() override;

private:
    QABTaskPluginController();

    QABTaskPluginOutlineViewDelegate *m_treeDelegate = nullptr;
    QABPluginView *m_pluginView = nullptr;
    QTKOutlineView *m_taskPluginOutlineView = nullptr;
};
