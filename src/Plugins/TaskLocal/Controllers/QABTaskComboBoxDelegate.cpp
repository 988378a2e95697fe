/*
 * Keeps the task titles in two lists inside m_lists: "preferences", which the user edits in the
 * preference pane, and "all", which combo boxes offer. The two Qt models hold no titles of their
 * own but read m_lists, so a change there must be followed by a reload or wrapped in row-insertion
 * calls. At start the titles come from the property list, or are built from an older file or the
 * shipped template plus the summaries of existing tasks. Edits in the table change memory only;
 * the file is written on saving preferences, at quit and after a migration.
 */
#include "Plugins/TaskLocal/Controllers/QABTaskComboBoxDelegate.h"

#include "Contracts/ClassNames.h"
#include "Contracts/Tasks.h"
#include "Platform/ClassRegistry.h"
#include "Platform/DamagedFile.h"
#include "Platform/EmptyStores.h"
#include "Platform/Gui/Alert.h"
#include "Platform/Log.h"
#include "Platform/Paths.h"
#include "Platform/PropertyList.h"
#include "Platform/Strings.h"
#include "Platform/UserDefaults.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarTodo.h"
#include "QuillVCalKit/Classes/QVKCalendarTodoManager.h"
#include "Platform/StringTables.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

CW_REGISTER_SHARED_CLASS(QABTaskComboBoxDelegate, TaskTitleList, QABPreferencesProtocol, ApplicationLifecycle);

// The two older names serve the migration in runDefaultsStep: the first file is read and then
// deleted, the second only deleted.
const QString QABTaskComboBoxDelegate::TitlesFileName = QStringLiteral("QABTaskTitles.plist");
const QString QABTaskComboBoxDelegate::OlderTitlesFileName = QStringLiteral("taskTitles.plist");
const QString QABTaskComboBoxDelegate::OlderTasksFileName = QStringLiteral("taskTitlesFromTasks.plist");
const QString QABTaskComboBoxDelegate::TemplateResource = QStringLiteral(":/TaskTitles/template.xml");
const QString QABTaskComboBoxDelegate::MaxNumberKey = QStringLiteral("TasksTitlesMaxNumber");

namespace {

// Items that are not strings are dropped, not converted, so a number in a hand-edited list does
// not become a title.
QStringList strings(const QVariantList &list)
{
    QStringList titles;
    for (const QVariant &item : list)
        if (item.typeId() == QMetaType::QString)
            titles.append(item.toString());
    return titles;
}

// The titles a start writes when it finds none: the shipped list, as no task is read yet.
bool holdsTheShippedTitles(const QString &path)
{
    const Expected<QVariantMap> read = PropertyList::readDictionary(path);
    const Expected<TaskTitleLists> lists = read ? TaskTitleLists::fromDictionary(read.value())
                                                : Expected<TaskTitleLists>::failure(read.error());
    const Expected<QVariantList> shipped = PropertyList::readArray(QABTaskComboBoxDelegate::TemplateResource);
    // A file that cannot be read does not count as holding only shipped titles, nor does any file
    // when the template itself fails to load.
    if (!lists || !shipped)
        return false;
    // Built by the same call as in runDefaultsStep but with no task summaries, so both lists match
    // only while nothing has been added or removed.
    const TaskTitleLists made = TaskTitleLists::fromTitles(strings(shipped.value()), {});
    return lists.value().preferences == made.preferences && lists.value().all == made.all;
}

// The bool exists only to have the registration run during static initialisation. It must stay
// below the definition of TitlesFileName, since variables of one file are initialised in the order
// they are defined.
const bool emptyTitlesRegistered = (EmptyStores::add(QABTaskComboBoxDelegate::TitlesFileName, &holdsTheShippedTitles), true);

// The titles of every task of the local store.
QStringList taskSummaries()
{
    QStringList summaries;
    auto *model = ClassRegistry::find<TaskModel>(ClassName::QABTaskLocalModel);
    // Without a registered task model the result is simply empty, and the titles then come from
    // the stored or shipped list alone.
    if (!model || !model->todoManager())
        return summaries;
    for (const QVKCalendarTodoPtr &task : model->todoManager()->todoArray())
        if (const QString summary = task->objectForKey(kQVKSummaryProperty).toString(); !summary.isEmpty())
            summaries.append(summary);
    return summaries;
}

} // namespace

// "All" as a list model, for combo boxes and completers.
class TaskTitlesAllModel : public QAbstractListModel
{
public:
    TaskTitlesAllModel(const QStringList &titles, QObject *parent) : QAbstractListModel(parent), m_titles(titles) {}
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_titles.size()); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
            return {};
        return m_titles.value(index.row());
    }
    // Called after the list has changed. The reset makes attached views drop their row state and
    // read the titles afresh, which also loses their selection.
    void reload()
    {
        beginResetModel();
        endResetModel();
    }
    using QAbstractListModel::beginInsertRows;
    using QAbstractListModel::endInsertRows;

private:
    // A reference to the owner's m_lists.all, not a copy: assigning a whole new value to m_lists
    // shows through here, but views learn of it only by reload().
    const QStringList &m_titles;
};

// The user's titles and the placeholders after them, one column, edited in place.
class TaskTitlesTableModel : public QAbstractTableModel
{
public:
    explicit TaskTitlesTableModel(QABTaskComboBoxDelegate *owner) : QAbstractTableModel(owner), m_owner(owner) {}
    int rowCount(const QModelIndex &parent = {}) const override
    {
        // Placeholders are just a number, shown after the titles: with 5 titles and 2 placeholders
        // there are 7 rows, and rows 5 and 6 show the placeholder text.
        return parent.isValid() ? 0 : int(m_owner->m_lists.preferences.size()) + m_owner->m_placeholders;
    }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 1; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
            return {};
        const QStringList &titles = m_owner->m_lists.preferences;
        return index.row() < titles.size() ? titles.at(index.row()) : QABTaskComboBoxDelegate::placeholder();
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return tasksText("Title");
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
    }
    // Reports success although no title has changed yet. The text and its row wait in
    // m_pendingEdit until closeEditor leads to editingEnded, which passes them to setTitleForRow.
    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (!index.isValid() || role != Qt::EditRole)
            return false;
        // Applied once the editor has closed: the rows may move or go.
        m_owner->m_pendingEdit = {value.toString(), index.row()};
        return true;
    }
    void reload()
    {
        beginResetModel();
        endResetModel();
    }

private:
    QABTaskComboBoxDelegate *m_owner;
};

namespace {

// Refuses a title another row holds: the edit goes on, with a beep.
class TitleEditDelegate : public QStyledItemDelegate
{
public:
    TitleEditDelegate(QABTaskComboBoxDelegate *owner, std::function<void()> started, std::function<void()> refused)
        : QStyledItemDelegate(owner), m_owner(owner), m_started(std::move(started)), m_refused(std::move(refused))
    {
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        // The row travels with the editor because eventFilter receives no index, yet accepts()
        // must know which row's own title to tolerate.
        editor->setProperty("titleRow", index.row());
        m_started();
        return editor;
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        // Needed besides the key check, since losing the focus commits an edit without any key
        // press. Refused text is dropped here and the row keeps its old title.
        if (!accepts(editor))
            return;
        QStyledItemDelegate::setModelData(editor, model, index);
    }

protected:
    // Catches the keys that would commit the edit. Returning true swallows the key, so the editor
    // stays open on a title held by another row; other keys, Escape included, go to the base
    // class.
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            const bool ends = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab || key == Qt::Key_Backtab;
            if (ends && !accepts(qobject_cast<QWidget *>(object)))
                return true;
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    bool accepts(QWidget *editor) const
    {
        auto *line = qobject_cast<QLineEdit *>(editor);
        // An editor that is not a line edit is accepted unchecked.
        if (!line || m_owner->isValidObject(line->text(), editor->property("titleRow").toInt()))
            return true;
        QApplication::beep();
        m_refused();
        return false;
    }

    QABTaskComboBoxDelegate *m_owner;
    std::function<void()> m_started;
    std::function<void()> m_refused;
};

} // namespace

QABTaskComboBoxDelegate *QABTaskComboBoxDelegate::sharedInstance()
{
    static QABTaskComboBoxDelegate *instance = new QABTaskComboBoxDelegate;
    return instance;
}

QABTaskComboBoxDelegate::QABTaskComboBoxDelegate()
{
    // Both models must exist before readTitles runs, as it reloads them whichever way the titles
    // are obtained.
    m_allModel = new TaskTitlesAllModel(m_lists.all, this);
    m_tableModel = new TaskTitlesTableModel(this);
    UserDefaults *defaults = UserDefaults::standardUserDefaults();
    // Written only when the key is absent, so a value the user already has is kept.
    if (!defaults->objectForKey(MaxNumberKey).isValid())
        defaults->setObjectForKey(QStringLiteral("120"), MaxNumberKey);
    readTitles();
}

QString QABTaskComboBoxDelegate::placeholder()
{
    return tasksText("Title");
}

QAbstractItemModel *QABTaskComboBoxDelegate::taskTitleModel()
{
    return m_allModel;
}

// Returns false, changing nothing, for an empty title or one already in "all". The place is worked
// out first because beginInsertRows must announce the final row before the list grows; unlike a
// reset, this lets combo boxes keep their current item.
bool QABTaskComboBoxDelegate::addTitleToCombo(const QString &title)
{
    const int place = TaskTitleLists::insertionIndex(m_lists.all, title);
    if (title.isEmpty() || TaskTitleLists::indexOf(m_lists.all, title) >= 0)
        return false;
    m_allModel->beginInsertRows({}, place, place);
    m_lists.all.insert(place, title);
    m_allModel->endInsertRows();
    return true;
}

// A file that reads well is taken as it stands, without adding task summaries. A missing file, or
// an unreadable one that was moved aside, leads to the default titles, which are written at once.
void QABTaskComboBoxDelegate::readTitles()
{
    const QString path = Paths::dataFile(TitlesFileName);
    if (QFileInfo::exists(path)) {
        const Expected<QVariantMap> read = PropertyList::readDictionary(path);
        const Expected<TaskTitleLists> lists = read ? TaskTitleLists::fromDictionary(read.value())
                                                    : Expected<TaskTitleLists>::failure(read.error());
        if (lists) {
            m_lists = lists.value();
            m_placeholders = 0;
            m_allModel->reload();
            m_tableModel->reload();
            return;
        }
        // Kept aside, never written over.
        const Expected<QString> aside = DamagedFile::moveAside(path);
        Log::line(QStringLiteral("QABTaskComboBoxDelegate: %@ unreadable (%@), %@"), path, lists.error(),
                  aside ? Strings::format(QStringLiteral("set aside as %@"), aside.value()) : aside.error());
        if (!aside)
            return;
    }
    runDefaultsStep(true);
}

// Rebuilds both lists from the older titles file, or from the template if that cannot be read,
// together with the summaries of existing tasks. If neither source reads, the summaries alone are
// used. With migrating false, as from the Defaults button, only memory changes: the file follows
// at the next save or at quit, and older files stay.
void QABTaskComboBoxDelegate::runDefaultsStep(bool migrating)
{
    const QString older = Paths::dataFile(OlderTitlesFileName);
    Expected<QVariantList> titles = PropertyList::readArray(older);
    if (!titles)
        titles = PropertyList::readArray(TemplateResource);
    m_lists = TaskTitleLists::fromTitles(titles ? strings(titles.value()) : QStringList(), taskSummaries());
    m_placeholders = 0;
    m_allModel->reload();
    m_tableModel->reload();
    // The older files go only once their titles are safely in the new one.
    if (migrating && write()) {
        QFile::remove(older);
        QFile::remove(Paths::dataFile(OlderTasksFileName));
    }
    // The constructor gets here through readTitles before the pane is built, so the widgets may
    // still be null.
    if (m_addTitleButton)
        m_addTitleButton->setEnabled(true);
    showCount();
    if (m_titleTableView)
        m_titleTableView->clearSelection();
}

// Stores both lists, but not the placeholders, which are not part of m_lists. A failure is logged
// here; the result lets each caller decide whether to tell the user or keep older files.
bool QABTaskComboBoxDelegate::write()
{
    const Status written = PropertyList::writeFile(Paths::dataFile(TitlesFileName), m_lists.dictionary());
    if (!written)
        Log::line(QStringLiteral("QABTaskComboBoxDelegate: cannot write %@: %@"), TitlesFileName, written.error());
    return bool(written);
}

void QABTaskComboBoxDelegate::applicationIsTerminating()
{
    if (!write())
        Log::line(QStringLiteral("QABTaskComboBoxDelegate: the task titles are not saved at quit"));
}

void QABTaskComboBoxDelegate::setupPreferences()
{
    m_prefIconbarItem = QPKIconbarPrefItem(QStringLiteral("TaskTitlesId"));
    m_prefIconbarItem.setCategoryName(cw7Text("Tasks"));
    m_prefIconbarItem.setTitle(cw7Text("Task Titles"));
    m_prefIconbarItem.setImage(QIcon::fromTheme(QStringLiteral("view-list-text"),
                                                QIcon(QStringLiteral(":/TaskTitles/TaskTitles.png"))));
    // The icon bar item is renewed at each call, but the widgets and their connections are made
    // once; a second pass would build another pane.
    if (m_prefView)
        return;
    m_prefView = new QWidget;
    m_prefView->setObjectName(QStringLiteral("TaskTitles"));
    auto *layout = new QVBoxLayout(m_prefView);
    m_titleTableView = new QTableView(m_prefView);
    m_titleTableView->setObjectName(QStringLiteral("titleTableView"));
    m_titleTableView->setModel(m_tableModel);
    m_titleTableView->horizontalHeader()->setStretchLastSection(true);
    m_titleTableView->verticalHeader()->hide();
    m_titleTableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_titleTableView->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                      | QAbstractItemView::SelectedClicked);
    m_titleTableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_titleTableView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_titleTableView->setShowGrid(true);
    m_titleTableView->setAccessibleName(cw7Text("Task Titles"));
    layout->addWidget(m_titleTableView, 1);

    auto *bar = new QHBoxLayout;
    m_addTitleButton = new QPushButton(QIcon::fromTheme(QStringLiteral("list-add")), cw7Text("&Add"), m_prefView);
    m_remTitleButton = new QPushButton(QIcon::fromTheme(QStringLiteral("list-remove")), cw7Text("&Remove"), m_prefView);
    m_addTitleButton->setToolTip(cw7Text("Add a title"));
    m_remTitleButton->setToolTip(cw7Text("Remove the selected titles"));
    m_nbOfElementsTextField = new QLabel(m_prefView);
    m_nbOfElementsTextField->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    bar->addWidget(m_addTitleButton);
    bar->addWidget(m_remTitleButton);
    bar->addStretch(1);
    bar->addWidget(m_nbOfElementsTextField);
    layout->addLayout(bar);
    // Comes last because it uses the table, both buttons and the selection model made above.
    awakeFromNib();
}

void QABTaskComboBoxDelegate::awakeFromNib()
{
    m_remTitleButton->setEnabled(false);
    auto *editing = new TitleEditDelegate(
        this, [this] { editingStarted(); }, [this] { m_addTitleButton->setEnabled(false); });
    m_titleTableView->setItemDelegate(editing);
    // Connected after setItemDelegate, so the view's own closeEditor slot runs first and the
    // editor is gone before rows move. The signal also comes for a cancelled edit, which then has
    // nothing pending.
    connect(editing, &QAbstractItemDelegate::closeEditor, this, [this] { editingEnded(); });
    // setModel gives a view a new selection model, so this connection must follow it and would
    // have to be made again if the model were replaced.
    connect(m_titleTableView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &QABTaskComboBoxDelegate::tableViewDidChange);
    connect(m_addTitleButton, &QPushButton::clicked, this, &QABTaskComboBoxDelegate::addActivated);
    connect(m_remTitleButton, &QPushButton::clicked, this, &QABTaskComboBoxDelegate::removeActivated);
    auto *remove = new QAction(m_titleTableView);
    remove->setShortcuts({QKeySequence::Delete, QKeySequence(Qt::Key_Backspace)});
    // Limits the keys to the table itself having the focus: in an open title editor, Delete and
    // Backspace erase characters and not rows.
    remove->setShortcutContext(Qt::WidgetShortcut);
    connect(remove, &QAction::triggered, this, &QABTaskComboBoxDelegate::removeActivated);
    m_titleTableView->addAction(remove);
    loadPreferences();
}

// Shows what is in memory and does not read the file again, so unsaved edits remain.
void QABTaskComboBoxDelegate::loadPreferences()
{
    m_tableModel->reload();
    showCount();
}

void QABTaskComboBoxDelegate::savePreferences()
{
    // Rows added and never named are dropped.
    m_placeholders = 0;
    m_tableModel->reload();
    if (m_addTitleButton)
        m_addTitleButton->setEnabled(true);
    // This is where edited titles reach "all"; those already there are skipped. Nothing is taken
    // out, so after "Call" is renamed "Call back" and saved, an earlier "Call" in "all" is still
    // offered.
    for (const QString &title : m_lists.preferences)
        addTitleToCombo(title);
    showCount();
    // After the first alert, later failures are only logged by write().
    if (write() || m_toldWriteFailure)
        return;
    // Told once per run; the titles stay in memory and are written again at each save and at quit.
    m_toldWriteFailure = true;
    Alert alert;
    alert.title = cw7Text("Your task titles cannot be saved.");
    alert.message = Strings::format(
        cw7Text("%@ cannot be written. Your titles are kept and saved again at your next change and when you quit."),
        Paths::dataFile(TitlesFileName));
    alert.begin(m_prefView ? m_prefView->window() : nullptr);
}

void QABTaskComboBoxDelegate::defaultsActivated(QObject *)
{
    runDefaultsStep(false);
}

void QABTaskComboBoxDelegate::showCount()
{
    // The count is the table's row count, so unnamed placeholder rows are included.
    if (m_nbOfElementsTextField)
        m_nbOfElementsTextField->setText(Strings::format(tasksText("%d elements"), m_tableModel->rowCount()));
}

void QABTaskComboBoxDelegate::tableViewDidChange()
{
    // Remove stays off during an edit even with a row selected, since deleting rows would make the
    // edited row's number point elsewhere.
    if (m_remTitleButton)
        m_remTitleButton->setEnabled(!m_editing && m_titleTableView->selectionModel()->hasSelection());
}

// Called by the delegate as it creates an editor. Add and Remove stay off until editingEnded, so
// rows do not shift through them under an open editor.
void QABTaskComboBoxDelegate::editingStarted()
{
    m_editing = true;
    m_addTitleButton->setEnabled(false);
    m_remTitleButton->setEnabled(false);
}

void QABTaskComboBoxDelegate::editingEnded()
{
    m_editing = false;
    m_addTitleButton->setEnabled(true);
    // The pending edit is taken out before it is applied, so it is applied once and cannot come
    // back after a later, cancelled edit.
    if (const std::optional<std::pair<QString, int>> edit = std::exchange(m_pendingEdit, std::nullopt))
        setTitleForRow(edit->first, edit->second);
    // Runs last, as Remove depends on m_editing and on the selection that setTitleForRow may have
    // changed.
    tableViewDidChange();
}

// Only the placeholder number grows; no title exists until the edit is committed. With 4 titles
// and no placeholders, the table goes to 5 rows and the editor opens on row 4. A cancelled edit
// leaves the placeholder until it is removed or the preferences are saved.
void QABTaskComboBoxDelegate::addActivated()
{
    ++m_placeholders;
    m_tableModel->reload();
    showCount();
    if (!m_titleTableView)
        return;
    const QModelIndex last = m_tableModel->index(m_tableModel->rowCount() - 1, 0);
    m_titleTableView->setCurrentIndex(last);
    m_titleTableView->scrollTo(last);
    m_titleTableView->setFocus();
    m_titleTableView->edit(last);
}

void QABTaskComboBoxDelegate::removeActivated()
{
    if (!m_titleTableView)
        return;
    QList<int> rows;
    for (const QModelIndex &index : m_titleTableView->selectionModel()->selectedRows())
        rows.append(index.row());
    // From the bottom up, so that a removal does not shift rows still to be handled: for rows 1
    // and 3, row 3 goes first and row 1 still means the same title. Placeholder rows, being last,
    // are met while the title list has its full length, so the comparison below tells them apart
    // correctly.
    std::sort(rows.begin(), rows.end(), std::greater<>());
    for (int row : rows) {
        if (row >= m_lists.preferences.size())
            m_placeholders = std::max(0, m_placeholders - 1);
        else
            m_lists.preferences.removeAt(row);
    }
    m_tableModel->reload();
    m_titleTableView->clearSelection();
    tableViewDidChange();
    showCount();
}

bool QABTaskComboBoxDelegate::isValidObject(const QString &text, int row) const
{
    // The row's own title, unchanged or in another case, may stand.
    const int found = TaskTitleLists::indexOf(m_lists.preferences, text);
    return found < 0 || found == row;
}

// Gives a row a new title by taking the old one out and inserting the new one where the order puts
// it. Returns false, with the old state kept, if the row is out of range or the title cannot be
// inserted uniquely. With 3 titles and 2 placeholders, rows 0 to 4 are valid and rows 3 and 4 are
// placeholders.
bool QABTaskComboBoxDelegate::setTitleForRow(const QString &text, int row)
{
    if (m_addTitleButton)
        m_addTitleButton->setEnabled(true);
    QStringList &titles = m_lists.preferences;
    const bool placeholderRow = row >= titles.size();
    if (row < 0 || row >= titles.size() + m_placeholders)
        return false;
    // Text equal to the placeholder counts as unnamed, so leaving a new row's editor untouched and
    // pressing Return removes that row.
    if (text.isEmpty() || text == placeholder()) {
        // The row goes, as with Remove.
        if (placeholderRow)
            --m_placeholders;
        else
            titles.removeAt(row);
        m_tableModel->reload();
        showCount();
        return true;
    }
    const QString old = placeholderRow ? QString() : titles.at(row);
    // The old title leaves before the insertion, so it cannot count as a duplicate of its own new
    // form, as when only the case of a letter changes.
    if (placeholderRow)
        --m_placeholders;
    else
        titles.removeAt(row);
    const bool inserted = TaskTitleLists::insertSorted(titles, text);
    if (!inserted) {
        // The old title stays rather than being lost.
        if (placeholderRow)
            ++m_placeholders;
        else
            TaskTitleLists::insertSorted(titles, old);
    }
    // Must precede the selection below, because a model reset clears the view's selection.
    m_tableModel->reload();
    if (!inserted) {
        Log::line(QStringLiteral("QABTaskComboBoxDelegate: Problem with this title, can not be inserted uniquely !?"));
        return false;
    }
    showCount();
    if (m_titleTableView) {
        // Looked up by text, since the sorted insertion may have put the title on another row than
        // the one edited.
        const QModelIndex placed = m_tableModel->index(TaskTitleLists::indexOf(titles, text), 0);
        m_titleTableView->selectionModel()->select(placed, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // NoUpdate moves the current index without touching the selection just made.
        m_titleTableView->selectionModel()->setCurrentIndex(placed, QItemSelectionModel::NoUpdate);
        m_titleTableView->scrollTo(placed);
        m_remTitleButton->setEnabled(true);
    }
    return true;
}
