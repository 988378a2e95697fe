// The contacts mode's import with its duplicate check, its export as vCards or tab-separated
// text, and the deletion of contacts from the address book or their removal from the group shown.
#include "Plugins/AddressBook/Controllers/QABAddressBookController.h"

#include "Contracts/ClassNames.h"
#include "Contracts/PrintTray.h"
#include "Contracts/Shell.h"
#include "Contracts/Tasks.h"
#include "Contracts/TaskWindows.h"
#include "Kits/QuillABPluginBaseKit/QABContactTableView.h"
#include "Kits/QuillABPluginBaseKit/QABExportPanel.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKContactExport.h"
#include "Kits/QuillContactKit/QCKGroup.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "QuillFoundationKit/QFKNode.h"
#include "Kits/QuillToolKit/QTKOutlineView.h"
#include "Platform/Gui/BusyCursor.h"
#include "Platform/AtomicFile.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Gui/Alert.h"
#include "Platform/Gui/Sheet.h"
#include "Platform/Strings.h"
#include "Platform/Threads.h"
#include "Platform/UserDefaults.h"
#include "Plugins/AddressBook/Controllers/ContactDuplicateIndex.h"
#include "Plugins/AddressBook/Controllers/ContactSort.h"
#include "Plugins/AddressBook/Controllers/QABAddressBookWebViewController.h"
#include "Plugins/AddressBook/Controllers/QABSmartGroup.h"
#include "Widgets/QABMainWindow.h"
#include "QuillVCalKit/Classes/QVKCalendarTodo.h"
#include "QuillVCalKit/Classes/QVKCalendarTodoManager.h"
#include "Platform/StringTables.h"
#include "Plugins/AddressBook/Controllers/ContactModeServices.h"
#include "Plugins/AddressBook/Controllers/GroupNodeKeys.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QItemSelectionModel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QSet>
#include <QStringDecoder>
#include <QtConcurrentRun>

#include <algorithm>
#include <atomic>

namespace {

// Sets how much a long read parses in one step. A file of 1200 cards gives chunks of 500, 500 and
// 200, so its progress has three steps.
constexpr int CardsPerChunk = 500;

// "%d things" above one, else the singular text.
QString counted(int count, const char *plural, const char *singular)
{
    // Only the plural text is formatted and needs a %d; the singular one is shown as it stands,
    // with its number already written in it.
    return count > 1 ? Strings::format(abText(plural), count) : abText(singular);
}

// The ids keep the order of the persons. Each pointer is dereferenced, so the list must hold no
// null.
QStringList uniqueIdsOf(const QList<QCKPersonPtr> &persons)
{
    QStringList ids;
    ids.reserve(persons.size());
    for (const QCKPersonPtr &person : persons)
        ids.append(person->uniqueId());
    return ids;
}

// Null when no task model is registered. Callers take that as "no links": linkedTasks returns an
// empty list and a deletion skips the unlinking.
QVKCalendarTodoManager *taskStore()
{
    auto *model = ClassRegistry::find<QABTaskModelProtocol>(ClassName::QABTaskLocalModel);
    return model ? model->todoManager() : nullptr;
}

// The vCard data of the files, cut between cards into chunks that read alone, so that a long
// read can show its progress and stop between chunks.
struct CardData
{
    QList<QByteArray> chunks;
    // Counted from the BEGIN lines before any card is parsed. The import compares the total with
    // the persons it got to tell how many cards could not be read.
    int cards = 0;
};

// The caller must pass the start of a line, since the text is not checked for what stands before
// it. The length is tested first, so the comparison stays inside the data: with fewer than 11
// bytes left the answer is false. Case is ignored.
bool startsCard(const QByteArray &data, qsizetype at)
{
    static const QByteArray begin("BEGIN:VCARD");
    return data.size() - at >= begin.size() && qstrnicmp(data.constData() + at, begin.constData(), begin.size()) == 0;
}

// Text with zero bytes is UTF-16, and is counted but not cut.
CardData cardData(const QByteArray &data)
{
    CardData result;
    if (data.contains('\0')) {
        // A byte order mark decides the encoding if there is one. Otherwise the place of the first
        // zero does: the "B" of BEGIN is 00 42 in big endian and 42 00 in little endian.
        auto encoding = QStringConverter::encodingForData(data);
        if (!encoding)
            encoding = data.size() > 1 && data.at(0) == '\0' ? QStringConverter::Utf16BE : QStringConverter::Utf16LE;
        QStringDecoder decoder(*encoding);
        const QString text = decoder.decode(data);
        // A match has to stand at the start of the text or after a line break, as in the byte scan
        // below, so the same words in the middle of a line do not count as a card.
        result.cards = int(text.count(QRegularExpression(QStringLiteral("(^|[\\r\\n])BEGIN:VCARD"),
                                                         QRegularExpression::CaseInsensitiveOption)));
        result.chunks.append(data);
        return result;
    }
    qsizetype chunkStart = 0;
    int inChunk = 0;
    // Lines end in LF, CRLF or CR.
    for (qsizetype at = 0; at < data.size();) {
        if (startsCard(data, at)) {
            // The cut waits until one more card begins: a file of exactly 500 cards stays in one
            // chunk, and the 501st card opens the second. Whatever stands between two cards stays
            // with the earlier one.
            if (inChunk == CardsPerChunk) {
                result.chunks.append(data.mid(chunkStart, at - chunkStart));
                chunkStart = at;
                inChunk = 0;
            }
            ++inChunk;
            ++result.cards;
        }
        // Moves to the byte after the next line break. In CRLF the LF is then met as an empty
        // line, which starts no card. Without a further break find_if returns the end, so the
        // index becomes size + 1 and the loop stops.
        const char *next = std::find_if(data.constData() + at, data.constData() + data.size(),
                                        [](char c) { return c == '\n' || c == '\r'; });
        at = next - data.constData() + 1;
    }
    // The rest after the last cut. Empty data gives one empty chunk with a count of 0, and the
    // importer drops such a file by that count.
    result.chunks.append(data.mid(chunkStart));
    return result;
}

} // namespace

// Reading ------------------------------------------------------------------------------------------

void QABAddressBookController::import(QObject *)
{
    auto *panel = new QFileDialog(mainWindow(), QString(), QDir::homePath());
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setFileMode(QFileDialog::ExistingFiles);
    panel->setNameFilter(abText("vCard") + QStringLiteral(" (*.vcf)"));
    panel->setOption(QFileDialog::DontUseNativeDialog);
    panel->setWindowModality(mainWindow() ? Qt::WindowModal : Qt::ApplicationModal);
    // open() returns at once and the choice arrives here later. The panel can still be asked for
    // its files, because delete-on-close leaves the deletion to the event loop.
    connect(panel, &QFileDialog::finished, this, [this, panel](int code) {
        if (code == QDialog::Accepted)
            importContactsWithFilenames(panel->selectedFiles());
    });
    m_currentSheet = panel;
    panel->open();
}

// All files are read and counted first, on the calling thread; the total number of cards then
// decides whether they are parsed here or in a background job. A file that fails does not stop the
// others: its name and the reason go into notRead and are shown at the end.
void QABAddressBookController::importContactsWithFilenames(const QStringList &paths)
{
    QList<CardData> files;
    QStringList notRead;
    qint64 cards = 0;
    for (const QString &path : paths) {
        QFile file(path);
        const QString name = QFileInfo(path).fileName();
        // Checked before the file is opened, since readAll below takes the whole file into memory
        // at once.
        if (QFileInfo(path).size() > MaxImportFileSize) {
            notRead.append(Strings::format(abText("%@ (larger than 256 MB)"), name));
            continue;
        }
        if (!file.open(QIODevice::ReadOnly)) {
            notRead.append(Strings::format(abText("%@ (%@)"), name, file.errorString()));
            continue;
        }
        CardData data = cardData(file.readAll());
        // Judged by the BEGIN lines alone, so a file of another kind is reported by name instead
        // of adding an empty chunk to the work.
        if (data.cards == 0) {
            notRead.append(Strings::format(abText("%@ (no vCard)"), name));
            continue;
        }
        cards += data.cards;
        files.append(std::move(data));
    }

    QList<QByteArray> chunks;
    for (const CardData &file : std::as_const(files))
        chunks.append(file.chunks);
    // The common end of the short and the long read. It captures its values by copy, because in
    // the long case it runs after this function has returned.
    auto finish = [this, notRead, cards](const QList<QCKPersonPtr> &persons) {
        if (persons.isEmpty()) {
            QString message = abText("No contact could be read from the files.");
            if (!notRead.isEmpty())
                message += QLatin1Char('\n') + notRead.join(QLatin1Char('\n'));
            showMessage(abText("Nothing to import"), message);
            return;
        }
        // Hands the names to showImportSheet, which puts them into the alert's message before the
        // alert begins. They can therefore be cleared right after the call, while the sheet is
        // still open, and do not turn up in a later addContacts.
        m_notReadFiles = notRead;
        // With 10 cards counted and 8 persons read, 2 are told as unread. The lower bound of 0
        // covers parsing that yields more persons than BEGIN lines were counted.
        buildImportDialogsWithContacts(persons, int(std::max<qint64>(0, cards - persons.size())));
        m_notReadFiles.clear();
    };
    // Up to and including the limit the chunks are parsed here, with no sheet and no
    // longWorkFinished signal.
    if (cards <= LongWorkCards) {
        QList<QCKPersonPtr> persons;
        for (const QByteArray &chunk : std::as_const(chunks))
            persons.append(QCKPerson::peopleFromVCardData(chunk));
        finish(persons);
        return;
    }

    // A long read: off the main thread, chunk by chunk, behind a progress sheet with Cancel.
    QPointer<QProgressDialog> progress = new QProgressDialog(abText("Reading contacts..."), abText("Cancel"), 0,
                                                             int(chunks.size()), mainWindow());
    progress->setAttribute(Qt::WA_DeleteOnClose);
    progress->setWindowModality(mainWindow() ? Qt::WindowModal : Qt::ApplicationModal);
    progress->setMinimumDuration(0);
    // Shared between the sheet's Cancel, the job and the handler of its end, all of which run
    // after this function has returned. It is atomic because the job reads it on its own thread
    // while the main thread sets it.
    auto cancelled = std::make_shared<std::atomic_bool>(false);
    progress->setWindowTitle(progress->labelText());
    connect(progress, &QProgressDialog::canceled, this, [cancelled] { *cancelled = true; });
    auto *watcher = new QFutureWatcher<QList<QCKPersonPtr>>(this);
    connect(watcher, &QFutureWatcherBase::progressValueChanged, progress, &QProgressDialog::setValue);
    // Runs on the controller's thread once the job has ended, cancelled or not. The sheet is held
    // by a QPointer since it deletes itself when closed, and may be gone by now.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, progress, cancelled, finish] {
        const QList<QCKPersonPtr> persons = watcher->result();
        watcher->deleteLater();
        // Must be read before close() below: closing a QProgressDialog emits canceled, which sets
        // the flag, and a completed read would then be dropped as cancelled.
        const bool wasCancelled = *cancelled; // closing the sheet counts as a Cancel
        if (progress)
            progress->close();
        if (!wasCancelled)
            finish(persons);
        // Emitted after a cancelled read too, and otherwise after finish has put up its alert.
        emit longWorkFinished();
    });
    m_currentSheet = progress;
    progress->show();
    // The future is set after the connections, so no progress or end of the job is missed. The job
    // has its own copy of the chunks and uses no member of the controller.
    watcher->setFuture(QtConcurrent::run(Threads::longJobs(), [chunks, cancelled](QPromise<QList<QCKPersonPtr>> &promise) {
        promise.setProgressRange(0, int(chunks.size()));
        QList<QCKPersonPtr> persons;
        // The flag is tested before each chunk, so after a Cancel the chunk being parsed is still
        // completed.
        for (qsizetype i = 0; i < chunks.size() && !*cancelled; ++i) {
            persons.append(QCKPerson::peopleFromVCardData(chunks.at(i)));
            promise.setProgressValue(int(i + 1));
        }
        // A cancelled job must add a result as well, because the handler of its end calls result()
        // before it looks at the flag. What was read until then is given up.
        promise.addResult(*cancelled ? QList<QCKPersonPtr>() : persons);
    }));
}

// Persons already in memory need no reading and enter at the duplicate check, from where they take
// the same way as those from files.
void QABAddressBookController::addContacts(const QList<QCKPersonPtr> &persons)
{
    buildImportDialogsWithContacts(persons);
}

// The import check ---------------------------------------------------------------------------------

void QABAddressBookController::buildImportDialogsWithContacts(const QList<QCKPersonPtr> &persons, int unreadCards)
{
    // Replaces the candidates of any earlier import. The sheet, the review and the final adding
    // work from this list, so it has to be filled before them.
    m_importedContacts.clear();
    // Built once from the book's present persons and then asked for each import. Two equal cards
    // within the same import are not matched with each other, since neither is in the index.
    const ContactDuplicateIndex index(QCKAddressBook::sharedAddressBook()->people());
    m_importedContacts.reserve(persons.size());
    for (const QCKPersonPtr &person : persons) {
        // Null persons are left out here, so the later steps can use a candidate's person without
        // a test and the count in the title covers real contacts.
        if (person)
            m_importedContacts.append({person, index.duplicatesOf(*person)});
    }
    showImportSheet(unreadCards);
}

void QABAddressBookController::showImportSheet(int unreadCards)
{
    const int count = int(m_importedContacts.size());
    // Counts cards, not matches: a card that resembles three contacts of the book counts once. Any
    // such card brings up the alert with the choice to review.
    const int duplicates = int(std::count_if(m_importedContacts.cbegin(), m_importedContacts.cend(),
                                             [](const DuplicateReview::Candidate &c) { return !c.duplicates.isEmpty(); }));
    QStringList notes;
    if (unreadCards > 0)
        notes.append(counted(unreadCards, "%d cards could not be read.", "1 card could not be read."));
    if (!m_notReadFiles.isEmpty())
        notes.append(Strings::format(abText("Not read: %@."), m_notReadFiles.join(QStringLiteral(", "))));

    Alert alert;
    if (duplicates > 0) {
        alert.title = counted(count, "Importation of %d contacts", "Importation of 1 contact");
        notes.prepend(counted(duplicates, "%d cards are duplicates and will be added",
                              "1 card is a duplicate and will be added"));
        alert.defaultButton = abText("Add");
        // Cancel takes the alert's escape place, so that Escape drops the import rather than
        // starting the review. Without the review a duplicate can only be added or dropped.
        alert.alternateButton = abText("Cancel");
        if (ClassRegistry::find<DuplicateReview>(ClassName::QABImportController))
            alert.otherButton = abText("Review Importing...");
        alert.message = notes.join(QLatin1Char('\n'));
        // Cancel has the alternate place in this alert, while reviewDuplicates starts the review
        // on AlternateReturn. The code is therefore mapped, not passed on: Add gives 1, the review
        // button 0 and everything else -1.
        m_currentSheet = alert.begin(mainWindow(), [this](int code) {
            reviewDuplicates(code == Alert::DefaultReturn ? 1 : code == Alert::OtherReturn ? 0 : -1);
        });
        return;
    }
    alert.title = counted(count, "Adding %d contacts", "Adding 1 contact");
    alert.defaultButton = abText("OK");
    alert.otherButton = abText("Cancel");
    alert.message = notes.join(QLatin1Char('\n'));
    // The code can go through as it is, because importContacts does nothing unless it is
    // DefaultReturn.
    m_currentSheet = alert.begin(mainWindow(), [this](int code) { importContacts(code); });
}

// Add takes all candidates, duplicates included; the review gets them together with their matches.
// With any other code nothing is added to the book.
void QABAddressBookController::reviewDuplicates(int returnCode)
{
    if (returnCode == Alert::DefaultReturn) {
        importContacts(Alert::DefaultReturn);
    } else if (returnCode == Alert::AlternateReturn) {
        if (auto *review = ClassRegistry::find<DuplicateReview>(ClassName::QABImportController))
            review->startReviewWithContacts(m_importedContacts);
    }
}

// Adds every candidate of the last check and ignores the matches found for it. Leaving a duplicate
// out is a matter for the review, not for this step.
void QABAddressBookController::importContacts(int returnCode)
{
    if (returnCode != Alert::DefaultReturn)
        return;
    QList<QCKPersonPtr> persons;
    persons.reserve(m_importedContacts.size());
    for (const DuplicateReview::Candidate &candidate : std::as_const(m_importedContacts))
        persons.append(candidate.person);
    m_groupController->addRecordToImportedGroup(persons);
    tellSharingAndIpod();
}

void QABAddressBookController::showMessage(const QString &title, const QString &message)
{
    Alert alert;
    alert.title = title;
    alert.message = message;
    m_currentSheet = alert.begin(mainWindow());
}

// Deletion and removal -----------------------------------------------------------------------------

QList<QVKCalendarTodoPtr> QABAddressBookController::linkedTasks(const QList<QCKPersonPtr> &persons) const
{
    // An empty list means no links, no persons or no task store; callers need not tell these
    // apart.
    const QVKCalendarTodoManager *store = taskStore();
    return store && !persons.isEmpty() ? store->findTodoWithContactsId(uniqueIdsOf(persons)) : QList<QVKCalendarTodoPtr>();
}

void QABAddressBookController::deleteItemsForTableView()
{
    delete_(nullptr);
}

// Picks between two actions by the node shown. In any node but ABNode the question is left to
// removeContactFromGroup, which can offer a removal from the group; in ABNode, or without a node,
// the contacts leave the address book. The button's state is tested first, so a call from the
// table obeys the same rule as the button.
void QABAddressBookController::delete_(QObject *)
{
    if (!removeContactButtonIsEnabled())
        return;
    const QFKNodePtr node = selectedNode();
    if (node && node != m_groupController->ABNode()) {
        removeContactFromGroup(nullptr);
        return;
    }
    const QList<QCKPersonPtr> selected = selectedObjects();
    if (selected.isEmpty())
        return;
    const int tasks = int(linkedTasks(selected).size());
    const bool trash = ClassRegistry::find<ContactTrash>(ClassName::QABTrashController);
    // With a trash to take the contacts and no task link to lose, the deletion goes ahead unasked,
    // as if the default button had been pressed. One linked task among the selected contacts is
    // enough to bring up the question.
    if (trash && tasks == 0) {
        sheetRemoveContact(Alert::DefaultReturn);
        return;
    }
    const bool one = selected.size() == 1;
    Alert alert;
    alert.title = one ? abText("Are you sure you want to delete the selected contact?")
                      : abText("Are you sure you want to delete the selected contacts?");
    alert.defaultButton = one ? abText("Delete Contact") : abText("Delete Contacts");
    alert.alternateButton = abText("Cancel");
    if (!trash) {
        // Without the trash nothing could bring them back.
        alert.message = Strings::format(abText("%d contact(s) will be deleted for good and unlinked from %d "
                                                 "task(s). Nothing can bring them back."),
                                        int(selected.size()), tasks);
    } else if (one) {
        alert.message = Strings::format(abText("Take care, the selected contact is linked to tasks. If you remove it, "
                                                 "it will be unlinked from the %d linked task(s) too."),
                                        tasks);
    } else {
        alert.message = Strings::format(abText("Take care, the selected contacts are linked to tasks. If you remove "
                                                 "these contacts, they will be unlinked from the %d linked task(s) "
                                                 "too.\n\n"),
                                        tasks);
    }
    m_currentSheet = alert.begin(m_contactTableView, [this](int code) { sheetRemoveContact(code); });
}

// Only asks; the work is done in sheetRemoveContactFromGroup after the answer. The message stays
// empty when no task is linked.
void QABAddressBookController::removeContactFromGroup(QObject *)
{
    const QFKNodePtr node = selectedNode();
    const QList<QCKPersonPtr> selected = selectedObjects();
    if (!removeContactButtonIsEnabled() || !node || selected.isEmpty())
        return;
    const bool one = selected.size() == 1;
    const int tasks = int(linkedTasks(selected).size());
    Alert alert;
    if (tasks > 0) {
        alert.message = Strings::format(
            one ? abText("Take care, the selected contact is linked to tasks. If you delete it, it will be unlinked "
                           "from the %d linked task(s) too.")
                : abText("Take care, the selected contacts are linked to tasks. If you delete them, they will be "
                           "unlinked from the %d linked task(s) too."),
            tasks);
    }
    alert.alternateButton = abText("Cancel");
    // A smart group offers no removal, so its default button deletes the contacts. In other groups
    // the default button removes them from the group and deletion is the other button.
    // sheetRemoveContactFromGroup tests the node in the same way; change the buttons here and the
    // meaning of the codes there together.
    if (dynamic_cast<const QABSmartGroup *>(node.get())) {
        alert.title = one ? abText("Are you sure you want to delete the selected contact?")
                          : abText("Are you sure you want to delete the selected contacts?");
        alert.defaultButton = abText("Delete");
    } else {
        const QString uid = node->nodeData().value(QStringLiteral("UID")).toString();
        QString name = abText("Last Import");
        // The import list is kept in m_importArray and not looked up as a record of the book,
        // hence its fixed name. For any other id that leads to no group the name in the question
        // is empty.
        if (uid != ImportGroupUid) {
            const auto group = std::dynamic_pointer_cast<QCKGroup>(QCKAddressBook::sharedAddressBook()->recordForUniqueId(uid));
            name = group ? group->valueForProperty(kABGroupNameProperty).toString() : QString();
        }
        alert.title = Strings::format(
            one ? abText("Are you sure you want to delete the selected contact or only remove it from the group \"%@\"?")
                : abText("Are you sure you want to delete the selected contacts or remove them from the group \"%@\"?"),
            name);
        alert.defaultButton = abText("Remove from Group");
        alert.otherButton = abText("Delete");
    }
    // The node goes along with the answer, because its type decides what the default button meant.
    m_currentSheet = alert.begin(m_contactTableView, [this, node](int code) { sheetRemoveContactFromGroup(code, node); });
}

void QABAddressBookController::sheetRemoveContact(int returnCode)
{
    if (returnCode == Alert::DefaultReturn)
        deleteSelectedContacts();
}

// The same code has two meanings: DefaultReturn deletes in a smart group and only removes from the
// group elsewhere. Codes not named here, Cancel among them, change nothing.
void QABAddressBookController::sheetRemoveContactFromGroup(int returnCode, const QFKNodePtr &node)
{
    if (dynamic_cast<const QABSmartGroup *>(node.get())) {
        if (returnCode == Alert::DefaultReturn)
            deleteSelectedContacts();
    } else if (returnCode == Alert::DefaultReturn) {
        removeSelectedContactsFromGroup();
    } else if (returnCode == Alert::OtherReturn) {
        deleteSelectedContacts();
    }
}

// Takes the contacts out of the lists in memory, the print tray and the store, then closes their
// windows, unlinks their tasks, and refreshes the views and saves last. The selection is read when
// the sheet is answered, not when the question was put.
void QABAddressBookController::deleteSelectedContacts()
{
    const QList<QCKPersonPtr> selected = selectedObjects();
    if (selected.isEmpty())
        return;
    const BusyCursor busy; // thousands of contacts and their tasks take a while
    // The rows leave with no selection kept on them: a large selection is costly to carry
    // through the list's changes.
    if (m_contactTableView)
        m_contactTableView->clearSelection();
    // Makes each removeIf below one pass with a quick lookup per row: 1000 contacts out of 20000
    // take 20000 lookups instead of up to 20 million comparisons. Contacts are matched by pointer,
    // and the pointers stay valid because selected holds the contacts to the end.
    QSet<const QCKPerson *> gone;
    gone.reserve(selected.size());
    for (const QCKPersonPtr &person : selected)
        gone.insert(person.get());
    const auto isGone = [&gone](const QCKPersonPtr &person) { return gone.contains(person.get()); };

    if (m_groupController->selectedGroupUID() == ImportGroupUid) {
        // The list is cut before its size is written to the node, so the number shown beside the
        // import group is the new one.
        m_importArray.removeIf(isGone);
        if (const QFKNodePtr import = m_groupController->importNode())
            import->nodeData()[NumberKey] = QString::number(m_importArray.size());
    }
    if (auto *tray = ClassRegistry::find<ContactPrintTray>(ClassName::QABPDController))
        tray->removeContacts(selected);

    // These lists feed the table, so they lose the contacts before the refresh at the end. When
    // the import group is shown, its list has been cut above and the third call finds nothing
    // more.
    m_allSortedContacts.removeIf(isGone);
    m_displayedContacts.removeIf(isGone);
    m_importArray.removeIf(isGone);

    auto *trash = ClassRegistry::find<ContactTrash>(ClassName::QABTrashController);
    auto *windows = ClassRegistry::find<ContactWindowClosing>(ClassName::QABContactWindowController);
    QList<QCKRecordPtr> removal;
    removal.reserve(selected.size());
    for (auto it = selected.crbegin(); it != selected.crend(); ++it) {
        // Each contact is handed to the trash while the book still holds it. The trash is written
        // to disk once, after the removal, and not once per contact.
        if (trash)
            trash->trashContact(*it);
        removal.append(*it);
    }
    // Out of the store in one pass: one by one, each would walk the whole list of persons. With a
    // task store, the unlinking below writes again what names them: no rename to tell.
    QVKCalendarTodoManager *store = taskStore();
    QCKAddressBook::sharedAddressBook()->removeRecords(
        removal, store ? QCKAddressBook::LeavingNotice::Withheld : QCKAddressBook::LeavingNotice::Told);
    if (windows) {
        for (auto it = selected.crbegin(); it != selected.crend(); ++it)
            windows->forceClosingWindowForContact(*it);
    }
    if (trash)
        trash->saveToDisk();

    // Then every linked task loses the deleted ids; the changed tasks are saved together (one
    // write of the store, one refresh of its views), and that save writes the book first: the
    // disk never holds the persons without their links.
    if (store) {
        // The ids come from the list taken at the start, which still holds the persons although
        // the book has let them go.
        const QStringList ids = uniqueIdsOf(selected);
        // Tasks naming a person by the bare form of its id keep that link; what names the person
        // there is marked stale as for a rename, before the saves below.
        if (auto *tasks = ClassRegistry::find<TaskModel>(ClassName::QABTaskLocalModel)) {
            QStringList bareIds;
            for (const QString &id : ids) {
                // sizeof counts the closing zero of the literal, so 9 characters are cut:
                // "42:ABPerson" becomes "42". An id without this ending adds nothing to the list.
                if (id.endsWith(QLatin1String(":ABPerson")))
                    bareIds.append(id.chopped(qsizetype(sizeof(":ABPerson") - 1)));
            }
            tasks->contactNamesChanging(bareIds);
        }
        // Only their links change: the store keeps its other indexes as they are.
        const QList<QVKCalendarTodoPtr> changed = store->removeContactsFromTasks(ids);
        // When no task was linked, the task store is not written at all.
        if (!changed.isEmpty()) {
            // Without the task list, the store is written by its next save.
            if (auto *saving = ClassRegistry::find<TaskSaving>(ClassName::QABTaskLocalController))
                saving->saveTasksChangedByStore(changed);
        }
    }

    // The views come last, when lists, book and tasks agree, so that no refresh brings a deleted
    // contact back. The empty list leaves the card view with no owner to show.
    clearStatusTextField();
    if (m_webViewController)
        m_webViewController->displayOwners({});
    tellSharingAndIpod();
    updateContacts();
    m_groupController->reselect();
    reloadTable();
    // Needed even after the task save above, which runs only when some task has changed.
    saveAddressBook();
}

// The contacts stay in the address book and in m_allSortedContacts; only the group's membership
// and the rows shown change. Selection and node are read before anything is altered, and without
// either nothing happens.
void QABAddressBookController::removeSelectedContactsFromGroup()
{
    const QList<QCKPersonPtr> selected = selectedObjects();
    const QFKNodePtr node = selectedNode();
    if (selected.isEmpty() || !node)
        return;
    const BusyCursor busy;
    // The rows leave with no selection kept on them: a large selection is costly to carry
    // through the list's changes.
    if (m_contactTableView)
        m_contactTableView->clearSelection();
    QSet<const QCKPerson *> removed;
    for (const QCKPersonPtr &person : selected)
        removed.insert(person.get());
    const auto isRemoved = [&removed](const QCKPersonPtr &person) { return removed.contains(person.get()); };

    const QString uid = node->nodeData().value(QStringLiteral("UID")).toString();
    // The import group's members are the entries of m_importArray, so taking them out needs no
    // change to a group record. Any other id is looked up in the book.
    if (uid == ImportGroupUid) {
        m_importArray.removeIf(isRemoved);
        if (const QFKNodePtr import = m_groupController->importNode())
            import->nodeData()[NumberKey] = QString::number(m_importArray.size());
    } else {
        const auto group = std::dynamic_pointer_cast<QCKGroup>(QCKAddressBook::sharedAddressBook()->recordForUniqueId(uid));
        auto *windows = ClassRegistry::find<ContactWindowClosing>(ClassName::QABContactWindowController);
        if (group)
            group->removeMembers(selected);
        if (windows) {
            for (const QCKPersonPtr &person : selected)
                windows->forceClosingWindowForContact(person);
        }
        // Written after the removal, so the number is the one of the remaining members: 12 members
        // less 3 selected gives 9. If the id leads to no group, the node gets an empty name and 0.
        node->nodeData()[NameKey] = group ? group->valueForProperty(kABGroupNameProperty).toString() : QString();
        node->nodeData()[NumberKey] = QVariant(int(group ? group->members().size() : 0));
    }
    // The rows go in both cases: "Last Import" shows the import list.
    m_displayedContacts.removeIf(isRemoved);

    // The selection has been cleared, so the card view and the task table are emptied as well;
    // otherwise they would go on showing the removed contacts.
    if (m_webViewController)
        m_webViewController->displayOwners({});
    if (auto *tasks = ClassRegistry::find<ContactTaskTable>(ClassName::QABTaskForContactController)) {
        tasks->updateTasksWithContacts({});
        tasks->reloadTaskTableView();
    }
    tellSharingAndIpod();
    saveAddressBook();
    reloadTable();
    // The outline draws the new name and number from the node's data, so it is reloaded after they
    // have been written.
    if (QTKOutlineView *outline = m_groupController->groupOutlineView())
        outline->reloadItem(node.get());
}

// Puts the person back into the lists and makes sure that the list of all contacts is the one on
// screen. It does not add the person to the book's store; a null person is ignored.
void QABAddressBookController::addRestoredContact(const QCKPersonPtr &person)
{
    if (!person)
        return;
    m_allSortedContacts.append(person);
    const QFKNodePtr all = m_groupController->ABNode();
    // From another group the view switches to ABNode, which updateDisplayViewWithItem then shows.
    // selectRow(0) relies on that node being the first row of the outline.
    if (selectedNode() != all) {
        m_groupController->setSelectedGroupNode(all);
        if (QTKOutlineView *outline = m_groupController->groupOutlineView())
            outline->selectRow(0);
        updateDisplayViewWithItem(all);
    } else {
        // Append puts the person last, so the list is sorted again by the current property and
        // order before the table reloads.
        m_displayedContacts.append(person);
        sortContactsByProperty(m_sortingProperty, m_sortingOrder);
        reloadTable();
    }
    updateContacts();
}

// Export --------------------------------------------------------------------------------------------

void QABAddressBookController::export_(QObject *)
{
    // Without a selection no panel comes up. The false makes the export take the selected contacts
    // and not the whole group.
    if (!selectedObjects().isEmpty())
        runExportPanel(false);
}

void QABAddressBookController::runExportPanel(bool wholeGroup, const QString &fileName)
{
    // One panel at a time. Replacing the panel while it is shown would leave the open sheet's
    // handler with a pointer to a panel that is no longer held here.
    if (m_exportPanel && m_exportPanel->isVisible())
        return;
    m_exportPanel = QABExportPanel::savePanel();
    m_exportPanel->setAvailableTypes({{QStringLiteral("vcf"), abText("vCard")},
                                      {QStringLiteral("tsv"), abText("Tabulated Text")}});
    m_exportPanel->setRequiredFileType(QStringLiteral("vcf"));
    if (!fileName.isEmpty())
        m_exportPanel->selectFile(fileName);
    QABExportPanel *panel = m_exportPanel.get();
    m_currentSheet = panel;
    // wholeGroup travels with the handler, as the contacts are gathered only after the panel has
    // been accepted.
    Sheet::begin(panel, m_contactTableView ? m_contactTableView->window() : mainWindow(),
                 [this, panel, wholeGroup](int code) { exportContactFromPanel(panel, code, wholeGroup); });
}

void QABAddressBookController::exportContactFromPanel(QABExportPanel *panel, int returnCode, bool wholeGroup)
{
    // Code 1 is the accepted panel; any other code, or an empty path, ends without writing.
    if (returnCode != 1 || !panel)
        return;
    const QString path = panel->filename();
    if (path.isEmpty())
        return;
    // A group's export has every member, whatever the search shows.
    const QList<QCKPersonPtr> persons = wholeGroup ? personsOfNode(selectedNode()) : selectedObjects();
    exportContacts(persons, panel->requiredFileType(), path);
}

// Makes the bytes in memory and writes no file, so the short export and the background job can
// share it. No value means cancelled or an unknown type, and only the unknown type fills reason,
// which must not be null. The cancel test is optional and is made before each vCard; the tabulated
// text is made in one call, so there a cancel shows only afterwards.
std::optional<QByteArray> QABAddressBookController::exportData(const QList<QCKPersonPtr> &persons, const QString &type,
                                                               bool notes, QString *reason,
                                                               const std::function<bool()> &cancelled)
{
    if (type == QLatin1String("vcf")) {
        QByteArray data;
        for (const QCKPersonPtr &person : persons) {
            if (cancelled && cancelled())
                return std::nullopt;
            person->appendVCardRepresentation(data, notes);
        }
        return data;
    }
    if (type == QLatin1String("tsv")) {
        // Fixes the properties written and their order. The list is built at the first such
        // export, and C++ lets just one thread construct it, which matters because the job's
        // thread can get here too.
        static const QStringList columns{kABFirstNameProperty,    kABLastNameProperty,      kABOrganizationProperty,
                                         kABDepartmentProperty,   kABJobTitleProperty,      kABNicknameProperty,
                                         kABMaidenNameProperty,   kABPhoneProperty,         kABEmailProperty,
                                         kABAddressProperty,      kABAIMInstantProperty,    kABICQInstantProperty,
                                         kABMSNInstantProperty,   kABYahooInstantProperty,  kABJabberInstantProperty,
                                         kABBirthdayProperty,     kABNoteProperty,          kABHomePageProperty,
                                         kQCKHomepageWorkProperty};
        return QCKContactExport::separatedText(persons, columns, QStringLiteral("\t")).toUtf8();
    }
    *reason = Strings::format(abText("Contacts cannot be written as \"%@\"."), type);
    return std::nullopt;
}

bool QABAddressBookController::writeContacts(const QList<QCKPersonPtr> &persons, const QString &type,
                                             const QString &path, QString *reason)
{
    const bool notes = UserDefaults::standardUserDefaults()->boolForKey(QStringLiteral("ExportNotes"));
    const std::optional<QByteArray> data = exportData(persons, type, notes, reason);
    // The write is tried only when there is data, so an unknown type leaves a file already at the
    // path untouched and its reason is kept.
    return data && writeExport(path, *data, reason);
}

// Fills reason only on failure, so a caller may read it only after false. Both the short and the
// long export write through here.
bool QABAddressBookController::writeExport(const QString &path, const QByteArray &data, QString *reason)
{
    const Status written = AtomicFile::write(path, data, AtomicFile::Access::Shared);
    if (!written)
        *reason = written.error();
    return bool(written);
}

void QABAddressBookController::exportContacts(const QList<QCKPersonPtr> &persons, const QString &type,
                                              const QString &path)
{
    // Captures the path by copy, since the handler of a long export calls it after this function
    // has returned.
    const auto failed = [this, path](const QString &reason) {
        showMessage(abText("The contacts could not be exported."),
                    Strings::format(abText("%@ could not be written: %@"), path, reason));
    };
    // Up to and including the limit the export is made and written before this call returns. Above
    // it only the making moves to another thread; the write still happens on the controller's
    // thread, in the handler of the job's end.
    if (persons.size() <= LongWorkCards) {
        QString reason;
        if (!writeContacts(persons, type, path, &reason))
            failed(reason);
        return;
    }

    // A long export: off the main thread behind a progress sheet with Cancel; a cancelled one
    // writes nothing.
    QPointer<QProgressDialog> progress = new QProgressDialog(
        abText("Exporting contacts..."), abText("Cancel"), 0, 0,
        m_contactTableView ? m_contactTableView->window() : mainWindow());
    // The range from 0 to 0 given above makes the bar show activity without a figure, as this job
    // reports no progress.
    progress->setAttribute(Qt::WA_DeleteOnClose);
    progress->setWindowModality(Qt::WindowModal);
    progress->setMinimumDuration(0);
    auto cancelled = std::make_shared<std::atomic_bool>(false);
    progress->setWindowTitle(progress->labelText());
    connect(progress, &QProgressDialog::canceled, this, [cancelled] { *cancelled = true; });
    // The text is made off the main thread; it is written once made unless cancelled by then.
    using Outcome = QPair<std::optional<QByteArray>, QString>;
    auto *watcher = new QFutureWatcher<Outcome>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, progress, cancelled, failed, path] {
        const Outcome outcome = watcher->result();
        watcher->deleteLater();
        // Read before close(), which would set the flag and keep a completed export from being
        // written.
        const bool wasCancelled = *cancelled; // closing the sheet counts as a Cancel
        if (progress)
            progress->close();
        if (!wasCancelled) {
            // Starts with the reason from the making, such as an unknown type. If there is data
            // but the write fails, writeExport puts its own error in its place.
            QString reason = outcome.second;
            if (!outcome.first || !writeExport(path, *outcome.first, &reason))
                failed(reason);
        }
        emit longWorkFinished();
    });
    m_currentSheet = progress;
    progress->show();
    // The setting is read before the job starts and handed over by value, so a change made
    // meanwhile does not affect a running export.
    const bool notes = UserDefaults::standardUserDefaults()->boolForKey(QStringLiteral("ExportNotes"));
    // The job holds its own copy of the list, which keeps the contacts alive until it ends. It
    // returns a value after a cancel too, because the handler calls result() before it tests the
    // flag.
    watcher->setFuture(QtConcurrent::run(Threads::longJobs(), [persons, type, notes, cancelled] {
        QString reason;
        std::optional<QByteArray> data = exportData(persons, type, notes, &reason, [cancelled] { return bool(*cancelled); });
        return Outcome(std::move(data), reason);
    }));
}
