/*
 * Gives each kind of communication record a manager that passes its calls on to one
 * QCMKRecordManager. Queries and metadata calls carry the manager's record class, while saving,
 * backup and restore act on the store as a whole. openRecord instead looks at the record's own
 * class to choose between a window and the desktop. The concrete managers differ in the class name
 * they hand to the base constructor, and their sharedInstance methods ask for the manager under
 * that same name.
 */
#include "Kits/QuillComKit/QCMKKindManager.h"

#include "Contracts/ClassNames.h"
#include "Kits/QuillComKit/QCMKRecordManager.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Desktop/Desktop.h"
#include "Platform/Gui/Alert.h"
#include "Platform/Strings.h"
#include "QuillComKit/Classes/QCMKCall.h"
#include "QuillComKit/Classes/QCMKChat.h"
#include "QuillComKit/Classes/QCMKDocument.h"
#include "QuillComKit/Classes/QCMKEmail.h"
#include "QuillComKit/Classes/QCMKFax.h"

#include <QIcon>
#include <QPainter>
#include <QPolygonF>

// The interfaces listed with each class are those it derives from. The e-mail manager has no
// MetadataKeeper because it derives from QCMKKindManager directly.
CW_REGISTER_SHARED_CLASS(QCMKCallManager, RecordKindManager, MetadataKeeper);
CW_REGISTER_SHARED_CLASS(QCMKChatManager, RecordKindManager, MetadataKeeper);
CW_REGISTER_SHARED_CLASS(QCMKDocManager, RecordKindManager, MetadataKeeper);
CW_REGISTER_SHARED_CLASS(QCMKFaxManager, RecordKindManager, MetadataKeeper);
CW_REGISTER_SHARED_CLASS(QCMKEmailManager, RecordKindManager, MailRecordPreferences);

namespace {

// In pixels. The triangles in directionImage have fixed coordinates for this size and would have
// to change with it.
constexpr int ImageSize = 16;

// Told in the window in front: a record is opened from a list, a menu or the file manager.
void openPath(const QString &path, const QObject *context)
{
    // A record without the property yields an empty path, which is passed over without a message.
    if (path.isEmpty())
        return;
    Desktop::openDocument(path, context,
                          Alert::failureTeller(nullptr, Strings::localized("QCMKStrings", "The file cannot be opened.")));
}

} // namespace

// The store is also the QObject parent, so it deletes the manager with itself. It must not be
// null: the methods use m_store unchecked.
QCMKKindManager::QCMKKindManager(QCMKRecordManager *store, const QString &recordClass)
    : QObject(store), m_store(store), m_recordClass(recordClass)
{
}

QString QCMKKindManager::searchTextFieldPlaceHolderString()
{
    return Strings::localized("QCMKStrings", "Search");
}

QList<QCMKRecordPtr> QCMKKindManager::recordsForLabelPersonsUID(const std::optional<QStringList> &labels,
                                                                const std::optional<QStringList> &personIds)
{
    // The store answers with lists by class name; a class without an entry gives an empty list.
    return m_store->recordsForClassLabelsPersonsUID(m_recordClass, labels, personIds).value(m_recordClass);
}

void QCMKKindManager::openRecord(const QCMKRecordPtr &record)
{
    if (!record || !record->isOpenable())
        return;
    // The record's class decides, not m_recordClass, so a manager can open a record of another
    // kind. The first matching branch wins.
    if (record->isKindOfClass(QString(QCMKEmail::ClassName))) {
        if (auto *windows = ClassRegistry::find<ComWindowManager>(ClassName::QABComCenterWindowController))
            windows->openInSeparateWindow({record});
    } else if (record->isKindOfClass(QString(QCMKDocument::ClassName))) {
        // Each file is opened by its own call, so a failure with one does not keep the rest from
        // being tried.
        const QStringList paths = record->valueForProperty(kQCMKDocumentFilePathesProperty).toStringList();
        for (const QString &path : paths)
            openPath(path, this);
    } else if (record->isKindOfClass(QString(QCMKCall::ClassName))) {
        openPath(record->valueForProperty(kQCMKRepresentedFilePathProperty).toString(), this);
    } else if (record->isKindOfClass(QString(QCMKChat::ClassName))) {
        openPath(record->valueForProperty(kQCMKChatLogFilesProperty).toString(), this);
    }
}

Status QCMKKindManager::storeRecord(const QCMKRecordPtr &record)
{
    // Same as storeRecordSaveDatas with `save` true.
    return m_store->storeRecord(record, true);
}

Status QCMKKindManager::storeRecordSaveDatas(const QCMKRecordPtr &record, bool save)
{
    return m_store->storeRecord(record, save);
}

Status QCMKKindManager::saveDatasToDisk()
{
    // Covers the store's data, not just this manager's kind.
    return m_store->saveDatasToDisk();
}

Status QCMKKindManager::unstoreRecord(const QCMKRecordPtr &record)
{
    return m_store->unstoreRecord(record);
}

bool QCMKKindManager::backupData()
{
    // The Status is reduced to yes or no, as the interface asks; the error itself is not passed
    // on.
    return m_store->saveBackedUpKinds().ok();
}

bool QCMKKindManager::restoreData()
{
    return m_store->reloadBackedUpKinds();
}

Status QCMKKindManager::checkBackupAtPath(const QString &communicationsFolder)
{
    // A static check of the given folder, so the answer does not depend on this manager's kind.
    return QCMKRecordManager::checkCommunicationsFolder(communicationsFolder);
}

QImage QCMKKindManager::directionImage(int direction)
{
    const QIcon themed = QIcon::fromTheme(direction == 0 ? QStringLiteral("go-down") : QStringLiteral("go-up"));
    if (!themed.isNull())
        return themed.pixmap(ImageSize).toImage();
    QImage image(ImageSize, ImageSize, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it must be cleared before drawing on it.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(direction == 0 ? QColor(0x2e, 0x7d, 0x32) : QColor(0x15, 0x65, 0xc0));
    // y grows downwards, so the tip at y = 12 points down. The other triangle is its mirror image,
    // y becoming 16 - y: 5 turns into 11 and 12 into 4.
    const QPolygonF down{QPointF(3, 5), QPointF(13, 5), QPointF(8, 12)};
    const QPolygonF up{QPointF(3, 11), QPointF(13, 11), QPointF(8, 4)};
    painter.drawPolygon(direction == 0 ? down : up);
    return image;
}

QImage QCMKKindManager::namedImage(const QString &themeName)
{
    const QIcon themed = QIcon::fromTheme(themeName);
    if (!themed.isNull())
        return themed.pixmap(ImageSize).toImage();
    QImage image(ImageSize, ImageSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setPen(QColor(0x60, 0x60, 0x60));
    // A one-pixel outline reaches one pixel past the given width: 11 from 2 covers pixels 2 to 13,
    // leaving a margin of 2 on each side.
    painter.drawRect(2, 2, ImageSize - 5, ImageSize - 5);
    return image;
}

unsigned QCMKMetadataKindManager::checkMetadataFiles()
{
    // Limited to this manager's kind, unlike saving and backup.
    return store()->checkMetadataFiles(recordClass());
}

bool QCMKMetadataKindManager::createLackingMetadataFiles()
{
    store()->createLackingMetadataFiles(recordClass());
    return true;
}

// The name given here must be the one sharedInstance asks for below, since that is how the manager
// is found again.
QCMKCallManager::QCMKCallManager(QCMKRecordManager *store) : QCMKMetadataKindManager(store, QCMKCall::ClassName) {}
QCMKChatManager::QCMKChatManager(QCMKRecordManager *store) : QCMKMetadataKindManager(store, QCMKChat::ClassName) {}
QCMKDocManager::QCMKDocManager(QCMKRecordManager *store) : QCMKMetadataKindManager(store, QCMKDocument::ClassName) {}
QCMKFaxManager::QCMKFaxManager(QCMKRecordManager *store) : QCMKMetadataKindManager(store, QCMKFax::ClassName) {}
QCMKEmailManager::QCMKEmailManager(QCMKRecordManager *store) : QCMKKindManager(store, QCMKEmail::ClassName) {}

QCMKCallManager *QCMKCallManager::sharedInstance()
{
    // The cast is not checked at run time: it relies on the manager kept under this class name
    // being a QCMKCallManager. The same holds for the other kinds below.
    return static_cast<QCMKCallManager *>(QCMKRecordManager::manager(QCMKCall::ClassName));
}

QCMKChatManager *QCMKChatManager::sharedInstance()
{
    return static_cast<QCMKChatManager *>(QCMKRecordManager::manager(QCMKChat::ClassName));
}

QCMKDocManager *QCMKDocManager::sharedInstance()
{
    return static_cast<QCMKDocManager *>(QCMKRecordManager::manager(QCMKDocument::ClassName));
}

QCMKFaxManager *QCMKFaxManager::sharedInstance()
{
    return static_cast<QCMKFaxManager *>(QCMKRecordManager::manager(QCMKFax::ClassName));
}

QCMKEmailManager *QCMKEmailManager::sharedInstance()
{
    return static_cast<QCMKEmailManager *>(QCMKRecordManager::manager(QCMKEmail::ClassName));
}
