#pragma once

#include "Contracts/ContractTypes.h"
#include "Contracts/Modes.h"
#include "Platform/DelayedPerform.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <optional>

class ComBrowserColumn;
class QABComCenterResult;
class QABComWebViewController;
class QABPluginView;
class QListView;
class ComSpinner;
class QTKSplitView;
class RecordStore;

// The communications mode: the page with the communication source list, the period calendar,
// the category and person browser above the result list, and the preview of the selected
// records. A click in the browser queries the record store 0.2 s after the last one. Neither
// column is ever without a chosen row: each is loaded with its first row chosen (column 1 "All"),
// or the one kept, and a source shown anew queries what its columns chose.
class QABComCenterController : public QObject, public ComModeController
{
    Q_OBJECT

public:
    static QABComCenterController *sharedInstance();

    QABComCenterController();
    ~QABComCenterController() override;

    // ComModeController
    QWidget *comMainView() override;
    void updateContactMainViewForPluginNode(const QFKNodePtr &node) override;
    void periodePopupButtonActivated(const QString &period) override;
    void addChatCom(QObject *sender) override;
    void addFaxCom(QObject *sender) override;
    void addMailingCom(QObject *sender) override;
    void addCallCom(QObject *sender) override;
    void searchActivated(QObject *sender) override;
    void lockSplitViews() override;
    void unlockSplitViews() override;
    bool validateMenuItem(QFKMenuItem *item) override;
    void applicationIsStarting() override;
    void applicationIsTerminating() override;

    QABComCenterResult *resultController() const { return m_resultController; }
    QABComWebViewController *comWebViewController() const { return m_comWebViewController; }
    QFKNodePtr selectedPluginNode() const { return m_selectedPluginNode; }
    // Column 1: null for "All" and "Others" at both ends, the persons between.
    const QList<QCKPersonPtr> &matchingPersonsArray() const { return m_matchingPersonsArray; }

    // The browser: the category keys of column 0, the rows selected (-1 for none).
    QStringList columnZeroLabels() const { return m_labels; }
    int selectedRowInColumn(int column) const;
    // Selects a row as a click would (a query follows 0.2 s later).
    void clickRow(int row, int column);
    // Selects a row by program: a new category resets column 1; no query runs.
    bool selectRowInColumn(int row, int column);
    QString contactsTitle() const;
    QListView *columnView(int column) const;
    // The spinner over column 1 while it is computed.
    ComSpinner *loadingView() const { return m_loadingView; }

    // Restarts the 0.2 s wait of the query.
    void comBrowserOneClick();
    void delayedComBrowserOneClick();
    // "ReloadBrowser": both columns again, keeping the choice of column 1.
    void browserNeedFullReload();

    QTKSplitView *middleSplitView() const { return m_middleSplitView; }
    QTKSplitView *rightSplitView() const { return m_rightSplitView; }

private:
    void buildBrowser();
    RecordStore *store() const;
    QString sourceClass() const;
    QString selectedLabel() const;
    void loadColumnZero();
    void reloadColumnOne();
    void columnZeroSelectionChanged();

    QPointer<QWidget> m_comMainView;
    QWidget *m_comBrowser = nullptr;
    QABPluginView *m_browserBorderView = nullptr;
    QABComWebViewController *m_comWebViewController = nullptr;
    ComSpinner *m_loadingView = nullptr;
    QTKSplitView *m_rightSplitView = nullptr;
    QTKSplitView *m_middleSplitView = nullptr;
    QFKNodePtr m_selectedPluginNode;
    QList<QCKPersonPtr> m_matchingPersonsArray{nullptr};
    int m_lastColumn0SelectedRow = -1;
    QABComCenterResult *m_resultController = nullptr;

    QStringList m_labels;
    ComBrowserColumn *m_columns[2] = {nullptr, nullptr};
    QListView *m_columnViews[2] = {nullptr, nullptr};
    bool m_selectingByProgram = false;
    DelayedPerform m_selectionTimer;
};
