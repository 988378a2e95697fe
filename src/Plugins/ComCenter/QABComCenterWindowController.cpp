#include "Plugins/ComCenter/QABComCenterWindowController.h"

#include "Contracts/Categories.h"
#include "Contracts/ClassNames.h"
#include "Contracts/Shell.h"
#include "Kits/QuillComKit/QCMKKindManager.h"
#include "Kits/QuillComKit/QCMKRecordKeyNoteController.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Gui/ItemWindowClosing.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Strings.h"
#include "QuillComKit/Classes/QCMKRecord.h"

#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QToolButton>
#include <QWidget>

CW_REGISTER_SHARED_CLASS(QABComCenterWindowController, ComWindowManager, ItemWindowManager);

namespace {

const QString LabelChangedNotification = QStringLiteral("QABLabelChangedNotification");
// The pop-up's own item that opens the categories pane rather than choosing a category.
const char *const EditCategoriesItem = "cwEditCategories";

CategoryService *categories()
{
    return ClassRegistry::find<CategoryService>(ClassName::QABLabelController);
}

QString noCategoryText()
{
    return Strings::localized("ComStrings", QStringLiteral("No Category"));
}

QRect screenGeometry()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}

} // namespace

QABComCenterWindowController::QABComCenterWindowController()
    : m_cascade(WindowCascade::initial(screenGeometry().height()))
{
    NotificationCenter::defaultCenter()->addObserver(this, LabelChangedNotification, nullptr,
                                                     [this](const Notification &) { labelChanged(); });
}

QABComCenterWindowController::~QABComCenterWindowController()
{
    NotificationCenter::defaultCenter()->removeObserver(this);
    qDeleteAll(m_windows);
}

QABComCenterWindowController *QABComCenterWindowController::sharedInstance()
{
    static QABComCenterWindowController *const instance = new QABComCenterWindowController;
    return instance;
}

void QABComCenterWindowController::openInSeparateWindow(const QList<QCMKRecordPtr> &records)
{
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
    if (!record || record->isKindOfClass(u"QCMKEmail") || record->className() == QCMKRecord::ClassName)
        return;
    openRecord(record, true, edited, !record->isEditable());
}

void QABComCenterWindowController::openRecord(const QCMKRecordPtr &record, bool editMode, bool edited, bool readOnly)
{
    const QString uid = record->uniqueId();
    QCMKRecordKeyNoteController *controller = m_windows.value(uid);
    if (!controller) {
        controller = new QCMKRecordKeyNoteController(readOnly);
        connect(controller, &QCMKRecordKeyNoteController::windowWillClose, this,
                &QABComCenterWindowController::windowWillClose);
        // The user kept an edited window open: the quit it was part of is over.
        connect(controller, &QCMKRecordKeyNoteController::closeCancelled, this,
                [this] { m_mustCloseAllWindow = false; });
        controller->setDisplayedRecord(record);
        controller->setActionForLabelButton([this, controller](QAction *chosen) { labelButtonActivated(controller, chosen); });
        controller->setTargetForLabelButton(this);
        setupLabelMenuForController(controller);
        controller->setOriginWithStringWithPicture(QStringLiteral("local"),
                                                   Strings::localized("ComString", QStringLiteral("Local Communications")),
                                                   QImage());

        QWidget *window = controller->recordWindow();
        const QRect screen = screenGeometry();
        const QSizeF size = window->frameGeometry().size();
        const QPointF origin = m_cascade.place(screen.size(), size);
        // Under compositors that place windows themselves this is only a wish.
        window->move((WindowCascade::topLeftFor(origin, screen.height(), size.height()) + screen.topLeft()).toPoint());

        m_windows.insert(uid, controller);
        m_order.append(uid);
    }
    if (editMode && record->isEditable())
        controller->editRecord(nullptr);
    controller->setDocumentEdited(edited && record->isEditable());
    QWidget *window = controller->recordWindow();
    window->show();
    window->raise();
    window->activateWindow();
}

bool QABComCenterWindowController::closeAllWindows()
{
    return ItemWindowClosing::closeAll(m_order, m_windows, [](QCMKRecordKeyNoteController *controller) { return controller->recordWindow(); });
}

void QABComCenterWindowController::closeAllEditedWindows()
{
    m_mustCloseAllWindow = true;
    ItemWindowClosing::closeEdited(m_order, m_windows, [](QCMKRecordKeyNoteController *controller) { return controller->recordWindow(); });
}

void QABComCenterWindowController::forceClosingWindowForRecord(const QCMKRecordPtr &record)
{
    QCMKRecordKeyNoteController *controller = record ? m_windows.value(record->uniqueId()) : nullptr;
    if (!controller)
        return;
    controller->setDocumentEdited(false);
    controller->recordWindow()->close();
}

void QABComCenterWindowController::forceClosingWindowsForRecords(const QList<QCMKRecordPtr> &records)
{
    for (auto it = records.crbegin(); it != records.crend(); ++it)
        forceClosingWindowForRecord(*it);
}

void QABComCenterWindowController::reloadRecordLabel(const QCMKRecordPtr &record)
{
    if (!record)
        return;
    if (QCMKRecordKeyNoteController *controller = m_windows.value(record->valueForProperty(kQCMKUIDProperty).toString()))
        controller->changeLabelWithValue(labelTextFor(record));
}

bool QABComCenterWindowController::isRecordEdited(const QCMKRecordPtr &record) const
{
    const QCMKRecordKeyNoteController *controller = record ? m_windows.value(record->uniqueId()) : nullptr;
    return controller && controller->isEdited();
}

void QABComCenterWindowController::reloadWindowForRecord(const QCMKRecordPtr &record)
{
    if (QCMKRecordKeyNoteController *controller = record ? m_windows.value(record->uniqueId()) : nullptr)
        controller->reload();
}

void QABComCenterWindowController::closeWindowForRecord(const QCMKRecordPtr &record)
{
    if (QCMKRecordKeyNoteController *controller = record ? m_windows.value(record->uniqueId()) : nullptr)
        controller->recordWindow()->close();
}

void QABComCenterWindowController::setupLabelMenuForController(QCMKRecordKeyNoteController *controller)
{
    CategoryService *service = categories();
    auto *menu = new QMenu;
    QAction *none = menu->addAction(QIcon::fromTheme(QStringLiteral("edit-clear"),
                                                     QIcon(QPixmap::fromImage(QCMKKindManager::namedImage(QStringLiteral("None"))))),
                                    noCategoryText());
    none->setCheckable(true);
    if (service) {
        for (const QString &key : service->getRecordKeys()) {
            QAction *item = menu->addAction(QIcon(QPixmap::fromImage(service->imageForKey(key))), service->nameForKey(key));
            item->setData(key);
            item->setCheckable(true);
        }
    }
    menu->addSeparator();
    QAction *edit = menu->addAction(Strings::localized("TasksStrings", QStringLiteral("Edit Categories...")));
    edit->setProperty(EditCategoriesItem, true);
    connect(edit, &QAction::triggered, this, [] {
        if (CategoryService *found = categories())
            found->createNewCategory(nullptr);
    });
    controller->setMenuForLabelButton(menu);
    controller->changeLabelWithValue(labelTextFor(controller->displayedRecord()));
    controller->setObserverForLabelButton([this, controller](QToolButton *) { labelPopupNotification(controller); });
}

void QABComCenterWindowController::labelPopupNotification(QCMKRecordKeyNoteController *controller)
{
    QMenu *menu = controller->labelMenu();
    if (!menu)
        return;
    CategoryService *service = categories();
    const QCMKRecordPtr record = controller->displayedRecord();
    const QString linked = service && record ? service->linkForKey(record->valueForProperty(kQCMKUIDProperty).toString()) : QString();
    bool matched = false;
    const QList<QAction *> items = menu->actions();
    for (QAction *item : items) {
        const bool on = item->data().isValid() && item->data().toString() == linked;
        item->setChecked(on);
        matched = matched || on;
    }
    if (!matched && !items.isEmpty())
        items.first()->setChecked(true);
}

void QABComCenterWindowController::labelButtonActivated(QCMKRecordKeyNoteController *controller, QAction *chosen)
{
    if (!chosen || chosen->property(EditCategoriesItem).toBool())
        return;
    const QCMKRecordPtr record = controller->displayedRecord();
    CategoryService *service = categories();
    if (record && service) {
        const QString uid = record->valueForProperty(kQCMKUIDProperty).toString();
        service->removeLink(uid);
        if (chosen->data().isValid())
            service->addLinkForKey(chosen->data().toString(), uid);
    }
    reloadRecordLabel(record);
    if (auto *shell = ClassRegistry::find<MainWindowController>(ClassName::QABController))
        shell->reloadMainWindow();
}

void QABComCenterWindowController::labelChanged()
{
    for (QCMKRecordKeyNoteController *controller : std::as_const(m_windows))
        setupLabelMenuForController(controller);
}

void QABComCenterWindowController::windowWillClose(QCMKRecordKeyNoteController *controller)
{
    const QString uid = controller->displayedRecord() ? controller->displayedRecord()->uniqueId()
                                                      : m_windows.key(controller);
    m_windows.remove(uid);
    m_order.removeOne(uid);
    controller->deleteLater();
    if (!m_mustCloseAllWindow)
        return;
    // The quit starts over; it sets the mark again while edited windows remain.
    m_mustCloseAllWindow = false;
    if (auto *application = ClassRegistry::find<ApplicationTermination>(ClassName::QABApplication))
        application->terminate(this);
}

QString QABComCenterWindowController::labelTextFor(const QCMKRecordPtr &record) const
{
    CategoryService *service = categories();
    if (!service || !record)
        return noCategoryText();
    const QString key = service->linkForKey(record->valueForProperty(kQCMKUIDProperty).toString());
    const QString name = key.isEmpty() ? QString() : service->nameForKey(key);
    return name.isEmpty() ? noCategoryText() : name;
}
