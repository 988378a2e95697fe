/*
 * Builds the summary outline of a contact window and opens what its rows stand for. A reload makes
 * three fresh section nodes, fills each from a source looked up in the class registry, ends each
 * with a link row, and hands the sections that have entries to the outline's delegate. Each entry
 * node carries its source object under one key, and the type of that object alone later decides
 * how the entry is opened. Clicks arrive by signal, while keys, double clicks and mouse moves come
 * through an event filter; all of them work on the node behind the row.
 */
#include "Plugins/AddressBook/Controllers/QABContactLocalKeyNoteController.h"

#include "Contracts/Categories.h"
#include "Contracts/ClassNames.h"
#include "Contracts/Communications.h"
#include "Contracts/Tasks.h"
#include "Kits/QuillComKit/QCMKKindManager.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "QuillFoundationKit/QFKRelativeDateFormatter.h"
#include "Kits/QuillToolKit/QTKImageTextCell.h"
#include "Kits/QuillToolKit/QTKOutlineView.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Desktop/Desktop.h"
#include "Platform/Gui/Alert.h"
#include "Platform/Strings.h"
#include "Platform/UserDefaults.h"
#include "Plugins/AddressBook/Controllers/QABContactSLOutlineViewDelegate.h"
#include "QuillComKit/Classes/QCMKRecord.h"
#include "QuillComKit/Classes/QCMKRecordKeys.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarTodo.h"
#include "QuillVCalKit/Classes/QVKCalendarTodoManager.h"
#include "Platform/StringTables.h"

#include <QColor>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QUrl>

namespace {

const QString Description = QStringLiteral("DESCRIPTION");
const QString Image = QStringLiteral("IMAGE");
const QString Uid = QStringLiteral("UID");
const QString Object = QStringLiteral("NSObject");
// The outline delegate reads this value with its own literal "COLOR", so the two spellings must
// stay equal or missing files lose their red.
const QString Color = QStringLiteral("COLOR");
const QString AttachmentPath = QStringLiteral("ATTACHMENT_PATH");
// Stands between an entry's summary and its date, so that one description string carries both.
const QString Marker = QStringLiteral("<!--NB-->");
constexpr int ImageSize = 16;

// A stored format that is empty counts as none and gives the fallback.
QString userFormat(const char *key, const char *fallback)
{
    const QString format = UserDefaults::standardUserDefaults()->stringForKey(QString::fromLatin1(key));
    return format.isEmpty() ? QString::fromLatin1(fallback) : format;
}

QString dateFormat()
{
    return userFormat("NSDateFormatString", "%Y-%m-%d");
}

QFKNodePtr sectionNode(const char *title)
{
    return std::make_shared<QFKNode>(QVariantMap{{Description, abText(title)}});
}

// The result is a bare pointer into the section trees, so it must not be kept across a reload,
// which replaces those trees.
const QFKNode *nodeAt(const QModelIndex &index)
{
    return static_cast<const QFKNode *>(QTKOutlineViewTreeDelegate::itemForIndex(index));
}

} // namespace

QABContactLocalKeyNoteController::QABContactLocalKeyNoteController(const QString &bundlePath, bool readOnly)
    : QABKContactKeyNoteController(bundlePath, readOnly)
{
}

QABContactLocalKeyNoteController::~QABContactLocalKeyNoteController() = default;

// The unchecked cast relies on m_summaryDelegate holding the type that makeDelegate stores. The
// result is null as long as no delegate has been made.
QABContactSLOutlineViewDelegate *QABContactLocalKeyNoteController::summaryDelegate() const
{
    return static_cast<QABContactSLOutlineViewDelegate *>(m_summaryDelegate.get());
}

// Replaces the three section nodes with empty ones, so entries from an earlier fill are not listed
// twice. The fill methods append to these nodes and must therefore run after it.
void QABContactLocalKeyNoteController::setupSLDescriptionView()
{
    m_tasksNode = sectionNode("Tasks");
    m_attachmentsNode = sectionNode("File Attachments");
    m_communicationsNode = sectionNode("Communications");
}

// Runs once, on the first reload that has a contact. A second run would connect the click signal
// again, and a link row would then flip twice on one click and seem not to react.
void QABContactLocalKeyNoteController::makeDelegate()
{
    m_summaryDelegate = std::make_unique<QABContactSLOutlineViewDelegate>();
    m_summaryOutlineView->setItemDelegate(new QTKImageTextCell(m_summaryOutlineView));
    m_summaryOutlineView->setTreeDelegate(m_summaryDelegate.get());
    // Sections stay open: the link rows do the folding.
    m_summaryOutlineView->setItemsExpandable(false);
    m_summaryOutlineView->setRootIsDecorated(false);
    // Without tracking, mouse moves arrive only while a button is held, and the hand cursor over
    // link rows would not appear on plain hovering.
    m_summaryOutlineView->setMouseTracking(true);
    // Two filters are needed: key presses go to the view itself, but mouse events go to its
    // viewport.
    m_summaryOutlineView->installEventFilter(this);
    m_summaryOutlineView->viewport()->installEventFilter(this);
    m_summaryOutlineView->setAccessibleName(abText("Summary"));
    connect(m_summaryOutlineView, &QAbstractItemView::clicked, this, &QABContactLocalKeyNoteController::clicked);
}

// Refills the whole summary in a fixed order: new sections, entries, choice of sections, delegate,
// view. The delegate forgets which sections were unfolded, so each reload starts with all of them
// folded.
void QABContactLocalKeyNoteController::reloadSpotLightView()
{
    // The fill methods use the displayed contact without a check of their own, so a reload without
    // one must end here.
    if (!displayedContact())
        return;
    if (!m_summaryDelegate)
        makeDelegate();
    // Fresh sections: the outline holds the old ones until it is given the new ones.
    setupSLDescriptionView();
    fillTasks();
    fillAttachments();
    fillCommunications();

    QList<QFKNodePtr> shown;
    for (const QFKNodePtr &section : {m_tasksNode, m_attachmentsNode, m_communicationsNode}) {
        // The link row is appended even to a section without entries, so a count of one means
        // empty. No tasks gives 1 child and the section is left out; one task gives 2 and it is
        // shown.
        if (section->numberOfChildren() > 1)
            shown.append(section);
    }
    showSummary(!shown.isEmpty());
    // The delegate must know the new sections before the view reloads, because the view asks it
    // for rows and the old nodes may be gone by then.
    summaryDelegate()->setNodesArray(shown);
    m_summaryOutlineView->reloadData();
    m_summaryOutlineView->clearSelection();
    for (const QFKNodePtr &section : std::as_const(shown))
        m_summaryOutlineView->expandItem(section.get());
}

// The link row's text is written by the outline from the section's state.
void QABContactLocalKeyNoteController::appendLinkRow(const QFKNodePtr &section)
{
    // This must be the last child appended: the delegate recognises a link row by its position
    // alone, and an entry added later would be taken for it.
    section->appendChild(std::make_shared<QFKNode>(QVariantMap{{Description, Strings::format(abText("%d more..."), 0)}}));
}

void QABContactLocalKeyNoteController::fillTasks()
{
    auto *model = ClassRegistry::find<QABTaskModelProtocol>(ClassName::QABTaskLocalModel);
    // Without a task model or manager the loop is skipped, but the link row is still added, so the
    // section counts as empty and is not shown.
    if (QVKCalendarTodoManager *manager = model ? model->todoManager() : nullptr) {
        // Any value other than 0 shows a task's start date; 0 shows its due date.
        const QString dateKey = UserDefaults::standardUserDefaults()->integerForKey(QStringLiteral("WarningDateRef")) != 0
                                    ? kQVKDTStartProperty
                                    : kQVKDueProperty;
        const QFKRelativeDateFormatter formatter(dateFormat());
        const QImage image(QStringLiteral(":/AddressBook/onetask.png"));
        for (const QVKCalendarTodoPtr &task : manager->findTodoWithContactsId({displayedContact()->uniqueId()})) {
            const QString summary = task->objectForKey(kQVKSummaryProperty).toString();
            const QDateTime date = task->objectForKey(dateKey).toDateTime();
            // A task without a valid date shows its summary alone, without the marker.
            m_tasksNode->appendChild(std::make_shared<QFKNode>(QVariantMap{
                {Description, date.isValid() ? summary + Marker + formatter.stringFromDate(date) : summary},
                {Image, QIcon::fromTheme(QStringLiteral("task-due"), QIcon(QPixmap::fromImage(image)))},
                {Uid, task->objectForKey(kQVKUIDProperty)},
                {Object, QVariant::fromValue(task)},
            }));
        }
    }
    appendLinkRow(m_tasksNode);
}

void QABContactLocalKeyNoteController::fillAttachments()
{
    // The list lives only for this fill, so the nodes keep the file strings and icons and nothing
    // that points into it.
    if (const std::unique_ptr<AttachmentList> list = ClassRegistry::create<AttachmentList>(ClassName::QABAttachmentManager)) {
        // The owner is set before loading, since it says whose attachments are wanted.
        list->setOwner(displayedContact());
        list->load();
        for (const QString &file : list->attachedFiles()) {
            // A file that no longer exists stays listed, in red, so that the user can see it is
            // missing.
            m_attachmentsNode->appendChild(std::make_shared<QFKNode>(QVariantMap{
                {Description, list->displayNameForFile(file)},
                {Image, QIcon(list->imageForFile(file).pixmap(ImageSize, ImageSize))},
                {Color, list->fileExists(file) ? QColor(Qt::black) : QColor(Qt::red)},
                {Object, file},
                {AttachmentPath, file},
            }));
        }
    }
    appendLinkRow(m_attachmentsNode);
}

void QABContactLocalKeyNoteController::fillCommunications()
{
    if (auto *store = ClassRegistry::find<RecordStore>(ClassName::QCMKRecordManager)) {
        const QString recordClass = QString(QCMKRecord::ClassName);
        // The answer is keyed by record class; a class without records gives an empty list here.
        const QList<QCMKRecordPtr> records =
            store->recordsForClassLabelsPersonsUID(recordClass, std::nullopt, QStringList{displayedContact()->uniqueId()})
                .value(recordClass);
        // Only the choice between 12 and 24 hours is taken from the user's time format. "%I.%M.%S
        // %p" contains "%p" and gives "%1I:%M %p"; "%H.%M" gives "%H:%M".
        const bool twelveHours = userFormat("NSTimeDateFormatString", "%H:%M").contains(QLatin1String("%p"));
        const QFKRelativeDateFormatter formatter(dateFormat() + QStringLiteral("   ") +
                                                 (twelveHours ? QStringLiteral("%1I:%M %p") : QStringLiteral("%H:%M")));
        // Walks the records from last to first. With 8 records the rows run from record 8 down to
        // record 1, and the folded section shows records 8 to 4.
        for (auto it = records.crbegin(); it != records.crend(); ++it) {
            const QCMKRecordPtr &record = *it;
            const QString summary = record->plainSummary();
            // Any value but 1, a missing one included, becomes 0, so the image lookup gets only 0
            // or 1.
            const int direction = record->valueForProperty(kQCMKDirectionProperty).toInt() == 1 ? 1 : 0;
            m_communicationsNode->appendChild(std::make_shared<QFKNode>(QVariantMap{
                {Description, summary + Marker + formatter.stringFromDate(record->valueForProperty(kQCMKDateProperty).toDateTime())},
                {Image, QIcon(QPixmap::fromImage(QCMKKindManager::directionImage(direction)))},
                {Uid, record->valueForProperty(kQCMKUIDProperty)},
                {Object, QVariant::fromValue(record)},
            }));
        }
    }
    appendLinkRow(m_communicationsNode);
}

// Clicks and keys ------------------------------------------------------------------------------

void QABContactLocalKeyNoteController::clicked(const QModelIndex &index)
{
    // The delegate ignores nodes that are not link rows, so a single click on an entry or a
    // section does nothing here.
    summaryDelegate()->flipLinkRow(nodeAt(index));
}

// Returning true keeps the event from the watched view; the other paths leave it to the view or to
// the base class.
bool QABContactLocalKeyNoteController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_summaryOutlineView && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Other keys, such as the arrows, go on to the view, which moves the current row.
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        const QFKNode *node = nodeAt(m_summaryOutlineView->currentIndex());
        // A section or a missing current row ends up in openEntry, which ignores both.
        if (summaryDelegate()->isLinkRow(node))
            summaryDelegate()->flipLinkRow(node);
        else
            openEntry(node);
        // The key is used up even when nothing was opened.
        return true;
    }
    // Double clicks are taken from the viewport, before the view's own handling (which would
    // open or close a section).
    if (watched == m_summaryOutlineView->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton)
            openEntry(nodeAt(m_summaryOutlineView->indexAt(mouse->position().toPoint())));
        // Double clicks of the other buttons are swallowed too, though only the left one opens an
        // entry.
        return true;
    }
    // Only the cursor changes here; the move still goes on to the base class below.
    if (watched == m_summaryOutlineView->viewport() && event->type() == QEvent::MouseMove) {
        const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
        if (summaryDelegate()->isLinkRow(nodeAt(m_summaryOutlineView->indexAt(at))))
            m_summaryOutlineView->viewport()->setCursor(Qt::PointingHandCursor);
        else
            m_summaryOutlineView->viewport()->unsetCursor();
    }
    return QABKContactKeyNoteController::eventFilter(watched, event);
}

void QABContactLocalKeyNoteController::openEntry(const QFKNode *node)
{
    if (!node)
        return;
    // Sections and link rows carry no object. Their lookup gives an invalid variant, which matches
    // none of the types tested below.
    const QVariant object = node->nodeData().value(Object);
    // The type must match exactly, so the fill methods have to store the same shared pointer type
    // that is tested here.
    if (object.metaType() == QMetaType::fromType<QVKCalendarTodoPtr>()) {
        if (auto *tasks = ClassRegistry::find<TaskWindowManager>(ClassName::QABTaskWindowController))
            tasks->openInSeparateWindowWithTask(object.value<QVKCalendarTodoPtr>());
        // Returns even when no task window class is registered, so a task is not tried as a file
        // or address.
        return;
    }
    if (object.metaType() == QMetaType::fromType<QCMKRecordPtr>()) {
        if (auto *records = ClassRegistry::find<ComWindowManager>(ClassName::QABComCenterWindowController))
            records->openInSeparateWindow({object.value<QCMKRecordPtr>()});
        return;
    }
    if (object.typeId() != QMetaType::QString)
        return; // a section or a link row
    const QString text = object.toString();
    const Desktop::Outcome tell = Alert::failureTeller(contactWindow(), abText("The item cannot be opened."));
    // An attachment can be an address or a path. Text containing "://" is taken as an address
    // first; anything else must exist on disk to be opened.
    if (text.contains(QLatin1String("://")))
        Desktop::openUrl(QUrl(text), this, tell);
    else if (QFileInfo::exists(text)) // a missing file is shown in red, not opened
        Desktop::openDocument(text, this, tell);
}
