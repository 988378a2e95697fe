#pragma once

#include "Contracts/Shell.h"
#include "Controllers/QABSourceListDelegate.h"

#include <QObject>

class QABPluginView;
class QTKOutlineView;

// The delegate of the communications source list: counts as "%@ (%@)", no drops at all; the
// selected node empties the search and goes to the communications mode.
class QABComPluginOvDelegate : public QABSourceListDelegate
{
    Q_OBJECT

public:
    explicit QABComPluginOvDelegate(QObject *parent = nullptr);

    Qt::DropAction outlineViewValidateDropProposedItemProposedChildIndex(QTKOutlineView *, const QMimeData *, void *,
                                                                         int) const override;
    bool outlineViewAcceptDropItemChildIndex(QTKOutlineView *, const QMimeData *, void *, int) override;

protected:
    void selectionStep(const QFKNodePtr &node) override;
};

// The communications source list at the top left of the communications mode: a fixed list of
// "All Communications" followed by the five record kinds sorted by their localised names. It has
// no providers and selects no row itself. Its view is made on the first pluginView().
class QABComPluginController : public QObject, public ComSourceList
{
    Q_OBJECT

public:
    static QABComPluginController *sharedInstance();

    // The six nodes, made anew: "All Communications", then the kinds by localised name.
    static QList<QFKNodePtr> communicationNodes();

    QWidget *pluginView() override;
    QTKOutlineView *comPluginOutlineView() const { return m_comPluginOutlineView; }
    QABComPluginOvDelegate *treeDelegate() const { return m_treeDelegate; }

    // Shows six new nodes; the selection made before is lost.
    void loadOutlineViewWithLocalPluginNode() override;
    void reloadComPluginNode(const QFKNodePtr &node) override;
    QFKNodePtr selectedNode() override;
    void selectPluginNode(const QFKNodePtr &node) override;

private:
    QABComPluginController() = default;

    QABPluginView *m_pluginView = nullptr;
    QTKOutlineView *m_comPluginOutlineView = nullptr;
    QABComPluginOvDelegate *m_treeDelegate = nullptr;
};
