#pragma once

#include "Contracts/ContractTypes.h"
#include "Kits/QuillToolKit/QTKTableView.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

class ComResultTableModel;
class ComSpinner;
class QAction;
class QLabel;
class QMenu;
class QToolButton;
class QWidget;

// What a communications table asks of the pane that owns it.
class ComRecordTableOwner
{
public:
    virtual ~ComRecordTableOwner() = default;

    // The record class of the kind listed: "QCMKRecord" for every kind, empty for none.
    virtual QString listedRecordClass() const = 0;
    // A command of the add menu: a new, unsaved record of that class.
    virtual void addNewRecordOfClass(const QString &className) = 0;
    // The table's selection changed.
    virtual void recordSelectionChanged() = 0;
};

// The communications table shared by the communications mode's result list and the
// communications of the selected contacts: the records shown newest first with their cells,
// the add, remove and actions buttons and their menus, the category menu, the status line and
// the spinner, the record actions with their menu validation, the date column's format by width
// and the stored column layout. Each owner lays the views out, says which kind is listed,
// queries, handles selections and writes the status line.
class ComRecordTable : public QObject
{
    Q_OBJECT

public:
    struct Settings
    {
        QTKTableView::LayoutKeys layoutKeys;
        // The string table of the direction texts "In" and "Out".
        const char *directionTable = "ComStrings";
        // An e-mail at the selected row disables the remove button, besides the e-mail kind.
        bool emailAtRowDisablesRemove = true;
    };

    ComRecordTable(ComRecordTableOwner *owner, Settings settings, QObject *parent = nullptr);
    ~ComRecordTable() override;

    // A new record of "QCMKChat", "QCMKFax", "QCMKDocument" or "QCMKCall" (any other name: a call).
    static QCMKRecordPtr newRecordOfClass(const QString &className);

    // The buttons, status line, spinner and table, made on the first call; the owner places them.
    void buildViews();
    QToolButton *addRecordButton() const { return m_addRecordButton; }
    QToolButton *removeRecordButton() const { return m_removeRecordButton; }
    QToolButton *actionsRecordButton() const { return m_actionsRecordButton; }
    QLabel *searchFoundTextField() const { return m_searchFoundTextField; }
    ComSpinner *loadProgress() const { return m_loadProgress; }
    QTKTableView *tableView() const { return m_table; }
    ComResultTableModel *model() const { return m_model; }
    QMenu *popComMenu() const { return m_popComMenu; }
    QMenu *addComMenu() const { return m_addComMenu; }
    QMenu *categoryComMenu() const { return m_categoryComMenu; }

    // The records shown, date-ascending (the table shows them newest first).
    void setShown(const QList<QCMKRecordPtr> &records);
    const QList<QCMKRecordPtr> &shownRecords() const;
    // The records of the selected rows, newest first.
    QList<QCMKRecordPtr> selectedObjects() const;
    void clearSelection();

    void setStatus(const QString &text);
    QString statusText() const { return m_status; }
    // The busy state: the spinner turns and the status line reads "Loading data...", both drawn
    // at once since the query that follows holds the event loop.
    void startQueryAnimation();
    void stopQueryAnimation();

    // The remove button for the selection: off without one, for the e-mail kind, and (when the
    // settings say so) for an e-mail at the selected row.
    void updateRemoveButton();
    void setRemoveButtonEnabled(bool enabled);
    bool removeButtonEnabled() const { return m_removeEnabled; }

    // Actions of the buttons, menus and table.
    void openRecord();
    void editRecord();
    void removeRecord();
    void printRecord();
    void openInSeparateWindow();
    // The category menu's items: a key, or none for "No Category".
    void markComWithLabelActivated(const QString &key);
    // The delete key: a beep while the e-mail kind is listed, else removeRecord.
    void deleteItemsForTableView();
    // The summary cell's open button on that row.
    void openRecordFromCell(int row);
    // The menu of a document's files: one item per path, a missing file disabled.
    QMenu *fileMenuForRecord(const QCMKRecordPtr &record, QWidget *parent);
    void openFile(const QString &path);

    // Whether the command of that action applies to the selection; marks the category items.
    bool validateAction(const QByteArray &action, QAction *item = nullptr);
    // The date column's format follows its width.
    void tableViewColumnDidResize(int width);
    void loadColumns();
    void saveColumns();
    // Answers Ctrl+P in `page` unless the menu bar's Print item already has the key.
    void installPrintShortcut(QWidget *page);

private:
    void buildMenus();
    void labelChanged();

    ComRecordTableOwner *m_owner;
    Settings m_settings;
    ComResultTableModel *m_model = nullptr;
    QTKTableView *m_table = nullptr;
    QToolButton *m_addRecordButton = nullptr;
    QToolButton *m_removeRecordButton = nullptr;
    QToolButton *m_actionsRecordButton = nullptr;
    QLabel *m_searchFoundTextField = nullptr;
    ComSpinner *m_loadProgress = nullptr;
    QMenu *m_popComMenu = nullptr;
    QMenu *m_addComMenu = nullptr;
    QMenu *m_categoryComMenu = nullptr;
    QString m_status;
    bool m_removeEnabled = false;
};
