// The views of the contacts mode: the table pane, the lower tabs and the table's look.
#include "Plugins/AddressBook/Controllers/QABAddressBookController.h"

#include "Contracts/ClassNames.h"
#include "Contracts/Communications.h"
#include "Contracts/Tasks.h"
#include "Kits/QuillABPluginBaseKit/QABContactTableView.h"
#include "Kits/QuillABPluginBaseKit/QABHBox.h"
#include "Kits/QuillAddressBookKit/QABKLabels.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "QuillFoundationKit/QFKMenuItem.h"
#include "Kits/QuillMapKit/MapController.h"
#include "Kits/QuillToolKit/QTKMultiEditableImageCell.h"
#include "Kits/QuillToolKit/QTKNavigationBar.h"
#include "Kits/QuillToolKit/QTKSplitView.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Gui/RowHeight.h"
#include "Platform/Strings.h"
#include "Platform/UserDefaults.h"
#include "Plugins/AddressBook/Controllers/QABAddressBookWebViewController.h"
#include "Plugins/AddressBook/Views/QABContactTableModel.h"
#include "Platform/StringTables.h"

#include <QApplication>
#include <QFont>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QShortcut>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A font size and a row height, both in points.
struct RowSize
{
    int points;
    int rowHeight;
};

// The index is text: "0" gives 11 points in rows of 16, and "1" gives 13 in rows of 17. Whatever
// else arrives, such as "2" or an empty string, falls through to 15 in rows of 23, so there is no
// error result to handle.
RowSize rowSizeForIndex(const QString &index)
{
    if (index == QLatin1String("0"))
        return {11, 16};
    if (index == QLatin1String("1"))
        return {13, 17};
    return {15, 23};
}

// Gives an invalid QColor unless the stripes are switched on and a complete colour is stored.
// buildTablePane() hands either result straight to setStripeColor().
QColor stripeColorFromDefaults()
{
    UserDefaults *defaults = UserDefaults::standardUserDefaults();
    if (defaults->integerForKey(QStringLiteral("ContactAlternateRowButtonState")) != 1)
        return {};
    const QVariantList parts = defaults->arrayForKey(QStringLiteral("ContactAlternateRowColor"));
    // Exactly four parts are needed: red, green, blue and alpha as fractions, so {1, 0.5, 0, 1} is
    // an opaque orange. A list of three, without alpha, counts as no colour.
    if (parts.size() != 4)
        return {};
    return QColor::fromRgbF(float(UserDefaults::doubleValue(parts.at(0))), float(UserDefaults::doubleValue(parts.at(1))),
                            float(UserDefaults::doubleValue(parts.at(2))), float(UserDefaults::doubleValue(parts.at(3))));
}

// The button is made without a parent, so the caller has to place it. It shows only an icon, which
// is why the tooltip also serves as its accessible name.
QToolButton *imageButton(const QString &iconName, const QString &toolTip)
{
    auto *button = new QToolButton;
    button->setAutoRaise(true);
    button->setFixedSize(22, 22);
    button->setIcon(QABKLabels::icon(iconName));
    button->setToolTip(toolTip);
    button->setAccessibleName(toolTip);
    return button;
}

} // namespace

// Builds on first demand and gives the same widget from then on. showTab() calls this first, so a
// tab can be asked for before the contacts mode was ever shown.
QWidget *QABAddressBookController::displayView()
{
    if (!m_contactView)
        buildViews();
    return m_contactView;
}

// Null until buildViews() has run. Ownership stays with the unique_ptr, so a caller must not
// delete what it gets.
ContactWebViewController *QABAddressBookController::webViewController()
{
    return m_webViewController.get();
}

QWidget *QABAddressBookController::groupView()
{
    return m_groupController->groupView();
}

void QABAddressBookController::buildViews()
{
    // The member is set before any pane is built, so a displayView() call made during the building
    // returns this widget instead of starting a second build.
    m_contactView = new QTKSplitView;
    m_contactView->setObjectName(QStringLiteral("contactView"));
    m_contactView->setVertical(true);
    m_contactView->setSmallMetalSplitter(true);

    m_horizSplitView = new QTKSplitView;
    m_horizSplitView->setObjectName(QStringLiteral("horizSplitView"));
    m_horizSplitView->setVertical(false);
    m_horizSplitView->setSmallMetalSplitter(true);
    m_horizSplitView->setDelegate(this);
    m_horizSplitView->addWidget(buildTablePane());
    m_horizSplitView->addWidget(buildLowerPane());
    m_horizSplitView->setDirection(0);

    // The card of the selected persons, under the company part of an enterprise group.
    auto *cardPane = new QWidget;
    cardPane->setObjectName(QStringLiteral("cardPane"));
    m_webViewController = std::make_unique<QABAddressBookWebViewController>();
    auto *cardLayout = new QVBoxLayout(cardPane);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    cardLayout->addWidget(m_webViewController->contactMainView());
    m_contactView->addWidget(m_horizSplitView);
    m_contactView->addWidget(cardPane);
    m_contactView->setDirection(2);

    // This is the first fill of the category menu as well as the handler of later changes. It has
    // to follow buildTablePane(), where the table and its menus are made.
    labelChanged();
    m_contactTableView->restoreColumnLayout(
        {QStringLiteral("2.0_ContactTableViewColumns"), QStringLiteral("2.0_ContactTableViewColumnsSize"),
         QString(), QString()});
    // The marked column and its arrow come from the controller's own sorting state, not from the
    // column layout restored just above.
    m_contactTableView->setHighlightedTableColumn(m_sortingProperty);
    m_contactTableView->setIndicatorImageInTableColumn(ContactModeLayout::indicatorForSortingOrder(m_sortingOrder),
                                                       m_sortingProperty);
    clearStatusTextField();
}

QWidget *QABAddressBookController::buildTablePane()
{
    m_contactTableView = new QABContactTableView;
    m_contactTableView->setObjectName(QStringLiteral("contactTableView"));
    // Setting the model gives the view its selection model, so this must come before the
    // connection to selectionModel() below. Another setModel() later would replace that object,
    // and tableViewSelectionDidChange() would no longer hear of selections.
    m_contactTableView->setModel(m_tableModel);
    const QStringList &identifiers = QABContactTableModel::columnIdentifiers();
    for (const QString &identifier : identifiers) {
        // Equal limits pin a column: flags and status stay at 24, Rating at 94. The others start
        // at 90 and may grow as far as Qt lets a widget grow.
        if (identifier == kABPersonFlags || identifier == QLatin1String("CONTACT_STATUS"))
            m_contactTableView->setColumnWidthLimits(identifier, 24, 24);
        else if (identifier == QLatin1String("Rating"))
            m_contactTableView->setColumnWidthLimits(identifier, 94, 94);
        else
            m_contactTableView->setColumnWidthLimits(identifier, 90, QWIDGETSIZE_MAX);
    }
    // The predicate is true for identifiers other than last name, flags and first name: "Rating"
    // gives true, kABLastNameProperty false.
    m_contactTableView->setColumnShouldHide([](const QString &identifier) {
        return identifier != kABLastNameProperty && identifier != kABPersonFlags && identifier != kABFirstNameProperty;
    });
    m_contactTableView->activateColumnsManagement(true);
    m_tableModel->setImageHeadersUntitled();
    m_contactTableView->setIconSize(QSize(16, 16));
    // The column is looked up by identifier, so a reordering of columnIdentifiers() does not break
    // this line. A view does not own its column delegates; the table is passed as parent so that
    // the cell is deleted with it.
    m_contactTableView->setItemDelegateForColumn(int(identifiers.indexOf(QStringLiteral("Rating"))),
                                                 new QTKMultiEditableImageCell(m_contactTableView));
    // Keys 0 to 5 rate the current row.
    for (int rating = 0; rating <= QTKMultiEditableImageCell::StarCount; ++rating) {
        auto *shortcut = new QShortcut(QKeySequence(Qt::Key_0 + rating), m_contactTableView);
        // The digit key codes are consecutive, so Key_0 + 3 is Key_3. This context confines the
        // keys to moments when the table itself has the focus; the default, window-wide one would
        // also catch digits meant for a text field.
        shortcut->setContext(Qt::WidgetShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, rating] { setRatingOfCurrentRow(rating); });
    }
    // Set directly on the table and not through setColorForContactTableView(), which acts only
    // while the table already alternates its rows.
    m_contactTableView->setStripeColor(stripeColorFromDefaults());
    setRowSizeForContactTableView(UserDefaults::standardUserDefaults()->stringForKey(QStringLiteral("ContactFontSizeIndex")));

    connect(m_contactTableView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { tableViewSelectionDidChange(); });
    connect(m_contactTableView, &QTKTableView::didClickTableColumn, this,
            [this](const QString &identifier) { tableViewDidClickTableColumn(identifier); });
    connect(m_contactTableView, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        // A click on the stars rates; it opens nobody.
        if (QABContactTableModel::columnIdentifiers().value(index.column()) != QLatin1String("Rating"))
            runDoubleAction();
    });
    connect(m_contactTableView, &QABContactTableView::returnKeyPressed, this, [this] { runDoubleAction(); });
    // Drags, drops and the clipboard (QABAddressBookControllerTransfer.cpp).
    m_contactTableView->setDragWriter([this](const QList<int> &rows, const QPoint &pointer) {
        return tableViewWriteRowsToPasteboard(m_contactTableView, rows, pointer);
    });
    // The view reports only whether the pointer is on a row. Both handlers translate that in the
    // same way, so a drop is carried out with the operation it was judged by.
    const auto operation = [](bool onRow) { return onRow ? DropOperation::On : DropOperation::Above; };
    m_contactTableView->setDropHandlers(
        [this, operation](const QMimeData *data, int row, bool onRow) {
            return tableViewValidateDropProposedRowProposedDropOperation(m_contactTableView, data, row, operation(onRow));
        },
        [this, operation](const QMimeData *data, int row, bool onRow) {
            return tableViewAcceptDropRowDropOperation(m_contactTableView, data, row, operation(onRow));
        });
    connect(m_contactTableView, &QABContactTableView::cutKeyPressed, this, [this] { cut(nullptr); });
    connect(m_contactTableView, &QABContactTableView::copyKeyPressed, this, [this] { copy(nullptr); });
    connect(m_contactTableView, &QABContactTableView::pasteKeyPressed, this, [this] { paste(nullptr); });
    // The menu items without a target (Cut, Copy, Paste, the categories) reach this controller
    // while the table has the focus.
    QFKMenuItem::setResponder(m_contactTableView, this);

    auto *box = new QGroupBox(abText("Contacts"));
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(2, 2, 2, 2);
    boxLayout->addWidget(m_contactTableView);

    m_addContactButton = imageButton(QStringLiteral("list-add"), abText("Add Contact"));
    m_addContactButton->setObjectName(QStringLiteral("addContactButton"));
    connect(m_addContactButton, &QToolButton::clicked, this, [this] { addContact(m_addContactButton); });
    m_removeContactButton = imageButton(QStringLiteral("list-remove"), abText("Remove Contact"));
    m_removeContactButton->setObjectName(QStringLiteral("removeContactButton"));
    // The button enters through delete_(), the delete key through deleteItemsForTableView() just
    // below. A change to how persons are removed has to hold for both ways in.
    connect(m_removeContactButton, &QToolButton::clicked, this, [this] { delete_(m_removeContactButton); });
    connect(m_contactTableView, &QABContactTableView::deleteKeyPressed, this, [this] { deleteItemsForTableView(); });

    // One menu serves both the actions button and the right click, so it is filled once, before
    // either is wired. As a child of the table it is deleted with it.
    m_popContactMenu = new QMenu(m_contactTableView);
    m_popContactMenu->setObjectName(QStringLiteral("popContactMenu"));
    buildPopContactMenu();
    m_actionsContactButton = new QToolButton;
    m_actionsContactButton->setObjectName(QStringLiteral("actionsContactButton"));
    m_actionsContactButton->setAutoRaise(true);
    m_actionsContactButton->setFixedSize(27, 22);
    m_actionsContactButton->setIcon(QIcon::fromTheme(
        QStringLiteral("preferences-system"), m_actionsContactButton->style()->standardIcon(QStyle::SP_FileDialogListView)));
    m_actionsContactButton->setToolTip(abText("Actions on Contact(s)"));
    m_actionsContactButton->setAccessibleName(abText("Actions on Contact(s)"));
    m_actionsContactButton->setPopupMode(QToolButton::InstantPopup);
    m_actionsContactButton->setMenu(m_popContactMenu);
    m_contactTableView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_contactTableView, &QWidget::customContextMenuRequested, this, [this](const QPoint &position) {
        // A scroll area reports the position of a context menu request in viewport coordinates.
        // Mapping it through the table itself would put the menu off by the height of the header.
        m_popContactMenu->popup(m_contactTableView->viewport()->mapToGlobal(position));
    });

    m_searchFoundTextField = new QLabel;
    m_searchFoundTextField->setObjectName(QStringLiteral("searchFoundTextField"));
    m_searchFoundTextField->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_searchFoundTextField->setMinimumWidth(200);

    auto *bar = new QABHBox(28);
    bar->addSubview(m_addContactButton);
    bar->addSubview(m_removeContactButton);
    bar->addSubview(m_actionsContactButton);
    bar->addSubview(m_searchFoundTextField);

    auto *pane = new QWidget;
    pane->setObjectName(QStringLiteral("tablePane"));
    auto *layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Only the box has a stretch factor, so extra height goes to the table and the button bar
    // keeps its own.
    layout->addWidget(box, 1);
    layout->addWidget(bar);
    return pane;
}

QWidget *QABAddressBookController::buildLowerPane()
{
    m_navigBarView = new QTKNavigationBar;
    m_navigBarView->setObjectName(QStringLiteral("navigBarView"));
    m_navigBarView->setImagePosition(QTKNavigationBar::ImageLeft);
    // The order of these four calls sets the button indexes, and lowerTab() and showTab() turn an
    // index into a LowerTab and back with a plain cast. The buttons must therefore stand in the
    // order of that enum's values.
    m_navigBarView->addButtonWithTitleWithImageWithTargetWithAction(
        abText("Tasks"), QABKLabels::icon(QStringLiteral("x-office-calendar")), this,
        [this](QObject *sender) { tasksButtonActivated(sender); });
    m_navigBarView->addButtonWithTitleWithImageWithTargetWithAction(
        abText("Communications"), QABKLabels::icon(QStringLiteral("mail-message")), this,
        [this](QObject *sender) { comButtonActivated(sender); });
    m_navigBarView->addButtonWithTitleWithImageWithTargetWithAction(
        abText("Attachments"), QABKLabels::icon(QStringLiteral("mail-attachment")), this,
        [this](QObject *sender) { filesButtonActivated(sender); });
    m_navigBarView->addButtonWithTitleWithImageWithTargetWithAction(
        abText("Maps"), QABKLabels::icon(QStringLiteral("find-location")), this,
        [this](QObject *sender) { mapsButtonActivated(sender); });

    // The stack starts empty; showTab() adds the page of a tab when that tab is first asked for.
    m_contactTabView = new QStackedWidget;
    m_contactTabView->setObjectName(QStringLiteral("contactTabView"));
    auto *border = new QGroupBox;
    auto *borderLayout = new QVBoxLayout(border);
    borderLayout->setContentsMargins(2, 2, 2, 2);
    borderLayout->addWidget(m_contactTabView);

    auto *pane = new QWidget;
    pane->setObjectName(QStringLiteral("lowerPane"));
    auto *layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_navigBarView);
    layout->addWidget(border, 1);
    return pane;
}

// Row numbers are carried over the reload, not persons: with rows 2 and 5 selected before,
// whatever stands in rows 2 and 5 afterwards is selected. The model is reloaded even when there is
// no table yet.
void QABAddressBookController::reloadTable()
{
    // The rows selected stay selected by index, as a reload keeps them; no change is told.
    const bool hadView = m_contactTableView && m_contactTableView->selectionModel();
    const QList<int> rows = hadView ? m_contactTableView->selectedRowNumbers() : QList<int>();
    m_tableModel->reloadData();
    if (!hadView || rows.isEmpty())
        return;
    // While blocked, the selection model tells nobody, so tableViewSelectionDidChange() does not
    // run for a selection that is only being put back. The view misses the change too, which is
    // why its viewport is repainted by hand below.
    const QSignalBlocker quiet(m_contactTableView->selectionModel());
    m_contactTableView->selectRows(rows, QItemSelectionModel::ClearAndSelect);
    m_contactTableView->viewport()->update();
}

// The argument is ignored. Only the model is asked to redisplay, and no selection is saved or put
// back here, unlike in reloadTable().
void QABAddressBookController::reloadContactTableViewKeepingSelection(bool)
{
    m_tableModel->redisplay();
}

// Takes effect only while the table alternates its rows; otherwise the colour is dropped and not
// remembered.
void QABAddressBookController::setColorForContactTableView(const QColor &color)
{
    if (m_contactTableView && m_contactTableView->alternatingRowColors())
        m_contactTableView->setStripeColor(color);
}

// Before the table exists the call does nothing; buildTablePane() makes its own call with the
// stored index. Index "1", for example, ends as a 13-point cell font and rows of 17.
void QABAddressBookController::setRowSizeForContactTableView(const QString &size)
{
    if (!m_contactTableView)
        return;
    const RowSize rowSize = rowSizeForIndex(size);
    // The cells take the size; the header keeps the system's, set as its own: a header takes its
    // table's font otherwise, and would keep the size of the first call.
    QFont headerFont = QApplication::font(m_contactTableView->horizontalHeader());
    headerFont.setResolveMask(QFont::AllPropertiesResolved);
    // The table's present font is copied and only its size changed, so family and weight are kept.
    QFont font = m_contactTableView->font();
    font.setPointSize(rowSize.points);
    m_contactTableView->setFont(font);
    m_contactTableView->horizontalHeader()->setFont(headerFont);
    RowHeight::apply(m_contactTableView, rowSize.rowHeight);
}

// The button is made in buildTablePane(). A call before that has no effect, and the wish is not
// kept for later.
void QABAddressBookController::setRemoveContactButtonEnabled(bool enabled)
{
    if (m_removeContactButton)
        m_removeContactButton->setEnabled(enabled);
}

bool QABAddressBookController::removeContactButtonIsEnabled() const
{
    return m_removeContactButton && m_removeContactButton->isEnabled();
}

void QABAddressBookController::addContactButtonEnabled()
{
    if (m_addContactButton)
        m_addContactButton->setEnabled(true);
}

void QABAddressBookController::addContactButtonDisabled()
{
    if (m_addContactButton)
        m_addContactButton->setEnabled(false);
}

// The model is told first and in any case, even while there is no menu. The menu is then made
// again from nothing, not patched.
void QABAddressBookController::labelChanged()
{
    m_tableModel->categoriesChanged();
    if (!m_categoryMenu)
        return;
    // Clearing also deletes the actions the menu owns, so no pointer to one of its items may be
    // kept across this call.
    m_categoryMenu->clear();
    auto *categories = ClassRegistry::find<CategoryService>(ClassName::QABLabelController);
    // All category items share one action name and differ by the key in their data. They are made
    // checkable here, but no check is set.
    auto addItem = [this](const QString &title, const QVariant &key, const QIcon &icon) {
        QFKMenuItem *item = QFKMenuItem::menuItemWithTitleActionTargetKeyEquivalent(
            title, "markContactWithLabelActivated", this, QString(), m_categoryMenu);
        item->setData(key);
        item->setIcon(icon);
        item->setCheckable(true);
        m_categoryMenu->addAction(item);
    };
    // An invalid QVariant as data stands for having no category. This item is there even without a
    // category service; the separator and the edit item then stay out.
    addItem(abText("No Category"), QVariant(), QIcon());
    if (!categories)
        return;
    for (const QString &key : categories->getContactKeys())
        addItem(categories->nameForKey(key), key, QIcon(QPixmap::fromImage(categories->imageForKey(key))));
    m_categoryMenu->addSeparator();
    // This item targets the category service, not this controller. The service is held by its
    // interface type, so the cast crosses over to its QObject side and gives null if it has none.
    QFKMenuItem *edit = QFKMenuItem::menuItemWithTitleActionTargetKeyEquivalent(
        Strings::localized("TasksStrings", QStringLiteral("Edit Categories...")), "createNewCategory",
        dynamic_cast<QObject *>(categories), QString(), m_categoryMenu);
    m_categoryMenu->addAction(edit);
}

// The lower tabs ------------------------------------------------------------------------------

ContactModeLayout::LowerTab QABAddressBookController::lowerTab() const
{
    // A missing bar and a bar without a highlighted button both give an index below 0, and both
    // read as Tasks.
    const int index = m_navigBarView ? m_navigBarView->highligthedButtonIndex() : -1;
    return index < 0 ? ContactModeLayout::LowerTab::Tasks : ContactModeLayout::LowerTab(index);
}

// The answer is the object name showTab() gave the page, the same text it stores in the defaults.
// It is null while no page has been added.
QString QABAddressBookController::shownTabIdentifier() const
{
    const QWidget *page = m_contactTabView ? m_contactTabView->currentWidget() : nullptr;
    return page ? page->objectName() : QString();
}

void QABAddressBookController::tasksButtonActivated(QObject *)
{
    showTab(ContactModeLayout::LowerTab::Tasks);
}

void QABAddressBookController::comButtonActivated(QObject *)
{
    showTab(ContactModeLayout::LowerTab::Communications);
}

void QABAddressBookController::filesButtonActivated(QObject *)
{
    showTab(ContactModeLayout::LowerTab::Attachments);
}

void QABAddressBookController::mapsButtonActivated(QObject *)
{
    showTab(ContactModeLayout::LowerTab::Map);
}

// Makes the tab's page on first use, fills it for the present selection, then records the choice
// and brings the page to the front. For a tab that already has its page, only the later steps run,
// so a repeated call refreshes the content.
void QABAddressBookController::showTab(ContactModeLayout::LowerTab tab)
{
    using ContactModeLayout::LowerTab;
    displayView();
    const QString identifier = ContactModeLayout::tabIdentifier(tab);
    // Pages are found by name, so no separate list of them has to be kept in step. Searching
    // direct children only keeps a widget of the same name inside some page's content from being
    // taken for the page.
    QWidget *page = m_contactTabView->findChild<QWidget *>(identifier, Qt::FindDirectChildrenOnly);
    auto *tasks = ClassRegistry::find<ContactTaskTable>(ClassName::QABTaskForContactController);
    if (!page) {
        QWidget *content = nullptr;
        switch (tab) {
        case LowerTab::Tasks:
            content = tasks ? tasks->displayView() : nullptr;
            break;
        case LowerTab::Communications:
            m_com4ContactController = ClassRegistry::create<ContactComTable>(ClassName::QABComCenterForContactController);
            if (m_com4ContactController) {
                content = m_com4ContactController->resultView();
                m_com4ContactController->loadColumns();
            }
            break;
        case LowerTab::Attachments:
            content = m_attachmentController ? m_attachmentController->filesAttachmentView() : nullptr;
            break;
        case LowerTab::Map:
            // The map controller lives in a member because disableMap() is called on it in later
            // visits to the tab, long after the page was made.
            m_contactMapController = std::make_unique<MapController>();
            m_contactMapController->loadContactInterface();
            content = m_contactMapController->mapView();
            break;
        }
        // The wrapper carries the identifier as its name and leaves the content's own name alone.
        // It is made even when there is no content, so that setCurrentWidget() below has a page to
        // show.
        page = new QWidget;
        page->setObjectName(identifier);
        auto *layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        if (content)
            layout->addWidget(content);
        m_contactTabView->addWidget(page);
    }

    const QList<QCKPersonPtr> selected = selectedObjects();
    switch (tab) {
    case LowerTab::Tasks:
        if (tasks) {
            tasks->updateTasksWithContacts(selected);
            tasks->reloadTaskTableView();
            tasks->addTaskButtonEnabled();
        }
        break;
    case LowerTab::Communications:
        showCommunicationsLater(selected);
        break;
    case LowerTab::Attachments:
        // The attachments shown belong to one owner: with three persons selected it is the first,
        // with none an empty owner.
        if (m_attachmentController)
            m_attachmentController->setOwner(selected.isEmpty() ? AttachmentOwner() : AttachmentOwner(selected.first()));
        break;
    case LowerTab::Map:
        // The map is drawn for exactly one person; none or several turn it off.
        if (selected.size() == 1)
            displayMap();
        else if (m_contactMapController)
            m_contactMapController->disableMap();
        break;
    }
    // The identifier is stored and not the index, so the entry does not depend on the order of the
    // tabs.
    UserDefaults::standardUserDefaults()->setObjectForKey(identifier, QStringLiteral("ContactTabIdentifier"));
    m_navigBarView->highlightButtonAtIndex(int(tab));
    m_contactTabView->setCurrentWidget(page);
}
