/*
 * Leads a task import from the choice sheet to the stored tasks. Calendar files and iCal calendars
 * both end as a list of paths in startImportation(); text files go to the mapping sheet instead.
 * The import is a chain of event-loop turns: files are read one by one on a worker, their tasks
 * gathered in m_readTasks, then added in pieces, saved, and reported by finishImportation().
 * m_importing is set throughout, and m_importPaths with m_nextPath tells what is still unread.
 * finishForQuit() can step in at any link and runs the rest at once.
 */
#include "Modules/ImportTasks/QABTaskImportController.h"

#include "Modules/ImportTasks/ICalCalendarSources.h"
#include "Modules/ImportTasks/ICalCalendarTableModel.h"

#include "Contracts/ClassNames.h"
#include "Contracts/Shell.h"
#include "Contracts/Tasks.h"
#include "Kits/QuillABPluginBaseKit/QABEncodingOpenPanel.h"
#include "Kits/QuillToolKit/QTKTableView.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Gui/Alert.h"
#include "Platform/Gui/CheckBoxCell.h"
#include "Platform/Gui/Sheet.h"
#include "Platform/Log.h"
#include "Platform/Paths.h"
#include "Platform/Strings.h"
#include "Platform/Threads.h"
#include "QuillVCalKit/Classes/QVKCalendarTodoManager.h"
#include "QuillVCalKit/Classes/QVKCalendarTodoManagerObserver.h"
#include "Widgets/QABMainWindow.h"
#include "Platform/StringTables.h"
#include "Widgets/MainWindowLookup.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QMutex>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrentRun>

#include <utility>

namespace {

// The tasks go into the store a piece at a time while a turn lasts under its budget, so that the
// window answers between turns whatever the import's size.
constexpr qint64 AddingTurnMs = 40;
// The time is looked at between pieces only, so a turn can overrun its 40 ms by as much as one
// piece takes. A larger piece means fewer checks but longer overruns.
constexpr qsizetype AddingPiece = 128;

// An import cannot be cancelled: neither Escape nor the window's close button take its sheet away.
class ImportProgressSheet : public QDialog
{
public:
    // QDialog turns Escape into a call of reject(), so an empty body is enough to ignore the key.
    void reject() override {}

protected:
    void closeEvent(QCloseEvent *event) override { event->ignore(); }
};

QLabel *boldLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Plain text keeps a "<" or "&" in a translated title from being read as markup.
    label->setTextFormat(Qt::PlainText);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

} // namespace

QABTaskImportController *QABTaskImportController::sharedInstance()
{
    static QMutex mutex;
    static QABTaskImportController *instance = nullptr;
    // Held over the test and the creation, so that two first callers get the same controller.
    QMutexLocker lock(&mutex);
    if (!instance)
        instance = new QABTaskImportController; // never destroyed
    return instance;
}

QABTaskImportController::QABTaskImportController()
{
    buildTaskDialog();
    buildTaskImport();
}

QABTaskImportController::~QABTaskImportController()
{
    // The three panels are made without a parent, so no other widget deletes them; their labels,
    // buttons and models go with them.
    delete m_dialogPanel;
    delete m_importICalPanel;
    delete m_panelImporting;
}

// The interface files -----------------------------------------------------------------------

void QABTaskImportController::buildTaskDialog()
{
    m_dialogPanel = new QDialog;
    m_dialogPanel->setObjectName(QStringLiteral("dialogPanel"));
    m_dialogPanel->setWindowTitle(tasksText("Import tasks"));
    auto *title = boldLabel(tasksText("Import tasks from:"), m_dialogPanel);
    m_choiceMatrix = new QButtonGroup(m_dialogPanel);
    auto *layout = new QVBoxLayout(m_dialogPanel);
    layout->addWidget(title);
    layout->addSpacing(6);
    const char *const rows[] = {"iCalendar or vCalendar files", "iCal calendars", "A tab-separated text file"};
    // The row number serves twice, as index into the labels above and as the button's id, which
    // validImportDialogActivated() switches on. Labels and choice values must therefore stay in
    // the same order; a new choice needs a label at its own number.
    for (int row = CalendarFiles; row <= TextFile; ++row) {
        auto *button = new QRadioButton(tasksText(rows[row]), m_dialogPanel);
        m_choiceMatrix->addButton(button, row);
        layout->addWidget(button);
    }

    auto *buttons = new QDialogButtonBox(m_dialogPanel);
    QPushButton *cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setText(tasksText("Cancel"));
    QPushButton *ok = buttons->addButton(QDialogButtonBox::Ok);
    ok->setText(tasksText("OK"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QABTaskImportController::validImportDialogActivated);
    connect(cancel, &QPushButton::clicked, this, &QABTaskImportController::cancelImportDialogActivated);
    layout->addSpacing(12);
    layout->addWidget(buttons);
    // The sheet takes the size its contents ask for and cannot be resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void QABTaskImportController::buildTaskImport()
{
    buildCalendarSheet();
    buildProgressPanel();
}

void QABTaskImportController::buildCalendarSheet()
{
    m_importICalPanel = new QDialog;
    m_importICalPanel->setObjectName(QStringLiteral("importICalPanel"));
    m_importICalPanel->setWindowTitle(tasksText("Import tasks from iCal"));

    m_importICalImageView = new QLabel(m_importICalPanel);
    m_importICalImageView->setPixmap(
        QIcon::fromTheme(QStringLiteral("view-calendar-tasks"), QIcon(QStringLiteral(":/ImportTasks/Tasks.png")))
            .pixmap(32, 32));
    m_importICalImageView->setAlignment(Qt::AlignTop);
    auto *title = boldLabel(tasksText("Choose the calendars to import:"), m_importICalPanel);
    // The folder is the iCal layout; say so, since the list is mostly empty here.
    auto *note = new QLabel(Strings::format(tasksText("Cardwell lists the calendars kept as iCal keeps them, in \"%@\". "
                                                  "No calendar program of this system keeps its calendars there (only "
                                                  "Cardwell's own copy of its tasks, when the Tasks pane asks for it), "
                                                  "so the list is usually empty: import calendar files instead."),
                                            QDir::toNativeSeparators(ICalCalendarSources::sourcesFolder())),
                            m_importICalPanel);
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    note->setObjectName(QStringLiteral("calendarNote"));

    m_calendarModel = new ICalCalendarTableModel(m_importICalPanel);
    m_iCalCalendarTableView = new QTKTableView(m_importICalPanel);
    QTKTableView *table = m_iCalCalendarTableView;
    // The model is set before selectionModel() is used further down, since setting a model gives
    // the view a new selection model and a connection to the old one would be lost.
    table->setModel(m_calendarModel);
    table->setShowGrid(false);
    table->setAlternatingRowColors(false);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setTabKeyNavigation(false);
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    table->horizontalHeader()->setStretchLastSection(true);
    table->horizontalHeader()->setSectionResizeMode(ICalCalendarTableModel::ImageColumn, QHeaderView::Fixed);
    table->horizontalHeader()->resizeSection(ICalCalendarTableModel::ImageColumn, 30);
    // The tick column has its own delegate; the edit triggers are off for the whole table, so
    // titles cannot be edited in place.
    table->setItemDelegateForColumn(ICalCalendarTableModel::ImageColumn, new CheckBoxCell(table));
    table->setMinimumSize(360, 180);
    // The keyboard stays on the tick box of the row, so that Space ticks it.
    connect(table->selectionModel(), &QItemSelectionModel::currentChanged, table, [table](const QModelIndex &current) {
        if (current.isValid() && current.column() != ICalCalendarTableModel::ImageColumn)
            table->selectionModel()->setCurrentIndex(current.siblingAtColumn(ICalCalendarTableModel::ImageColumn),
                                                     QItemSelectionModel::NoUpdate);
    });

    auto *buttons = new QDialogButtonBox(m_importICalPanel);
    m_cancelICalImportButton = buttons->addButton(QDialogButtonBox::Cancel);
    m_cancelICalImportButton->setText(tasksText("Cancel"));
    m_importICalImportButton = buttons->addButton(QDialogButtonBox::Ok);
    m_importICalImportButton->setText(tasksText("Import"));
    m_importICalImportButton->setDefault(true);
    // Return imports. Cancel gives up its automatic default below, because a focused button with
    // that property would become the default and take over the Return key.
    m_importICalImportButton->setAutoDefault(true);
    m_cancelICalImportButton->setAutoDefault(false);
    connect(m_importICalImportButton, &QPushButton::clicked, this, &QABTaskImportController::importICalImportActivated);
    connect(m_cancelICalImportButton, &QPushButton::clicked, this, &QABTaskImportController::cancelICalImportActivated);
    // Escape closes the sheet as Cancel does.
    connect(m_importICalPanel, &QDialog::rejected, this, [this] { m_calendarModel->clearCalendarsDictionary(); });

    auto *column = new QVBoxLayout;
    column->addWidget(title);
    column->addWidget(note);
    column->addWidget(table, 1);
    column->addWidget(buttons);
    auto *layout = new QHBoxLayout(m_importICalPanel);
    layout->addWidget(m_importICalImageView);
    layout->addLayout(column, 1);
    m_importICalPanel->resize(480, 340);
}

void QABTaskImportController::buildProgressPanel()
{
    m_panelImporting = new ImportProgressSheet;
    m_panelImporting->setObjectName(QStringLiteral("panelImporting"));
    m_panelTitle = boldLabel(tasksText("Import vCal/iCal files"), m_panelImporting);
    // The window title is set once, while the label is changed later according to where the tasks
    // come from.
    m_panelImporting->setWindowTitle(m_panelTitle->text());
    m_panelProgressIndicator = new QProgressBar(m_panelImporting);
    m_panelProgressIndicator->setTextVisible(false);
    m_panelProgressIndicator->setMinimumWidth(340);
    m_panelStatusTextField = new QLabel(m_panelImporting);
    m_panelStatusTextField->setTextFormat(Qt::PlainText);
    auto *layout = new QVBoxLayout(m_panelImporting);
    layout->addWidget(m_panelTitle);
    layout->addWidget(m_panelProgressIndicator);
    layout->addWidget(m_panelStatusTextField);
    // With a fixed size constraint the sheet follows its contents, so it grows or shrinks as file
    // names of different lengths appear in the status line.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// The choice sheet --------------------------------------------------------------------------

void QABTaskImportController::import(QObject *)
{
    // Each opening starts from the first choice, whatever was picked the last time; the focus
    // follows only if the sheet really began.
    m_choiceMatrix->button(CalendarFiles)->setChecked(true);
    if (Sheet::begin(m_dialogPanel, mainWindow()))
        m_choiceMatrix->button(CalendarFiles)->setFocus();
}

void QABTaskImportController::cancelImportDialogActivated()
{
    if (m_dialogPanel->isVisible())
        Sheet::end(m_dialogPanel, QDialog::Rejected);
}

void QABTaskImportController::validImportDialogActivated()
{
    // The choice sheet is ended first, so the next panel does not have to open over it. The radio
    // buttons keep their state when the sheet closes, so the choice can still be read afterwards.
    cancelImportDialogActivated();
    switch (m_choiceMatrix->checkedId()) {
    case ICalCalendars:
        importICalMenuActivated();
        break;
    case TextFile:
        importCsvActivated(nullptr);
        break;
    // Covers the calendar files and also -1, which QButtonGroup returns when no button is checked.
    default:
        importVCalActivated();
        break;
    }
}

// Calendar files ----------------------------------------------------------------------------

void QABTaskImportController::importVCalActivated()
{
    // The pointer doubles as the sign that the panel is open. importTaskFromPanel() empties it,
    // after which a new panel can be made.
    if (m_calendarFilePanel)
        return; // already on screen
    m_calendarFilePanel = std::make_unique<QFileDialog>(nullptr, tasksText("Import tasks"),
                                                        Paths::folderOrHome(Paths::calendarsFolder()));
    QFileDialog *panel = m_calendarFilePanel.get();
    panel->setObjectName(QStringLiteral("calendarFilePanel"));
    // The program's own panel, so that it can be a sheet.
    panel->setOption(QFileDialog::DontUseNativeDialog);
    panel->setFileMode(QFileDialog::ExistingFiles);
    panel->setAcceptMode(QFileDialog::AcceptOpen);
    panel->setNameFilter(tasksText("Calendar files") + QStringLiteral(" (*.vcs *.ics)"));
    Sheet::begin(panel, mainWindow(), [this](int returnCode) { importTaskFromPanel(returnCode); });
}

void QABTaskImportController::importTaskFromPanel(int returnCode)
{
    // The panel goes after its own signal has been delivered.
    std::unique_ptr<QFileDialog> panel = std::move(m_calendarFilePanel);
    if (returnCode == QDialog::Accepted) {
        // The paths are copied out and captured by value, because the panel is gone by the time
        // the delayed call runs.
        const QStringList paths = panel->selectedFiles();
        m_panelTitle->setText(tasksText("Import vCal/iCal files"));
        // The delay lets the file panel leave the screen before the progress sheet begins on the
        // same window.
        m_importChosenFiles.schedule(PanelDelayMsecs, [this, paths] { importTasksWithFilenames(paths); });
    }
    // Ownership passes from the smart pointer to the event loop; deleting the panel here would
    // destroy it while its own signal is still being handled.
    panel.release()->deleteLater();
}

// Calendars of the iCal folder layout -------------------------------------------------------

void QABTaskImportController::setupCalendars()
{
    // The folder is read again at each opening, so calendars added or removed since the last time
    // are noticed. This also empties the ticking order.
    m_calendarModel->setCalendars(ICalCalendarSources::discover(ICalCalendarSources::sourcesFolder()));
}

void QABTaskImportController::importICalMenuActivated()
{
    if (m_importICalPanel->isVisible())
        return;
    setupCalendars();
    QTKTableView *table = m_iCalCalendarTableView;
    // The current cell is put on the first tick box, so the keyboard can tick at once; without
    // rows there is no cell to choose.
    if (m_calendarModel->rowCount() > 0)
        table->setCurrentIndex(m_calendarModel->index(0, ICalCalendarTableModel::ImageColumn));
    if (Sheet::begin(m_importICalPanel, mainWindow()))
        table->setFocus();
}

void QABTaskImportController::cancelICalImportActivated()
{
    if (m_importICalPanel->isVisible())
        Sheet::end(m_importICalPanel, QDialog::Rejected);
    // The handler of the rejected signal clears the ticks as well; a second clearing changes
    // nothing. The call here also covers a sheet that is no longer visible.
    m_calendarModel->clearCalendarsDictionary();
}

void QABTaskImportController::importICalImportActivated()
{
    // A second click that arrives after the sheet has closed must not import the same calendars
    // again.
    if (!m_importICalPanel->isVisible())
        return;
    // The ids are in ticking order, which becomes the order the files are read in. They are copied
    // before the sheet is closed and its ticks are cleared.
    const QStringList calendarIds = m_calendarModel->iCalImportedCalendarNames();
    cancelICalImportActivated();
    m_panelTitle->setText(tasksText("Import tasks from iCal"));
    QStringList paths;
    for (const QString &calendarId : calendarIds)
        paths.append(ICalCalendarSources::calendarFilePath(calendarId));
    // No delay is used here, unlike after the file panel. With nothing ticked the list is empty,
    // and the import runs through its adding, saving and finishing steps without reading a file.
    importTasksWithFilenames(paths);
}

// Tab-separated text ------------------------------------------------------------------------

void QABTaskImportController::importCsvActivated(QObject *)
{
    // As with the calendar files, a held pointer means an open panel; importCsvTaskFromPanel()
    // lets go of it.
    if (m_openPanel)
        return; // already on screen
    m_openPanel = QABEncodingOpenPanel::openPanel();
    m_openPanel->setAllowedFileTypes(
        {QStringLiteral("csv"), QStringLiteral("tsv"), QStringLiteral("txt"), QStringLiteral("tab")});
    m_openPanel->setDirectory(QDir::homePath());
    m_openPanel->createAccessoryView();
    Sheet::begin(m_openPanel.get(), mainWindow(), [this](int returnCode) { importCsvTaskFromPanel(returnCode); });
}

void QABTaskImportController::importCsvTaskFromPanel(int returnCode)
{
    // Moved out first, so that m_openPanel is empty from here on and the panel can be opened
    // again, for instance from the mapping sheet's read failure alert.
    std::unique_ptr<QABEncodingOpenPanel> panel = std::move(m_openPanel);
    if (returnCode == QDialog::Accepted) {
        const QStringList paths = panel->filenames();
        if (auto *sheet = ClassRegistry::find<TextImportSheet>(ClassName::QABTaskCsvImportController)) {
            // The encoding is handed over now, while the panel that knows it still exists; the
            // mapping sheet keeps it until the file is read. The delayed call then needs only the
            // paths, and it looks the sheet up again instead of holding on to a pointer.
            sheet->setEncoding(panel->encodingNumber());
            m_displayMappingSheet.schedule(PanelDelayMsecs, [paths] {
                if (auto *later = ClassRegistry::find<TextImportSheet>(ClassName::QABTaskCsvImportController))
                    later->displayPanelWithFilenames(paths);
            });
        }
    }
    panel->cleanAccessoryView();
    panel.release()->deleteLater();
}

// The import loop ---------------------------------------------------------------------------

void QABTaskImportController::importTasksWithFilenames(const QStringList &paths)
{
    startImportation(paths);
}

void QABTaskImportController::setStatus(const QString &text)
{
    m_panelStatusTextField->setText(text);
    // setText() only asks for a later redraw. repaint() draws at once, so the text shows even if
    // the code that follows keeps the main thread busy.
    m_panelStatusTextField->repaint();
}

void QABTaskImportController::startImportation(const QStringList &paths)
{
    // Without a store the import ends before any state changes or a sheet appears, so there is
    // nothing to undo.
    auto *model = ClassRegistry::find<TaskModel>(ClassName::QABTaskLocalModel);
    if (!model || !model->todoManager()) {
        Log::line(QStringLiteral("QABTaskImportController: the task store is absent; nothing imported"));
        return;
    }
    if (m_importing) {
        // Handed over while an import runs: read after its files, and taken in with them.
        m_importPaths += paths;
        return;
    }
    // A restore replaces the store the tasks would go into.
    if (auto *backup = ClassRegistry::find<BackupService>(ClassName::QABDBBackupController); backup && backup->isRestoring()) {
        Log::line(QStringLiteral("QABTaskImportController: a restore is under way, so %@ is not imported"), paths.join(u','));
        Alert alert;
        alert.title = tasksText("The tasks cannot be imported now");
        alert.message = tasksText("A backup is being restored. Nothing was imported: import the files again once the "
                                  "restore has ended.");
        alert.defaultButton = tasksText("OK");
        alert.begin(mainWindow());
        return;
    }
    // Set before the sheet begins and the first file is read, so a further call from here on joins
    // this import and does not start a second one.
    m_importing = true;
    m_importPaths = paths;
    m_nextPath = 0;
    m_unreadable.clear();
    m_partlyRead.clear();
    m_readTasks.clear();
    setStatus(tasksText("Preparing importation..."));
    // A range from 0 to 0 makes QProgressBar show a busy state without a percentage, as no count
    // is known yet.
    m_panelProgressIndicator->setRange(0, 0);
    // The sheet reaches the screen while the first file is read on the worker.
    Sheet::begin(m_panelImporting, mainWindow());
    readNextFile();
}

// The file is read and its tasks made on a worker; the window goes on meanwhile.
void QABTaskImportController::readNextFile()
{
    if (m_nextPath >= m_importPaths.size()) {
        // The tasks in over several turns, the store saved, the list told, each at a turn of its
        // own: the window answers between them.
        beginAdding();
        addNextTasks();
        return;
    }
    // The position moves on before the file is read, so finishForQuit() finds m_nextPath pointing
    // past the file on the worker and does not read it twice.
    m_readingPath = m_importPaths.at(m_nextPath++);
    // The worker writes the count through its own shared pointer and never touches the controller.
    // The lambda holds a copy of the path and of this pointer, so both stay alive for as long as
    // the read runs.
    m_readingUnread = std::make_shared<int>(0);
    m_reading = QtConcurrent::run(Threads::longJobs(), [path = m_readingPath, unread = m_readingUnread] {
        return QVKCalendarTodoManager::todoFromICalFile(path, unread.get());
    });
    auto *watcher = new QFutureWatcher<Expected<QList<QVKCalendarTodoPtr>>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        if (!m_reading.isValid())
            return; // taken in by the quit already
        // Emptied before fileRead(), which starts the next file and stores its future in the same
        // member. Clearing it afterwards would drop that new future, and its result would be taken
        // for one already handled by the quit.
        m_reading = {};
        fileRead(m_readingPath, watcher->result(), *m_readingUnread);
    });
    // Set only after the signal is connected, so that a read that ends very quickly is not missed.
    watcher->setFuture(m_reading);
}

void QABTaskImportController::fileRead(const QString &path, const Expected<QList<QVKCalendarTodoPtr>> &read, int unread)
{
    // The file is taken in before the next one starts: the path passed in refers to m_readingPath,
    // which readNextFile() replaces.
    takeFile(path, read, unread);
    readNextFile();
}

// A file's tasks join the import (the bar counts each); none is in the store yet.
void QABTaskImportController::takeFile(const QString &path, const Expected<QList<QVKCalendarTodoPtr>> &read, int unread)
{
    if (!read) {
        // The reader has logged why.
        m_unreadable.append(path);
        return;
    }
    if (unread > 0)
        m_partlyRead.append({path, unread});
    const QList<QVKCalendarTodoPtr> &tasks = read.value();
    setStatus(Strings::format(tasksText("Importing... %@"), QFileInfo(path).fileName()));
    m_panelProgressIndicator->setRange(0, int(tasks.size()));
    // Runs up to and including the size, so the bar ends full: three tasks give the values 0, 1,
    // 2, 3.
    for (qsizetype taken = 0; taken <= tasks.size(); ++taken)
        m_panelProgressIndicator->setValue(int(taken));
    m_readTasks += tasks;
}

// The import's tasks go into the store in pieces, while the store's saves are held: a stop
// before the import's save keeps none of them, a quit saves them all.
void QABTaskImportController::beginAdding()
{
    // The count is a position in m_readTasks, so a new round starts at its first task.
    m_addedTasks = 0;
    m_panelProgressIndicator->setRange(0, 0); // busy, moving at every turn
    setStatus(tasksText("Save database..."));
    // This hold lasts over all the turns of the adding and is lifted in saveStore(). Each way
    // through the import that begins adding must therefore reach saveStore().
    if (auto *model = ClassRegistry::find<TaskModel>(ClassName::QABTaskLocalModel))
        model->holdSaves(true);
}

// As many tasks as a turn's budget allows, the rest at the next turns; then the save.
void QABTaskImportController::addNextTasks()
{
    if (!m_importing)
        return; // carried to its end by the quit
    QElapsedTimer turn;
    turn.start();
    // The clock has just started, so a turn normally adds at least one piece and the import moves
    // forward. 300 tasks go in as 128, 128 and 44, in one turn if they are quick or over several
    // if the budget runs out.
    while (m_addedTasks < m_readTasks.size() && turn.elapsed() < AddingTurnMs)
        addTasks(AddingPiece);
    if (m_addedTasks < m_readTasks.size()) {
        // A zero timer goes through the event loop, so waiting input and redraws are handled
        // before the next pieces.
        QTimer::singleShot(0, this, &QABTaskImportController::addNextTasks);
        return;
    }
    QTimer::singleShot(0, this, [this] {
        if (!m_importing)
            return;
        // Saving and finishing each get a turn of their own; the test above is needed because a
        // quit may have completed the import between the turns.
        saveStore();
        QTimer::singleShot(0, this, &QABTaskImportController::finishImportation);
    });
}

void QABTaskImportController::addTasks(qsizetype count)
{
    const QList<QVKCalendarTodoPtr> piece = m_readTasks.mid(m_addedTasks, count);
    // mid() returns fewer tasks at the end of the list, so the real size is counted and not the
    // wanted one. The count also advances when no store is found, which lets the loop in
    // addNextTasks() end.
    m_addedTasks += piece.size();
    auto *model = ClassRegistry::find<TaskModel>(ClassName::QABTaskLocalModel);
    if (QVKCalendarTodoManager *store = model ? model->todoManager() : nullptr) {
        store->addTodos(piece);
        // As the store arms what it reads: a task done never alerts.
        QVKReminderArming::armReminders(piece);
    }
}

void QABTaskImportController::saveStore()
{
    // The tasks are dropped once they are in the store, so a later round for files handed over
    // meanwhile cannot add them a second time.
    m_readTasks = {}; // with its room
    m_addedTasks = 0;
    if (auto *model = ClassRegistry::find<TaskModel>(ClassName::QABTaskLocalModel)) {
        // The hold from beginAdding() is lifted before the save is asked for, as that save is the
        // one meant to write the whole import.
        model->holdSaves(false);
        model->saveDataSource();
        // The calendars' parse, the copy the archive is encoded from and the metadata files
        // written: memory the process would hold for the rest of its run.
        model->releaseMemoryOnceWritten();
    }
}

void QABTaskImportController::finishImportation()
{
    // Paths added after the reading had ended are still waiting here. The import goes round once
    // more with the sheet left open, and its earlier tasks are already added and saved.
    if (m_nextPath < m_importPaths.size()) { // handed over meanwhile: taken in on their own
        readNextFile();
        return;
    }
    if (auto *list = ClassRegistry::find<TaskListController>(ClassName::QABTaskLocalController))
        list->updateTasks();
    // A real range ends the busy state, and the reset leaves the bar empty for the next import.
    m_panelProgressIndicator->setRange(0, 1);
    m_panelProgressIndicator->reset();
    Sheet::end(m_panelImporting, QDialog::Accepted);
    m_importPaths.clear();
    // Cleared before the alert and the signal, so that an import started in answer to either
    // begins anew and is not appended to this one.
    m_importing = false;
    // The lists are moved out as they are handed on, which leaves both members empty.
    if (!m_unreadable.isEmpty() || !m_partlyRead.isEmpty())
        showUnreadableFiles(std::exchange(m_unreadable, {}), std::exchange(m_partlyRead, {}));
    emit importationEnded();
}

// The file on the worker waited for and the rest read here: the quit keeps the whole import.
void QABTaskImportController::finishForQuit()
{
    if (!m_importing)
        return;
    if (m_reading.isValid()) {
        // Taking the future out of the member marks the file as handled: the watcher's handler
        // finds no valid future and returns, so the file's tasks are not taken in twice.
        const QFuture<Expected<QList<QVKCalendarTodoPtr>>> reading = std::exchange(m_reading, {});
        // result() blocks until the worker is done. The unread count may be looked at only after
        // that, since the worker writes it while reading.
        const Expected<QList<QVKCalendarTodoPtr>> read = reading.result(); // its count is known after
        takeFile(m_readingPath, read, *m_readingUnread);
    }
    // The remaining files are read on this thread, one after another, because the event loop can
    // no longer be relied on to bring their results.
    while (m_nextPath < m_importPaths.size()) {
        const QString path = m_importPaths.at(m_nextPath++);
        int unread = 0;
        const Expected<QList<QVKCalendarTodoPtr>> read = QVKCalendarTodoManager::todoFromICalFile(path, &unread);
        takeFile(path, read, unread);
    }
    // With tasks already added, the hold on saves is on and the position must be kept. If 128 of
    // 300 tasks are in, the next call adds the other 172; starting again from zero would add the
    // first 128 twice.
    if (m_addedTasks == 0)
        beginAdding();
    addTasks(m_readTasks.size() - m_addedTasks);
    // Called directly, not through a timer, so the save has been asked for before this method
    // returns.
    saveStore();
    Sheet::end(m_panelImporting, QDialog::Accepted);
    m_importPaths.clear();
    // Turns of addNextTasks() that are still queued see this and stop, leaving the finished import
    // alone.
    m_importing = false;
    // No alert outlives the quit: what could not be read is told in the log.
    logUnreadableFiles(std::exchange(m_unreadable, {}), std::exchange(m_partlyRead, {}));
}

// Builds one message from both kinds of trouble: first a single part naming the files that gave
// nothing, then one part for each file read in part. The title goes by the number of files: one
// unread file and one partly read make two, so "Some files could not be read" is used.
void QABTaskImportController::showUnreadableFiles(const QStringList &paths, const QList<std::pair<QString, int>> &partlyRead)
{
    QStringList names;
    for (const QString &path : paths)
        names.append(QDir::toNativeSeparators(path));
    QStringList parts;
    if (!names.isEmpty())
        parts.append(Strings::format(tasksText("Cardwell cannot read tasks from these files:\n%@"), names.join(u'\n')));
    // One missing task has a sentence of its own, so that the text need not join a plural to the
    // number 1.
    for (const auto &[path, unread] : partlyRead)
        parts.append(unread == 1 ? Strings::format(tasksText("One task of %@ could not be read; the others were imported."),
                                                   QDir::toNativeSeparators(path))
                                 : Strings::format(tasksText("%d tasks of %@ could not be read; the others were imported."),
                                                   unread, QDir::toNativeSeparators(path)));
    Alert alert;
    // One file is told of as one: unread, or read in part.
    alert.title = paths.size() + partlyRead.size() > 1 ? tasksText("Some files could not be read")
                  : paths.isEmpty()                    ? tasksText("Some tasks could not be read")
                                                       : tasksText("The file could not be read");
    alert.message = parts.join(QStringLiteral("\n\n"));
    alert.defaultButton = tasksText("OK");
    m_unreadableFilesAlert = alert.begin(mainWindow());
}

// The counterpart of showUnreadableFiles() for the quit, with one log line per file.
void QABTaskImportController::logUnreadableFiles(const QStringList &paths, const QList<std::pair<QString, int>> &partlyRead)
{
    for (const QString &path : paths)
        Log::line(QStringLiteral("QABTaskImportController: the quit imported no task of %@, which cannot be read"), path);
    for (const auto &[path, unread] : partlyRead)
        Log::line(QStringLiteral("QABTaskImportController: the quit imported %@ without %d of its tasks, which cannot be read"),
                  path, unread);
}

// The mapping sheet finds this controller through ClassRegistry as a TaskImport when the user
// wants to choose another file.
CW_REGISTER_SHARED_CLASS(QABTaskImportController, TaskImport);
