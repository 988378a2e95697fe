#pragma once

#include "Kits/QuillPrefKit/QABPreferencesProtocol.h"

#include <QHash>
#include <QIcon>
#include <QList>
#include <QObject>
#include <QStringList>

class QAbstractButton;
class QStackedWidget;
class QToolBar;
class QWidget;

// The preferences window. Panes are registered in order, each with its icon-bar item; the
// overview ("Show All") lists them grouped by category, the categories in the order given,
// and the toolbar holds the panes registered as default toolbar items. Choosing a pane shows
// its view with a "Defaults" button under it. When the window calls a pane is written down in
// QABPreferencesProtocol.h.
class QPKPreferenceController : public QObject
{
    Q_OBJECT

public:
    struct Group
    {
        QString category;
        QStringList identifiers; // of the panes, in registration order
    };

    static QPKPreferenceController *sharedPreferenceController();

    explicit QPKPreferenceController(QObject *parent = nullptr);
    ~QPKPreferenceController() override;

    void setMainIconImage(const QIcon &image);
    // A pane already registered is not added again.
    void addPreferenceClientWithDefaultToolbarItem(QABPreferencesProtocol *client, bool defaultToolbarItem);
    // Categories not named here follow the named ones, in the order they first came.
    void setCategoryOrder(const QStringList &categories);

    // Opens the window on the pane last shown, or on the overview.
    void showPreferencesPanel(QObject *sender = nullptr);
    // Opens the window on that pane; a pane that is not registered changes nothing.
    void showPreferencesPanelWithClient(QABPreferencesProtocol *client);
    bool showPreferencesPanelWithIdentifier(const QString &identifier);
    void showAllPanes();
    void closePreferencesPanel();

    QWidget *window() const;
    QABPreferencesProtocol *currentClient() const { return m_current; }
    QList<QABPreferencesProtocol *> preferenceClients() const { return m_clients; }
    QStringList toolbarIdentifiers() const;
    QList<Group> iconBarGroups() const;

signals:
    // The help button of a pane with a help address was pressed.
    void helpRequested(const QUrl &url);

private:
    void select(QABPreferencesProtocol *client);
    void windowClosing();
    void fitWindow();
    QWidget *pageFor(QABPreferencesProtocol *client);
    QABPreferencesProtocol *clientWithIdentifier(const QString &identifier) const;
    void rebuildToolbar();
    void rebuildIconBar();
    void updateChrome();
    struct ClientGroup
    {
        QString category;
        QList<QABPreferencesProtocol *> clients;
    };
    QList<ClientGroup> groupedClients() const;

    QWidget *m_window;
    QToolBar *m_toolbar;
    QStackedWidget *m_stack;
    QAbstractButton *m_defaultsButton;
    QAbstractButton *m_helpButton;
    QIcon m_mainIcon;
    QList<QABPreferencesProtocol *> m_clients;
    QList<QABPreferencesProtocol *> m_toolbarClients;
    QStringList m_categoryOrder;
    QHash<QABPreferencesProtocol *, QWidget *> m_pages;
    QABPreferencesProtocol *m_current = nullptr;
};
