/*
 * Runs the sheet that maps the columns of a text file to task properties and imports its records.
 * setEncoding() has to come before displayPanelWithFilenames(), which reads the file, loads the
 * session and puts the panel on screen. The session is the shared state: the table model changes
 * its column choices, the stepper its current record and the tick box whether that record is
 * skipped. A change of mapping or record redraws the preview. OK then makes tasks from the
 * session's records and stores them.
 */
#include "Modules/ImportTasks/QABTaskCsvImportController.h"

#include "Modules/ImportContacts/CsvDateFormats.h"
#include "Modules/ImportContacts/CsvImportPanel.h"
#include "Modules/ImportContacts/CsvPopUpDelegate.h"
#include "Modules/ImportTasks/CsvTaskMappingModel.h"

#include "Contracts/ClassNames.h"
#include "Contracts/Shell.h"
#include "Contracts/Tasks.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Gui/Alert.h"
#include "Platform/Gui/HtmlView.h"
#include "Platform/Gui/Sheet.h"
#include "Platform/Log.h"
#include "Platform/Strings.h"
#include "QuillVCalKit/Classes/QVKCalendarTodoManager.h"
#include "QuillVCalKit/Classes/QVKTodoDisplayPage.h"
#include "QuillVCalKit/Classes/QVKTodoPageCache.h"
#include "Widgets/QABMainWindow.h"
#include "Platform/StringTables.h"
#include "Widgets/MainWindowLookup.h"

#include <QCheckBox>
#include <QDir>
#include <QHeaderView>
#include <QMessageBox>
#include <QMutex>
#include <QPushButton>
#include <QTableView>

namespace {

// The position is both the place in the menu and the value the model stores. A position without a
// title becomes an empty item, which keeps its place so that the later positions do not shift.
QList<CsvPopUpDelegate::Item> propertyItems()
{
    QList<CsvPopUpDelegate::Item> items;
    for (int position = 0; position < CsvTaskBuilder::PropertyCount; ++position) {
        const QString title = CsvTaskBuilder::titleKey(position);
        if (title.isEmpty())
            items.append(CsvPopUpDelegate::Item{});
        else
            items.append({tasksText(title), position});
    }
    return items;
}

// The same fixed list for every row; "Do not format" may be chosen.
QList<CsvPopUpDelegate::Item> formatItems()
{
    QList<CsvPopUpDelegate::Item> items;
    const QList<CsvDateFormats::Item> formats = CsvDateFormats::items();
    for (int i = 0; i < formats.size(); ++i) {
        // The separator takes up an index of its own; the other items carry their index in
        // CsvDateFormats::items(), which is what the model expects back from the delegate.
        if (i == CsvDateFormats::Separator)
            items.append(CsvPopUpDelegate::Item{});
        else
            items.append({tasksText(formats.at(i).title), i});
    }
    return items;
}

} // namespace

QABTaskCsvImportController *QABTaskCsvImportController::sharedInstance()
{
    static QMutex mutex;
    static QABTaskCsvImportController *instance = nullptr;
    // The lock covers the test and the creation, so two callers at once cannot each make a
    // controller.
    QMutexLocker lock(&mutex);
    if (!instance)
        instance = new QABTaskCsvImportController; // never destroyed
    return instance;
}

QABTaskCsvImportController::QABTaskCsvImportController()
{
    buildPanel();
}

QABTaskCsvImportController::~QABTaskCsvImportController()
{
    // The panel has no parent widget, so it is deleted here; the model and the delegates go with
    // it as its descendants.
    delete m_panel;
}

void QABTaskCsvImportController::buildPanel()
{
    m_panel = new CsvImportPanel("TasksStrings", false);
    m_panel->setWindowTitle(tasksText(QStringLiteral("Import tasks")));
    m_model = new CsvTaskMappingModel(m_session, m_panel);
    QTableView *table = m_panel->csvTableView();
    table->setModel(m_model);
    // The property list is built anew each time the delegate asks for it, unlike the format list
    // below.
    table->setItemDelegateForColumn(CsvTaskMappingModel::PropertyColumn,
                                    new CsvPopUpDelegate([](int) { return propertyItems(); }, table));
    // Built once: "Default" keeps the short date format of this moment.
    const QList<CsvPopUpDelegate::Item> formats = formatItems();
    table->setItemDelegateForColumn(CsvTaskMappingModel::FormatColumn,
                                    new CsvPopUpDelegate([formats](int) { return formats; }, table));
    table->horizontalHeader()->resizeSection(CsvTaskMappingModel::DataColumn, 160);
    table->horizontalHeader()->resizeSection(CsvTaskMappingModel::PropertyColumn, 170);

    // Changes in the data column come from showCurrentRecord(), after which
    // indexStepperActivated() draws the preview itself. Leaving them out here avoids drawing it
    // twice for one step.
    connect(m_model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &topLeft) {
        if (topLeft.column() != CsvTaskMappingModel::DataColumn)
            updatePreview();
    });
    connect(m_panel, &CsvImportPanel::recordChosen, this, &QABTaskCsvImportController::indexStepperActivated);
    connect(m_panel, &CsvImportPanel::skipToggled, this, &QABTaskCsvImportController::statusButtonActivated);
    connect(m_panel->okButton(), &QPushButton::clicked, this,
            &QABTaskCsvImportController::validateCsvImportPanelActivated);
    QVKTodoPageCache::createHtmlCache();
}

void QABTaskCsvImportController::setEncoding(TextEncoding::Encoding encoding)
{
    m_encoding = encoding;
}

void QABTaskCsvImportController::displayPanelWithFilenames(const QStringList &paths)
{
    // While the sheet is open a second call does nothing, so the mapping in progress is not
    // replaced under the user.
    if (paths.isEmpty() || m_panel->isVisible())
        return;
    // Of several files only the last is read: for "a.txt" and "b.txt" that is "b.txt".
    const QString path = paths.last();
    Expected<CsvText> text = CsvTextReader::readFile(path, m_encoding);
    if (!text) {
        Log::line(QStringLiteral("QABTaskCsvImportController: %@"), text.error());
        showReadFailure(path);
        return;
    }
    // The session is loaded before the model is reset, because the model reads its rows and cells
    // straight from the session.
    m_session.load(std::move(text).value());
    m_panel->showRecordCount(m_session.recordCount());
    m_model->reload();
    QTableView *table = m_panel->csvTableView();
    table->selectRow(0);
    table->scrollToTop();
    updatePreview();
    Sheet::begin(m_panel, mainWindow());
    table->setFocus();
}

void QABTaskCsvImportController::showReadFailure(const QString &path)
{
    Alert alert;
    alert.title = tasksText(QStringLiteral("Cannot read data from file"));
    alert.message = Strings::format(
        tasksText(QStringLiteral("Cardwell cannot read data from \"%@\". Please check your file or choose another file.")),
        QDir::toNativeSeparators(path));
    alert.defaultButton = tasksText(QStringLiteral("Close"));
    alert.alternateButton = tasksText(QStringLiteral("Choose Another......"));
    // The alert is not waited for; the answer arrives later in errorLoading().
    m_errorAlert = alert.begin(nullptr, [this](int returnCode) { errorLoading(returnCode); });
}

void QABTaskCsvImportController::errorLoading(int returnCode)
{
    // Only the alternate button, "Choose Another......", opens the file panel again. Any other
    // answer ends the attempt.
    if (returnCode != Alert::AlternateReturn)
        return;
    if (auto *import = ClassRegistry::find<TaskImport>(ClassName::QABTaskImportController))
        import->importCsvActivated(nullptr);
}

void QABTaskCsvImportController::indexStepperActivated(int number)
{
    // The stepper counts from 1 and the session from 0: on record 3 currentIndex() is 2, and the
    // number 3 changes nothing. A number the session refuses leaves the sheet as it was.
    if (number == m_session.currentIndex() + 1 || !m_session.moveToRecord(number))
        return;
    {
        // The number may come from elsewhere than the stepper, so it is set here as well, with
        // signals blocked so that it does not return as a new choice.
        const QSignalBlocker block(m_panel->indexStepper());
        m_panel->indexStepper()->setValue(number);
    }
    {
        // The box shows the state of the record moved to. Blocking its signals keeps this from
        // being taken for a click that sets the state.
        const QSignalBlocker block(m_panel->csvStatusButton());
        m_panel->csvStatusButton()->setChecked(m_session.isSkipped(m_session.currentIndex()));
    }
    m_model->showCurrentRecord();
    updatePreview();
}

void QABTaskCsvImportController::statusButtonActivated(bool skipped)
{
    m_session.setCurrentSkipped(skipped);
}

void QABTaskCsvImportController::updatePreview()
{
    const QVKCalendarTodoPtr todo = m_session.previewTodo();
    if (!todo) {
        m_panel->previewWebView()->clear();
        return;
    }
    // The page is made before its path is handed to the view, and its cache entry is removed only
    // after that.
    QVKTodoDisplayPage::createHtmlReadOnlyDisplayString(*todo);
    m_panel->previewWebView()->showFile(QVKTodoPageCache::displayPagePath(*todo, QVKTodoDisplayPage::ReadOnly));
    // Shown: the page of a task that belongs to no store is not kept.
    QVKTodoPageCache::removeTodoURL(*todo);
}

void QABTaskCsvImportController::validateCsvImportPanelActivated()
{
    if (!m_panel->isVisible())
        return;
    const QList<int> indexes = m_session.importedIndexes();
    m_panel->beginProgress(int(indexes.size()));
    auto *model = ClassRegistry::find<TaskModel>(ClassName::QABTaskLocalModel);
    QVKCalendarTodoManager *store = model ? model->todoManager() : nullptr;
    if (store) {
        // The bar moves about fifty times however many records there are: 1000 records give a step
        // of 20 and so 50 updates. Below 100 the step is 1, which also keeps the remainder below
        // from dividing by zero.
        const int step = std::max(1, int(indexes.size()) / 50);
        for (int i = 0; i < indexes.size(); ++i) {
            store->addTodo(m_session.importedTodo(indexes.at(i)));
            if ((i + 1) % step == 0)
                m_panel->setProgress(i + 1);
        }
        // Saved once after the loop instead of once per task; the list is told after that.
        model->saveDataSource();
        if (auto *list = ClassRegistry::find<TaskListController>(ClassName::QABTaskLocalController))
            list->updateTasks();
    } else {
        Log::line(QStringLiteral("QABTaskCsvImportController: the task store is absent; nothing imported"));
    }
    // Reached without a store too, so the progress display ends and the sheet closes in either
    // case.
    m_panel->endProgress();
    Sheet::end(m_panel, QDialog::Accepted);
}

void QABTaskCsvImportController::cancelCsvImportPanelActivated()
{
    if (m_panel->isVisible())
        Sheet::end(m_panel, QDialog::Rejected);
}

// The task import controller looks this class up in ClassRegistry as a TextImportSheet, so the
// interface named here must match the one asked for there.
CW_REGISTER_SHARED_CLASS(QABTaskCsvImportController, TextImportSheet);
