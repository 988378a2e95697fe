#include "RecordingController.h"

#include "Platform/ClassRegistry.h"
#include "QuillComKit/Classes/QCMKRecord.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QList>

#include <memory>

QStringList RecordingController::journal;

namespace {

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
    controller->setObjectName(name);
    registered().append(controller);
    ClassRegistry::registerClass(name, &staticMetaObject, [controller, recordCreation] {
        if (recordCreation)
            journal << controller->name + QStringLiteral(".sharedInstance");
        return static_cast<QObject *>(controller);
    });
    return controller;
}

void RecordingController::unregisterAll()
{
    for (RecordingController *controller : std::as_const(registered())) {
        ClassRegistry::unregisterClass(controller->name);
        controller->deleteLater();
    }
    registered().clear();
}

QStringList RecordingController::calls()
{
    QStringList result;
    for (const QString &entry : std::as_const(journal)) {
        if (!entry.endsWith(QLatin1String("lockSplitViews")) && !entry.endsWith(QLatin1String("unlockSplitViews")))
            result << entry;
    }
    return result;
}

void RecordingController::record(const char *operation, const QString &argument)
{
    QString entry = name + u'.' + QLatin1String(operation);
    if (!argument.isNull())
        entry += u'(' + argument + u')';
    journal << entry;
}

QWidget *RecordingController::view(const char *operation)
{
    record(operation);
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
    for (const QString &path : paths)
        names << QFileInfo(QDir::cleanPath(path)).fileName();
    return names.join(u',');
}

void RecordingController::openInSeparateWindow(const QVariantList &records)
{
    QStringList kinds;
    for (const QVariant &value : records) {
        const auto record = value.value<std::shared_ptr<QCMKRecord>>();
        kinds << (record ? record->className() + u':' + record->uniqueId() : QStringLiteral("?"));
    }
    this->record("openInSeparateWindow", kinds.join(u','));
}

QVariant RecordingController::findTodoWithId(const QString &taskId)
{
    record("findTodoWithId", taskId);
    return taskId == knownTaskId ? QVariant(QStringLiteral("task ") + taskId) : QVariant();
}
