/*
 * Keeps one window for each record's unique id and routes opening, editing, reloading and closing
 * to it through m_windows. The open and edit calls all end in openRecord, which reuses the window
 * filed under the id or builds one and files it, then brings it to the front. Each window's
 * category menu is built from the record it displays. A choice in that menu refreshes the label
 * and then the main window, and a label-changed notification rebuilds the menus of all open
 * windows.
 */
#include "Plugins/ComCenter/QABComCenterWindowController.h"

#include "Contracts/Categories.h"
#include "Contracts/ClassNames.h"
#include "Contracts/Shell.h"
#include "Kits/QuillComKit/QCMKKindManager.h"
#include "Kits/QuillComKit/QCMKRecordKeyNoteController.h"
#include "Kits/QuillToolKit/QTKCategoryMenu.h"
#include "Platform/ClassRegistry.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Strings.h"
#include "QuillComKit/Classes/QCMKRecord.h"

#include <QPixmap>
#include <QToolButton>
#include <QWidget>

CW_REGISTER_SHARED_CLASS(QABComCenterWindowController, ComWindowManager, ItemWindowManager);

namespace {

const QString LabelChangedNotification = QStringLiteral("QABLabelChangedNotification");

QString noCategoryText()
{
    return Strings::localized("ComStrings", QStringLiteral("No Category"));
}

// Categories link records by the record's own unique id property.
QString categoryIdOf(const QCMKRecordPtr &record)
{
    return record ? record->valueForProperty(kQCMKUIDProperty).toString() : QString();
}

QString labelTextFor(const QCMKRecordPtr &record)
{
    return QTKCategoryMenu::labelText(categoryIdOf(record), noCategoryText());
}

QString uidOf(const QCMKRecordPtr &record)
{
    return record ? record->uniqueId() : QString();
}

} // namespace

QABComCenterWindowController::QABComCenterWindowController()
    : m_windows(this, &QCMKRecordKeyNoteController::recordWindow)
{
    // The handler captures this, so the destructor has to remove the observer before the object
    // goes away.
    NotificationCenter::defaultCenter()->addObserver(this, LabelChangedNotification, nullptr,
                                                     [this](const Notification &) { labelChanged(); });
}

QABComCenterWindowController::~QABComCenterWindowController()
{
    NotificationCenter::defaultCenter()->removeObserver(this);
}

QABComCenterWindowController *QABComCenterWindowController::sharedInstance()
{
    static QABComCenterWindowController *const instance = new QABComCenterWindowController;
    return instance;
}

void QABComCenterWindowController::openInSeparateWindow(const QList<QCMKRecordPtr> &records)
{
    // Null entries are skipped here because openRecord dereferences the record at once.
    for (const QCMKRecordPtr &record : records) {
        if (record)
            openRecord(record, false, false, !record->isEditable());
    }
}

void QABComCenterWindowController::editInSeparateWindow(const QList<QCMKRecordPtr> &records)
{
    for (const QCMKRecordPtr &record : records)
        editInSeparateWindowIsEdited(record, false);
}

void QABComCenterWindowController::editInSeparateWindowIsEdited(const QCMKRecordPtr &record, bool edited)
{
    // Emails, with their subclasses, never open for editing. The second test compares the exact
    // class name, so it turns away only plain QCMKRecord objects and lets the other subclasses
    // through.
    if (!record || record->isKindOfClass(u"QCMKEmail") || record->className() == QCMKRecord::ClassName)
        return;
    openRecord(record, true, edited, !record->isEditable());
}

// The record must not be null. readOnly counts only when the window is created; a window that is
// already open keeps the mode it was built with.
void QABComCenterWindowController::openRecord(const QCMKRecordPtr &record, bool editMode, bool edited, bool readOnly)
{
    const QString uid = record->uniqueId();
    QCMKRecordKeyNoteController *controller = m_windows.value(uid);
    if (!controller) {
        controller = new QCMKRecordKeyNoteController(readOnly);
        // The displayed record is set before the label menu is set up, since
        // setupLabelMenuForController reads it back from the controller to find the label text.
        controller->setDisplayedRecord(record);
        controller->setActionForLabelButton([this, controller](QAction *chosen) { labelButtonActivated(controller, chosen); });
        controller->setTargetForLabelButton(this);
        setupLabelMenuForController(controller);
        controller->setOriginWithStringWithPicture(QStringLiteral("local"),
                                                   Strings::localized("ComString", QStringLiteral("Local Communications")),
                                                   QImage());
        m_windows.adopt(uid, controller);
    }
    // Asking for edit mode on a record that is not editable still opens the window, just without
    // starting the edit.
    if (editMode && record->isEditable())
        controller->editRecord(nullptr);
    // The edited mark needs both conditions: edited = true on a record that is not editable gives
    // false.
    controller->setDocumentEdited(edited && record->isEditable());
    QTKItemWindowsBase::bringToFront(controller->recordWindow());
}

bool QABComCenterWindowController::closeAllWindows()
{
    return m_windows.closeAll();
}

void QABComCenterWindowController::closeAllEditedWindows()
{
    m_windows.closeEdited();
}

void QABComCenterWindowController::forceClosingWindowForRecord(const QCMKRecordPtr &record)
{
    m_windows.forceClose(uidOf(record));
}

void QABComCenterWindowController::forceClosingWindowsForRecords(const QList<QCMKRecordPtr> &records)
{
    // Windows are closed from the last record of the list to the first.
    for (auto it = records.crbegin(); it != records.crend(); ++it)
        forceClosingWindowForRecord(*it);
}

void QABComCenterWindowController::reloadRecordLabel(const QCMKRecordPtr &record)
{
    if (QCMKRecordKeyNoteController *controller = m_windows.value(categoryIdOf(record)))
        controller->changeLabelWithValue(labelTextFor(record));
}

bool QABComCenterWindowController::isRecordEdited(const QCMKRecordPtr &record) const
{
    return m_windows.isEdited(uidOf(record));
}

void QABComCenterWindowController::reloadWindowForRecord(const QCMKRecordPtr &record)
{
    if (QCMKRecordKeyNoteController *controller = m_windows.value(uidOf(record)))
        controller->reload();
}

void QABComCenterWindowController::closeWindowForRecord(const QCMKRecordPtr &record)
{
    m_windows.close(uidOf(record));
}

// Also called again for windows already open, when categories change; each call replaces the menu,
// the label text and the observer.
void QABComCenterWindowController::setupLabelMenuForController(QCMKRecordKeyNoteController *controller)
{
    const QIcon none = QIcon::fromTheme(QStringLiteral("edit-clear"),
                                        QIcon(QPixmap::fromImage(QCMKKindManager::namedImage(QStringLiteral("None")))));
    controller->setMenuForLabelButton(QTKCategoryMenu::make(&CategoryService::getRecordKeys, noCategoryText(), none));
    controller->changeLabelWithValue(labelTextFor(controller->displayedRecord()));
    // The record is asked of the controller each time the observer runs, not captured, so the
    // check marks follow whatever record the window displays by then.
    controller->setObserverForLabelButton([controller](QToolButton *) {
        QTKCategoryMenu::checkLinked(controller->labelMenu(), categoryIdOf(controller->displayedRecord()));
    });
}

void QABComCenterWindowController::labelButtonActivated(QCMKRecordKeyNoteController *controller, QAction *chosen)
{
    const QCMKRecordPtr record = controller->displayedRecord();
    // When choose() reports false, neither the label nor the main window is touched.
    if (!QTKCategoryMenu::choose(chosen, categoryIdOf(record)))
        return;
    reloadRecordLabel(record);
    // Without a registered main window controller, only the label in the record's own window is
    // refreshed.
    if (auto *shell = ClassRegistry::find<MainWindowController>(ClassName::QABController))
        shell->reloadMainWindow();
}

void QABComCenterWindowController::labelChanged()
{
    for (QCMKRecordKeyNoteController *controller : m_windows.controllers())
        setupLabelMenuForController(controller);
}
