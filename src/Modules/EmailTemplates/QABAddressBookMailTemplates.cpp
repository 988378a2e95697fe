/*
 * Keeps the list of e-mail templates, shows it in a preferences tab and opens e-mail documents
 * from it. The list is a dictionary from a template's path to its subject and text mode; the
 * templates themselves are separate files. A change goes into the dictionary first and then into a
 * sorted copy that gives the table its rows, so a row number is valid only against the current
 * copy. A failed save of the list is remembered and tried again at the next save or when the
 * application quits. Reminders count templates in dictionary order, which can differ from the
 * order in the table.
 */
#include "Modules/EmailTemplates/QABAddressBookMailTemplates.h"

#include "Contracts/ClassNames.h"
#include "Contracts/Contacts.h"
#include "Contracts/Shell.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKMultiValue.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Kits/QuillEmailKit/QEMKEmailTemplateManager.h"
#include "Kits/QuillEmailKit/QEMKSendEmailWithMailController.h"
#include "Kits/QuillEmailKit/QEMKSendEmailWithSMTPController.h"
#include "QuillFoundationKit/QFKMenuItem.h"
#include "Kits/QuillMessageKit/QMEKDocument.h"
#include "Kits/QuillMessageKit/QMEKTemplateFiller.h"
#include "Kits/QuillToolKit/QTKImageTextCell.h"
#include "Modules/EmailTemplates/TemplateListModel.h"
#include "Platform/AtomicFile.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Clock.h"
#include "Platform/DamagedFile.h"
#include "Platform/EmptyStores.h"
#include "Platform/Gui/Alert.h"
#include "Platform/Keychain/SecretStore.h"
#include "Platform/Log.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Paths.h"
#include "Platform/ProfileMove.h"
#include "Platform/PropertyList.h"
#include "Platform/Strings.h"
#include "Platform/UserDefaults.h"
#include "QuillComKit/Classes/QCMKEmail.h"
#include "Widgets/QABMainWindow.h"
#include "Platform/StringTables.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QMenu>
#include <QShortcut>
#include <QSysInfo>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>

namespace {

QString noSubject()
{
    return cw7Text("No Subject");
}

UserDefaults *defaults()
{
    return UserDefaults::standardUserDefaults();
}

// The reminders' e-mail template: its place among the listed templates, from 1.
const QString ReminderTemplateIndexSetting = QStringLiteral("ReminderTemplateIndex");

// The subject stays untranslated here and passes through cw7Text() when addExamples() makes the
// entry. The mode is text because a list entry holds two strings.
struct Example
{
    const char *resource;
    const char *subject;
    const char *mode;
};

const std::array<Example, 3> Examples{{
    {"PlainTextTemplate", "Plain Text Example", "0"},
    {"RichTextTemplate", "Rich Text Example", "1"},
    {"HtmlTextTemplate", "Html Text Example", "2"},
}};

// Gives "PlainTextTemplate.cw7email" for the first example; the resource and the file in the
// template folder share this name.
QString exampleFileName(const Example &example)
{
    return QString::fromLatin1(example.resource) + QStringLiteral(".cw7email");
}

// Looks only at the name of the folder directly above the file: "Email Templates/a.cw7email"
// passes, "Email Templates/Old/a.cw7email" does not.
bool inTemplatesFolder(const QString &path)
{
    return QFileInfo(path).absoluteDir().dirName() == QLatin1String("Email Templates");
}

// What a first start writes: the examples as shipped, and a list that names them alone.
bool isShippedExample(const QString &path)
{
    // The shipped copy is found in the resources by the file's name alone. Sizes are compared
    // before contents, so a file of another length is not read at all.
    QFile shipped(QStringLiteral(":/EmailTemplates/") + QFileInfo(path).fileName());
    QFile file(path);
    return inTemplatesFolder(path) && shipped.open(QIODevice::ReadOnly) && file.open(QIODevice::ReadOnly)
           && file.size() == shipped.size() && file.readAll() == shipped.readAll();
}

// True only when the keys of the list are exactly the example paths in the list's own folder. One
// template more or less makes it false; subjects and modes are not compared.
bool listsOnlyTheExamples(const QString &path)
{
    const Expected<QVariantMap> read = PropertyList::readDictionary(path);
    if (!inTemplatesFolder(path) || !read)
        return false;
    QStringList examples;
    for (const Example &example : Examples)
        examples.append(QFileInfo(path).absoluteDir().filePath(exampleFileName(example)));
    // The keys of a map come out sorted, so the expected paths must be sorted as well before the
    // two lists can be equal.
    examples.sort();
    return read.value().keys() == examples;
}

// The constant is there to run the lambda during static initialisation, so the checks are
// registered before main() starts its work.
const bool emptyTemplatesRegistered = [] {
    EmptyStores::add(QStringLiteral("emailPropertiesTemplates.plist"), &listsOnlyTheExamples);
    for (const Example &example : Examples)
        EmptyStores::add(exampleFileName(example), &isShippedExample);
    return true;
}();

// A value of the record as text; empty when absent.
QString text(const QCMKEmail &email, const QString &key)
{
    return email.valueForProperty(key).toString();
}

// A record without a mode counts as "0", the mode of the plain text example.
QString textMode(const QCMKEmail &email)
{
    const QVariant mode = email.valueForProperty(kQCMKEmailEditionTextModeProperty);
    return mode.isValid() ? mode.toString() : QStringLiteral("0");
}

// An empty title is treated like a missing one, so a template is not listed with a blank line.
QString titleOrNoSubject(const QCMKEmail &email)
{
    const QString title = text(email, kQCMKEmailTitleProperty);
    return title.isEmpty() ? noSubject() : title;
}

// An absent value is skipped, so the key stays unset in the target instead of being given an
// invalid value.
void copyValue(const QCMKEmail &from, QCMKEmail &to, const QString &key)
{
    const QVariant value = from.valueForProperty(key);
    if (value.isValid())
        (void)to.setValueForProperty(value, key);
}

// readList() accepts an entry only as a QVariantList of two strings; this gives writeList() that
// shape.
QVariantList variantList(const QStringList &texts)
{
    QVariantList list;
    for (const QString &text : texts)
        list.append(text);
    return list;
}

// openEmailTo() tests the result for null, as there may be no own card.
QCKPersonPtr ownCard()
{
    return QCKAddressBook::sharedAddressBook()->me();
}

// Null when the sender is not a widget; defaultsActivated() then begins its alert with no window.
QWidget *windowOf(QObject *sender)
{
    auto *widget = qobject_cast<QWidget *>(sender);
    return widget ? widget->window() : nullptr;
}

// Looked up again at each call rather than kept. The callers test for null before they open a
// document.
MessageDocumentController *documentController()
{
    return ClassRegistry::find<MessageDocumentController>(ClassName::QMEKDocumentController);
}

} // namespace

const QString QABAddressBookMailTemplates::ChangedNotification = QStringLiteral("QABEmailTemplatesChangedNotification");
const QString QABAddressBookMailTemplates::ListFileName = QStringLiteral("emailPropertiesTemplates.plist");
const QString QABAddressBookMailTemplates::OlderListFileName = QStringLiteral("emailTemplates.plist");
const QString QABAddressBookMailTemplates::SMTPService = QStringLiteral("SMTPAuthentification");
const QString QABAddressBookMailTemplates::EmailType = QStringLiteral("CW7Email");
const QString QABAddressBookMailTemplates::EmailingType = QStringLiteral("CW7Emailing");

CW_REGISTER_SHARED_CLASS(QABAddressBookMailTemplates, MailTemplateService, ApplicationLifecycle, QABPreferencesProtocol,
                         QMEKDocDelegateProtocol);

// The object is made at the first call, which needs a running QApplication because the constructor
// creates widgets. Only the pointer is static, so leaving the program does not run the destructor
// by itself.
QABAddressBookMailTemplates *QABAddressBookMailTemplates::sharedInstance()
{
    static QABAddressBookMailTemplates *const shared = new QABAddressBookMailTemplates;
    return shared;
}

// The list is read before the model is made, so the model starts over a filled store. This also
// means that load() runs while the outlets are still null, and whatever it calls must cope with
// that.
QABAddressBookMailTemplates::QABAddressBookMailTemplates(QObject *parent)
    : QObject(parent)
{
    load();

    m_outlets = EmailTemplates::load();
    m_model = new TemplateListModel(this, this);
    QTableView *table = m_outlets.templatesTableView;
    // setModel() gives the table a new selection model, so the connection to selectionModel()
    // below has to come after it.
    table->setModel(m_model);
    // A view does not own its delegates; having the table as parent is what gets this one deleted.
    auto *cell = new QTKImageTextCell(table);
    table->setItemDelegateForColumn(0, cell); // the list's one column
    connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { tableViewSelectionDidChange(); });
    connect(table, &QAbstractItemView::doubleClicked, this, [this, table] { editActivated(table); });
    // Return and Enter are different keys, the second one on the numeric pad. A widget shortcut
    // fires only while the table itself has the focus, so the keys keep their meaning in the rest
    // of the window.
    for (const QKeySequence &key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        auto *edit = new QShortcut(key, table, nullptr, nullptr, Qt::WidgetShortcut);
        connect(edit, &QShortcut::activated, this, [this, table] { editActivated(table); });
    }
    for (const QKeySequence &key : {QKeySequence(QKeySequence::Delete), QKeySequence(Qt::Key_Backspace)}) {
        auto *remove = new QShortcut(key, table, nullptr, nullptr, Qt::WidgetShortcut);
        connect(remove, &QShortcut::activated, this, [this, table] { deleteItemsForTableView(table); });
    }
    connect(m_outlets.addTemplateButton, &QToolButton::clicked, this, [this] { addActivated(m_outlets.addTemplateButton); });
    connect(m_outlets.remTemplateButton, &QToolButton::clicked, this, [this] { removeActivated(m_outlets.remTemplateButton); });
    // Nothing is selected at first; tableViewSelectionDidChange() enables the button once exactly
    // one row is.
    m_outlets.remTemplateButton->setEnabled(false);
}

// The outlet is a QPointer and becomes null if the tab view was destroyed elsewhere; the delete
// then does nothing.
QABAddressBookMailTemplates::~QABAddressBookMailTemplates()
{
    // The template page goes with the tab view unless the Emails pane took it.
    delete m_outlets.prefTabView;
}

// The store

QString QABAddressBookMailTemplates::directoryPath()
{
    return Paths::dataFile(QStringLiteral("Email Templates"));
}

QString QABAddressBookMailTemplates::listPath() const
{
    return QDir(Paths::dataFile(QStringLiteral("Email Templates"))).filePath(ListFileName);
}

// A path that is not in the dictionary gives an empty entry, whose value(0) is an empty string, so
// it reads as "No Subject" just like an entry with an empty subject.
QString QABAddressBookMailTemplates::subjectForTemplate(const QString &path) const
{
    const QString subject = m_templateDictionary.value(path).value(0);
    return subject.isEmpty() ? noSubject() : subject;
}

// Tries the sources in a fixed order: the list file, then the folder's own files if the list was
// unreadable and has been set aside, then the older list, and last the examples. The later steps
// write files, so they must run only when readList() found no list to keep.
void QABAddressBookMailTemplates::load()
{
    if (readList()) {
        sortDisplayedTemplates();
        return;
    }
    if (!m_listSetAside.isEmpty()) {
        listTemplatesOfFolder(m_listSetAside);
        sortDisplayedTemplates();
        return;
    }
    const QString olderList = Paths::dataFile(OlderListFileName);
    const bool migrating = QFileInfo::exists(olderList);
    // The data folder is the application's; the template folder is made here, once: an existing
    // one without a list means something else made it, and nothing is put into it.
    if (const Status made = AtomicFile::makeFolder(Paths::dataFolder()); !made) {
        Log::line(QStringLiteral("QABAddressBookMailTemplates: %@"), made.error());
    } else if (::mkdir(QFile::encodeName(directoryPath()).constData(), 0700) != 0) {
        // mkdir() also fails when the folder already exists, and that is relied on: this branch
        // then leaves the folder untouched and the list empty. Mode 0700 keeps a new folder to the
        // user alone.
        Log::line(QStringLiteral("*** cannot create template directory ***"));
    } else if (migrating) {
        migrate(olderList);
    } else {
        // migrate() writes the list itself because it has to know whether that worked;
        // addExamples() only fills the dictionary and needs the save after it.
        addExamples();
        saveList();
    }
    sortDisplayedTemplates();
}

// True means that load() has nothing more to do. False means either that there is no list file or
// that a damaged one was moved away; m_listSetAside is filled only in the second case, which is
// how load() tells them apart.
bool QABAddressBookMailTemplates::readList()
{
    const QString path = listPath();
    if (!QFileInfo::exists(path))
        return false;
    const Expected<QVariant> read = PropertyList::readFile(path);
    if (!read || read.value().typeId() != QMetaType::QVariantMap) {
        const QString reason = read ? QStringLiteral("its root is %1, not a dictionary").arg(PropertyList::typeName(read.value()))
                                    : read.error();
        const Expected<QString> aside = DamagedFile::moveAside(path);
        if (aside) {
            m_listSetAside = aside.value();
            Log::line(QStringLiteral("QABAddressBookMailTemplates: the template list cannot be read (%@); set aside as %@"),
                      reason, aside.value());
        } else {
            // From here on writeList() refuses to write, so the damaged file keeps its contents
            // for the whole run.
            m_listWritable = false;
            Log::line(QStringLiteral("QABAddressBookMailTemplates: the template list cannot be read (%@) nor set aside (%@); "
                                     "it is left as it is and not written"),
                      reason, aside.error());
        }
        // A list that stays in place counts as present, so that nothing is written over it.
        return !m_listWritable;
    }
    const QVariantMap list = read.value().toMap();
    QStringList listed; // as they were written, in the order the reminders count them
    bool moved = false;
    for (auto it = list.cbegin(); it != list.cend(); ++it) {
        const QVariantList entry = it.value().toList();
        // The types are tested before the texts are used, because toString() would also turn a
        // number into text and let a malformed entry through. The size test comes before at(0) and
        // at(1), which need an index in range.
        const bool twoTexts = it.value().typeId() == QMetaType::QVariantList && entry.size() == 2
                              && entry.at(0).typeId() == QMetaType::QString && entry.at(1).typeId() == QMetaType::QString;
        if (!twoTexts) {
            Log::line(QStringLiteral("QABAddressBookMailTemplates: the entry of %@ is not a subject and a text mode; skipped"),
                      it.key());
            // A skipped entry is in neither the dictionary nor the listed paths, so the next write
            // of the list leaves it out.
            continue;
        }
        // For a template that has not moved, newPlace() gives the same path back. One differing
        // path is enough to have the whole list written again.
        const QString path = ProfileMove::newPlace(it.key());
        moved = moved || path != it.key();
        listed.append(it.key());
        m_templateDictionary.insert(path, {entry.at(0).toString(), entry.at(1).toString()});
    }
    if (moved)
        keepTemplatesOfMovedProfile(listed);
    return true;
}

// A list written before the profile moved names its templates where they were: the list is
// written with their new places at once, and the reminders' template, chosen by its place in
// the list, stays the same template.
void QABAddressBookMailTemplates::keepTemplatesOfMovedProfile(const QStringList &oldPaths)
{
    Log::line(QStringLiteral("QABAddressBookMailTemplates: the templates of the moved profile are listed at their new places"));
    // The reminder index may change only together with the file. If the file still holds the old
    // paths, the index must keep counting in their order, or the next start would translate it a
    // second time.
    saveList();
    if (m_listPending)
        return; // read from the old places again at the next start
    // The index counts from 1, so with three templates 1 to 3 are valid. Anything else points at
    // no template and is left as it is.
    const qint64 index = defaults()->integerForKey(ReminderTemplateIndexSetting);
    if (index < 1 || index > oldPaths.size())
        return;
    // New paths can sort differently from the old ones. With index 1, oldPaths.at(0) is the chosen
    // template; if its new path is third among the dictionary's keys, indexOf() gives 2 and the
    // stored index becomes 3.
    const qint64 moved = m_templateDictionary.keys().indexOf(ProfileMove::newPlace(oldPaths.at(int(index - 1)))) + 1;
    if (moved != index)
        defaults()->setIntegerForKey(moved, ReminderTemplateIndexSetting);
}

void QABAddressBookMailTemplates::listTemplatesOfFolder(const QString &asidePath)
{
    // Every file of the folder that reads as an e-mail record, but the list and its set-aside copies.
    const QFileInfoList files = QDir(directoryPath()).entryInfoList(QDir::Files, QDir::Name);
    // Counts the files that do not read as an e-mail record. They do not stop the rebuild; the
    // number goes into the log line below.
    int skipped = 0;
    for (const QFileInfo &file : files) {
        if (file.fileName().startsWith(ListFileName))
            continue;
        const Expected<std::unique_ptr<QCMKEmail>> email = QCMKRecord::fromFile<QCMKEmail>(file.filePath());
        if (!email) {
            ++skipped;
            Log::line(QStringLiteral("QABAddressBookMailTemplates: %@ is not listed: %@"), file.filePath(), email.error());
            continue;
        }
        // Subject and mode come from the template itself, as the texts stored in the damaged list
        // are lost to the new one.
        setEntry(file.filePath(), *email.value(), titleOrNoSubject(*email.value()));
    }
    Log::line(QStringLiteral("QABAddressBookMailTemplates: a new template list is made from the %@ templates found in %@ "
                             "(%@ files skipped)"),
              m_templateDictionary.size(), directoryPath(), skipped);
    saveList();

    // The alert goes to the main window, not to listWindow(), because this runs from the
    // constructor before the table exists.
    Alert alert;
    alert.title = cw7Text("Your email template list could not be read.");
    alert.message = Strings::format(
        cw7Text("It was set aside as \"%@\". The list now holds the %d templates found in the folder \"%@\"; templates kept "
            "elsewhere can be added again from the Emails preferences."),
        asidePath, int(m_templateDictionary.size()), directoryPath());
    auto *shell = ClassRegistry::find<MainWindowController>(ClassName::QABController);
    alert.begin(shell ? shell->mainWindow() : nullptr);
}

// Turns each e-mail of the older single file into a template file of its own and lists it. The
// older file is removed only after every template and the new list have been written, so a failure
// on the way loses nothing.
void QABAddressBookMailTemplates::migrate(const QString &olderList)
{
    const Expected<QEMKEmailTemplateManager> older = QEMKEmailTemplateManager::initWithContentsOfFile(olderList);
    if (!older) {
        Log::line(QStringLiteral("QABAddressBookMailTemplates: the older template list stays for a later start: %@"),
                  older.error());
        return;
    }
    bool complete = true;
    int index = 0;
    for (const std::shared_ptr<QCMKEmail> &email : older.value().emailTemplateArray()) {
        // The number rises even when saving fails, so if the second of three templates fails, the
        // files are Template-0 and Template-2.
        const QString path = QDir(directoryPath()).filePath(QStringLiteral("Template-%1.cw7email").arg(index++));
        if (const Status saved = email->saveAsTemplateToPath(path); !saved) {
            Log::line(QStringLiteral("QABAddressBookMailTemplates: cannot move a template of the older list: %@"), saved.error());
            complete = false;
            continue;
        }
        setEntry(path, *email, titleOrNoSubject(*email));
    }
    // writeList() stands first so that it runs even after an incomplete move; the templates that
    // could be saved are then listed all the same. It is used instead of saveList() because its
    // result decides about the older file.
    if (!writeList().ok() || !complete) {
        Log::line(QStringLiteral("QABAddressBookMailTemplates: the older template list %@ stays, not every template was moved"),
                  olderList);
        return;
    }
    if (!QFile::remove(olderList))
        Log::line(QStringLiteral("QABAddressBookMailTemplates: cannot remove the older template list %@"), olderList);
}

// Used at a first start and again from defaultsActivated(). It changes only the files and the
// dictionary; sorting, saving and reloading are up to the caller.
void QABAddressBookMailTemplates::addExamples()
{
    for (const Example &example : Examples) {
        const QString name = QString::fromLatin1(example.resource) + QStringLiteral(".cw7email");
        const QString path = QDir(directoryPath()).filePath(name);
        // An example that is already there may have been edited by the user, so its file is not
        // overwritten.
        if (!QFileInfo::exists(path)) {
            QFile resource(QStringLiteral(":/EmailTemplates/") + name);
            const Status copied = resource.open(QIODevice::ReadOnly) ? AtomicFile::write(path, resource.readAll())
                                                                     : Status::failure(resource.errorString());
            if (!copied) // the entry is made all the same; the list shows the file as missing
                Log::line(QStringLiteral("QABAddressBookMailTemplates: cannot copy the example %@: %@"), name, copied.error());
        }
        // Unlike the file, an existing entry is replaced: its subject and mode go back to those of
        // the example.
        m_templateDictionary.insert(path, {cw7Text(example.subject), QString::fromLatin1(example.mode)});
    }
}

// Writes the list and remembers in m_listPending whether that is still owed. The alert appears at
// the first failure only; later ones would repeat it at each change, so they just leave the list
// pending.
void QABAddressBookMailTemplates::saveList()
{
    const Status written = writeList();
    m_listPending = !written;
    if (written || m_toldWriteFailure)
        return;
    m_toldWriteFailure = true;
    Alert alert;
    alert.title = cw7Text("Your email template list cannot be saved.");
    alert.message = Strings::format(
        cw7Text("%@. Your changes are kept and saved again at your next change and when you quit."), written.error());
    alert.begin(listWindow());
}

// Writes only if the last save failed. It calls writeList() directly, so no alert is raised while
// the application is quitting.
void QABAddressBookMailTemplates::applicationIsTerminating()
{
    if (m_listPending)
        m_listPending = !writeList(); // a failure is logged by writeList
}

// Writes the whole dictionary each time, one entry per path with subject and mode in that order,
// which is the order readList() expects. It does not touch m_listPending; the callers set that
// from the result.
Status QABAddressBookMailTemplates::writeList()
{
    if (!m_listWritable)
        return Status::failure(QStringLiteral("the unreadable template list is still in place"));
    QVariantMap list;
    for (auto it = m_templateDictionary.cbegin(); it != m_templateDictionary.cend(); ++it)
        list.insert(it.key(), variantList(it.value()));
    Status written = PropertyList::writeFile(listPath(), list);
    if (!written)
        Log::line(QStringLiteral("QABAddressBookMailTemplates: %@"), written.error());
    return written;
}

// The dictionary sorts by character code, the table without regard to case: "B.cw7email" comes
// before "a.cw7email" in the first and after it in the second. Paths that differ only in case keep
// their dictionary order, as the sort is stable. Must run after each change of the keys, before
// the table is reloaded.
void QABAddressBookMailTemplates::sortDisplayedTemplates()
{
    m_displayedTemplates = m_templateDictionary.keys();
    std::stable_sort(m_displayedTemplates.begin(), m_displayedTemplates.end(),
                     [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
}

void QABAddressBookMailTemplates::reloadTemplateList()
{
    if (m_model)
        m_model->reload();
    // Resetting a model clears the selection without a selectionChanged signal, so the remove
    // button is brought up to date by hand.
    tableViewSelectionDidChange();
}

void QABAddressBookMailTemplates::postChanged()
{
    NotificationCenter::defaultCenter()->postNotification(ChangedNotification, this);
}

// Changes memory only and replaces an entry that has the same path. The mode is taken from the
// record, while the subject is chosen by the caller.
void QABAddressBookMailTemplates::setEntry(const QString &path, const QCMKEmail &email, const QString &subject)
{
    m_templateDictionary.insert(path, {subject, textMode(email)});
}

// Tells the user about a failure itself, so callers simply stop when the result is empty and must
// not raise a second alert.
Expected<std::shared_ptr<QCMKEmail>> QABAddressBookMailTemplates::readTemplate(const QString &path)
{
    Expected<std::unique_ptr<QCMKEmail>> read = QCMKRecord::fromFile<QCMKEmail>(path);
    // The record is moved out of the unique pointer into a shared one, so nothing is copied.
    if (read)
        return Expected<std::shared_ptr<QCMKEmail>>(std::shared_ptr<QCMKEmail>(std::move(read).value()));
    Alert alert;
    alert.title = cw7Text("Cannot read email template");
    alert.message = Strings::format(cw7Text("Cardwell can not read the email template at path:\n\"%@\".\n%@"), path, read.error());
    alert.begin(listWindow());
    return Expected<std::shared_ptr<QCMKEmail>>::failure(read.error());
}

// A template already listed is opened without being read here. A new one must be readable first,
// so a file that is no e-mail record never enters the list through this path.
void QABAddressBookMailTemplates::addTemplateWithFilename(const QString &path)
{
    if (!m_templateDictionary.contains(path)) {
        const Expected<std::shared_ptr<QCMKEmail>> email = readTemplate(path);
        if (!email)
            return;
        setEntry(path, *email.value(), titleOrNoSubject(*email.value()));
        sortDisplayedTemplates();
        saveList();
        reloadTemplateList();
    }
    openForEditing(path);
}

// Only a missing title becomes "No Subject" here. An empty one is stored as it is, and
// subjectForTemplate() puts the replacement in when it is shown.
void QABAddressBookMailTemplates::saveEmailWithPath(const QCMKEmail &email, const QString &path)
{
    const QVariant title = email.valueForProperty(kQCMKEmailTitleProperty);
    saveEmailWithNameWithPath(email, title.isValid() ? title.toString() : noSubject(), path);
}

// Lists the template under the given path but does not write the e-mail to it. A null name means
// that none was given, while an empty one is kept. Observers are told last, when dictionary, rows
// and table agree.
void QABAddressBookMailTemplates::saveEmailWithNameWithPath(const QCMKEmail &email, const QString &name, const QString &path)
{
    setEntry(path, email, name.isNull() ? noSubject() : name);
    sortDisplayedTemplates();
    saveList();
    reloadTemplateList();
    postChanged();
}

// The page is guarded: once it has been destroyed the pane gets an empty list instead of a
// dangling pointer.
QList<QWidget *> QABAddressBookMailTemplates::prefTabViewItems()
{
    if (!m_outlets.templatesPage)
        return {};
    return {m_outlets.templatesPage};
}

// Writes the dictionary as it stands, including rows taken out by removeActivated(), which changes
// memory only.
void QABAddressBookMailTemplates::savePreferences()
{
    saveList();
    postChanged();
}

void QABAddressBookMailTemplates::defaultsActivated(QObject *sender)
{
    Alert alert;
    alert.title = cw7Text("Are you sure you want to add the default templates?");
    alert.message = cw7Text("\"Plain Text Example\", \"Rich Text Example\" and \"Html Text Example\" templates will be added to "
                        "your template list");
    alert.defaultButton = cw7Text("OK");
    alert.alternateButton = cw7Text("Cancel");
    // The examples are added in the callback, after the user's answer. Closing with anything but
    // OK changes nothing.
    alert.begin(windowOf(sender), [this](int code) {
        if (code != Alert::DefaultReturn)
            return;
        addExamples();
        saveList();
        sortDisplayedTemplates();
        reloadTemplateList();
        postChanged();
    });
}

// The template tab

QList<int> QABAddressBookMailTemplates::selectedRows() const
{
    QList<int> rows;
    if (!m_outlets.templatesTableView)
        return rows;
    for (const QModelIndex &index : m_outlets.templatesTableView->selectionModel()->selectedRows())
        rows.append(index.row());
    // The selection model promises no order. editActivated() takes the first row, so sorting makes
    // that the topmost one.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Null while the table is missing or hidden, so an alert is not attached to a window that is not
// showing the list. A save made by load() also ends up here before there is a table.
QWidget *QABAddressBookMailTemplates::listWindow() const
{
    QTableView *table = m_outlets.templatesTableView;
    return table && table->isVisible() ? table->window() : nullptr;
}

// The table allows several selected rows, but the button is enabled for exactly one. The Delete
// and Backspace shortcuts do not depend on the button and remove all selected rows.
void QABAddressBookMailTemplates::tableViewSelectionDidChange()
{
    if (m_outlets.remTemplateButton)
        m_outlets.remTemplateButton->setEnabled(selectedRows().size() == 1);
}

// Opens an empty emailing document and lets it start a new template. This object is set as its
// delegate first, so the document already has it when the template is begun. Without a controller
// or a document nothing happens.
void QABAddressBookMailTemplates::addActivated(QObject *sender)
{
    MessageDocumentController *documents = documentController();
    MessageDocument *document = documents ? documents->openUntitledDocumentOfTypeDisplay(EmailingType, true) : nullptr;
    if (!document)
        return;
    document->setDocDelegate(this);
    document->newTemplateActivated(sender);
}

// The delegate and the template's path are set before the document reloads and goes into editing,
// so both steps find them in place. It does not check the file; callers do that where it is
// needed.
void QABAddressBookMailTemplates::openForEditing(const QString &path)
{
    MessageDocumentController *documents = documentController();
    MessageDocument *document = documents ? documents->openUntitledDocumentOfTypeDisplay(EmailingType, true) : nullptr;
    if (!document)
        return;
    document->setDocDelegate(this);
    document->setLastTemplatePath(path);
    document->reloadData();
    document->editTemplateActivated(this);
}

// Serves the double click and both edit keys, and opens the topmost selected template only.
void QABAddressBookMailTemplates::editActivated(QObject *)
{
    const QList<int> rows = selectedRows();
    if (rows.isEmpty())
        return;
    const QString path = m_displayedTemplates.value(rows.first());
    // A missing file gets its own message. One that exists but cannot be read is reported by
    // readTemplate() below.
    if (!QFileInfo::exists(path)) {
        Alert alert;
        alert.title = cw7Text("Cannot find email template");
        alert.message = Strings::format(cw7Text("Cardwell can not locate your email template at path:\n\"%@\"."), path);
        alert.defaultButton = cw7Text("OK");
        alert.begin(listWindow());
        return;
    }
    // The record read here is dropped; reading it only makes sure that the document is not opened
    // on a damaged file.
    if (readTemplate(path))
        openForEditing(path);
}

void QABAddressBookMailTemplates::removeActivated(QObject *)
{
    const QList<int> rows = selectedRows();
    if (rows.isEmpty())
        return;
    // The rows are looked up in m_displayedTemplates, which stays unchanged until the loop is
    // over, so removing one entry does not shift the remaining row numbers. The template files
    // stay on disk.
    for (int row : rows)
        m_templateDictionary.remove(m_displayedTemplates.value(row));
    sortDisplayedTemplates();
    reloadTemplateList();
}

void QABAddressBookMailTemplates::deleteItemsForTableView(QTableView *tableView)
{
    removeActivated(tableView);
}

// Opens the e-mail pane and, on request, turns to its template tab. Both the opener and the pane
// must be registered, otherwise nothing is opened.
void QABAddressBookMailTemplates::openMailPreferences(bool templateTab)
{
    auto *shell = ClassRegistry::find<PreferencesOpener>(ClassName::QABController);
    auto *pane = ClassRegistry::find<QABPreferencesProtocol>(ClassName::QABMailPreferencesController);
    if (!shell || !pane)
        return;
    shell->openPrefWithClient(pane);
    if (!templateTab)
        return;
    // The same class is looked up again under another interface, and the tab is turned only after
    // the pane has been opened.
    if (auto *mailPane = ClassRegistry::find<MailPreferencesPane>(ClassName::QABMailPreferencesController))
        mailPane->showTemplateTabViewItem();
}

void QABAddressBookMailTemplates::showListActivated(QObject *)
{
    openMailPreferences(true);
}

// E-mails from templates

QString QABAddressBookMailTemplates::fallbackSenderAddress()
{
    return QStringLiteral("noemail@") + QSysInfo::machineHostName();
}

// Takes the full name from the user database and falls back to the user name. A comment field of
// "Full Name,Room 5" gives "Full Name"; an empty first field counts as no name.
QString QABAddressBookMailTemplates::accountFullName()
{
    std::array<char, 4096> buffer{};
    passwd entry{};
    passwd *found = nullptr;
    // getpwuid_r() returns 0 even when there is no such user and then leaves found null, so both
    // are tested. The strings of the entry lie in buffer, which must therefore live until the name
    // has been copied.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_gecos) {
        // The first field of the comment is the full name.
        const QString name = QString::fromLocal8Bit(found->pw_gecos).section(u',', 0, 0).trimmed();
        if (!name.isEmpty())
            return name;
    }
    return Paths::userName();
}

// Makes a new e-mail from the template for one recipient and opens it; the template record itself
// is only read. Without a template an empty record takes its place, so the same steps apply and
// merely find nothing to copy. Null is returned after the user has been told that no window could
// be opened.
MessageDocument *QABAddressBookMailTemplates::openEmailTo(const MailTemplateRecipient &recipient)
{
    const QCMKEmail emptyTemplate;
    const QCMKEmail &source = recipient.templateEmail ? *recipient.templateEmail : emptyTemplate;
    QCMKEmail email;

    copyValue(source, email, kQCMKEmailTitleProperty);
    copyValue(source, email, kQCMKEmailEditionTextModeProperty);
    // Send modes 0 and 1 put the addresses among the visible recipients, 2 and above into the
    // blind copies. A template without a mode converts to 0 and so uses the visible recipients.
    const qint64 sendMode = source.valueForProperty(kQCMKEmailSendModeProperty).toLongLong();
    (void)email.setValueForProperty(variantList(recipient.emails),
                                    sendMode < 2 ? QString(kQCMKEmailRecipientsProperty) : QString(kQCMKEmailBccProperty));
    copyValue(source, email, kQCMKEmailFilesProperty);

    QMEKTemplateValues values;
    values.organization = recipient.organization;
    values.title = recipient.title;
    values.firstname = recipient.firstname;
    values.lastname = recipient.lastname;
    values.fullname = recipient.fullname;
    // With several addresses the last one is used for filling in, although all of them receive the
    // e-mail.
    values.email = recipient.emails.isEmpty() ? QString() : recipient.emails.last();
    values.setDates(Clock::now());
    values.subject = text(source, kQCMKEmailTitleProperty);
    values.fromAddress = text(source, kQCMKEmailSenderProperty);
    values.fromName = text(source, kQCMKEmailSenderNameProperty);
    // Both bodies are filled if present, each with a flag that tells the filler whether the text
    // is HTML. A body that the template lacks stays unset in the new e-mail.
    for (const auto &[key, html] : {std::pair{QString(kQCMKEmailHtmlBodyProperty), true},
                                    std::pair{QString(kQCMKEmailTextBodyProperty), false}}) {
        const QVariant body = source.valueForProperty(key);
        if (body.isValid())
            (void)email.setValueForProperty(QMEKTemplateFiller::fill(body.toString(), values, html), key);
    }

    // The sender's address comes from the template, else from the user's own card, else from the
    // host name. The name follows the same pattern below, ending with the account's full name, so
    // each is replaced independently of the other.
    const QCKPersonPtr me = ownCard();
    QString senderAddress = values.fromAddress;
    if (senderAddress.isEmpty() && me)
        senderAddress = me->valueForProperty(kABEmailProperty).value<QCKMultiValue>().primaryValue().toString();
    if (senderAddress.isEmpty())
        senderAddress = fallbackSenderAddress();
    (void)email.setValueForProperty(senderAddress, kQCMKEmailSenderProperty);
    QString senderName = values.fromName;
    if (senderName.isEmpty() && me)
        senderName = me->displayFullName();
    if (senderName.isEmpty())
        senderName = accountFullName();
    (void)email.setValueForProperty(senderName, kQCMKEmailSenderNameProperty);
    copyValue(source, email, kQCMKEmailRecipientsNamesProperty);

    MessageDocumentController *documents = documentController();
    MessageDocument *document = documents ? documents->openUntitledDocumentOfTypeDisplayEmail(EmailType, true, email) : nullptr;
    if (document) {
        document->setDocDelegate(this);
        return document;
    }
    Alert alert;
    alert.title = cw7Text("Cannot display email edition window!");
    alert.message = cw7Text("Cardwell can not display an email edition window as required, please check your template and/or "
                        "your emails settings.");
    alert.defaultButton = cw7Text("OK");
    alert.begin(nullptr);
    return nullptr;
}

// A setting of 0 sends through the mail program, any other value through an SMTP server. Null
// means that SMTP was chosen without a server name; the caller must test for it.
std::shared_ptr<QEMKSendEmailController> QABAddressBookMailTemplates::createSendEmailController()
{
    if (defaults()->integerForKey(QStringLiteral("MailSenderInteger")) == 0) {
        auto sender = std::make_shared<QEMKSendEmailWithMailController>();
        sender->setShowEmailWindow(defaults()->boolForKey(QStringLiteral("DisplayMailComposeWindow")));
        return sender;
    }
    const QString server = defaults()->stringForKey(QStringLiteral("ReminderSMTP"));
    if (server.isEmpty())
        return nullptr;
    auto sender = std::make_shared<QEMKSendEmailWithSMTPController>();
    sender->setSmtp(server);
    if (defaults()->boolForKey(QStringLiteral("NeedsSMTPAuthentication"))) {
        const QString login = defaults()->stringForKey(QStringLiteral("SMTPLoginAuthentication"));
        // Stays empty when there is no login, when the keyring fails and when it holds no
        // password; the sender is made in each of these cases.
        QString password;
        if (!login.isEmpty()) { // no keyring question without an account
            const Expected<std::optional<QString>> found = SecretStore::findGenericPassword(SMTPService, login);
            // Two levels are tested: the outer one fails when the search itself fails, the inner
            // one is empty when the search found no password.
            if (found && found.value())
                password = *found.value();
        }
        sender->setLogin(login);
        sender->setPassword(password);
    }
    return sender;
}

void QABAddressBookMailTemplates::displayServerProblemWithDocument(QMEKDocument *document)
{
    Alert alert;
    alert.title = cw7Text("Outgoing server not defined !");
    alert.message = cw7Text("You have not defined an outgoing email server in Emails Preferences.\nIf you want to send an "
                        "email using your own server service, please define an SMTP server.");
    alert.defaultButton = cw7Text("OK");
    alert.alternateButton = cw7Text("Open Preferences...");
    // The alert belongs to the document's window if there is one. Only the second button leads on,
    // and it opens the pane without turning to the template tab.
    alert.begin(document ? document->emailWindow() : nullptr, [this](int code) {
        if (code == Alert::AlternateReturn)
            openMailPreferences(false);
    });
}

// Starts an emailing to the contacts selected at this moment, using the first template in path
// order. With no template listed it asks instead whether to make one or write a plain message.
void QABAddressBookMailTemplates::createNewEmailing()
{
    auto *contacts = ClassRegistry::find<ContactModeController>(ClassName::QABAddressBookController);
    const QList<QCKPersonPtr> selected = contacts ? contacts->selectedObjects() : QList<QCKPersonPtr>();
    if (!m_templateDictionary.isEmpty()) {
        // The first in path order, so that the same template is taken every time.
        const QString path = m_templateDictionary.firstKey();
        // If that first template cannot be read, the emailing ends with the alert from
        // readTemplate(); the next template is not tried.
        const Expected<std::shared_ptr<QCMKEmail>> email = readTemplate(path);
        if (!email)
            return;
        MessageDocumentController *documents = documentController();
        MessageDocument *document =
            documents ? documents->openUntitledDocumentOfTypeDisplayEmailRecipients(EmailingType, true, *email.value(), selected)
                      : nullptr;
        if (!document)
            return;
        document->setDocDelegate(this);
        document->setLastTemplatePath(path);
        return;
    }
    auto *shell = ClassRegistry::find<MainWindowController>(ClassName::QABController);
    Alert alert;
    alert.title = cw7Text("No Email Templates available");
    alert.message = cw7Text("Instead of creating a new emailing, do you want to create a new email template or compose a new message?");
    alert.defaultButton = cw7Text("Create Template");
    alert.alternateButton = cw7Text("New Message");
    alert.otherButton = cw7Text("Cancel");
    // Cancel matches neither branch and does nothing. The choice arrives in a callback, so the
    // document controller is looked up then and not before.
    alert.begin(shell ? shell->mainWindow() : nullptr, [this](int code) {
        if (code == Alert::DefaultReturn) {
            addActivated(this);
        } else if (code == Alert::AlternateReturn) {
            MessageDocumentController *documents = documentController();
            if (MessageDocument *document = documents ? documents->openUntitledDocumentOfTypeDisplay(EmailType, true) : nullptr)
                document->setDocDelegate(this);
        }
    });
}

// Rebuilds the template entries below the first two items, which are kept. With two fixed items
// and three templates the loop takes off three actions from the end before the current templates
// are added.
void QABAddressBookMailTemplates::menuNeedsUpdate(QMenu *menu)
{
    if (!menu)
        return;
    QList<QAction *> items = menu->actions();
    while (items.size() > 2) {
        QAction *last = items.takeLast();
        menu->removeAction(last);
        // removeAction() only takes an action out of the menu. Those the menu owns are deleted
        // here, or they would pile up with each update; one owned by another object is left to its
        // owner.
        if (last->parent() == menu)
            delete last;
    }
    // The new items act on the same target as the menu's first item. If that item is missing or of
    // another class, the target is null.
    auto *first = items.isEmpty() ? nullptr : qobject_cast<QFKMenuItem *>(items.first());
    QObject *target = first ? first->target() : nullptr;
    for (const QString &path : m_templateDictionary.keys()) { // in sorted order
        QFKMenuItem *item = QFKMenuItem::menuItemWithTitleActionTargetKeyEquivalent(subjectForTemplate(path), "sendMailTo",
                                                                                  target, QString(), menu);
        // The path travels with the item because subjects need not be unique: two templates may
        // both read "No Subject".
        item->setData(path);
        menu->addAction(item);
    }
}
