/*
 * Drives a table of communication records: it builds the menus and views, turns the selected rows
 * into records and runs the commands on them. The constructor makes the model and menus, while the
 * buttons, label, spinner and table wait for buildViews, so methods that touch a view test its
 * pointer first. Commands from menus, keys, buttons and cells start from selectedObjects, except
 * the cell's open button, which works by row. Menu items carry their command as object name, and
 * validateAction reads that name when a menu is about to show. The owner hears of selection
 * changes and new-record commands through its interface; edit windows, categories and record
 * deletion are left to other services.
 */
#include "Plugins/ComCenter/ComRecordTable.h"

#include "Contracts/Categories.h"
#include "Contracts/ClassNames.h"
#include "Contracts/Communications.h"
#include "Kits/QuillComKit/QCMKKindManager.h"
#include "Kits/QuillComKit/QCMKPrintManager.h"
#include "Kits/QuillComKit/QCMKRecordEditionController.h"
#include "Kits/QuillComKit/QCMKRecordManager.h"
#include "Kits/QuillToolKit/QTKImageTextCell.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Desktop/Desktop.h"
#include "Platform/Gui/Alert.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Strings.h"
#include "Platform/UserDefaults.h"
#include "Plugins/ComCenter/ComCenterRules.h"
#include "Plugins/ComCenter/ComResultTableModel.h"
#include "Plugins/ComCenter/ComSpinner.h"
#include "QuillComKit/Classes/QCMKCall.h"
#include "QuillComKit/Classes/QCMKChat.h"
#include "QuillComKit/Classes/QCMKDocument.h"
#include "QuillComKit/Classes/QCMKFax.h"
#include "Platform/StringTables.h"
#include "Plugins/ComCenter/ComCenterServices.h"

#include <QApplication>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <QToolButton>

namespace {

// Compared with the class the owner lists and with a record's own class, to keep the remove
// commands off e-mails.
const QString EmailClass = QStringLiteral("QCMKEmail");

QString longDateFormat()
{
    return userFormat("NSDateFormatString", "%A %e %B %Y");
}

QString timeFormat()
{
    return userFormat("NSTimeDateFormatString", "%H:%M:%S");
}

// The bundled picture is the fallback for a desktop theme without an icon of that name.
QIcon themedIcon(const char *theme, const char *bundled)
{
    return QIcon::fromTheme(QString::fromLatin1(theme),
                            QIcon(QStringLiteral(":/ComCenter/%1.png").arg(QString::fromLatin1(bundled))));
}

// Looked up at each use and possibly null, so callers test the result before using it.
CategoryService *categories()
{
    return ClassRegistry::find<CategoryService>(ClassName::QABLabelController);
}

// The summary cell: the two-part text, and an open button at the right of an openable record.
class ComSummaryCell : public QTKImageTextCell
{
public:
    ComSummaryCell(ComRecordTable *table, QObject *parent) : QTKImageTextCell(parent), m_table(table) {}

    // Shared by paint and editorEvent, so the arrow drawn and the area clicked stay the same. In a
    // cell spanning x 0 to 299 and y 0 to 33, the button starts at (283, 9) and ends at (296, 22),
    // three pixels short of the right edge.
    static QRect buttonRect(const QRect &cell) { return QRect(cell.right() - 16, cell.center().y() - 7, 14, 14); }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const bool openable = index.data(ComResultTableModel::OpenableRole).toBool();
        QStyleOptionViewItem textOption(option);
        // The text ends 18 pixels before the cell's right edge and the button starts 16 before it,
        // so long text cannot run under the arrow. With a right edge of 299, text stops at 281 and
        // the button starts at 283.
        if (openable)
            textOption.rect.setRight(option.rect.right() - 18);
        QTKImageTextCell::paint(painter, textOption, index);
        if (openable)
            themedIcon("go-next", "others").paint(painter, buttonRect(option.rect));
    }

    // The view offers mouse events to the delegate even though its edit triggers are off, which
    // lets a painted button work without a widget in each cell.
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override
    {
        // The event type is tested first because the cast to QMouseEvent holds only for mouse
        // events. A release outside the button, or on a record that cannot be opened, goes on to
        // the base class.
        if (event->type() == QEvent::MouseButtonRelease && index.data(ComResultTableModel::OpenableRole).toBool()
            && buttonRect(option.rect).contains(static_cast<QMouseEvent *>(event)->position().toPoint())) {
            m_table->openRecordFromCell(index.row());
            return true;
        }
        return QTKImageTextCell::editorEvent(event, model, option, index);
    }

private:
    ComRecordTable *m_table;
};

} // namespace

// The order matters: labelChanged refreshes the model and refills the category menu, so both must
// exist before it runs here or from a notification.
ComRecordTable::ComRecordTable(ComRecordTableOwner *owner, Settings settings, QObject *parent)
    : QObject(parent), m_owner(owner), m_settings(std::move(settings))
{
    m_model = new ComResultTableModel(this);
    m_model->setDirectionTable(m_settings.directionTable);
    // The long form serves until the date column is first resized; from then on
    // tableViewColumnDidResize picks the format.
    m_model->setDateFormat(longDateFormat() + QTKImageTextCell::Marker + ComCenterRules::timePart(timeFormat()));
    buildMenus();
    NotificationCenter::defaultCenter()->addObserver(this, QStringLiteral("QABLabelChangedNotification"), nullptr,
                                                     [this](const Notification &) { labelChanged(); });
    labelChanged();
}

ComRecordTable::~ComRecordTable()
{
    // The observer's callback captures this object, so it must be gone before the object is.
    NotificationCenter::defaultCenter()->removeObserver(this);
    // Both menus are made without a parent, and a tool button does not take over the menu set on
    // it, so they are deleted here. The category menu is a child of the pop-up menu and goes with
    // it.
    delete m_popComMenu;
    delete m_addComMenu;
}

QCMKRecordPtr ComRecordTable::newRecordOfClass(const QString &className)
{
    if (className == QCMKChat::ClassName)
        return std::make_shared<QCMKChat>();
    if (className == QCMKFax::ClassName)
        return std::make_shared<QCMKFax>();
    if (className == QCMKDocument::ClassName)
        return std::make_shared<QCMKDocument>();
    // QCMKCall and unknown names both end here, so the result is never null.
    return std::make_shared<QCMKCall>();
}

// Menus.

void ComRecordTable::buildMenus()
{
    // The action name becomes the item's object name, which is the string validateAction compares.
    // Renaming it in one place only would send the item through the wrong branch. A null image
    // leaves the item without an icon.
    const auto addItem = [this](QMenu *menu, const char *title, const char *action, const char *image,
                                std::function<void()> run) {
        QAction *item = menu->addAction(comText(title));
        item->setObjectName(QString::fromLatin1(action));
        if (image)
            item->setIcon(QIcon(QStringLiteral(":/ComCenter/%1.png").arg(QString::fromLatin1(image))));
        connect(item, &QAction::triggered, this, std::move(run));
        return item;
    };
    // The class name is captured by value because the command runs long after this method has
    // returned.
    const auto add = [this](const QString &className) { return [this, className] { m_owner->addNewRecordOfClass(className); }; };
    m_addComMenu = new QMenu;
    addItem(m_addComMenu, "New Chat", "addChatRecord", "ComCenterChat", add(QString(QCMKChat::ClassName)));
    addItem(m_addComMenu, "New Fax", "addFaxRecord", "ComCenterFax", add(QString(QCMKFax::ClassName)));
    addItem(m_addComMenu, "New Mailing", "addMailingRecord", "ComCenterDoc", add(QString(QCMKDocument::ClassName)));
    addItem(m_addComMenu, "New Phone Call", "addCallRecord", "ComCenterPhone", add(QString(QCMKCall::ClassName)));

    m_popComMenu = new QMenu;
    addItem(m_popComMenu, "Open", "openRecord", nullptr, [this] { openRecord(); });
    addItem(m_popComMenu, "Edit", "editRecord", nullptr, [this] { editRecord(); });
    addItem(m_popComMenu, "Open in Separate Window", "openInSeparateWindow", nullptr, [this] { openInSeparateWindow(); });
    QAction *print = addItem(m_popComMenu, "Print", "printRecord", nullptr, [this] { printRecord(); });
    print->setIcon(themedIcon("document-print", "Print"));
    QAction *remove = addItem(m_popComMenu, "Remove", "removeRecord", nullptr, [this] { removeRecord(); });
    remove->setIcon(themedIcon("list-remove", "RemoveMetal"));
    m_popComMenu->addSeparator();
    m_categoryComMenu = m_popComMenu->addMenu(comText("Category"));
    m_categoryComMenu->setObjectName(QStringLiteral("categoryComMenu"));

    const auto validate = [this](QMenu *menu) {
        for (QAction *item : menu->actions()) {
            // The entry that opens the category submenu is skipped, so it stays usable without a
            // selection and "Edit Categories..." can still be reached. The submenu's own items are
            // checked when it opens.
            if (!item->isSeparator() && !item->menu())
                item->setEnabled(validateAction(item->objectName().toLatin1(), item));
        }
    };
    // The state is worked out at each opening, so a selection change need not touch the menus. The
    // add menu is not connected, as validateAction accepts its commands in every case.
    connect(m_popComMenu, &QMenu::aboutToShow, this, [this, validate] { validate(m_popComMenu); });
    connect(m_categoryComMenu, &QMenu::aboutToShow, this, [this, validate] { validate(m_categoryComMenu); });
}

// Rebuilds the category menu from nothing, once at construction and again after each category
// notification. The model is refreshed too, so cells do not keep showing old categories.
void ComRecordTable::labelChanged()
{
    m_model->refresh();
    // Clearing deletes the actions the menu owns, and their connections with them, so repeated
    // rebuilds do not pile up handlers.
    m_categoryComMenu->clear();
    QAction *none = m_categoryComMenu->addAction(QIcon(QStringLiteral(":/ComCenter/None.png")),
                                                 Strings::localized("TasksStrings", QStringLiteral("No Category")));
    // This item gets no data, so its key reads as empty. That matches a record without a category
    // in validateAction and means removing the links in markComWithLabelActivated.
    none->setObjectName(QStringLiteral("markComWithLabelActivated"));
    none->setCheckable(true);
    connect(none, &QAction::triggered, this, [this] { markComWithLabelActivated(QString()); });
    CategoryService *labels = categories();
    // Without a category service the menu still gets "No Category" and "Edit Categories...", with
    // no categories between them.
    const QStringList keys = labels ? labels->getRecordKeys() : QStringList();
    for (const QString &key : keys) {
        // A category's name is plain text in a menu.
        QAction *item = m_categoryComMenu->addAction(QIcon(QPixmap::fromImage(labels->imageForKey(key))),
                                                     labels->nameForKey(key));
        // Category items share one object name and are told apart by the key in their data.
        item->setObjectName(QStringLiteral("markComWithLabelActivated"));
        item->setData(key);
        item->setCheckable(true);
        connect(item, &QAction::triggered, this, [this, key] { markComWithLabelActivated(key); });
    }
    m_categoryComMenu->addSeparator();
    QAction *editCategories =
        m_categoryComMenu->addAction(Strings::localized("TasksStrings", QStringLiteral("Edit Categories...")));
    editCategories->setObjectName(QStringLiteral("createNewCategory"));
    // The service is looked up when the item is chosen rather than captured, so the handler does
    // not hold a pointer from the time the menu was built.
    connect(editCategories, &QAction::triggered, this, [] {
        if (CategoryService *service = categories())
            service->createNewCategory(nullptr);
    });
}

// Views.

void ComRecordTable::buildViews()
{
    if (m_table)
        return;
    m_addRecordButton = new QToolButton;
    m_addRecordButton->setObjectName(QStringLiteral("addRecordButton"));
    m_addRecordButton->setToolTip(comText("Add Communication"));
    m_addRecordButton->setAccessibleName(comText("Add Communication"));
    m_addRecordButton->setIcon(themedIcon("list-add", "AddMetal"));
    m_addRecordButton->setMenu(m_addComMenu);
    m_addRecordButton->setPopupMode(QToolButton::InstantPopup);
    m_addRecordButton->setAutoRaise(true);
    m_removeRecordButton = new QToolButton;
    m_removeRecordButton->setObjectName(QStringLiteral("removeRecordButton"));
    m_removeRecordButton->setToolTip(comText("Remove Communication"));
    m_removeRecordButton->setAccessibleName(comText("Remove Communication"));
    m_removeRecordButton->setAutoRaise(true);
    connect(m_removeRecordButton, &QToolButton::clicked, this, [this] {
        if (m_removeEnabled)
            removeRecord();
    });
    m_actionsRecordButton = new QToolButton;
    m_actionsRecordButton->setObjectName(QStringLiteral("actionsRecordButton"));
    m_actionsRecordButton->setAccessibleName(comText("Actions"));
    m_actionsRecordButton->setIcon(themedIcon("open-menu", "ActionsMetal"));
    m_actionsRecordButton->setMenu(m_popComMenu);
    m_actionsRecordButton->setPopupMode(QToolButton::InstantPopup);
    m_actionsRecordButton->setAutoRaise(true);
    for (QToolButton *button : {m_addRecordButton, m_removeRecordButton, m_actionsRecordButton})
        button->setFocusPolicy(Qt::StrongFocus);
    m_searchFoundTextField = new QLabel;
    m_searchFoundTextField->setObjectName(QStringLiteral("searchFoundTextField"));
    m_searchFoundTextField->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Plain text keeps Qt from reading a status that looks like markup as rich text.
    m_searchFoundTextField->setTextFormat(Qt::PlainText);
    // A status set before the views existed is kept in m_status and shown from here on.
    m_searchFoundTextField->setText(m_status);
    m_loadProgress = new ComSpinner(16);
    m_loadProgress->setObjectName(QStringLiteral("loadProgress"));

    m_table = new QTKTableView;
    m_table->setObjectName(QStringLiteral("resultTableView"));
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setShowGrid(true);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_table->verticalHeader()->hide();
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    // Tab leaves the table for the buttons rather than walking its cells.
    m_table->setTabKeyNavigation(false);
    QFont small = m_table->font();
    small.setPointSize(11);
    m_table->setFont(small);
    // A view does not own its delegates, so both are given the table as parent. The summary
    // column's own delegate takes precedence over the general one.
    m_table->setItemDelegate(new QTKImageTextCell(m_table));
    m_table->setItemDelegateForColumn(ComResultTableModel::SummaryColumn, new ComSummaryCell(this, m_table));
    const QString direction = ComResultTableModel::identifierOfColumn(ComResultTableModel::DirectionColumn);
    const QString summary = ComResultTableModel::identifierOfColumn(ComResultTableModel::SummaryColumn);
    const QString date = ComResultTableModel::identifierOfColumn(ComResultTableModel::DateColumn);
    m_table->setColumnWidthLimits(direction, 40, 120);
    m_table->setColumnWidthLimits(summary, 20, QWIDGETSIZE_MAX);
    m_table->setColumnWidthLimits(date, 100, QWIDGETSIZE_MAX);
    m_table->setColumnWidth(ComResultTableModel::DirectionColumn, 80);
    m_table->setColumnWidth(ComResultTableModel::SummaryColumn, 300);
    m_table->setColumnWidth(ComResultTableModel::DateColumn, 100);
    m_table->setFlexibleColumn(summary);
    m_table->setHighlightedTableColumn(date);
    connect(m_table, &QAbstractItemView::doubleClicked, this, [this] { openRecord(); });
    // Must come after setModel, which gives the table a new selection model; a connection made
    // earlier would not follow the one in use.
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { m_owner->recordSelectionChanged(); });
    // For a scroll area the requested position is in viewport coordinates, hence the mapping
    // through the viewport and not the table.
    connect(m_table, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { m_popComMenu->popup(m_table->viewport()->mapToGlobal(at)); });
    // Connected after the starting widths are set, so those calls do not change the date format.
    connect(m_table->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int width) {
        if (column == ComResultTableModel::DateColumn)
            tableViewColumnDidResize(width);
    });
    // The widget context limits these keys to the time the table itself has the focus, so
    // Backspace in a text field elsewhere removes no record.
    for (const QKeySequence &key : {QKeySequence(QKeySequence::Delete), QKeySequence(Qt::Key_Backspace)}) {
        auto *shortcut = new QShortcut(key, m_table, nullptr, nullptr, Qt::WidgetShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] { deleteItemsForTableView(); });
    }
    // Return is the main key and Enter the one on the keypad; Qt treats them as two keys.
    for (const QKeySequence &key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        auto *shortcut = new QShortcut(key, m_table, nullptr, nullptr, Qt::WidgetShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] { openRecord(); });
    }
    // Nothing is selected yet. This call also gives the remove button its first icon, which was
    // not set when the button was made.
    setRemoveButtonEnabled(false);
}

void ComRecordTable::installPrintShortcut(QWidget *page)
{
    if (!page)
        return;
    // Two active shortcuts on one key are ambiguous in Qt and neither would run its command, so an
    // action that has the key wins. The page must already be in its final window, since that
    // window's actions are the ones searched.
    for (QAction *action : page->window()->findChildren<QAction *>()) {
        if (action->shortcuts().contains(QKeySequence(QKeySequence::Print)))
            return; // the menu bar's Print item has the key
    }
    // The object name marks an earlier installation, so calling this again for the same page adds
    // no second shortcut.
    if (page->findChild<QShortcut *>(QStringLiteral("printShortcut")))
        return;
    // This context lets the key work while any child of the page has the focus, not only the page
    // itself.
    auto *shortcut = new QShortcut(QKeySequence::Print, page, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    shortcut->setObjectName(QStringLiteral("printShortcut"));
    connect(shortcut, &QShortcut::activated, this, [this] { printRecord(); });
}

// The shown records and the status line.

void ComRecordTable::setShown(const QList<QCMKRecordPtr> &records)
{
    m_model->setShown(records);
}

const QList<QCMKRecordPtr> &ComRecordTable::shownRecords() const
{
    return m_model->shown();
}

// Gives an empty list before buildViews, which the commands treat like no selection. The list is a
// copy holding shared pointers, so it outlasts changes to the selection or the shown records while
// a command runs.
QList<QCMKRecordPtr> ComRecordTable::selectedObjects() const
{
    if (!m_table)
        return {};
    QList<int> rows;
    for (const QModelIndex &index : m_table->selectionModel()->selectedRows())
        rows.append(index.row());
    // Table rows run newest first while the shown list runs oldest first, so a row is not an index
    // into that list: with three records, row 0 stands for the last one.
    return ComCenterRules::recordsForRows(shownRecords(), rows);
}

void ComRecordTable::clearSelection()
{
    if (m_table)
        m_table->clearSelection();
}

void ComRecordTable::setStatus(const QString &text)
{
    m_status = text;
    if (m_searchFoundTextField)
        m_searchFoundTextField->setText(text);
}

void ComRecordTable::startQueryAnimation()
{
    setStatus(ComCenterRules::loadingText());
    if (!m_loadProgress)
        return;
    m_loadProgress->startAnimation();
    // repaint() draws before it returns, where update() would wait for the event loop. A hidden
    // parent has nothing to draw.
    if (QWidget *bar = m_loadProgress->parentWidget(); bar && bar->isVisible())
        bar->repaint();
}

void ComRecordTable::stopQueryAnimation()
{
    if (m_loadProgress)
        m_loadProgress->stopAnimation();
}

void ComRecordTable::updateRemoveButton()
{
    const QList<QCMKRecordPtr> selected = selectedObjects();
    if (selected.isEmpty() || m_owner->listedRecordClass() == EmailClass) {
        setRemoveButtonEnabled(false);
        return;
    }
    if (!m_settings.emailAtRowDisablesRemove) {
        setRemoveButtonEnabled(true);
        return;
    }
    // The current row can lie outside the selection, for instance after a Ctrl-click has
    // deselected it; the first selected record then decides. Only one record is tested: with a
    // call current and an e-mail also selected, the button stays enabled.
    const QModelIndex current = m_table ? m_table->currentIndex() : QModelIndex();
    const QCMKRecordPtr atRow = current.isValid() && m_table->selectionModel()->isRowSelected(current.row())
                                    ? m_model->recordAtRow(current.row())
                                    : selected.first();
    setRemoveButtonEnabled(!(atRow && atRow->isKindOfClass(EmailClass)));
}

// The flag is kept apart from the button, so the state can be set and asked for before the views
// exist.
void ComRecordTable::setRemoveButtonEnabled(bool enabled)
{
    m_removeEnabled = enabled;
    if (m_removeRecordButton) {
        m_removeRecordButton->setIcon(enabled ? themedIcon("list-remove", "RemoveMetal")
                                              : QIcon(QStringLiteral(":/ComCenter/RemoveDisabled.png")));
        m_removeRecordButton->setEnabled(enabled);
    }
}

// Records.

void ComRecordTable::openRecord()
{
    ComWindowManager *windows = recordWindows();
    // Index 0 means editing; any other value opens the record for reading.
    const bool editing = defaults()->integerForKey(QStringLiteral("CommunicationDoubleActionIndex")) == 0;
    // Records are handled one at a time, since a mixed selection needs different treatment. An
    // editable record goes to the window manager even if it is openable too; one that is only
    // openable goes to its kind's manager, and one that is neither is passed over.
    for (const QCMKRecordPtr &record : selectedObjects()) {
        if (record->isEditable()) {
            // Skips this record only, so that openable ones later in the selection are still
            // opened without a window manager.
            if (!windows)
                continue;
            if (editing)
                windows->editInSeparateWindow({record});
            else
                windows->openInSeparateWindow({record});
        } else if (record->isOpenable()) {
            if (QCMKKindManager *manager = QCMKRecordManager::manager(*record))
                manager->openRecord(record);
        }
    }
}

void ComRecordTable::editRecord()
{
    const QList<QCMKRecordPtr> selected = selectedObjects();
    // The whole selection goes over in one call, whatever the double-click preference says, unlike
    // in openRecord.
    if (ComWindowManager *windows = recordWindows(); windows && !selected.isEmpty())
        windows->editInSeparateWindow(selected);
}

void ComRecordTable::openInSeparateWindow()
{
    const QList<QCMKRecordPtr> selected = selectedObjects();
    if (ComWindowManager *windows = recordWindows(); windows && !selected.isEmpty())
        windows->openInSeparateWindow(selected);
}

void ComRecordTable::removeRecord()
{
    const QList<QCMKRecordPtr> selected = selectedObjects();
    if (selected.isEmpty())
        return;
    // Windows are closed before the deletion, so none is left showing a record that is gone.
    if (ComWindowManager *windows = recordWindows())
        windows->forceClosingWindowsForRecords(selected);
    QCMKRecordEditionController().deleteRecords(selected);
    // Clearing a selection that still has rows makes the table report a change, which reaches the
    // owner's recordSelectionChanged.
    clearSelection();
}

void ComRecordTable::deleteItemsForTableView()
{
    // The key does not pass through the remove button, so its disabled state would not stop it;
    // the listed kind is tested here again.
    if (m_owner->listedRecordClass() == EmailClass) {
        QApplication::beep();
        return;
    }
    removeRecord();
}

void ComRecordTable::printRecord()
{
    const QList<QCMKRecordPtr> selected = selectedObjects();
    if (selected.isEmpty())
        return;
    auto *printer = new QCMKPrintManager(selected);
    printer->setDefaultProperties(defaults()->objectForKey(QStringLiteral("PDDefaultRecordsProperties")));
    printer->showWindow();
}

void ComRecordTable::openRecordFromCell(int row)
{
    const QCMKRecordPtr record = m_model->recordAtRow(row);
    // Covers a row without a record as well as a record that cannot be opened.
    if (!record || !record->isOpenable())
        return;
    // A document can have several files, so the user picks one from a menu; other kinds are opened
    // straight away by their manager.
    if (record->isKindOfClass(QString(QCMKDocument::ClassName))) {
        QMenu *menu = fileMenuForRecord(record, m_table);
        // popup() returns while the menu is still open, so it cannot be deleted here. Without this
        // attribute each click would leave another menu under the table until the table goes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(QCursor::pos());
        return;
    }
    if (QCMKKindManager *manager = QCMKRecordManager::manager(*record))
        manager->openRecord(record);
}

// The menu belongs to the given parent; a caller that wants it gone sooner must arrange that
// itself, as openRecordFromCell does.
QMenu *ComRecordTable::fileMenuForRecord(const QCMKRecordPtr &record, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("fileMenu"));
    QFont small = menu->font();
    small.setPointSize(11);
    menu->setFont(small);
    QFileIconProvider icons;
    // A property that holds no list gives an empty one, and so an empty menu.
    for (const QVariant &entry : record->valueForProperty(kQCMKDocumentFilePathesProperty).toList()) {
        const QString path = entry.toString();
        const QFileInfo file(path);
        QAction *item = menu->addAction(file.fileName());
        // The item shows only the file name, so the full path is kept as its data; two files of
        // the same name in different folders remain distinct.
        item->setData(path);
        if (file.exists()) {
            item->setIcon(icons.icon(file));
            connect(item, &QAction::triggered, this, [this, path] { openFile(path); });
        } else {
            // A missing file is shown, never opened.
            item->setIcon(QIcon(QStringLiteral(":/ComCenter/Alert16.png")));
            item->setEnabled(false);
        }
    }
    return menu;
}

void ComRecordTable::openFile(const QString &path)
{
    // Checked again because the file may have vanished between building the menu and choosing the
    // item.
    if (!QFileInfo::exists(path))
        return;
    Desktop::openDocument(path, this, Alert::failureTeller(m_table, comText("The file cannot be opened.")));
}

// Categories.

void ComRecordTable::markComWithLabelActivated(const QString &key)
{
    const QList<QCMKRecordPtr> selected = selectedObjects();
    CategoryService *labels = categories();
    if (selected.isEmpty() || !labels)
        return;
    QStringList ids;
    for (const QCMKRecordPtr &record : selected)
        ids.append(record->uniqueId());
    // An empty key comes from "No Category" and takes the links away; any other key links all
    // selected records to that category.
    if (key.isEmpty())
        labels->removeLinks(ids);
    else
        labels->addLinkForKeys(key, ids);
    // Open windows and the table are brought up to date only after the links have changed, so that
    // they do not pick up the former category.
    if (ComWindowManager *windows = recordWindows()) {
        for (const QCMKRecordPtr &record : selected)
            windows->reloadRecordLabel(record);
    }
    m_model->refresh();
}

bool ComRecordTable::validateAction(const QByteArray &action, QAction *item)
{
    const QList<QCMKRecordPtr> selected = selectedObjects();
    // These commands do not act on selected records, so they are accepted before the selection is
    // looked at.
    if (action == "addChatRecord" || action == "addFaxRecord" || action == "addMailingRecord"
        || action == "addCallRecord" || action == "createNewCategory")
        return true;
    if (selected.isEmpty()) {
        // Ticks from an earlier opening are removed, or a category would look chosen with nothing
        // selected.
        if (item && item->isCheckable())
            item->setChecked(false);
        return false;
    }
    // One fitting record is enough: a selection of one openable and two other records enables the
    // command. The edit and remove test below works the same way.
    if (action == "openRecord")
        return std::any_of(selected.begin(), selected.end(), [](const QCMKRecordPtr &r) { return r->isOpenable(); });
    if (action == "editRecord" || action == "edit" || action == "removeRecord" || action == "delete")
        return std::any_of(selected.begin(), selected.end(), [](const QCMKRecordPtr &r) { return r->isEditable(); });
    if (action == "markComWithLabelActivated" && item) {
        bool checked = false;
        // Only a single record can show its category; with two or more selected no item is ticked,
        // even if they share one. A record without a link has an empty key, which ticks "No
        // Category".
        if (selected.size() == 1) {
            CategoryService *labels = categories();
            const QString key = labels ? labels->linkForKey(selected.first()->uniqueId()) : QString();
            checked = item->data().toString() == key;
        }
        // Set at each opening, because choosing a checkable item flips its tick by itself.
        // setChecked does not emit triggered, so no category is assigned here.
        item->setChecked(checked);
    }
    // What is left, such as printing, opening in a window or assigning a category, needs only a
    // selection.
    return true;
}

// Columns.

void ComRecordTable::tableViewColumnDidResize(int width)
{
    // The formats are fetched anew on each resize and the width decides how they are combined, so
    // the date text can change while the user drags the column edge.
    m_model->setDateFormat(ComCenterRules::dateFormatForWidth(width, shortDateFormat(), longDateFormat(), timeFormat()));
}

void ComRecordTable::loadColumns()
{
    // Before buildViews there are no columns to restore, so the call does nothing and must be made
    // again afterwards.
    if (m_table)
        m_table->restoreColumnLayout(m_settings.layoutKeys);
}

void ComRecordTable::saveColumns()
{
    // Uses the same keys as loadColumns, so what is stored here is what the next restore reads.
    if (m_table)
        m_table->saveColumnLayout(m_settings.layoutKeys);
}
