#include "Plugins/ComCenter/QABComCenterResult.h"

#include "Contracts/Categories.h"
#include "Contracts/ClassNames.h"
#include "Contracts/Communications.h"
#include "Contracts/Shell.h"
#include "Kits/QuillABPluginBaseKit/QABComWebViewController.h"
#include "Kits/QuillABPluginBaseKit/QABPluginView.h"
#include "Kits/QuillComKit/QCMKKindManager.h"
#include "Kits/QuillComKit/QCMKPrintManager.h"
#include "Kits/QuillComKit/QCMKRecordEditionController.h"
#include "Kits/QuillComKit/QCMKRecordManager.h"
#include "Kits/QuillFoundationKit/QFKNode.h"
#include "Kits/QuillToolKit/QTKEnhancedCalendarView.h"
#include "Kits/QuillToolKit/QTKImageTextCell.h"
#include "Kits/QuillToolKit/QTKTableView.h"
#include "Platform/CalendarDateFormat.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Clock.h"
#include "Platform/Desktop/Desktop.h"
#include "Platform/Log.h"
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

#include <QApplication>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString AllMode = QStringLiteral("All");
const QString EmailClass = QStringLiteral("QCMKEmail");

QString comString(const char *key)
{
    return Strings::localized("ComStrings", QString::fromLatin1(key));
}

UserDefaults *defaults()
{
    return UserDefaults::standardUserDefaults();
}

QString userFormat(const char *key, const char *fallback)
{
    const QString format = defaults()->stringForKey(QString::fromLatin1(key));
    return format.isEmpty() ? QString::fromLatin1(fallback) : format;
}

QString shortDateFormat()
{
    return userFormat("NSShortDateFormatString", "%Y-%m-%d");
}

QString longDateFormat()
{
    return userFormat("NSDateFormatString", "%A %e %B %Y");
}

QString timeFormat()
{
    return userFormat("NSTimeDateFormatString", "%H:%M:%S");
}

QIcon themedIcon(const char *theme, const char *bundled)
{
    return QIcon::fromTheme(QString::fromLatin1(theme),
                            QIcon(QStringLiteral(":/ComCenter/%1.png").arg(QString::fromLatin1(bundled))));
}

CategoryService *categories()
{
    return ClassRegistry::find<CategoryService>(ClassName::QABLabelController);
}

ComWindowManager *recordWindows()
{
    return ClassRegistry::find<ComWindowManager>(ClassName::QABComCenterWindowController);
}

MainWindowController *shell()
{
    return ClassRegistry::find<MainWindowController>(ClassName::QABController);
}

// The last search is the store's, shared with the mode.
QCMKKindManager *allRecordsManager()
{
    return QCMKRecordManager::manager(QCMKRecord::ClassName);
}

// The summary cell: the two-part text, and an open button at the right of an openable record.
class ComSummaryCell : public QTKImageTextCell
{
public:
    ComSummaryCell(QABComCenterResult *list, QObject *parent) : QTKImageTextCell(parent), m_list(list) {}

    static QRect buttonRect(const QRect &cell) { return QRect(cell.right() - 16, cell.center().y() - 7, 14, 14); }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const bool openable = index.data(ComResultTableModel::OpenableRole).toBool();
        QStyleOptionViewItem textOption(option);
        if (openable)
            textOption.rect.setRight(option.rect.right() - 18);
        QTKImageTextCell::paint(painter, textOption, index);
        if (openable)
            themedIcon("go-next", "others").paint(painter, buttonRect(option.rect));
    }

    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override
    {
        if (event->type() == QEvent::MouseButtonRelease && index.data(ComResultTableModel::OpenableRole).toBool()
            && buttonRect(option.rect).contains(static_cast<QMouseEvent *>(event)->position().toPoint())) {
            m_list->openRecordFromCell(index.row());
            return true;
        }
        return QTKImageTextCell::editorEvent(event, model, option, index);
    }

private:
    QABComCenterResult *m_list;
};

} // namespace

QABComCenterResult::QABComCenterResult(QObject *parent) : QObject(parent)
{
    m_model = new ComResultTableModel(this);
    m_model->setDateFormat(longDateFormat() + QTKImageTextCell::Marker + ComCenterRules::timePart(timeFormat()));
    buildMenus();
    NotificationCenter::defaultCenter()->addObserver(this, QStringLiteral("QABLabelChangedNotification"), nullptr,
                                                     [this](const Notification &) { labelChanged(); });
    labelChanged();
}

QABComCenterResult::~QABComCenterResult()
{
    NotificationCenter::defaultCenter()->removeObserver(this);
    if (m_resultView && !m_resultView->parent())
        delete m_resultView.data();
    if (m_comCalendarView && !m_comCalendarView->parent())
        delete m_comCalendarView.data();
    delete m_popComMenu;
    delete m_addComMenu;
}

// Menus.

void QABComCenterResult::buildMenus()
{
    m_addComMenu = new QMenu;
    const auto addItem = [this](QMenu *menu, const char *title, const char *action, const char *image,
                                void (QABComCenterResult::*slot)(QObject *)) {
        QAction *item = menu->addAction(comString(title));
        item->setObjectName(QString::fromLatin1(action));
        if (image)
            item->setIcon(QIcon(QStringLiteral(":/ComCenter/%1.png").arg(QString::fromLatin1(image))));
        connect(item, &QAction::triggered, this, [this, slot] { (this->*slot)(nullptr); });
        return item;
    };
    addItem(m_addComMenu, "New Chat", "addChatRecord", "ComCenterChat", &QABComCenterResult::addChatRecord);
    addItem(m_addComMenu, "New Fax", "addFaxRecord", "ComCenterFax", &QABComCenterResult::addFaxRecord);
    addItem(m_addComMenu, "New Mailing", "addMailingRecord", "ComCenterDoc", &QABComCenterResult::addMailingRecord);
    addItem(m_addComMenu, "New Phone Call", "addCallRecord", "ComCenterPhone", &QABComCenterResult::addCallRecord);

    m_popComMenu = new QMenu;
    addItem(m_popComMenu, "Open", "openRecord", nullptr, &QABComCenterResult::openRecord);
    addItem(m_popComMenu, "Edit", "editRecord", nullptr, &QABComCenterResult::editRecord);
    addItem(m_popComMenu, "Open in Separate Window", "openInSeparateWindow", nullptr,
            &QABComCenterResult::openInSeparateWindow);
    QAction *print = addItem(m_popComMenu, "Print", "printRecord", nullptr, &QABComCenterResult::printRecord);
    print->setIcon(themedIcon("document-print", "Print"));
    QAction *remove = addItem(m_popComMenu, "Remove", "removeRecord", nullptr, &QABComCenterResult::removeRecord);
    remove->setIcon(themedIcon("list-remove", "RemoveMetal"));
    m_popComMenu->addSeparator();
    m_categoryComMenu = m_popComMenu->addMenu(comString("Category"));
    m_categoryComMenu->setObjectName(QStringLiteral("categoryComMenu"));

    const auto validate = [this](QMenu *menu) {
        for (QAction *item : menu->actions()) {
            if (!item->isSeparator() && !item->menu())
                item->setEnabled(validateAction(item->objectName().toLatin1(), item));
        }
    };
    connect(m_popComMenu, &QMenu::aboutToShow, this, [this, validate] { validate(m_popComMenu); });
    connect(m_categoryComMenu, &QMenu::aboutToShow, this, [this, validate] { validate(m_categoryComMenu); });
}

void QABComCenterResult::labelChanged()
{
    m_model->refresh();
    m_categoryComMenu->clear();
    QAction *none = m_categoryComMenu->addAction(QIcon(QStringLiteral(":/ComCenter/None.png")),
                                                 Strings::localized("TasksStrings", QStringLiteral("No Category")));
    none->setObjectName(QStringLiteral("markComWithLabelActivated"));
    none->setCheckable(true);
    connect(none, &QAction::triggered, this, [this] { markComWithLabelActivated(QString()); });
    CategoryService *labels = categories();
    const QStringList keys = labels ? labels->getRecordKeys() : QStringList();
    for (const QString &key : keys) {
        // A category's name is plain text in a menu.
        QAction *item = m_categoryComMenu->addAction(QIcon(QPixmap::fromImage(labels->imageForKey(key))),
                                                     labels->nameForKey(key));
        item->setObjectName(QStringLiteral("markComWithLabelActivated"));
        item->setData(key);
        item->setCheckable(true);
        connect(item, &QAction::triggered, this, [this, key] { markComWithLabelActivated(key); });
    }
    m_categoryComMenu->addSeparator();
    QAction *editCategories =
        m_categoryComMenu->addAction(Strings::localized("TasksStrings", QStringLiteral("Edit Categories...")));
    editCategories->setObjectName(QStringLiteral("createNewCategory"));
    connect(editCategories, &QAction::triggered, this, [] {
        if (CategoryService *service = categories())
            service->createNewCategory(nullptr);
    });
}

// Views.

QWidget *QABComCenterResult::resultView()
{
    if (m_resultView)
        return m_resultView;
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(2, 2, 2, 2);
    m_addRecordButton = new QToolButton;
    m_addRecordButton->setObjectName(QStringLiteral("addRecordButton"));
    m_addRecordButton->setToolTip(comString("Add Communication"));
    m_addRecordButton->setIcon(themedIcon("list-add", "AddMetal"));
    m_addRecordButton->setMenu(m_addComMenu);
    m_addRecordButton->setPopupMode(QToolButton::InstantPopup);
    m_addRecordButton->setAutoRaise(true);
    m_removeRecordButton = new QToolButton;
    m_removeRecordButton->setObjectName(QStringLiteral("removeRecordButton"));
    m_removeRecordButton->setToolTip(comString("Remove Communication"));
    m_removeRecordButton->setAutoRaise(true);
    connect(m_removeRecordButton, &QToolButton::clicked, this, [this] {
        if (m_removeEnabled)
            removeRecord(nullptr);
    });
    m_actionsRecordButton = new QToolButton;
    m_actionsRecordButton->setObjectName(QStringLiteral("actionsRecordButton"));
    m_actionsRecordButton->setIcon(themedIcon("open-menu", "ActionsMetal"));
    m_actionsRecordButton->setMenu(m_popComMenu);
    m_actionsRecordButton->setPopupMode(QToolButton::InstantPopup);
    m_actionsRecordButton->setAutoRaise(true);
    m_searchFoundTextField = new QLabel;
    m_searchFoundTextField->setObjectName(QStringLiteral("searchFoundTextField"));
    m_searchFoundTextField->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_searchFoundTextField->setTextFormat(Qt::PlainText);
    m_loadProgress = new ComSpinner(16);
    m_loadProgress->setObjectName(QStringLiteral("loadProgress"));
    bar->addWidget(m_addRecordButton);
    bar->addWidget(m_removeRecordButton);
    bar->addWidget(m_actionsRecordButton);
    bar->addWidget(m_searchFoundTextField, 1);
    bar->addWidget(m_loadProgress);
    column->addLayout(bar);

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
    QFont small = m_table->font();
    small.setPointSize(11);
    m_table->setFont(small);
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
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setHighlightedTableColumn(date);
    connect(m_table, &QAbstractItemView::doubleClicked, this, [this] { openRecord(nullptr); });
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { tableViewSelectionDidChange(); });
    connect(m_table, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { m_popComMenu->popup(m_table->viewport()->mapToGlobal(at)); });
    connect(m_table->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int width) {
        if (column == ComResultTableModel::DateColumn)
            tableViewColumnDidResize(width);
    });
    auto *deleteKey = new QShortcut(QKeySequence::Delete, m_table, nullptr, nullptr, Qt::WidgetShortcut);
    connect(deleteKey, &QShortcut::activated, this, [this] { deleteItemsForTableView(); });
    auto *backspace = new QShortcut(QKeySequence(Qt::Key_Backspace), m_table, nullptr, nullptr, Qt::WidgetShortcut);
    connect(backspace, &QShortcut::activated, this, [this] { deleteItemsForTableView(); });
    auto *returnKey = new QShortcut(QKeySequence(Qt::Key_Return), m_table, nullptr, nullptr, Qt::WidgetShortcut);
    connect(returnKey, &QShortcut::activated, this, [this] { openRecord(nullptr); });
    auto *enterKey = new QShortcut(QKeySequence(Qt::Key_Enter), m_table, nullptr, nullptr, Qt::WidgetShortcut);
    connect(enterKey, &QShortcut::activated, this, [this] { openRecord(nullptr); });
    column->addWidget(new QABPluginView(comString("Communication Results"), m_table), 1);

    m_resultView = new QABPluginView(nodeName(), content);
    m_resultView->setObjectName(QStringLiteral("resultView"));
    setRemoveButtonEnabled(false);
    return m_resultView;
}

void QABComCenterResult::installPrintShortcut()
{
    if (!m_resultView)
        return;
    QWidget *window = m_resultView->window();
    for (QAction *action : window->findChildren<QAction *>()) {
        if (action->shortcuts().contains(QKeySequence(QKeySequence::Print)))
            return; // the menu bar's Print item reaches print() through the mode
    }
    if (m_resultView->findChild<QShortcut *>(QStringLiteral("printShortcut")))
        return;
    auto *shortcut = new QShortcut(QKeySequence::Print, m_resultView, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    shortcut->setObjectName(QStringLiteral("printShortcut"));
    connect(shortcut, &QShortcut::activated, this, [this] { printRecord(nullptr); });
}

QTKEnhancedCalendarView *QABComCenterResult::calendarView()
{
    if (m_comCalendarView)
        return m_comCalendarView;
    m_comCalendarView = new QTKEnhancedCalendarView(defaults()->boolForKey(QStringLiteral("WeekStartsOnMonday")));
    m_comCalendarView->setObjectName(QStringLiteral("comCalendarView"));
    m_comCalendarView->setActivateMode(AllMode);
    m_comCalendarView->setCalendarDate(Clock::now().toLocalTime().date());
    m_comCalendarView->setCalendarEnabled(false);
    connect(m_comCalendarView, &QTKEnhancedCalendarView::periodeModeActivated, this,
            &QABComCenterResult::periodePopupButtonActivated);
    NotificationCenter::defaultCenter()->addObserver(this, QString::fromLatin1(QTKCalendarDateChanged),
                                                     m_comCalendarView, [this](const Notification &) {
                                                         comCalendarDateChanged();
                                                     });
    return m_comCalendarView;
}

void QABComCenterResult::setComWebViewController(QABComWebViewController *preview)
{
    m_preview = preview;
}

// The shown records.

const QList<QCMKRecordPtr> &QABComCenterResult::shownRecords() const
{
    return m_model->shown();
}

QList<QCMKRecordPtr> QABComCenterResult::answerArray() const
{
    return m_results.value(m_selectedNodeClass);
}

void QABComCenterResult::setShown(const QList<QCMKRecordPtr> &records)
{
    m_model->setShown(records);
}

void QABComCenterResult::clearResultView()
{
    setShown({});
}

void QABComCenterResult::setResults(const Answer &results)
{
    m_results = results;
    m_recordCache.prune(answerArray().size());
    periodePopupButtonActivated(calendarView()->activateMode());
}

QString QABComCenterResult::statusText() const
{
    return m_status;
}

void QABComCenterResult::setStatus(const QString &text)
{
    m_status = text;
    if (m_searchFoundTextField)
        m_searchFoundTextField->setText(text);
}

QString QABComCenterResult::durationTextOf(const QList<QCMKRecordPtr> &records)
{
    return ComCenterRules::durationText(m_recordCache.sumDurations(records));
}

QString QABComCenterResult::shownCountText()
{
    const QList<QCMKRecordPtr> &shown = shownRecords();
    return shown.isEmpty() ? ComCenterRules::noCommunicationText()
                           : ComCenterRules::countText(shown.size(), durationTextOf(shown));
}

QString QABComCenterResult::nodeName() const
{
    auto *list = ClassRegistry::find<SourceList>(ClassName::QABComPluginController);
    const QFKNodePtr node = list ? list->selectedNode() : nullptr;
    return node ? node->nodeData().value(QStringLiteral("Name")).toString() : QString();
}

void QABComCenterResult::clearShellSearch()
{
    if (MainWindowController *main = shell())
        main->tintin(QString());
}

void QABComCenterResult::startQueryAnimation()
{
    setStatus(ComCenterRules::loadingText());
    if (!m_loadProgress)
        return;
    m_loadProgress->startAnimation();
    if (QWidget *bar = m_loadProgress->parentWidget(); bar && bar->isVisible())
        bar->repaint();
}

void QABComCenterResult::stopQueryAnimation()
{
    if (m_loadProgress)
        m_loadProgress->stopAnimation();
}

// Periods.

void QABComCenterResult::periodePopupButtonActivated(const QString &mode)
{
    clearShellSearch();
    setStatus(QString());
    QTKEnhancedCalendarView *calendar = calendarView();
    const QList<QDate> period = calendar->periodeCalendarDate();
    const QDate anchor = period.isEmpty() ? calendar->calendarDate() : period.first();
    calendar->clearPeriodeCalendarDate();
    if (mode == AllMode) {
        if (m_table)
            m_table->clearSelection();
        calendar->setCalendarEnabled(false);
        m_startDate = m_endDate = QDateTime();
        m_periodDays.clear();
        setShown(answerArray());
        setStatus(shownCountText());
        setSelectedNodeName(nodeName());
        return;
    }
    calendar->setCalendarEnabled(true);
    m_periodApplied = false;
    calendar->setCalendarDate(anchor);
    // The calendar posts its notice only when its date moved; the period is applied all the same.
    if (!m_periodApplied)
        applyPeriod(QTKEnhancedCalendarView::periodDays(mode, anchor, calendar->weekStartsOnMonday()), anchor);
}

void QABComCenterResult::comCalendarDateChanged()
{
    QTKEnhancedCalendarView *calendar = calendarView();
    if (calendar->activateMode() == AllMode)
        return;
    applyPeriod(calendar->periodeCalendarDate(), calendar->calendarDate());
}

void QABComCenterResult::applyPeriod(const QList<QDate> &days, const QDate &fallback)
{
    m_periodApplied = true;
    m_periodDays = days.isEmpty() ? QList<QDate>{fallback} : days;
    const auto [low, high] = ComCenterRules::periodBounds(days, fallback);
    m_startDate = low;
    m_endDate = high;
    setSelectedNodeName(nodeName());
    if (m_table)
        m_table->clearSelection();
    setShown(ComCenterRules::filterRecordsFromDateToDate(answerArray(), low, high));
    const QList<QCMKRecordPtr> &shown = shownRecords();
    setStatus(shown.isEmpty() ? ComCenterRules::noCommunicationText()
                              : ComCenterRules::periodCountText(shown.size(), durationTextOf(shown)));
}

void QABComCenterResult::setSelectedNodeName(const QString &name)
{
    QString title = name;
    if (m_comCalendarView && m_comCalendarView->activateMode() != AllMode && !m_periodDays.isEmpty()) {
        const QString format = shortDateFormat();
        const auto day = [&format](const QDate &date) { return CalendarDateFormat::format(date.startOfDay(), format, QLocale()); };
        const QString period = m_periodDays.size() > 1
                                   ? Strings::format(comString("%@ - %@"), day(m_periodDays.first()), day(m_periodDays.last()))
                                   : day(m_periodDays.first());
        title = Strings::format(comString("%@ (%@)"), name, period);
    }
    if (m_resultView)
        m_resultView->setTitle(title);
}

QString QABComCenterResult::title() const
{
    return m_resultView ? m_resultView->title() : QString();
}

// Search.

void QABComCenterResult::searchActivated(QObject *sender)
{
    auto *field = qobject_cast<QLineEdit *>(sender);
    searchText(field ? field->text() : QString());
}

void QABComCenterResult::searchText(const QString &text)
{
    setStatus(QString());
    QCMKKindManager *store = allRecordsManager();
    if (text.isEmpty()) {
        setShown(answerArray());
        periodePopupButtonActivated(calendarView()->activateMode());
    } else {
        const QString last = store ? store->lastResearch() : QString();
        const bool narrows = ComCenterRules::searchExtendsLast(text, last);
        const QList<QCMKRecordPtr> matches =
            m_recordCache.search(narrows ? shownRecords() : answerArray(), text);
        setShown(matches);
        if (m_table)
            m_table->clearSelection();
        setStatus(shownCountText());
    }
    if (store)
        store->setLastResearch(text);
}

// Selection.

QList<QCMKRecordPtr> QABComCenterResult::selectedObjects() const
{
    if (!m_table)
        return {};
    QList<int> rows;
    for (const QModelIndex &index : m_table->selectionModel()->selectedRows())
        rows.append(index.row());
    return ComCenterRules::recordsForRows(shownRecords(), rows);
}

void QABComCenterResult::tableViewSelectionDidChange()
{
    m_selectionDelay.schedule(200, [this] { delayedTableViewSelectionDidChange(); });
}

void QABComCenterResult::delayedTableViewSelectionDidChange()
{
    const QList<QCMKRecordPtr> selected = selectedObjects();
    if (m_preview)
        m_preview->displayOwners(selected);
    if (selected.isEmpty()) {
        setStatus(shownCountText());
        setRemoveButtonEnabled(false);
        return;
    }
    setStatus(ComCenterRules::selectionText(selected.size(), shownRecords().size(),
                                            durationTextOf(selected)));
    const QModelIndex current = m_table ? m_table->currentIndex() : QModelIndex();
    const QCMKRecordPtr atRow = current.isValid() && m_table->selectionModel()->isRowSelected(current.row())
                                    ? m_model->recordAtRow(current.row())
                                    : selected.first();
    setRemoveButtonEnabled(m_selectedNodeClass != EmailClass && !(atRow && atRow->isKindOfClass(EmailClass)));
}

void QABComCenterResult::setRemoveButtonEnabled(bool enabled)
{
    m_removeEnabled = enabled;
    if (m_removeRecordButton) {
        m_removeRecordButton->setIcon(enabled ? themedIcon("list-remove", "RemoveMetal")
                                              : QIcon(QStringLiteral(":/ComCenter/RemoveDisabled.png")));
        m_removeRecordButton->setEnabled(enabled);
    }
}

// Records.

void QABComCenterResult::addNewRecord(const QCMKRecordPtr &record)
{
    if (ComWindowManager *windows = recordWindows())
        windows->editInSeparateWindowIsEdited(record, false);
}

void QABComCenterResult::newRecordOfKind(const QString &className)
{
    QCMKRecordPtr record;
    if (className == QCMKChat::ClassName)
        record = std::make_shared<QCMKChat>();
    else if (className == QCMKFax::ClassName)
        record = std::make_shared<QCMKFax>();
    else if (className == QCMKDocument::ClassName)
        record = std::make_shared<QCMKDocument>();
    else
        record = std::make_shared<QCMKCall>();
    addNewRecord(record);
}

void QABComCenterResult::addChatRecord(QObject *)
{
    newRecordOfKind(QCMKChat::ClassName);
}

void QABComCenterResult::addFaxRecord(QObject *)
{
    newRecordOfKind(QCMKFax::ClassName);
}

void QABComCenterResult::addMailingRecord(QObject *)
{
    newRecordOfKind(QCMKDocument::ClassName);
}

void QABComCenterResult::addCallRecord(QObject *)
{
    newRecordOfKind(QCMKCall::ClassName);
}

void QABComCenterResult::openRecord(QObject *)
{
    ComWindowManager *windows = recordWindows();
    const bool editing = defaults()->integerForKey(QStringLiteral("CommunicationDoubleActionIndex")) == 0;
    for (const QCMKRecordPtr &record : selectedObjects()) {
        if (record->isEditable()) {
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

void QABComCenterResult::editRecord(QObject *)
{
    const QList<QCMKRecordPtr> selected = selectedObjects();
    if (ComWindowManager *windows = recordWindows(); windows && !selected.isEmpty())
        windows->editInSeparateWindow(selected);
}

void QABComCenterResult::openInSeparateWindow(QObject *)
{
    const QList<QCMKRecordPtr> selected = selectedObjects();
    if (ComWindowManager *windows = recordWindows(); windows && !selected.isEmpty())
        windows->openInSeparateWindow(selected);
}

void QABComCenterResult::removeRecord(QObject *)
{
    const QList<QCMKRecordPtr> selected = selectedObjects();
    if (selected.isEmpty())
        return;
    if (ComWindowManager *windows = recordWindows())
        windows->forceClosingWindowsForRecords(selected);
    QCMKRecordEditionController().deleteRecords(selected);
    if (m_table)
        m_table->clearSelection();
}

void QABComCenterResult::deleteItemsForTableView()
{
    if (m_selectedNodeClass == EmailClass) {
        QApplication::beep();
        return;
    }
    removeRecord(nullptr);
}

void QABComCenterResult::printRecord(QObject *)
{
    const QList<QCMKRecordPtr> selected = selectedObjects();
    if (selected.isEmpty())
        return;
    auto *printer = new QCMKPrintManager(selected);
    printer->setDefaultProperties(defaults()->objectForKey(QStringLiteral("PDDefaultRecordsProperties")));
    printer->showWindow();
}

void QABComCenterResult::openRecordFromCell(int row)
{
    const QCMKRecordPtr record = m_model->recordAtRow(row);
    if (!record || !record->isOpenable())
        return;
    if (record->isKindOfClass(QString(QCMKDocument::ClassName))) {
        QMenu *menu = fileMenuForRecord(record, m_table);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(QCursor::pos());
        return;
    }
    if (QCMKKindManager *manager = QCMKRecordManager::manager(*record))
        manager->openRecord(record);
}

QMenu *QABComCenterResult::fileMenuForRecord(const QCMKRecordPtr &record, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("fileMenu"));
    QFont small = menu->font();
    small.setPointSize(11);
    menu->setFont(small);
    QFileIconProvider icons;
    for (const QVariant &entry : record->valueForProperty(kQCMKDocumentFilePathesProperty).toList()) {
        const QString path = entry.toString();
        const QFileInfo file(path);
        QAction *item = menu->addAction(file.fileName());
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

void QABComCenterResult::openFile(const QString &path)
{
    if (!QFileInfo::exists(path))
        return;
    const Status opened = Desktop::openDocument(path);
    if (!opened)
        Log::line(QStringLiteral("QABComCenterResult: %@"), opened.error());
}

// Categories.

void QABComCenterResult::markComWithLabelActivated(QObject *item)
{
    auto *action = qobject_cast<QAction *>(item);
    markComWithLabelActivated(action ? action->data().toString() : QString());
}

void QABComCenterResult::markComWithLabelActivated(const QString &key)
{
    const QList<QCMKRecordPtr> selected = selectedObjects();
    CategoryService *labels = categories();
    if (selected.isEmpty() || !labels)
        return;
    QStringList ids;
    for (const QCMKRecordPtr &record : selected)
        ids.append(record->uniqueId());
    if (key.isEmpty())
        labels->removeLinks(ids);
    else
        labels->addLinkForKeys(key, ids);
    if (ComWindowManager *windows = recordWindows()) {
        for (const QCMKRecordPtr &record : selected)
            windows->reloadRecordLabel(record);
    }
    m_model->refresh();
}

bool QABComCenterResult::validateAction(const QByteArray &action, QAction *item)
{
    const QList<QCMKRecordPtr> selected = selectedObjects();
    if (action == "addChatRecord" || action == "addFaxRecord" || action == "addMailingRecord"
        || action == "addCallRecord" || action == "createNewCategory")
        return true;
    if (selected.isEmpty()) {
        if (item && item->isCheckable())
            item->setChecked(false);
        return false;
    }
    if (action == "openRecord")
        return std::any_of(selected.begin(), selected.end(), [](const QCMKRecordPtr &r) { return r->isOpenable(); });
    if (action == "editRecord" || action == "edit" || action == "removeRecord" || action == "delete")
        return std::any_of(selected.begin(), selected.end(), [](const QCMKRecordPtr &r) { return r->isEditable(); });
    if (action == "markComWithLabelActivated" && item) {
        bool checked = false;
        if (selected.size() == 1) {
            CategoryService *labels = categories();
            const QString key = labels ? labels->linkForKey(selected.first()->uniqueId()) : QString();
            checked = item->data().toString() == key;
        }
        item->setChecked(checked);
    }
    return true;
}

// Columns.

void QABComCenterResult::tableViewColumnDidResize(int width)
{
    m_model->setDateFormat(ComCenterRules::dateFormatForWidth(width, shortDateFormat(), longDateFormat(), timeFormat()));
}

namespace {

const QTKTableView::LayoutKeys LayoutKeys{
    QStringLiteral("2.0_ComResultTableViewColumns"), QStringLiteral("2.0_ComResultTableViewColumnsSize"),
    QStringLiteral("2.0_ComResultTableViewHighlightedColumn"), QStringLiteral("ComResultTableViewOrder")};

} // namespace

void QABComCenterResult::loadColumns()
{
    if (!m_table)
        return;
    m_table->restoreColumnLayout(LayoutKeys);
}

void QABComCenterResult::saveColumns()
{
    if (m_table)
        m_table->saveColumnLayout(LayoutKeys);
}
