#pragma once

#include "Contracts/Shell.h"
#include "Controllers/QABSourceListDelegate.h"

#include <QObject>

class QABPluginView;
class QTKOutlineView;

// The delegate of the contact source list: the selected node goes to the contact-mode frame
// ("QABContactController").
class QABContactPluginOvDelegate : public QABSourceListDelegate
{
    Q_OBJECT

public:
    explicit QABContactPluginOvDelegate(QObject *parent = nullptr);

protected:
    void selectionStep(const QFKNodePtr &node) override;
};

// The contact source list at the top left of the contacts mode: the address book's node, then
// the nodes of the sharing, iPod, phone-directory, map, print-tray and trash sources that are
// present, in that order. It rebuilds at the end of the contacts mode's start and on
// "QABContactNodeChangedNotification", keeping the selected node selected. Its view is made on
// the first pluginView(); until then loads and rebuilds change nothing.
class QABContactPluginController : public QObject, public ContactSourceList
{
    Q_OBJECT

public:
    static QABContactPluginController *sharedInstance();

    QWidget *pluginView() override;
    QTKOutlineView *contactPluginOutlineView() const { return m_contactPluginOutlineView; }
    QABContactPluginOvDelegate *treeDelegate() const { return m_treeDelegate; }

    // Both show the address book's node alone.
    void applicationIsStarting() override;
    void loadOutlineViewWithLocalPluginNode() override;
    void reloadPluginData() override;
    void reloadContactPluginNode(const QFKNodePtr &node) override;
    QFKNodePtr selectedNode() override;
    void selectPluginNode(const QFKNodePtr &node) override;

private:
    QABContactPluginController();

    QABPluginView *m_pluginView = nullptr;
    QTKOutlineView *m_contactPluginOutlineView = nullptr;
    QABContactPluginOvDelegate *m_treeDelegate = nullptr;
};
