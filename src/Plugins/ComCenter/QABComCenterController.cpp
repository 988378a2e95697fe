/*
 * Builds and drives the page of communication records: source list, calendar, two-column browser,
 * results and web view. A choice flows one way: the source's class gives the labels of column 0, a
 * label gives the persons of column 1, and both give the query whose answer goes to the result
 * controller. Query requests share one timer and read the selection when it fires. Selections made
 * by the program set m_selectingByProgram, which keeps the selection handlers silent. The page is
 * built by comMainView(), and the source update and the application start call it before they use
 * its widgets.
 */
#include "Plugins/ComCenter/QABComCenterController.h"

#include "Contracts/ClassNames.h"
#include "Contracts/Communications.h"
#include "Contracts/Shell.h"
#include "Kits/QuillABPluginBaseKit/QABComWebViewController.h"
#include "Kits/QuillABPluginBaseKit/QABPluginView.h"
#include "Kits/QuillComKit/QCMKKindManager.h"
#include "Kits/QuillComKit/QCMKRecordManager.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "QuillFoundationKit/QFKNode.h"
#include "Kits/QuillToolKit/QTKEnhancedCalendarView.h"
#include "Kits/QuillToolKit/QTKSplitView.h"
#include "Platform/AtomicFile.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Log.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Paths.h"
#include "Platform/Strings.h"
#include "Platform/UserDefaults.h"
#include "Plugins/ComCenter/ComCenterRules.h"
#include "Plugins/ComCenter/ComSpinner.h"
#include "Plugins/ComCenter/QABComCenterResult.h"
#include "QuillComKit/Classes/QCMKRecord.h"
#include "Platform/StringTables.h"

#include <QAbstractListModel>
#include <QDir>
#include <QFont>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QVBoxLayout>

#include <functional>

CW_REGISTER_SHARED_CLASS(QABComCenterController, ComModeController, ModeController, ApplicationLifecycle,
                         MenuValidation);

// One column of the browser, over the controller's own lists.
class ComBrowserColumn : public QAbstractListModel
{
public:
    using Count = std::function<int()>;
    using Data = std::function<QVariant(int row, int role)>;

    // The model keeps no rows of its own: both callbacks read the controller's lists at the moment
    // of the call. After a list changes, reload() must follow, or the view works with an outdated
    // row count.
    ComBrowserColumn(Count count, Data data, QObject *parent)
        : QAbstractListModel(parent), m_count(std::move(count)), m_data(std::move(data))
    {
    }

    void reload()
    {
        // The view loses its selection with the reset, without a signal from the selection model,
        // so a caller that wants a row selected must select it again afterwards.
        beginResetModel();
        endResetModel();
    }

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : m_count(); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        return index.isValid() ? m_data(index.row(), role) : QVariant();
    }

private:
    Count m_count;
    Data m_data;
};

namespace {

QFont browserFont(bool bold)
{
    QFont font;
    font.setPointSize(11);
    font.setBold(bold);
    return font;
}

// The desktop theme's icon is preferred; the bundled picture is the fallback where the theme has
// none.
QIcon bundledIcon(const char *theme, const char *name)
{
    return QIcon::fromTheme(QString::fromLatin1(theme),
                            QIcon(QStringLiteral(":/ComCenter/%1.png").arg(QString::fromLatin1(name))));
}

const QString ClassKey = QStringLiteral("Class");
const QString NameKey = QStringLiteral("Name");

// Left and Right move between the columns; the arrows inside a column move its selection.
class ColumnKeys : public QObject
{
public:
    // One filter object serves both lists and tells them apart by the watched pointer.
    ColumnKeys(QListView *left, QListView *right, QObject *parent) : QObject(parent), m_left(left), m_right(right) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent *>(event)->key();
        // While column 1 has no rows, the key is not taken and goes on to the list itself.
        if (watched == m_left && key == Qt::Key_Right && m_right->model()->rowCount() > 0) {
            m_right->setFocus();
            // A row already selected is kept. Otherwise row 0 is chosen with m_selectingByProgram
            // clear, so it counts as a user's choice and starts a query.
            if (!m_right->selectionModel()->hasSelection())
                m_right->setCurrentIndex(m_right->model()->index(0, 0));
            return true;
        }
        if (watched == m_right && key == Qt::Key_Left) {
            m_left->setFocus();
            return true;
        }
        return false;
    }

private:
    QListView *m_left;
    QListView *m_right;
};

} // namespace

QABComCenterController *QABComCenterController::sharedInstance()
{
    // Made at the first call and not deleted here, so work due at the end of the run must not be
    // left to the destructor; applicationIsTerminating() does it.
    static QABComCenterController *instance = new QABComCenterController;
    return instance;
}

QABComCenterController::QABComCenterController()
{
    // A missing folder is made by the store when it writes; failing here changes nothing.
    if (const Status made = AtomicFile::makeFolder(Paths::communicationsFolder()); !made)
        Log::line(QStringLiteral("QABComCenterController: %@"), made.error());
    // Made with the controller and not with the page, so the methods that merely forward to it do
    // not depend on the page being built.
    m_resultController = new QABComCenterResult(this);
    NotificationCenter *center = NotificationCenter::defaultCenter();
    // New records just repeat the query for the current selection; "ReloadBrowser" below rebuilds
    // both columns.
    center->addObserver(this, QStringLiteral("AsynchronousNewRecords"), nullptr,
                        [this](const Notification &) { comBrowserOneClick(); });
    center->addObserver(this, QStringLiteral("ReloadBrowser"), nullptr,
                        [this](const Notification &) { browserNeedFullReload(); });
}

QABComCenterController::~QABComCenterController()
{
    // The observer callbacks capture this object, so they must be gone before it is.
    NotificationCenter::defaultCenter()->removeObserver(this);
    delete m_comMainView.data();
}

RecordStore *QABComCenterController::store() const
{
    // Looked up at each call and possibly null; the callers then go on with empty lists or skip
    // the step.
    return ClassRegistry::find<RecordStore>(QStringLiteral("QCMKRecordManager"));
}

// The page.

QWidget *QABComCenterController::comMainView()
{
    // Built once; later calls return the same widget. The split views, the browser and the web
    // view controller are set while this runs, so code that may come earlier has to test them.
    if (m_comMainView)
        return m_comMainView;
    m_comMainView = new QWidget;
    m_comMainView->setObjectName(QStringLiteral("comMainView"));
    m_comMainView->resize(737, 528);
    auto *page = new QHBoxLayout(m_comMainView);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(9);

    auto *left = new QWidget;
    left->setObjectName(QStringLiteral("leftColumn"));
    left->setFixedWidth(227);
    auto *leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    // Without a source list a stretch fills its place, which keeps the calendar at the bottom of
    // the column.
    if (auto *sources = ClassRegistry::find<SourceList>(ClassName::QABComPluginController))
        leftColumn->addWidget(sources->pluginView(), 1);
    else
        leftColumn->addStretch(1);
    QTKEnhancedCalendarView *calendar = m_resultController->calendarView();
    calendar->setFixedHeight(239);
    leftColumn->addWidget(calendar);
    page->addWidget(left);

    m_rightSplitView = new QTKSplitView;
    m_rightSplitView->setObjectName(QStringLiteral("rightSplitView"));
    m_rightSplitView->setVertical(true);
    m_rightSplitView->setDirection(2);
    m_middleSplitView = new QTKSplitView;
    m_middleSplitView->setObjectName(QStringLiteral("middleSplitView"));
    m_middleSplitView->setVertical(false);
    m_middleSplitView->setDirection(0);
    m_middleSplitView->setSmallMetalSplitter(true);
    m_rightSplitView->addWidget(m_middleSplitView);

    // Must come before the next line, because it creates m_browserBorderView.
    buildBrowser();
    m_middleSplitView->addWidget(m_browserBorderView);
    m_middleSplitView->addWidget(m_resultController->resultView());

    if (RecordStore *records = store())
        records->cleanHtmlCache();
    m_comWebViewController = new QABComWebViewController(this);
    m_resultController->setComWebViewController(m_comWebViewController);
    m_rightSplitView->addWidget(m_comWebViewController->comView());
    page->addWidget(m_rightSplitView, 1);
    return m_comMainView;
}

void QABComCenterController::buildBrowser()
{
    m_columns[0] = new ComBrowserColumn([this] { return int(m_labels.size()); },
                                        [this](int row, int role) -> QVariant {
                                            // The row is checked against the list as it is now,
                                            // since the callback can be asked at any time between
                                            // a change of the list and the reload.
                                            if (row < 0 || row >= m_labels.size())
                                                return {};
                                            const QString &label = m_labels[row];
                                            RecordStore *records = store();
                                            switch (role) {
                                            case Qt::DisplayRole:
                                                // The store turns the raw label into a readable one,
                                                // which is then translated; without a store the raw
                                                // label is shown.
                                                return records ? Strings::localized("ComStrings",
                                                                                    records->nicerLabelForSourceForLabel(sourceClass(), label))
                                                               : label;
                                            case Qt::DecorationRole:
                                                return records ? QVariant(records->imageForSourceForLabel(sourceClass(), label))
                                                               : QVariant();
                                            case Qt::FontRole:
                                                // Rows 0, 1 and 2 are bold, whatever labels they
                                                // hold.
                                                return browserFont(row < 3);
                                            default:
                                                return {};
                                            }
                                        },
                                        this);
    m_columns[1] = new ComBrowserColumn(
        [this] { return int(m_matchingPersonsArray.size()); },
        [this](int row, int role) -> QVariant {
            if (row < 0 || row >= m_matchingPersonsArray.size())
                return {};
            // The first and last rows are known by position, not by content. With {null, A, B,
            // null}, row 0 is "All", rows 1 and 2 are the persons and row 3 is "Others". First is
            // tested before last, so a list of one entry shows "All".
            const bool first = row == 0, last = row == m_matchingPersonsArray.size() - 1;
            const QCKPersonPtr &person = m_matchingPersonsArray[row];
            switch (role) {
            case Qt::DisplayRole:
                if (first)
                    return comText("All");
                if (last)
                    return comText("Others");
                if (!person)
                    return {};
                return person->isCompany() ? person->displayOrgNameWithFullName() : person->displayFullNameWithOrgName();
            case Qt::DecorationRole: {
                if (first)
                    return bundledIcon("system-users", "contacts");
                if (last)
                    return bundledIcon("dialog-question", "others");
                if (!person)
                    return {};
                const QCKPersonPtr me = QCKAddressBook::sharedAddressBook()->me();
                // Compared by unique id and tested before the company case, so the user's own card
                // gets the home icon even if it is a company.
                if (me && me->uniqueId() == person->uniqueId())
                    return bundledIcon("user-home", "Me16");
                return person->isCompany() ? bundledIcon("x-office-address-book", "Company16")
                                           : bundledIcon("avatar-default", "Person16");
            }
            case Qt::FontRole:
                return browserFont(first || last);
            default:
                return {};
            }
        },
        this);

    m_comBrowser = new QWidget;
    m_comBrowser->setObjectName(QStringLiteral("comBrowser"));
    auto *columns = new QHBoxLayout(m_comBrowser);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(1);
    for (int column = 0; column < 2; ++column) {
        auto *view = new QListView;
        view->setObjectName(column == 0 ? QStringLiteral("browserColumn0") : QStringLiteral("browserColumn1"));
        // The model has to be set before the connections below: setModel() gives the view a new
        // selection model, and a later call would leave the handlers connected to the old one.
        view->setModel(m_columns[column]);
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->setMinimumWidth(90);
        view->setIconSize(QSize(16, 16));
        columns->addWidget(view, 1);
        m_columnViews[column] = view;
    }
    auto *keys = new ColumnKeys(m_columnViews[0], m_columnViews[1], m_comBrowser);
    m_columnViews[0]->installEventFilter(keys);
    m_columnViews[1]->installEventFilter(keys);
    connect(m_columnViews[0]->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (m_selectingByProgram)
            return;
        // Column 1 is rebuilt first, so that the query requested next belongs to the new category,
        // with "All" selected.
        columnZeroSelectionChanged();
        comBrowserOneClick();
    });
    // A change in column 1 leaves both lists as they are and just asks for the records.
    connect(m_columnViews[1]->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (!m_selectingByProgram)
            comBrowserOneClick();
    });

    m_browserBorderView = new QABPluginView(comText("Browser"), m_comBrowser);
    m_browserBorderView->setObjectName(QStringLiteral("browserBorderView"));
    m_browserBorderView->setSecondTitle(comText("Contacts"));
    m_loadingView = new ComSpinner(32, m_browserBorderView);
    m_loadingView->setObjectName(QStringLiteral("loadingView"));
}

QListView *QABComCenterController::columnView(int column) const
{
    // Any other column gives null, which the callers test before they use the view.
    return (column == 0 || column == 1) ? m_columnViews[column] : nullptr;
}

QString QABComCenterController::contactsTitle() const
{
    return m_browserBorderView ? m_browserBorderView->secondTitle() : QString();
}

// The browser.

QString QABComCenterController::sourceClass() const
{
    // The source list's live selection wins; the node remembered from the last update serves when
    // there is no list or no selection. With neither, the class is an empty string.
    auto *list = ClassRegistry::find<SourceList>(ClassName::QABComPluginController);
    QFKNodePtr node = list ? list->selectedNode() : nullptr;
    if (!node)
        node = m_selectedPluginNode;
    return node ? node->nodeData().value(ClassKey).toString() : QString();
}

int QABComCenterController::selectedRowInColumn(int column) const
{
    QListView *view = columnView(column);
    if (!view)
        return -1;
    // This reads the selection and not the current index, which can exist without a selected row.
    // -1 stands for no selection as well as for an unknown column.
    const QModelIndexList rows = view->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

QString QABComCenterController::selectedLabel() const
{
    const int row = selectedRowInColumn(0);
    return (row >= 0 && row < m_labels.size()) ? m_labels[row] : QString();
}

void QABComCenterController::loadColumnZero()
{
    // Silences the handlers: otherwise selecting the first category below would rebuild column 1
    // and request a query while the lists are still half loaded.
    m_selectingByProgram = true;
    RecordStore *records = store();
    m_labels = records ? records->labelsForSource(sourceClass()) : QStringList();
    m_columns[0]->reload();
    // Two null entries are the empty state of column 1: "All" and "Others" with no person between
    // them.
    m_matchingPersonsArray = {nullptr, nullptr};
    m_columns[1]->reload();
    m_browserBorderView->setSecondTitle(comText("Contacts"));
    // The browser allows no empty selection: the first category is chosen, and column 1 with it.
    if (!m_labels.isEmpty())
        m_columnViews[0]->selectionModel()->setCurrentIndex(m_columns[0]->index(0, 0), QItemSelectionModel::ClearAndSelect);
    m_selectingByProgram = false;
    // -1 matches no row, so reloadColumnOne() starts a new person list and does not merge into one
    // that belongs to the previous source.
    m_lastColumn0SelectedRow = -1;
    // Called directly, because the handler that would do it was silenced above.
    if (!m_labels.isEmpty())
        reloadColumnOne();
}

void QABComCenterController::columnZeroSelectionChanged()
{
    reloadColumnOne();
}

// Rebuilds column 1 for the category selected in column 0 (nothing selected: no persons).
void QABComCenterController::reloadColumnOne()
{
    m_browserBorderView->setSecondTitle(comText("Contacts"));
    const int row0 = selectedRowInColumn(0);
    // With no category selected the method ends before the spinner starts, so the start below is
    // matched by the stop further down.
    if (row0 < 0) {
        m_selectingByProgram = true;
        m_matchingPersonsArray = {nullptr, nullptr};
        m_columns[1]->reload();
        m_selectingByProgram = false;
        m_lastColumn0SelectedRow = -1;
        return;
    }
    const QRect browser = m_comBrowser->geometry();
    // Centres the 32-pixel spinner over the right half of the browser. With x 0 and width 400 the
    // left edge is 100 + 184 = 284, so its middle lies at 300, three quarters across.
    m_loadingView->move(browser.x() + browser.width() / 4 + (browser.width() - 32) / 2,
                        browser.y() + (browser.height() - 32) / 2);
    m_loadingView->startAnimation();

    RecordStore *records = store();
    const QList<QCKPersonPtr> persons =
        records ? records->personsForSourceForLabels(sourceClass(), QStringList{selectedLabel()}) : QList<QCKPersonPtr>();
    // For another category the old persons are dropped and just the leading "All" entry remains.
    // For the same category the earlier list is passed on to the merge with the persons just
    // fetched.
    if (row0 != m_lastColumn0SelectedRow)
        m_matchingPersonsArray = {nullptr};
    m_lastColumn0SelectedRow = row0;
    m_matchingPersonsArray = ComCenterRules::mergeMatchingPersons(m_matchingPersonsArray, persons);
    // Set around the reload and the selection, so that choosing "All" here does not request a
    // query; callers that want the records ask for them themselves.
    m_selectingByProgram = true;
    m_columns[1]->reload();
    // Nor in column 1: "All" until another row is chosen.
    m_columnViews[1]->selectionModel()->setCurrentIndex(m_columns[1]->index(0, 0), QItemSelectionModel::ClearAndSelect);
    m_selectingByProgram = false;

    m_loadingView->stopAnimation();
    if (m_matchingPersonsArray.size() > 2)
        m_browserBorderView->setSecondTitle(
            Strings::format(comText("%@ (%d)"), comText("Contacts"), int(m_matchingPersonsArray.size())));
}

// Selects a row silently: column 1 is rebuilt after a change in column 0, but no query is
// requested. clickRow() is the way to select with the effects of a user's click. The result is
// false just for an unknown column; the row itself is not checked.
bool QABComCenterController::selectRowInColumn(int row, int column)
{
    QListView *view = columnView(column);
    if (!view)
        return false;
    m_selectingByProgram = true;
    // The comparison has to come before the selection moves, as afterwards both rows would be
    // equal.
    if (column == 0 && row != selectedRowInColumn(0))
        m_matchingPersonsArray = {nullptr};
    view->selectionModel()->setCurrentIndex(view->model()->index(row, 0), QItemSelectionModel::ClearAndSelect);
    m_selectingByProgram = false;
    if (column == 0)
        reloadColumnOne();
    return true;
}

// Leaves m_selectingByProgram alone, so the handlers run as for a real click: column 0 rebuilds
// column 1 and both request a query. If the row is already current, no signal comes and nothing
// happens.
void QABComCenterController::clickRow(int row, int column)
{
    if (QListView *view = columnView(column))
        view->setCurrentIndex(view->model()->index(row, 0));
}

void QABComCenterController::comBrowserOneClick()
{
    // The callback takes no row along. The query uses whatever is selected when the delay ends, so
    // it fits the browser's state at that time and not at the time of the request.
    m_selectionTimer.schedule(200, [this] { delayedComBrowserOneClick(); });
}

void QABComCenterController::delayedComBrowserOneClick()
{
    const int row = selectedRowInColumn(1);
    // A query needs a row in both columns; otherwise the old results are cleared, so that they do
    // not stay beside an empty selection.
    if (row < 0 || selectedRowInColumn(0) < 0) {
        m_resultController->clearResultView();
        return;
    }
    m_resultController->startQueryAnimation();
    // With {null, A, null}, row 0 leaves this unset, row 1 gives the id of A and row 2 the id for
    // "Others". Unset differs from an empty list: it names no persons at all.
    std::optional<QStringList> personIds;
    if (row == m_matchingPersonsArray.size() - 1)
        personIds = QStringList{QCMKRecordManager::OthersPerson};
    else if (row > 0 && m_matchingPersonsArray[row])
        personIds = QStringList{m_matchingPersonsArray[row]->uniqueId()};
    RecordStore *records = store();
    // Without a store the answer is empty but is still passed on, so the result controller does
    // not keep the previous one.
    const QABComCenterResult::Answer answer =
        records ? records->recordsForClassLabelsPersonsUID(sourceClass(), QStringList{selectedLabel()}, personIds)
                : QABComCenterResult::Answer();
    m_resultController->stopQueryAnimation();
    m_resultController->setResults(answer);
}

// Rebuilds both columns and restores the choice. Row numbers can shift with the new lists, so the
// choice is noted as a label and as "All", "Others" or a person, then looked up again: a person at
// row 3 may come back at row 5. The selections are silent, so no query is requested here.
void QABComCenterController::browserNeedFullReload()
{
    // Until the page is built there is no browser, and the notification can come earlier.
    if (!m_comBrowser)
        return;
    enum { None, All, Others, Person } noted = None;
    QCKPersonPtr person;
    const int row1 = selectedRowInColumn(1);
    if (row1 == 0)
        noted = All;
    else if (row1 >= 0 && row1 == m_matchingPersonsArray.size() - 1)
        noted = Others;
    else if (row1 > 0) {
        noted = Person;
        person = m_matchingPersonsArray[row1];
    }
    // Must be read before loadColumnZero(), which replaces the labels and selects the first one.
    const QString label = selectedLabel();

    loadColumnZero();
    // loadColumnZero() may have just recorded row 0. Without this, a label found again at row 0
    // would count as unchanged and its persons would be merged into the list already there.
    m_lastColumn0SelectedRow = -1;
    const int row0 = int(m_labels.indexOf(label));
    // A label that no longer exists gives -1; the first category, chosen by loadColumnZero(), then
    // stays selected.
    if (row0 >= 0) {
        m_selectingByProgram = true;
        m_columnViews[0]->selectionModel()->setCurrentIndex(m_columns[0]->index(row0, 0),
                                                             QItemSelectionModel::ClearAndSelect);
        m_selectingByProgram = false;
    }
    reloadColumnOne();

    // "Others" is found by the new length, as its row moves with the number of persons. A person
    // no longer listed gives -1, and then "All", selected by reloadColumnOne(), remains.
    int again = -1;
    if (noted == All)
        again = 0;
    else if (noted == Others)
        again = int(m_matchingPersonsArray.size()) - 1;
    else if (noted == Person)
        again = int(m_matchingPersonsArray.indexOf(person));
    if (again >= 0 && row0 >= 0)
        selectRowInColumn(again, 1);
}

// The shell's calls.

void QABComCenterController::updateContactMainViewForPluginNode(const QFKNodePtr &node)
{
    // Builds the page at the first call; the browser and the web view controller used below do not
    // exist before.
    comMainView();
    const QString recordClass = node ? node->nodeData().value(ClassKey).toString() : QString();
    m_resultController->setSelectedNodeClass(recordClass);
    m_resultController->setSelectedNodeName(node ? node->nodeData().value(NameKey).toString() : QString());
    // The same node again leaves the columns and their selection alone. A null node counts as a
    // change each time.
    if (node != m_selectedPluginNode || !node) {
        // Stored before the columns are loaded, because sourceClass() falls back to it when the
        // source list has no selection.
        m_selectedPluginNode = node;
        loadColumnZero();
        // The old source's records are cleared at once, since the new ones come only after the
        // query's delay.
        m_resultController->clearResultView();
        m_resultController->tableViewSelectionDidChange();
        // The rows chosen with the columns: their records, as after a click.
        comBrowserOneClick();
    }

    // Null for a node without a class; the web view then gets an empty class, and the search field
    // is emptied and disabled.
    QCMKKindManager *manager = recordClass.isEmpty() ? nullptr : QCMKRecordManager::manager(recordClass);
    m_comWebViewController->setClass(manager ? manager->recordClass() : QString());
    m_comWebViewController->displayOwners(m_resultController->selectedObjects());

    if (auto *main = ClassRegistry::find<MainWindowController>(ClassName::QABController)) {
        QLineEdit *field = main->searchTextField();
        if (field && manager) {
            // The search that narrows the list, so that the field and the list agree.
            field->setText(m_resultController->shownSearch());
            field->setPlaceholderText(manager->searchTextFieldPlaceHolderString());
            field->setEnabled(manager->isSearchable());
        } else if (field) {
            // The old text goes too, so that no search from the previous source stays in a field
            // that cannot be edited.
            field->clear();
            field->setPlaceholderText(QString());
            field->setEnabled(false);
        }
    }
    m_browserBorderView->setSecondTitle(comText("Contacts"));
    m_middleSplitView->unlockSplitter();
    m_middleSplitView->update();
}

void QABComCenterController::periodePopupButtonActivated(const QString &period)
{
    m_resultController->calendarView()->setActivateMode(period);
}

void QABComCenterController::addChatCom(QObject *sender)
{
    m_resultController->addChatRecord(sender);
}

void QABComCenterController::addFaxCom(QObject *sender)
{
    m_resultController->addFaxRecord(sender);
}

void QABComCenterController::addMailingCom(QObject *sender)
{
    m_resultController->addMailingRecord(sender);
}

void QABComCenterController::addCallCom(QObject *sender)
{
    m_resultController->addCallRecord(sender);
}

void QABComCenterController::searchActivated(QObject *sender)
{
    m_resultController->searchActivated(sender);
}

void QABComCenterController::lockSplitViews()
{
    // The shell may call this before the page exists; then there is nothing to lock.
    if (m_middleSplitView)
        m_middleSplitView->lockSplitter();
}

void QABComCenterController::unlockSplitViews()
{
    if (m_middleSplitView)
        m_middleSplitView->unlockSplitter();
}

bool QABComCenterController::validateMenuItem(QFKMenuItem *)
{
    return true;
}

void QABComCenterController::applicationIsStarting()
{
    // Comes first, because the split views sized below are made with the page.
    comMainView();
    if (auto *sources = ClassRegistry::find<SourceList>(ClassName::QABComPluginController))
        sources->loadOutlineViewWithLocalPluginNode();
    const QVariant stored = UserDefaults::standardUserDefaults()->objectForKey(QStringLiteral("ComCenterSplitViewHeight"));
    // With nothing stored yet the browser's part starts at 250.0; otherwise it gets the size
    // written by applicationIsTerminating().
    const double height = stored.isValid() ? UserDefaults::doubleValue(stored) : 250.0;
    m_middleSplitView->adjustTwoSubviewsWithFirstAndSecond(height, -1);
    m_middleSplitView->lockSplitter();
    m_rightSplitView->adjustTwoSubviewsWithFirstAndSecond(-1, 280);
    m_rightSplitView->lockSplitter();
    m_middleSplitView->update();
    // The counterpart of saveColumns(), which runs when the application ends.
    m_resultController->loadColumns();
    m_resultController->installPrintShortcut();
}

void QABComCenterController::applicationIsTerminating()
{
    if (RecordStore *records = store())
        records->cleanHtmlCache();
    // Kept until the user moves the divider: a start that could not show it loses nothing.
    if (m_middleSplitView && m_middleSplitView->movedByUser())
        UserDefaults::standardUserDefaults()->setDoubleForKey(m_middleSplitView->sizeOfSubviewAt(0),
                                                              QStringLiteral("ComCenterSplitViewHeight"));
    // Outside the divider's condition, so it runs at the end even if the divider was not moved or
    // the page was not built.
    m_resultController->saveColumns();
}
