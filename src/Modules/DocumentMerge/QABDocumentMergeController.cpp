/*
 * Runs document merge from the user's side: it edits the list of letter templates, asks which
 * template and folder to use, and shows the outcome. A merge goes from
 * activateMergeForContactsWindow, which opens the sheet, to mergeValidButtonActivated, which swaps
 * it for the progress panel and hands the letters to the model on a worker thread, then back on
 * the main thread to showResult after a short pause. m_merging is true from the start of the run
 * until the progress panel finishes, and keeps a second merge out. The table, the pop-up and
 * savePreferences share one list, held by the array controller.
 */
#include "Modules/DocumentMerge/QABDocumentMergeController.h"

#include "Contracts/ClassNames.h"
#include "Contracts/Shell.h"
#include "Kits/QuillToolKit/QTKImageTextCell.h"
#include "Modules/DocumentMerge/QABDocumentMergeModel.h"
#include "Modules/DocumentMerge/QABInProcessScriptHost.h"
#include "Modules/DocumentMerge/QABMergeArrayController.h"
#include "Modules/DocumentMerge/QABMergeCopy.h"
#include "Modules/DocumentMerge/QABMergeProgressBar.h"
#include "Modules/DocumentMerge/QABMergeTemplateList.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Gui/Alert.h"
#include "Platform/Gui/Sheet.h"
#include "Platform/Log.h"
#include "Platform/Paths.h"
#include "Platform/Strings.h"
#include "Platform/Threads.h"
#include "Platform/UserDefaults.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QtConcurrentRun>

namespace {

// Written as soon as a folder is chosen, even if the merge is then cancelled.
const QString MergeFolderPathKey = QStringLiteral("MergeFolderPath");
// Written when a merge is confirmed, so a cancelled sheet leaves the last choice as it was.
const QString CreateCommunicationKey = QStringLiteral("CreateCommunicationAfterMerge");

// The English text is itself the key, so rewording a literal in this file also changes which entry
// is looked up.
QString cw7(const char *key)
{
    return Strings::localized("CW7Strings", QString::fromUtf8(key));
}

// The table's cell: name and file name, the file's part grey or red as the row says.
class TemplateCell : public QTKImageTextCell
{
public:
    using QTKImageTextCell::QTKImageTextCell;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The option arrives const, so the row's colour travels to the base cell in a copy, under
        // the palette's PlaceholderText role. Rows without a valid colour keep the palette they
        // came with.
        QStyleOptionViewItem coloured(option);
        const QVariant colour = index.data(QABMergeArrayController::SubtitleColorRole);
        if (colour.isValid())
            coloured.palette.setColor(QPalette::PlaceholderText, colour.value<QColor>());
        QTKImageTextCell::paint(painter, coloured, index);
    }
};

} // namespace

CW_REGISTER_SHARED_CLASS(QABDocumentMergeController, QABPreferencesProtocol, DocumentMerge, ApplicationLifecycle);

QABDocumentMergeController *QABDocumentMergeController::sharedInstance()
{
    // Only the pointer is static, so the object is not destroyed with the static objects at exit,
    // when QApplication may already be gone and widgets can no longer be deleted.
    static QABDocumentMergeController *const shared = new QABDocumentMergeController;
    return shared;
}

// m_host is declared before m_model, so it exists when the model takes its reference to it and is
// released after the model's own pointer.
QABDocumentMergeController::QABDocumentMergeController(std::shared_ptr<QABMergeScriptHost> host, QObject *parent)
    : QObject(parent)
    , m_host(host ? std::move(host) : std::make_shared<QABInProcessScriptHost>())
    , m_model(std::make_shared<QABDocumentMergeModel>(*m_host))
{
    const QString listPath = QABMergeTemplateList::listPath();
    // The letters are copied only when both the list and the folder are absent. A user who has
    // lost just one of the two gets no new copies here.
    if (!QFileInfo::exists(listPath) && !QFileInfo::exists(QABMergeTemplateList::templatesFolder()))
        QABMergeTemplateList::installDefaultLetters();
    const QVariantList list = QABMergeTemplateList::load(listPath);
    QABMergeTemplateList::installFieldGuide();

    m_outlets = DocumentMergeInterface::load();
    prefView = m_outlets.prefView;
    m_mergeArrayController = new QABMergeArrayController(this);
    m_mergeArrayController->setContent(list);
    prefIconbarItem = QPKIconbarPrefItem(QStringLiteral("DocumentMerge"));
    prefIconbarItem.setCategoryName(cw7("Contacts"));
    prefIconbarItem.setTitle(cw7("Merge"));
    prefIconbarItem.setImage(
        QIcon::fromTheme(QStringLiteral("x-office-document"), QIcon(QStringLiteral(":/DocumentMerge/MergePrefs.png"))));
    // Comes last, because it builds the pop-up from the array controller's content and connects
    // the outlets loaded above.
    awakeFromNib();
}

QABDocumentMergeController::~QABDocumentMergeController()
{
    delete m_openPanel;
    // prefView is a QPointer: if the preferences window has already destroyed the page, this
    // deletes null, which does nothing.
    delete prefView;
    delete m_outlets.editPanel;
    delete m_outlets.addPanel;
    delete m_outlets.mergePanel;
    delete m_outlets.mergingPanel;
}

void QABDocumentMergeController::awakeFromNib()
{
    const DocumentMergeInterface &o = m_outlets;
    // Both buttons start disabled; selectionDidChange sets them once setupPreferences has
    // connected it.
    o.prefEditButton->setEnabled(false);
    o.prefRemoveButton->setEnabled(false);
    buildTemplatePopUp();
    o.prefTableView->setModel(m_mergeArrayController);
    // Must follow setModel, which gives the view a fresh selection model of its own. Sharing the
    // controller's makes its selectionIndexes() follow what the user picks in the table.
    o.prefTableView->setSelectionModel(m_mergeArrayController->selectionModel());
    o.prefTableView->setItemDelegate(new TemplateCell(o.prefTableView));
    connect(o.prefTableView, &QAbstractItemView::doubleClicked, this, [this] { editActivated(); });
    for (const QKeySequence &key : {QKeySequence(QKeySequence::Delete), QKeySequence(Qt::Key_Backspace)}) {
        // With WidgetShortcut the key works only while the table itself has the focus, so it is
        // not taken from text fields elsewhere in the window. The table owns the shortcut.
        auto *remove = new QShortcut(key, o.prefTableView, nullptr, nullptr, Qt::WidgetShortcut);
        connect(remove, &QShortcut::activated, this, [this] { removeActivated(); });
    }
    auto *edit = new QShortcut(QKeySequence(Qt::Key_Return), o.prefTableView, nullptr, nullptr, Qt::WidgetShortcut);
    connect(edit, &QShortcut::activated, this, [this] { editActivated(); });

    connect(o.prefAddButton, &QPushButton::clicked, this, [this] { addActivated(); });
    connect(o.prefEditButton, &QPushButton::clicked, this, [this] { editActivated(); });
    connect(o.prefRemoveButton, &QPushButton::clicked, this, [this] { removeActivated(); });

    connect(o.addChangeButton, &QPushButton::clicked, this, [this] { addChooseActivated(); });
    connect(o.addFileOKButton, &QPushButton::clicked, this, [this] { addValidActivated(); });
    connect(o.editChangeButton, &QPushButton::clicked, this, [this] { editChangedActivated(); });
    connect(o.editOKButton, &QPushButton::clicked, this, [this] { editValidActivated(); });

    // The last row is "Add Template...", as buildTemplatePopUp appends it after the separator. The
    // activated signal comes from the user's choice alone, so the setCurrentIndex calls in this
    // class do not trigger it.
    connect(o.mergeTemplatePopUpButton, &QComboBox::activated, this, [this](int index) {
        if (index == m_outlets.mergeTemplatePopUpButton->count() - 1)
            launchPrefsActivated();
    });
    connect(o.mergeFolderSetButton, &QPushButton::clicked, this, [this] { mergeFolderSetButtonActivated(); });
    connect(o.mergeValidButton, &QPushButton::clicked, this, [this] { mergeValidButtonActivated(); });
    connect(o.mergingValidButton, &QPushButton::clicked, this, [this] { mergingValidButtonActivated(); });
    // However the progress panel ends, the merge's window is let go.
    connect(o.mergingPanel, &QDialog::finished, this, [this] {
        // Cleared here and not when the engine returns, so that a new merge is refused while the
        // last result is still on screen.
        m_merging = false;
        mergedContacts.clear();
        theModalWindow.clear();
    });
}

void QABDocumentMergeController::setupPreferences()
{
    loadPreferences();
    m_outlets.prefTableView->setAlternatingRowColors(true);
    m_outlets.prefTableView->horizontalHeader()->setStretchLastSection(true);
    // The pane may be set up more than once. Without this guard each pass would add another
    // connection, and selectionDidChange would run several times for one change.
    if (m_observing)
        return;
    m_observing = true;
    connect(m_mergeArrayController->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { selectionDidChange(); });
}

void QABDocumentMergeController::loadPreferences()
{
}

void QABDocumentMergeController::savePreferences()
{
    const QString path = QABMergeTemplateList::listPath();
    if (const Status written = QABMergeTemplateList::write(path, m_mergeArrayController->content()); !written)
        Log::line(QStringLiteral("QABDocumentMergeController: the templates' list is not saved: %@"), written.error());
    // Rebuilt from the list in memory, even when writing failed, so the merge sheet offers the
    // templates that the pane shows.
    buildTemplatePopUp();
}

void QABDocumentMergeController::defaultsActivated(QObject *sender)
{
    auto *widget = qobject_cast<QWidget *>(sender);
    // A sender that is null or no widget puts the alert on the window that holds the pane.
    QWidget *window = widget ? widget->window() : prefView->window();
    Alert alert;
    alert.title = cw7("Are you sure you want to add the default merge documents?");
    alert.message = cw7("\"Blank letter\", \"Complaint Resolution letter\", \"Thank you letter\", \"Apologize letter\", "
                        "\"Backorder letter\" and \"Bounced Check letter\" merge templates will be added to your "
                        "template list");
    alert.defaultButton = cw7("OK");
    alert.alternateButton = cw7("Cancel");
    // The answer arrives later through a callback, by which time the controller may have been
    // deleted; the QPointer is then null and the answer is dropped.
    QPointer<QABDocumentMergeController> self(this);
    alert.begin(window, [self](int returnCode) {
        if (!self || returnCode != Alert::DefaultReturn)
            return;
        // An existing folder is left as it is, and only the entries are added. They reach the
        // list's file with the next savePreferences.
        if (!QFileInfo::exists(QABMergeTemplateList::templatesFolder()))
            QABMergeTemplateList::installDefaultLetters();
        self->m_mergeArrayController->addObjects(QABMergeTemplateList::defaultEntries());
    });
}

QWidget *QABDocumentMergeController::preferencesClientView()
{
    return prefView;
}

QPKIconbarPrefItem QABDocumentMergeController::iconbarPrefItem() const
{
    return prefIconbarItem;
}

// Fills the merge sheet from the persons and the stored defaults. Nothing is merged until
// mergeValidButtonActivated.
void QABDocumentMergeController::activateMergeForContactsWindow(const QList<QCKPersonPtr> &persons, QWidget *window)
{
    if (m_merging) {
        Log::line(QStringLiteral("QABDocumentMergeController: a merge is running; no other is started"));
        return;
    }
    theModalWindow = window;
    if (persons.isEmpty())
        return;
    const DocumentMergeInterface &o = m_outlets;
    o.mergeTitleTextField->setText(persons.size() == 1
                                       ? cw7("Merge a letter for 1 Contact")
                                       : Strings::format(cw7("Merge letters for %d contacts"), int(persons.size())));
    UserDefaults *defaults = UserDefaults::standardUserDefaults();
    o.mergeCreateCommunicationButton->setChecked(defaults->boolForKey(CreateCommunicationKey));
    // Held until the user confirms, when the run gets a copy of its own.
    mergedContacts = persons;
    // The object is tested first to tell a folder that was never chosen from a stored one; without
    // a stored folder the letters go to the desktop.
    const QVariant folder = defaults->objectForKey(MergeFolderPathKey);
    o.mergeFolderNameTextField->setText(folder.isValid() ? defaults->stringForKey(MergeFolderPathKey)
                                                         : Paths::desktopFolder());
    Sheet::begin(o.mergePanel, window);
    o.mergeValidButton->setFocus();
}

void QABDocumentMergeController::addActivated()
{
    const DocumentMergeInterface &o = m_outlets;
    o.addNameTextField->clear();
    o.addFileTextField->clear();
    addedTemplateFilePath.clear();
    // OK stays disabled until addChooseActivated has received a path, so a click cannot add an
    // entry that has no file.
    o.addFileOKButton->setEnabled(false);
    Sheet::begin(o.addPanel, prefView->window());
    o.addNameTextField->setFocus();
}

void QABDocumentMergeController::addChooseActivated()
{
    QFileDialog *panel = openFilePanel(m_outlets.addPanel, Paths::home(), QString());
    // The panel does not block: open() returns at once and this runs only if a file is picked.
    // Cancelling leaves the earlier path and text in place.
    connect(panel, &QFileDialog::fileSelected, this, [this](const QString &path) {
        addedTemplateFilePath = path;
        // The field shows the name alone while the full path is kept apart: "/home/a/Thanks.odt"
        // appears as "Thanks.odt". The path cannot be got back from the field.
        m_outlets.addFileTextField->setText(QFileInfo(path).fileName());
        m_outlets.addFileOKButton->setEnabled(true);
    });
    panel->open();
}

void QABDocumentMergeController::addValidActivated()
{
    // The entry is added before the sheet closes. Closing goes through the cancel action, whose
    // Rejected code does not undo the addition.
    m_mergeArrayController->addTemplateWithFile(m_outlets.addNameTextField->text(), addedTemplateFilePath);
    addCancelActivated();
}

void QABDocumentMergeController::addCancelActivated()
{
    Sheet::end(m_outlets.addPanel, QDialog::Rejected);
}

void QABDocumentMergeController::editActivated()
{
    // A double click or the Return key leads here without passing the Edit button, so an empty
    // selection has to be handled.
    const QList<int> rows = m_mergeArrayController->selectionIndexes();
    if (rows.isEmpty())
        return;
    const QVariantMap entry = m_mergeArrayController->content().at(rows.first()).toMap();
    // The sheet works on this copy of the path. The list's entry changes only in
    // editValidActivated, so cancelling leaves it as it was.
    editedTemplateFilePath = entry.value(QABMergeTemplateList::FileKey).toString();
    m_outlets.editNameTextField->setText(entry.value(QABMergeTemplateList::NameKey).toString());
    m_outlets.editFileTextField->setText(QFileInfo(editedTemplateFilePath).fileName());
    Sheet::begin(m_outlets.editPanel, prefView->window());
    m_outlets.editNameTextField->setFocus();
}

void QABDocumentMergeController::editChangedActivated()
{
    const QFileInfo current(editedTemplateFilePath);
    // Starts in the folder of the current file with that file preselected.
    QFileDialog *panel = openFilePanel(m_outlets.editPanel, Paths::folderOrHome(current.absolutePath()), current.fileName());
    connect(panel, &QFileDialog::fileSelected, this, [this](const QString &path) {
        editedTemplateFilePath = path;
        m_outlets.editFileTextField->setText(QFileInfo(path).fileName());
    });
    panel->open();
}

void QABDocumentMergeController::editValidActivated()
{
    m_mergeArrayController->editSelectedTemplateWithFile(m_outlets.editNameTextField->text(), editedTemplateFilePath);
    editCancelActivated();
}

void QABDocumentMergeController::editCancelActivated()
{
    Sheet::end(m_outlets.editPanel, QDialog::Rejected);
}

void QABDocumentMergeController::removeActivated()
{
    m_mergeArrayController->removeSelectedObjects();
}

void QABDocumentMergeController::mergeValidButtonActivated()
{
    const DocumentMergeInterface &o = m_outlets;
    QComboBox *popUp = o.mergeTemplatePopUpButton;
    // The pop-up's text is the template's name and the item's data its path.
    const QABMergeTemplate chosen{popUp->currentText(), popUp->currentData().toString()};
    // The "No Templates" row has no data and so gives an empty path. The file is looked for again
    // because it may have moved since the list was built. Returning here leaves the sheet open for
    // another choice.
    if (chosen.path.isEmpty() || !QFileInfo::exists(chosen.path)) {
        Alert alert;
        alert.title = cw7("Template File does not exist");
        alert.message = cw7("Template file might have moved. Please check your templates.");
        alert.defaultButton = QStringLiteral("OK");
        alert.begin(nullptr);
        return;
    }
    const QString destination = o.mergeFolderNameTextField->text();
    const bool createCommunication = o.mergeCreateCommunicationButton->isChecked();
    // Closes the merge sheet before the progress panel opens on the same window. The folder and
    // the check box have been read by now.
    mergeCancelButtonActivated();

    // A range of 0 to 0 makes Qt show a busy bar, which lasts until the model starts the progress
    // with its real maximum.
    o.mergeProgressBar->setRange(0, 0);
    o.mergeProgressBar->show();
    o.mergingTitleTextField->setText(cw7("Merging Documents"));
    o.mergingStatusTextField->hide();
    o.mergingValidButton->hide();
    o.mergingProgressTextField->show();
    o.mergingPanel->adjustSize();
    UserDefaults::standardUserDefaults()->setBoolForKey(createCommunication, CreateCommunicationKey);
    // Stays set until showResult or the panel's own button clears it.
    o.mergingPanel->locked = true;
    m_merging = true;
    Sheet::begin(o.mergingPanel, theModalWindow);

    // The engine, its host and the bar's adapter live as long as the run, whatever happens to us.
    auto model = m_model;
    auto host = m_host;
    auto progress = std::make_shared<QABMergeProgressBar>(o.mergeProgressBar);
    // This copy shares its data with mergedContacts but is independent of it, so clearing that
    // list when the panel finishes takes nothing from the run.
    const QList<QCKPersonPtr> contacts = mergedContacts;
    auto *watcher = new QFutureWatcher<qint32>(this);
    m_run = watcher;
    // Connected before setFuture, so that even a run that ends at once is reported. The watcher
    // belongs to the main thread, so the handler runs there.
    connect(watcher, &QFutureWatcher<qint32>::finished, this, [this, watcher, destination] {
        const int result = watcher->result();
        // Copied now, so that the delayed showResult does not depend on what the model holds by
        // then.
        const QABDocumentMergeModel::Failure failure = m_model->lastFailure();
        watcher->deleteLater();
        emit mergeDidReturn(result);
        m_resultPause.schedule(ResultPauseMsecs,
                               [this, result, destination, failure] { showResult(result, destination, failure); });
    });
    // All is captured by value and `this` is not captured, so the worker touches no member of the
    // controller. The bar is reached through the adapter alone.
    watcher->setFuture(QtConcurrent::run(Threads::longJobs(), [model, host, progress, chosen, contacts, destination, createCommunication] {
        return model->createMergedFilesForTemplateMenuItemForContactsDestinationProgressBarCreateCommunication(
            chosen, contacts, destination, *progress, createCommunication);
    }));
}

void QABDocumentMergeController::applicationIsTerminating()
{
    // m_run turns null once the finished watcher is deleted, so either test means that there is
    // nothing to wait for.
    if (!m_run || m_run->isFinished())
        return;
    m_model->stop();
    // The run reads cards and stores records through the main thread: it is served while waited for.
    QEventLoop wait;
    // Blocking here instead would deadlock: the worker waits in performOnMainThreadAndWait for
    // this thread, and this thread would wait for the worker.
    connect(m_run, &QFutureWatcher<qint32>::finished, &wait, &QEventLoop::quit);
    // Tested again after connecting, since a run that is already over might not send the signal
    // that ends the loop. Clicks and keys are held back meanwhile, so the user cannot start
    // anything new.
    if (!m_run->isFinished())
        wait.exec(QEventLoop::ExcludeUserInputEvents);
}

void QABDocumentMergeController::mergeCancelButtonActivated()
{
    Sheet::end(m_outlets.mergePanel, QDialog::Rejected);
}

void QABDocumentMergeController::mergeFolderSetButtonActivated()
{
    // The shared panel comes set up for picking a template, so title, mode and filters are changed
    // to suit a folder before it opens.
    QFileDialog *panel = openFilePanel(m_outlets.mergePanel, Paths::home(), QString());
    panel->setWindowTitle(cw7("Choose a folder"));
    panel->setFileMode(QFileDialog::Directory);
    panel->setOption(QFileDialog::ShowDirsOnly, true);
    panel->setNameFilters({});
    connect(panel, &QFileDialog::fileSelected, this, [this](const QString &path) {
        m_outlets.mergeFolderNameTextField->setText(path);
        UserDefaults::standardUserDefaults()->setObjectForKey(path, MergeFolderPathKey);
    });
    panel->open();
}

void QABDocumentMergeController::launchPrefsActivated()
{
    if (auto *opener = ClassRegistry::find<PreferencesOpener>(ClassName::QABController))
        opener->openPrefWithClient(this);
    // "Add Template..." carries no path and must not stay chosen, so the first row is selected
    // again, whether or not the preferences could be opened.
    m_outlets.mergeTemplatePopUpButton->setCurrentIndex(0);
}

void QABDocumentMergeController::mergingValidButtonActivated()
{
    m_outlets.mergeProgressBar->hide();
    // Unlocked before it is ended. The panel's finished signal then resets the merge's state.
    m_outlets.mergingPanel->locked = false;
    Sheet::end(m_outlets.mergingPanel, QDialog::Accepted);
}

QString QABDocumentMergeController::resultTitle(int result)
{
    switch (result) {
    case QABDocumentMergeModel::RunFailed:
    case QABDocumentMergeModel::CompileFailed:
    case QABDocumentMergeModel::NoTemplate:
    case QABDocumentMergeModel::NoDestination:
        return cw7("An Error Occured During the Merge");
    default:
        return cw7("Merge Complete");
    }
}

QString QABDocumentMergeController::resultStatus(int result, const QString &destination,
                                                 const QABDocumentMergeModel::Failure &failure)
{
    switch (result) {
    case QABDocumentMergeModel::RunFailed:
        // No word processor runs here: what failed is said, with its reason.
        if (!failure.templatePath.isEmpty())
            return Strings::format(cw7("Cardwell could not complete the merge operation because the template \"%@\" "
                                       "cannot be merged: %@."),
                                   failure.templatePath, failure.reason);
        return Strings::format(
            cw7("Cardwell could not complete the merge operation because the letter to %@ could not be made: %@."),
            failure.contact.isEmpty() ? cw7("a contact without a name") : failure.contact, failure.reason);
    case QABDocumentMergeModel::NoDestination: {
        // Said in the sheet's words ("Save letters in:"), with the reason as it stands now.
        QString reason = QABMergeCopy::destinationProblem(destination);
        // The folder can pass the check now although a copy could not be written a moment ago. The
        // general reason keeps the sentence from ending in nothing.
        if (reason.isEmpty())
            reason = cw7("the folder does not accept new files");
        return Strings::format(
            cw7("Cardwell could not complete the merge operation because the letters cannot be saved in \"%@\": %@."),
            destination, reason);
    }
    case QABDocumentMergeModel::CompileFailed:
        return cw7("Cardwell could not complete the merge operation because an internal error occured.");
    case QABDocumentMergeModel::NoTemplate:
        return cw7("Cardwell could not complete the merge operation because the template file could not be located.");
    default:
        return cw7("The merge was successful.");
    }
}

void QABDocumentMergeController::buildTemplatePopUp()
{
    QComboBox *popUp = m_outlets.mergeTemplatePopUpButton;
    popUp->clear();
    const QVariantList &list = m_mergeArrayController->content();
    if (list.isEmpty()) {
        // Added without data, so it yields an empty path if it is read as a template.
        popUp->addItem(cw7("No Templates"));
    } else {
        for (const QVariant &item : list) {
            const QVariantMap entry = item.toMap();
            popUp->addItem(entry.value(QABMergeTemplateList::NameKey).toString(),
                           entry.value(QABMergeTemplateList::FileKey));
        }
    }
    // The separator counts as a row. With three templates they take rows 0 to 2, the separator row
    // 3 and "Add Template..." row 4, which is count() - 1.
    popUp->insertSeparator(popUp->count());
    popUp->addItem(cw7("Add Template..."));
    popUp->setCurrentIndex(0);
    m_outlets.mergeValidButton->setEnabled(!list.isEmpty());
}

void QABDocumentMergeController::selectionDidChange()
{
    const qsizetype selected = m_mergeArrayController->selectionIndexes().size();
    // Editing needs exactly one row, removing at least one: with three rows selected, Edit is off
    // and Remove is on.
    m_outlets.prefEditButton->setEnabled(selected == 1);
    m_outlets.prefRemoveButton->setEnabled(selected > 0);
}

void QABDocumentMergeController::showResult(int result, const QString &destination,
                                            const QABDocumentMergeModel::Failure &failure)
{
    const DocumentMergeInterface &o = m_outlets;
    o.mergeProgressBar->hide();
    o.mergingProgressTextField->hide();
    o.mergingStatusTextField->show();
    o.mergingTitleTextField->setText(resultTitle(result));
    o.mergingStatusTextField->setText(resultStatus(result, destination, failure));
    o.mergingValidButton->show();
    // Comes after the texts and the visibility changes, because the fitting size depends on both.
    o.mergingPanel->adjustSize();
    o.mergingValidButton->setFocus();
    o.mergingPanel->locked = false;
    emit mergeResultShown(result);
}

QFileDialog *QABDocumentMergeController::openFilePanel(QWidget *window, const QString &folder, const QString &selected)
{
    // One panel at a time: an earlier one is dropped. If it has closed, WA_DeleteOnClose has
    // already deleted it and the QPointer is null.
    delete m_openPanel;
    auto *panel = new QFileDialog(window, cw7("Choose a template"), folder);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setFileMode(QFileDialog::ExistingFile);
    panel->setAcceptMode(QFileDialog::AcceptOpen);
    panel->setNameFilter(cw7("Letters (*.doc *.docx *.odt *.rtf *.txt)"));
    if (!selected.isEmpty())
        panel->selectFile(selected);
    panel->setWindowModality(Qt::WindowModal);
    m_openPanel = panel;
    // Returned unopened, so that the caller can connect fileSelected and adjust the panel before
    // calling open().
    return panel;
}
