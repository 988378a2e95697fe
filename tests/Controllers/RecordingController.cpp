/*
 * Registers objects that can pass for many of the program's controllers and writes down what they
 * are asked. registerAs() makes one under a name, its methods go through record(), which puts that
 * name before the operation, and unregisterAll() removes them again. The journal is static, so
 * calls to different controllers stand in one sequence; unregisterAll() leaves it as it is.
 */
#include "RecordingController.h"

#include "Platform/ClassRegistry.h"
#include "QuillFoundationKit/QFKNode.h"
#include "QuillComKit/Classes/QCMKRecord.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "QuillVCalKit/Classes/QVKCalendarTodo.h"
#include "QuillVCalKit/Classes/QVKCalendarTodoManager.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QList>

#include <memory>

QStringList RecordingController::journal;

namespace {

// Remembers what registerAs() made, so that unregisterAll() can find it. Returned by reference
// because both change the list.
QList<RecordingController *> &registered()
{
    static QList<RecordingController *> list;
    return list;
}

} // namespace

RecordingController *RecordingController::registerAs(const QString &name, bool recordCreation)
{
    auto *controller = new RecordingController;
    controller->name = name;
    // As a sender, the controller then appears in entries under this name, not its class name.
    controller->setObjectName(name);
    registered().append(controller);
    std::function<void()> onLookUp;
    // The function stays empty unless asked for, so look-ups are not journalled by default. It
    // holds the bare pointer, so the controller must live as long as its registration.
    if (recordCreation)
        onLookUp = [controller] { journal << controller->name + QStringLiteral(".sharedInstance"); };
    ClassRegistry::registerObject<RecordingController, ApplicationLifecycle, MenuValidation, ModeController,
                                  ContactModeFrame, TaskModeController, ComModeController, SourceList, ContactSourceList,
                                  ContactModeController, ContactTableAppearance, TaskModel, ItemWindowManager, ContactWindowManager,
                                  TaskWindowManager, ComWindowManager, TaskImport, MailTemplateService, BackupService,
                                  AppearanceService, UpdateService, AssistantService, SharingService,
                                  MessageDocumentController, ChatScannerModel, PresenceService>(name, controller, onLookUp);
    return controller;
}

void RecordingController::unregisterAll()
{
    for (RecordingController *controller : std::as_const(registered())) {
        // Off the registry first, so that no look-up finds an object already due for deletion.
        // deleteLater() leaves it alive until the event loop gets to it.
        ClassRegistry::unregisterClass(controller->name);
        controller->deleteLater();
    }
    registered().clear();
}

QStringList RecordingController::calls()
{
    QStringList result;
    for (const QString &entry : std::as_const(journal)) {
        // Leaves out the split view locking, whichever controller received it; the journal itself
        // keeps those entries.
        if (!entry.endsWith(QLatin1String("lockSplitViews")) && !entry.endsWith(QLatin1String("unlockSplitViews")))
            result << entry;
    }
    return result;
}

void RecordingController::record(const char *operation, const QString &argument)
{
    QString entry = name + u'.' + QLatin1String(operation);
    // Null and empty differ here: for the name "A" and the operation "open", a null argument gives
    // "A.open", an empty one "A.open()" and "x" gives "A.open(x)".
    if (!argument.isNull())
        entry += u'(' + argument + u')';
    journal << entry;
}

QWidget *RecordingController::view(const char *operation)
{
    record(operation);
    // A new label each time, without a parent, so it belongs to the caller. Its text tells whose
    // view it is.
    return new QLabel(name);
}

QString RecordingController::senderText(QObject *sender)
{
    if (!sender)
        return QStringLiteral("nil");
    return sender->objectName().isEmpty() ? QString::fromLatin1(sender->metaObject()->className()) : sender->objectName();
}

QString RecordingController::names(const QStringList &paths)
{
    QStringList names;
    // Cleaning drops a trailing slash, without which a folder would have an empty file name:
    // "/a/b/" and "/c/d.txt" give "b,d.txt".
    for (const QString &path : paths)
        names << QFileInfo(QDir::cleanPath(path)).fileName();
    return names.join(u',');
}

RecordingController::RecordingController() = default;
RecordingController::~RecordingController() = default;

void RecordingController::updateContactMainViewForPluginNode(const QFKNodePtr &node)
{
    // A null node gives an entry without parentheses.
    record("updateContactMainViewForPluginNode", node ? node->nodeData().value(QStringLiteral("Name")).toString() : QString());
}

QFKNodePtr RecordingController::selectedNode()
{
    // The name tells which controller the node came from; the call leaves no entry.
    return std::make_shared<QFKNode>(QVariantMap{{QStringLiteral("Name"), QStringLiteral("node of ") + name}});
}

QVKCalendarTodoManager *RecordingController::todoManager()
{
    record("todoManager");
    if (!store)
        store = std::make_unique<QVKCalendarTodoManager>();
    return store.get();
}

void RecordingController::openInSeparateWindowWithTask(const QVKCalendarTodoPtr &task)
{
    record("openInSeparateWindowWithTask", task->objectForKey(kQVKUIDProperty).toString());
}

void RecordingController::openInSeparateWindow(const QList<QCMKRecordPtr> &records)
{
    QStringList kinds;
    for (const QCMKRecordPtr &record : records)
        kinds << (record ? record->className() + u':' + record->uniqueId() : QStringLiteral("?"));
    this->record("openInSeparateWindow", kinds.join(u','));
}

namespace {

// A null record becomes "?" instead of being skipped, so the number of records stays visible:
// class "A" with id "1" and a null give "A:1,?".
QString recordNames(const QList<QCMKRecordPtr> &records)
{
    QStringList kinds;
    for (const QCMKRecordPtr &record : records)
        kinds << (record ? record->className() + u':' + record->uniqueId() : QStringLiteral("?"));
    return kinds.join(u',');
}

} // namespace

void RecordingController::editInSeparateWindow(const QList<QCMKRecordPtr> &records)
{
    record("editInSeparateWindow", recordNames(records));
}

void RecordingController::editInSeparateWindowIsEdited(const QCMKRecordPtr &item, bool edited)
{
    // An edited record reads "A:1,edited", an unedited one just "A:1".
    record("editInSeparateWindowIsEdited", recordNames({item}) + (edited ? QStringLiteral(",edited") : QString()));
}

void RecordingController::forceClosingWindowsForRecords(const QList<QCMKRecordPtr> &records)
{
    record("forceClosingWindowsForRecords", recordNames(records));
}

void RecordingController::reloadRecordLabel(const QCMKRecordPtr &item)
{
    record("reloadRecordLabel", recordNames({item}));
}
