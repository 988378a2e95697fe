#pragma once

#include "Contracts/ApplicationLifecycle.h"
#include "Contracts/TaskWindows.h"
#include "Kits/QuillPrefKit/QABPreferencesProtocol.h"
#include "Plugins/TaskLocal/Controllers/TaskTitleLists.h"

#include <QAbstractListModel>
#include <QObject>

#include <optional>
#include <utility>

class QLabel;
class QPushButton;
class QTableView;
class TaskTitlesTableModel;
class TaskTitlesAllModel;

// The task titles offered when a task is named, and the Task Titles pane where the user keeps
// his own. The lists live in memory and are written to "QABTaskTitles.plist" (in the data
// folder) when the pane is saved and at quit. A first start takes the titles of the older
// "taskTitles.plist", or the suggested titles shipped with the program.
class QABTaskComboBoxDelegate : public QObject,
                                public TaskTitleList,
                                public QABPreferencesProtocol,
                                public ApplicationLifecycle
{
    Q_OBJECT

public:
    static const QString TitlesFileName;        // "QABTaskTitles.plist"
    static const QString OlderTitlesFileName;   // "taskTitles.plist"
    static const QString OlderTasksFileName;    // "taskTitlesFromTasks.plist"
    static const QString TemplateResource;      // the suggested titles
    static const QString MaxNumberKey;          // "TasksTitlesMaxNumber"

    static QABTaskComboBoxDelegate *sharedInstance();

    // TaskTitleList.
    QStringList taskTitles() override { return m_lists.all; }
    bool addTitleToCombo(const QString &title) override;
    QString completedString(const QString &typed) override { return m_lists.completedString(typed); }
    QAbstractItemModel *taskTitleModel() override;

    // What an editable combo box asks.
    int numberOfItemsInComboBox() const { return int(m_lists.all.size()); }
    QString objectValueForItemAtIndex(int index) const { return m_lists.all.value(index); }
    int indexOfItemWithStringValue(const QString &text) const { return TaskTitleLists::indexOf(m_lists.all, text); }

    const TaskTitleLists &lists() const { return m_lists; }

    // QABPreferencesProtocol.
    void setupPreferences() override;
    void loadPreferences() override;
    void savePreferences() override;
    // The user's titles become the older file's or the suggested ones; "All" is rebuilt from
    // them and the tasks' titles.
    void defaultsActivated(QObject *sender) override;
    QWidget *preferencesClientView() override { return m_prefView; }
    QPKIconbarPrefItem iconbarPrefItem() const override { return m_prefIconbarItem; }

    // ApplicationLifecycle: writes the file.
    void applicationIsTerminating() override;

    // The pane's actions and outlets.
    void addActivated();
    void removeActivated();
    // Whether an edited title may stand: not when another row holds it without regard to case.
    bool isValidObject(const QString &text, int row) const;
    QTableView *titleTableView() const { return m_titleTableView; }
    QPushButton *addTitleButton() const { return m_addTitleButton; }
    QPushButton *remTitleButton() const { return m_remTitleButton; }
    QLabel *nbOfElementsTextField() const { return m_nbOfElementsTextField; }
    // The placeholder of a row just added.
    static QString placeholder();

    // Writes the lists to the file; false when it could not be written.
    bool write();
    // Reads the file again; when it is missing, or unreadable (then set aside first), takes the
    // older file's titles or the suggested ones and writes the file. Creation runs it.
    void readTitles();

private:
    friend class TaskTitlesTableModel;
    QABTaskComboBoxDelegate();
    void runDefaultsStep(bool migrating);
    void awakeFromNib();
    void tableViewDidChange();
    void editingStarted();
    void editingEnded();
    void showCount();
    // The row's new text (the pane's edit): Algorithms of the table's setObjectValue.
    bool setTitleForRow(const QString &text, int row);

    TaskTitleLists m_lists;
    int m_placeholders = 0; // rows added and not edited yet, after the user's titles
    bool m_toldWriteFailure = false;
    bool m_editing = false;
    std::optional<std::pair<QString, int>> m_pendingEdit; // the edit's text and row
    QPKIconbarPrefItem m_prefIconbarItem;
    QWidget *m_prefView = nullptr;
    QTableView *m_titleTableView = nullptr;
    QPushButton *m_addTitleButton = nullptr;
    QPushButton *m_remTitleButton = nullptr;
    QLabel *m_nbOfElementsTextField = nullptr;
    TaskTitlesTableModel *m_tableModel = nullptr;
    TaskTitlesAllModel *m_allModel = nullptr;
};
