// The builder of the enterprise group editor's form ("EnterpriseGroup"): the heading over the
// pages (company and numbers; addresses, phones and web addresses; people) and the panels.
#include "Modules/Enterprise/QABEGroupEditionController.h"

#include "Kits/QuillAddressBookKit/QABKContactMultiAddress.h"
#include "Kits/QuillAddressBookKit/QABKContactMultiPhone.h"
#include "Kits/QuillAddressBookKit/QABKContactWeb.h"
#include "Kits/QuillAddressBookKit/QABKLabels.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Kits/QuillToolKit/QTKNavigationBar.h"
#include "Kits/QuillToolKit/QTKTableView.h"
#include "Modules/Enterprise/EGroupLogoView.h"
#include "Modules/Enterprise/EGroupPeopleTables.h"
#include "Modules/Enterprise/QABEGroupCategoryArrayController.h"
#include "Modules/Enterprise/QABEGroupIndustryArrayController.h"
#include "Platform/Strings.h"
#include "Platform/StringTables.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

// Builds the form in one go: the heading, the navigation bar over a stack of pages, then the
// panels. editionView_ has to be made first, since the panels take it as their parent, and the
// category and industry array controllers must exist before the call, because buildPanels() hands
// them to its tables as models. The form itself gets no parent here.
void QABEGroupEditionController::buildEnterpriseGroup()
{
    editionView_ = new QWidget;
    editionView_->setObjectName(QStringLiteral("EnterpriseGroup"));
    auto *layout = new QVBoxLayout(editionView_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *top = new QWidget(editionView_);
    // A child widget paints the Window colour of its palette only with this switched on; without
    // it the white set below would not show. The same goes for the grey part.
    top->setAutoFillBackground(true);
    QPalette white = top->palette();
    white.setColor(QPalette::Window, Qt::white);
    top->setPalette(white);
    auto *heading = new QHBoxLayout(top);
    groupImageView_ = new QLabel(top);
    groupImageView_->setPixmap(QIcon(QStringLiteral(":/Enterprise/EnterGroup.png")).pixmap(32, 32));
    auto *names = new QVBoxLayout;
    mainTextField_ = new QLabel(top);
    QFont bold = mainTextField_->font();
    bold.setBold(true);
    // A 10 point font becomes 13 points.
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    mainTextField_->setFont(bold);
    subTextField_ = new QLabel(top);
    names->addWidget(mainTextField_);
    names->addWidget(subTextField_);
    heading->addWidget(groupImageView_);
    heading->addLayout(names, 1);
    layout->addWidget(top);

    auto *bottom = new QWidget(editionView_);
    bottom->setAutoFillBackground(true);
    QPalette grey = bottom->palette();
    // 0.949 of 255 is 242 in each channel, a light grey that sets the pages off from the white
    // heading.
    grey.setColor(QPalette::Window, QColor::fromRgbF(0.949f, 0.949f, 0.949f));
    bottom->setPalette(grey);
    auto *bottomLayout = new QVBoxLayout(bottom);
    navigBar_ = new QTKNavigationBar(bottom);
    groupEditionTabView_ = new QStackedWidget(bottom);
    bottomLayout->addWidget(navigBar_, 0, Qt::AlignHCenter);
    bottomLayout->addWidget(groupEditionTabView_, 1);
    layout->addWidget(bottom, 1);

    // The position in this list is both the button's index and the page's index in the stack, so
    // it must match the order of the addWidget() calls below. A new page needs an entry here and
    // its addWidget() in the same place.
    const QList<std::pair<QString, QString>> pages = {
        {abText("Company"), QStringLiteral("go-home")},
        {abText("Addresses and Phones"), QStringLiteral("x-office-address-book")},
        {abText("People"), QStringLiteral("system-users")},
    };
    groupEditionTabView_->addWidget(buildCompanyPage());
    groupEditionTabView_->addWidget(buildListsPage());
    groupEditionTabView_->addWidget(buildPeoplePage());
    for (int i = 0; i < int(pages.size()); ++i) {
        navigBar_->addButtonWithTitleWithImageWithTargetWithAction(pages[i].first, QIcon::fromTheme(pages[i].second), this,
                                                                   [this, i](QObject *) {
                                                                       // i is captured by value, as the loop is long over
                                                                       // when a button is pressed. For i = 2 the third
                                                                       // button is highlighted and the People page shown.
                                                                       navigBar_->highlightButtonAtIndex(i);
                                                                       groupEditionTabView_->setCurrentIndex(i);
                                                                   });
    }
    // The stack shows the first page added to it by itself; the bar has to be told.
    navigBar_->highlightButtonAtIndex(0);
    // Ctrl+1…3 switch the pages from the keyboard.
    for (int i = 0; i < int(pages.size()); ++i) {
        // The digit keys have consecutive codes, so i = 2 gives Ctrl+3. This holds for up to nine
        // pages.
        auto *shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + i)), editionView_);
        // Limits the keys to times when the focus is inside the form, so they do not act on it
        // from elsewhere in the window.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, i] {
            // The shortcut does not press the button, so both steps are repeated here; bar and
            // stack have to change together.
            navigBar_->highlightButtonAtIndex(i);
            groupEditionTabView_->setCurrentIndex(i);
        });
    }
    buildPanels();
}

// Puts the text fields and pop-ups in a form on the left and the logo on the right. The company
// name has a member of its own; the other text fields are entered in m_fields under their contact
// property, so that they can be reached by property and a further one needs just a line in the
// table below.
QWidget *QABEGroupEditionController::buildCompanyPage()
{
    auto *page = new QWidget;
    auto *columns = new QHBoxLayout(page);
    auto *form = new QFormLayout;
    groupNameTextField_ = new QLineEdit(page);
    form->addRow(abText("Company:"), groupNameTextField_);
    // textEdited comes from the user's typing and not from setText(), so filling the form by code
    // does not mark it as needing to be saved.
    connect(groupNameTextField_, &QLineEdit::textEdited, this, [this] {
        updateMainTextFieldAndTitle();
        anyActionThatNeedsToBeSaved();
    });
    const QList<std::pair<QString, const char *>> fields = {
        {kQCKDivisionProperty, "Department:"},   {kQCKEmployeesProperty, "Employees:"},
        {kQCKStockProperty, "Stock Symbol:"},    {kQCKTerritoryProperty, "Territory:"},
        {kQCKRegionProperty, "Region:"},         {kQCKSicProperty, "SIC:"},
        {kQCKAPEProperty, "APE:"},               {kQCKBankNumberProperty, "Bank Number:"},
        {kQCKVATNumberProperty, "VAT Number:"},  {kQCKCustomerNumberProperty, "Customer Number:"},
    };
    for (const auto &[property, label] : fields) {
        auto *field = new QLineEdit(page);
        m_fields.insert(property, field);
        form->addRow(abText(label), field);
        // property refers into the local list, which is gone when the slot runs, so the test is
        // made now and its result captured by value. Typing a department refreshes the heading and
        // marks the form; typing a SIC only marks it.
        const bool division = property == kQCKDivisionProperty;
        connect(field, &QLineEdit::textEdited, this, [this, division] {
            if (division)
                updateMainTextFieldAndTitle();
            anyActionThatNeedsToBeSaved();
        });
    }
    groupCategoryPopUpButton_ = new QComboBox(page);
    groupIndustryPopUpButton_ = new QComboBox(page);
    form->addRow(abText("Category:"), groupCategoryPopUpButton_);
    form->addRow(abText("Industry:"), groupIndustryPopUpButton_);
    // activated reports a user's choice, also when the current item is chosen again, and not a
    // change made by code. Refilling a pop-up or setting its index therefore does not run
    // popUpActivated().
    connect(groupCategoryPopUpButton_, &QComboBox::activated, this,
            [this](int index) { popUpActivated(groupCategoryPopUpButton_, index); });
    connect(groupIndustryPopUpButton_, &QComboBox::activated, this,
            [this](int index) { popUpActivated(groupIndustryPopUpButton_, index); });
    columns->addLayout(form, 1);

    groupLogoImageView_ = new EGroupLogoView(page);
    connect(groupLogoImageView_, &EGroupLogoView::addRequested, this, &QABEGroupEditionController::addPhotoActivated);
    connect(groupLogoImageView_, &EGroupLogoView::removeRequested, this, &QABEGroupEditionController::removePhotoActivated);
    // The view has already emitted changed() in its constructor, so building the page does not run
    // photoActivated(). From here on each setImage() does, including one made by code.
    connect(groupLogoImageView_, &EGroupLogoView::changed, this, &QABEGroupEditionController::photoActivated);
    // The view makes no use of the outcome, so the result is dropped. The callback is a single
    // slot: assigning another function replaces this one.
    groupLogoImageView_->dropped = [this](const QByteArray &data) { (void)takeLogoData(data); };
    columns->addWidget(groupLogoImageView_, 0, Qt::AlignTop);
    return page;
}

QWidget *QABEGroupEditionController::buildListsPage()
{
    auto *scroll = new QScrollArea;
    // Lets the page follow the size of the scroll area; without it the page would keep to its own
    // size.
    scroll->setWidgetResizable(true);
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    m_addressController = new QABKContactMultiAddress(page);
    m_phoneController = new QABKContactMultiPhone(page);
    m_webController = new QABKContactWeb(page);
    // The three editors are of different classes, and a braced list needs one common type, hence
    // the casts. The order in this list is the order on screen: phones, web addresses, addresses.
    for (QABKContactMultiValueEditor *editor :
         {static_cast<QABKContactMultiValueEditor *>(m_phoneController), static_cast<QABKContactMultiValueEditor *>(m_webController),
          static_cast<QABKContactMultiValueEditor *>(m_addressController)}) {
        layout->addWidget(editor);
        connect(editor, &QABKContactMultiValueEditor::edited, this, &QABEGroupEditionController::anyActionThatNeedsToBeSaved);
    }
    // Takes up the spare height, so that short editors stay at the top.
    layout->addStretch(1);
    // The page has no parent until here; the scroll area now owns it.
    scroll->setWidget(page);
    return scroll;
}

// Sets the available contacts on the left, the related people on the right and the arrow buttons
// between them. The arrows, double clicks and the Return key of the tables all end in
// panelAddContactActivated() or panelRemoveContactActivated(), so a change to those two covers all
// three ways.
QWidget *QABEGroupEditionController::buildPeoplePage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    eGroupPeopleSearchTextField_ = new QLineEdit(page);
    eGroupPeopleSearchTextField_->setPlaceholderText(abText("Search"));
    eGroupPeopleSearchTextField_->setClearButtonEnabled(true);
    eGroupPeopleSearchTextField_->setAccessibleName(abText("Search contacts"));
    // textChanged also fires when code sets the text, so emptying the field by code renews the
    // search as well.
    connect(eGroupPeopleSearchTextField_, &QLineEdit::textChanged, this, &QABEGroupEditionController::searchInPanelActivated);
    layout->addWidget(eGroupPeopleSearchTextField_);

    auto *tables = new QHBoxLayout;
    eGroupPeopleAllContactsTableView_ = new EGroupPeopleTableView(this, page);
    eGroupPeopleRelatedPeopleTableView_ = new EGroupPeopleTableView(this, page);
    // The models belong to the controller, since setModel() does not take ownership of them.
    m_availableModel = new EGroupPeopleTableModel(this, EGroupPeopleTableModel::Side::Available, this);
    m_relatedModel = new EGroupPeopleTableModel(this, EGroupPeopleTableModel::Side::Related, this);
    // Has to come before the calls below: setting a model creates the selection model they connect
    // to, and the resize modes need a column 0 to exist. Setting another model later would leave
    // these selection connections on the old selection model.
    eGroupPeopleAllContactsTableView_->setModel(m_availableModel);
    eGroupPeopleRelatedPeopleTableView_->setModel(m_relatedModel);
    eGroupPeopleAllContactsTableView_->setShowGrid(false);
    // A view does not own its delegates, so the table is made the parent to have the delegate
    // deleted with it.
    eGroupPeopleRelatedPeopleTableView_->setItemDelegateForColumn(1, new EGroupRoleDelegate(this, eGroupPeopleRelatedPeopleTableView_));
    eGroupPeopleRelatedPeopleTableView_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    eGroupPeopleAllContactsTableView_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    eGroupPeopleAllContactsTableView_->setAccessibleName(abText("Contacts"));
    eGroupPeopleRelatedPeopleTableView_->setAccessibleName(abText("Related People"));
    for (EGroupPeopleTableView *table : {eGroupPeopleAllContactsTableView_, eGroupPeopleRelatedPeopleTableView_})
        connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                &QABEGroupEditionController::tableViewSelectionDidChange);
    connect(eGroupPeopleAllContactsTableView_, &QTableView::doubleClicked, this,
            &QABEGroupEditionController::panelAddContactActivated);
    // A double click in the role column is passed over, because clicks there serve to open the
    // role pop-up and must not take the person out.
    connect(eGroupPeopleRelatedPeopleTableView_, &QTableView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.column() == 0)
            panelRemoveContactActivated();
    });
    eGroupPeopleRoleMenu_ = new QMenu(eGroupPeopleRelatedPeopleTableView_);
    eGroupPeopleRelatedPeopleTableView_->setContextMenuPolicy(Qt::CustomContextMenu);
    // A scroll area reports this position in viewport coordinates, so it is mapped through the
    // viewport; mapped through the table it would be off by the height of the header. Without a
    // selected person there is no one to give a role to, and no menu appears.
    connect(eGroupPeopleRelatedPeopleTableView_, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        if (!eGroupPeopleRelatedPeopleTableView_->selectedRows().isEmpty())
            eGroupPeopleRoleMenu_->popup(eGroupPeopleRelatedPeopleTableView_->viewport()->mapToGlobal(at));
    });

    auto *buttons = new QVBoxLayout;
    eGroupPeopleAddContactButton_ = new QToolButton(page);
    eGroupPeopleAddContactButton_->setArrowType(Qt::RightArrow);
    eGroupPeopleAddContactButton_->setToolTip(abText("Add to the related people"));
    eGroupPeopleAddContactButton_->setAccessibleName(eGroupPeopleAddContactButton_->toolTip());
    eGroupPeopleRemoveContactButton_ = new QToolButton(page);
    eGroupPeopleRemoveContactButton_->setArrowType(Qt::LeftArrow);
    eGroupPeopleRemoveContactButton_->setToolTip(abText("Remove from the related people"));
    eGroupPeopleRemoveContactButton_->setAccessibleName(eGroupPeopleRemoveContactButton_->toolTip());
    connect(eGroupPeopleAddContactButton_, &QToolButton::clicked, this, &QABEGroupEditionController::panelAddContactActivated);
    connect(eGroupPeopleRemoveContactButton_, &QToolButton::clicked, this,
            &QABEGroupEditionController::panelRemoveContactActivated);
    buttons->addStretch(1);
    buttons->addWidget(eGroupPeopleAddContactButton_);
    buttons->addWidget(eGroupPeopleRemoveContactButton_);
    buttons->addStretch(1);
    // Both tables have the same stretch and share the width equally, while the buttons keep their
    // own.
    tables->addWidget(eGroupPeopleAllContactsTableView_, 1);
    tables->addLayout(buttons);
    tables->addWidget(eGroupPeopleRelatedPeopleTableView_, 1);
    layout->addLayout(tables, 1);
    return page;
}

// Builds a dialog for typing one name and hands its field and OK button back through the two
// pointers, which must not be null. The button box's accepted and rejected signals are not
// connected, so its buttons do not close the dialog: valid and cancel have to do that.
QDialog *QABEGroupEditionController::buildCustomPanel(const QString &title, QLineEdit **field, QPushButton **ok,
                                                      const std::function<void()> &valid,
                                                      const std::function<void()> &cancel)
{
    auto *panel = new QDialog(editionView_);
    panel->setWindowTitle(title);
    auto *layout = new QVBoxLayout(panel);
    layout->addWidget(new QLabel(title, panel));
    *field = new QLineEdit(panel);
    layout->addWidget(*field);
    auto *box = new QDialogButtonBox(panel);
    *ok = box->addButton(abText("OK"), QDialogButtonBox::AcceptRole);
    QPushButton *cancelButton = box->addButton(abText("Cancel"), QDialogButtonBox::RejectRole);
    (*ok)->setDefault(true);
    layout->addWidget(box);
    connect(*ok, &QPushButton::clicked, this, valid);
    connect(cancelButton, &QPushButton::clicked, this, cancel);
    QLineEdit *edit = *field;
    QPushButton *okButton = *ok;
    // The OK button follows the text (and, for a role, the selected person).
    connect(edit, &QLineEdit::textChanged, this, [this, edit, okButton] {
        // roleValidButton_ is read when the text changes, not while the panel is built, so this
        // one slot serves all the custom panels. For the others, spaces alone count as no text: "
        // " turns OK off and " Sales " turns it on.
        if (okButton == roleValidButton_)
            tableViewSelectionDidChange();
        else
            okButton->setEnabled(!edit->text().trimmed().isEmpty());
    });
    return panel;
}

// Builds a dialog around an editable list and hands the table back through the pointer. The view
// does not take ownership of the model, which must live as long as the panel. add and remove are
// expected to change that model, whose signals then refresh the table.
QDialog *QABEGroupEditionController::buildListPanel(const QString &title, QTKTableView **table,
                                                    const std::function<void()> &close, QAbstractItemModel *model,
                                                    const std::function<void()> &add,
                                                    const std::function<void(const QList<int> &)> &remove)
{
    auto *panel = new QDialog(editionView_);
    panel->setWindowTitle(title);
    auto *layout = new QVBoxLayout(panel);
    layout->addWidget(new QLabel(title, panel));
    *table = new QTKTableView(panel);
    QTKTableView *view = *table;
    view->setModel(model);
    view->setShowGrid(false);
    view->setAlternatingRowColors(false);
    view->horizontalHeader()->setStretchLastSection(true);
    view->horizontalHeader()->hide();
    view->verticalHeader()->hide();
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Here a double click edits the cell, unlike in the people tables, where it moves people.
    view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    layout->addWidget(view, 1);
    auto *row = new QHBoxLayout;
    auto *plus = new QToolButton(panel);
    plus->setIcon(QABKLabels::icon(QStringLiteral("list-add")));
    plus->setToolTip(abText("Add"));
    plus->setAccessibleName(plus->toolTip());
    auto *minus = new QToolButton(panel);
    minus->setIcon(QABKLabels::icon(QStringLiteral("list-remove")));
    minus->setToolTip(abText("Remove"));
    minus->setAccessibleName(minus->toolTip());
    auto *done = new QPushButton(abText("Close"), panel);
    done->setDefault(true);
    row->addWidget(plus);
    row->addWidget(minus);
    row->addStretch(1);
    row->addWidget(done);
    layout->addLayout(row);
    connect(plus, &QToolButton::clicked, this, add);
    connect(minus, &QToolButton::clicked, this, [view, remove] {
        // The rows are copied out first, because removing them changes the selection being walked.
        // They are passed on in the selection's order, not sorted, and the list is empty when
        // nothing is selected.
        QList<int> rows;
        for (const QModelIndex &index : view->selectionModel()->selectedRows())
            rows.append(index.row());
        remove(rows);
    });
    // The button does not end the dialog itself, so close has to. As rejected is connected to
    // close too, a close that calls reject() would be entered again.
    connect(done, &QPushButton::clicked, this, close);
    // Escape and the window's close end the panel as its close button does.
    connect(panel, &QDialog::rejected, this, close);
    panel->resize(300, 320);
    return panel;
}

void QABEGroupEditionController::buildPanels()
{
    // The first function is for OK and the second for Cancel. Both have the same type, so swapping
    // them would still compile.
    categoryPanel_ = buildCustomPanel(abText("Custom Category"), &categoryTextField_, &categoryValidButton_,
                                      [this] { customCategoryValidButtonActivated(); },
                                      [this] { customCategoryCancelButtonActivated(); });
    industryPanel_ = buildCustomPanel(abText("Custom Industry"), &industryTextField_, &industryValidButton_,
                                      [this] { customIndustryValidButtonActivated(); },
                                      [this] { customIndustryCancelButtonActivated(); });
    // Passing roleValidButton_ is what makes this panel follow tableViewSelectionDidChange()
    // instead of the plain test for text.
    rolePanel_ = buildCustomPanel(abText("Custom Role"), &roleTextField_, &roleValidButton_,
                                  [this] { eGroupRoleCustomizationOK(); }, [this] { eGroupRoleCustomizationCancel(); });
    // The controller is handed over as the model now, but the functions look it up through the
    // member when they run. Replacing the member later would leave the table showing the old list
    // while the buttons change the new one.
    editListCategoryPanel_ = buildListPanel(
        abText("Categories"), &categoryTableView_, [this] { closeCategoryListPanel(); }, m_categoryArrayController,
        [this] { m_categoryArrayController->addObject({}); },
        [this](const QList<int> &rows) { m_categoryArrayController->removeRows(rows); });
    editListIndustryPanel_ = buildListPanel(
        abText("Industries"), &industryTableView_, [this] { closeIndustryListPanel(); }, m_industryArrayController,
        [this] { m_industryArrayController->addObject({}); },
        [this](const QList<int> &rows) { m_industryArrayController->removeRows(rows); });
}
