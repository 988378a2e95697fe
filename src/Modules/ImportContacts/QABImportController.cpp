/*
 * Runs the review of imported cards that match stored ones. Candidates without matches wait in a
 * list; the others become pairs in the shared QABImportModel, which both table models read live.
 * Selecting a new card reloads the table of its matches and selects the first, and selecting a
 * match writes that pair's pages to disk and shows them. A decision is a number from 0 to 3 that
 * serves as merge status, button, page and image index alike, so those orders must stay equal. OK,
 * Cancel and Escape all finish in endReview, which empties both lists.
 */
#include "Modules/ImportContacts/QABImportController.h"

#include "Contracts/ClassNames.h"
#include "Contracts/Contacts.h"
#include "Contracts/Shell.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKPersonPage.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Kits/QuillToolKit/QTKNavigationBar.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Gui/HtmlView.h"
#include "Platform/Gui/Sheet.h"
#include "Platform/Strings.h"
#include "Widgets/QABMainWindow.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

CW_REGISTER_SHARED_CLASS(QABImportController, DuplicateReview);

namespace {

QString text(const char *key)
{
    return Strings::localized("CW7Strings", QString::fromUtf8(key));
}

// The desktop theme's icon is preferred, and the PNG from the resources is the fallback.
QIcon image(const QString &name)
{
    static const QHash<QString, QString> themeNames{
        {QStringLiteral("Keep_Old"), QStringLiteral("edit-undo")},
        {QStringLiteral("Keep_New"), QStringLiteral("document-new")},
        {QStringLiteral("Keep_Both"), QStringLiteral("edit-copy")},
        {QStringLiteral("Do_Update"), QStringLiteral("view-refresh")},
        {QStringLiteral("NewImported"), QStringLiteral("list-add")},
        {QStringLiteral("NewNonImported"), QStringLiteral("list-remove")},
        {QStringLiteral("oldCard"), QStringLiteral("x-office-address-book")},
    };
    return QIcon::fromTheme(themeNames.value(name), QIcon(QStringLiteral(":/ImportContacts/%1.png").arg(name)));
}

// Indexed by merge status, so the order has to follow QABImportData::MergeStatus: index 3, Update,
// gives Do_Update.
const QString StatusImages[] = {QStringLiteral("Keep_Old"), QStringLiteral("Keep_New"), QStringLiteral("Keep_Both"),
                                QStringLiteral("Do_Update")};

} // namespace

// The new cards, one row each, in the order they came.
class QABImportController::NewCardsModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;
    // Rows are read from the shared QABImportModel at each call, so the view learns of a changed
    // list only through this reset. It also clears the table's selection without a
    // selectionChanged signal.
    void reload()
    {
        beginResetModel();
        endResetModel();
    }
    // Repaints the icons alone. A reset here would drop the selection that the second table and
    // the decision buttons depend on.
    void redraw()
    {
        if (rowCount() > 0)
            emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::DecorationRole});
    }
    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(QABImportModel::sharedInstance()->listOfUniqueNewPerson().size());
    }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 1; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // value() gives a null card for a row outside the list, so such a request gets an empty
        // answer instead of reading past the end.
        const QCKPersonPtr person = QABImportModel::sharedInstance()->listOfUniqueNewPerson().value(index.row());
        if (!person)
            return {};
        if (role == Qt::DisplayRole)
            return displayName(*person);
        if (role == Qt::DecorationRole)
            return image(QABImportModel::sharedInstance()->importStatusForNewPerson(person) ? QStringLiteral("NewImported")
                                                                                            : QStringLiteral("NewNonImported"));
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section == 0)
            return text("New Cards");
        return {};
    }
};

// The stored cards matched by the selected new card, one row per pair: the name
// ("IMPORT_NAME") and the pair's decision ("IMPORT_STATUS").
class QABImportController::LocalCardsModel : public QAbstractTableModel
{
public:
    explicit LocalCardsModel(QABImportController *owner)
        : QAbstractTableModel(owner)
        , m_owner(owner)
    {
    }
    void reload()
    {
        beginResetModel();
        endResetModel();
    }
    // Worked out anew from the first table's selection at each call, with nothing cached. The rows
    // therefore change as soon as that selection does, and tableViewDidChange has to reload this
    // model at that moment. No selected card means no rows.
    QList<QABImportDataPtr> pairs() const
    {
        const QCKPersonPtr person = m_owner->selectedNewPerson();
        return person ? QABImportModel::sharedInstance()->listOfDataWithNewPerson(person) : QList<QABImportDataPtr>();
    }
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(pairs().size()); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        const QABImportDataPtr pair = pairs().value(index.row());
        if (!pair)
            return {};
        if (index.column() == 0) {
            if (role == Qt::DisplayRole)
                return displayName(*pair->oldPerson());
            if (role == Qt::DecorationRole)
                return image(QStringLiteral("oldCard"));
        } else if (role == Qt::DecorationRole && pair->mergeStatus() >= 0 && pair->mergeStatus() <= 3) {
            // setMergeStatus accepts whatever int it gets, so the range test above keeps the index
            // inside the four images.
            return image(StatusImages[pair->mergeStatus()]);
        } else if (role == Qt::AccessibleTextRole && pair->mergeStatus() >= 0 && pair->mergeStatus() <= 3) {
            static const char *const names[] = {"Keep Old", "Keep New", "Keep Both", "Update"};
            return text(names[pair->mergeStatus()]);
        }
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        return section == 0 ? text("Cards in Address Book") : text("Decision");
    }

private:
    QABImportController *m_owner;
};

QABImportController *QABImportController::sharedInstance()
{
    static QABImportController *shared = new QABImportController; // lives for the whole run
    return shared;
}

QABImportController::QABImportController()
{
    build();
}

// The panel has no parent, so it is deleted by hand. The table models are children of this object
// and go after this body has run, so they outlive the views.
QABImportController::~QABImportController()
{
    delete m_panel;
}

// A card with nonzero flags goes by its organization name. If that equals the localized "No
// Organization Name", the full name is taken instead, unless it is itself "No Name"; with both
// placeholders the organization one stays.
QString QABImportController::displayName(const QCKPerson &person)
{
    const bool company = person.valueForProperty(kABPersonFlags).toLongLong() != 0;
    const QString name = company ? person.displayOrganizationName() : person.displayFullName();
    if (name.compare(text("No Organization Name"), Qt::CaseInsensitive) == 0
        && person.displayFullName().compare(text("No Name"), Qt::CaseInsensitive) != 0)
        return person.displayFullName();
    return name;
}

void QABImportController::build()
{
    m_panel = new QDialog;
    m_panel->setObjectName(QStringLiteral("importPanel"));
    m_panel->setWindowTitle(text("Review Panel"));
    m_panel->resize(900, 560);

    m_newCardsModel = new NewCardsModel(this);
    m_newCardsTable = new QTableView(m_panel);
    m_newCardsTable->setModel(m_newCardsModel);
    m_localCardsModel = new LocalCardsModel(this);
    m_localCardsTable = new QTableView(m_panel);
    m_localCardsTable->setModel(m_localCardsModel);
    for (QTableView *table : {m_newCardsTable, m_localCardsTable}) {
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        table->setSelectionMode(QAbstractItemView::SingleSelection);
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table->verticalHeader()->hide();
        table->horizontalHeader()->setStretchLastSection(true);
        table->setShowGrid(false);
    }
    m_localCardsTable->setShowGrid(true); // vertical separators between name and decision
    m_localCardsTable->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_localCardsTable->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    // Connected after setModel, because a view gets a new selection model with each model set on
    // it.
    connect(m_newCardsTable->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { tableViewDidChange(true); });
    connect(m_localCardsTable->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { tableViewDidChange(false); });

    m_keepOldWebview = new HtmlView;
    m_keepNewWebview = new HtmlView;
    m_keepBothFirstWebview = new HtmlView;
    m_keepBothSecondWebview = new HtmlView;
    m_updateWebview = new HtmlView;
    // Keep Both shows the old card above the new one, so five views fill four pages. The views are
    // made without a parent; the splitter and the stack take them over when they are added.
    auto *both = new QSplitter(Qt::Vertical);
    both->addWidget(m_keepBothFirstWebview);
    both->addWidget(m_keepBothSecondWebview);
    m_tabView = new QStackedWidget(m_panel);
    for (QWidget *page : std::initializer_list<QWidget *>{m_keepOldWebview, m_keepNewWebview, both, m_updateWebview})
        m_tabView->addWidget(page);

    m_navigationBar = new QTKNavigationBar(m_panel);
    m_navigationBar->setImagePosition(QTKNavigationBar::ImageAbove);
    static const char *const titles[] = {"Keep Old", "Keep New", "Keep Both", "Update"};
    for (int status = 0; status < 4; ++status) {
        m_navigationBar->addButtonWithTitleWithImageWithTargetWithAction(text(titles[status]), image(StatusImages[status]),
                                                                         this, [this, status](QObject *) { decide(status); });
    }

    m_allContactsButton = new QCheckBox(text("Apply to every card this imported card matches"), m_panel);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, m_panel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QABImportController::importValidButtonActivated);
    connect(buttons, &QDialogButtonBox::rejected, this, &QABImportController::importCancelButtonActivated);

    auto *tables = new QVBoxLayout;
    tables->addWidget(new QLabel(text("Imported cards that match cards of your address book:"), m_panel));
    tables->addWidget(m_newCardsTable, 1);
    tables->addWidget(m_localCardsTable, 1);
    auto *previews = new QVBoxLayout;
    previews->addWidget(m_navigationBar);
    previews->addWidget(m_tabView, 1);
    auto *top = new QHBoxLayout;
    top->addLayout(tables, 2);
    top->addLayout(previews, 3);
    auto *layout = new QVBoxLayout(m_panel);
    layout->addLayout(top, 1);
    layout->addWidget(m_allContactsButton);
    layout->addWidget(buttons);
    // Escape goes to Cancel through the dialog's reject, which ends the review as Cancel does.
    connect(m_panel, &QDialog::rejected, this, [this] {
        // endReview empties both lists before it closes the panel, so a rejected signal caused by
        // that close finds nothing left and does not run it again. On Escape the lists are still
        // filled and the cleanup happens here.
        if (!QABImportModel::sharedInstance()->importDataArray().isEmpty() || !m_noReviewedArray.isEmpty())
            endReview();
    });
}

// Splits the candidates: one without duplicates goes straight to the cards to add, one with
// duplicates gives a pair for each. A card without matches, one with two and one with a single
// match leave one waiting card and three pairs. Entries are appended, so the lists must be empty
// at the start, as endReview leaves them.
void QABImportController::startReviewWithContacts(const QList<Candidate> &contacts)
{
    QABImportModel *model = QABImportModel::sharedInstance();
    for (const Candidate &candidate : contacts) {
        if (!candidate.person)
            continue;
        if (candidate.duplicates.isEmpty()) {
            m_noReviewedArray.append(candidate.person);
            continue;
        }
        // A pair's pages are written when it is shown (changeWebviewsWithItem): a review of
        // thousands of duplicates writes none of the others'.
        for (const QCKPersonPtr &old : candidate.duplicates) {
            if (old)
                model->addImportData(std::make_shared<QABImportData>(old, candidate.person));
        }
    }
    if (model->importDataArray().isEmpty()) {
        // Nothing to review: the cards go on at once.
        importValidButtonActivated();
        return;
    }
    m_allContactsButton->setChecked(false);
    reloadTables();
    // Sets off the whole chain before the sheet opens: this selection fills the second table,
    // whose first row is selected in turn and has its pages shown. The tables must be reloaded
    // first, since a reset would clear the selection again.
    m_newCardsTable->selectRow(0);
    m_newCardsTable->setFocus();
    const MainWindowController *shell = ClassRegistry::find<MainWindowController>(ClassName::QABController);
    Sheet::begin(m_panel, shell ? shell->mainWindow() : nullptr);
}

QCKPersonPtr QABImportController::selectedNewPerson() const
{
    const QModelIndexList rows = m_newCardsTable->selectionModel()->selectedRows();
    return rows.isEmpty() ? QCKPersonPtr()
                          : QABImportModel::sharedInstance()->listOfUniqueNewPerson().value(rows.first().row());
}

QABImportDataPtr QABImportController::selectedPair() const
{
    const QModelIndexList rows = m_localCardsTable->selectionModel()->selectedRows();
    return rows.isEmpty() ? QABImportDataPtr() : m_localCardsModel->pairs().value(rows.first().row());
}

void QABImportController::reloadTables()
{
    m_newCardsModel->reload();
    m_localCardsModel->reload();
}

void QABImportController::tableViewDidChange(bool fromNewCards)
{
    if (fromNewCards) {
        m_localCardsModel->reload();
        // The reload has cleared the old selection, so choosing row 0 counts as a change even if
        // row 0 was chosen before, and the pages follow the new card.
        m_localCardsTable->selectRow(0);
        return; // the selection of the first row shows its pair
    }
    if (const QABImportDataPtr pair = selectedPair())
        changeWebviewsWithItem(pair);
}

// The new pair's pages are written first, then the previous pair's are removed. Going from old
// card A with new card N to old card B with N removes A's page and the A-N merge but leaves N's.
// Showing the same pair again must skip the removal, which would take away the merge page just
// written.
void QABImportController::writePairPages(const QABImportDataPtr &pair)
{
    const QCKPerson &old = *pair->oldPerson();
    const QCKPerson &added = *pair->newPerson();
    added.createLinklessHtmlDisplayString();
    old.createLinklessHtmlDisplayString();
    old.createHtmlLinklessDisplayStringWithPerson(added);
    if (m_shownPair && m_shownPair != pair)
        removePairPages(m_shownPair, pair);
    m_shownPair = pair;
}

// With a null `shown`, at the end of a review, all three pages go. The merge page belongs to this
// one pair and goes in either case.
void QABImportController::removePairPages(const QABImportDataPtr &gone, const QABImportDataPtr &shown)
{
    if (!shown || gone->oldPerson() != shown->oldPerson())
        QCKPersonPage::removeLinkless(*gone->oldPerson());
    if (!shown || gone->newPerson() != shown->newPerson())
        QCKPersonPage::removeLinkless(*gone->newPerson());
    QCKPersonPage::removeMerge(*gone->oldPerson(), *gone->newPerson());
}

void QABImportController::changeWebviewsWithItem(const QABImportDataPtr &data)
{
    writePairPages(data);
    const QCKPerson &old = *data->oldPerson();
    const QCKPerson &added = *data->newPerson();
    for (HtmlView *view : {m_keepOldWebview, m_keepBothFirstWebview})
        view->showFile(old.personURLinklessOld().toLocalFile());
    for (HtmlView *view : {m_keepNewWebview, m_keepBothSecondWebview})
        view->showFile(added.personURLinklessNew().toLocalFile());
    m_updateWebview->showFile(old.mergeURLWithPerson(added).toLocalFile());
    if (data->mergeStatus() >= 0 && data->mergeStatus() <= 3) {
        // The highlight must move before selectPage, which stores the highlighted index as the
        // selected pair's decision. In the other order the previous pair's decision would
        // overwrite this one.
        m_navigationBar->highlightButtonAtIndex(data->mergeStatus());
        selectPage(data->mergeStatus());
    }
    m_navigationBar->update();
}

void QABImportController::decide(int status)
{
    m_navigationBar->highlightButtonAtIndex(status);
    selectPage(status);
}

void QABImportController::selectPage(int index)
{
    // Each page shown stores its decision first.
    setLabelForAllContacts(m_allContactsButton->isChecked());
    m_tabView->setCurrentIndex(index);
}

// With the box ticked, pressing Update for a card with three matches writes 3 to all three pairs,
// otherwise to the selected one alone. A negative index, with no button highlighted, stores
// nothing.
void QABImportController::setLabelForAllContacts(bool all)
{
    const int status = m_navigationBar->highligthedButtonIndex();
    if (status < 0)
        return;
    if (all) {
        for (const QABImportDataPtr &pair : m_localCardsModel->pairs())
            pair->setMergeStatus(status);
    } else if (const QABImportDataPtr pair = selectedPair()) {
        pair->setMergeStatus(status);
    }
    // The decisions' images change; rows and selection stay.
    if (const int rows = m_localCardsModel->rowCount(); rows > 0)
        emit m_localCardsModel->dataChanged(m_localCardsModel->index(0, 0), m_localCardsModel->index(rows - 1, 1));
    m_newCardsModel->redraw();
}

// Starts from the cards without matches and adds what the pairs ask for. A new card with Keep New
// for A and Keep Both for B has A removed from the address book and is added once; a Keep Old on a
// third pair does not hold it back.
void QABImportController::importValidButtonActivated()
{
    QList<QCKPersonPtr> toAdd = m_noReviewedArray;
    QSet<const QCKPerson *> asked; // a card several pairs ask for is added once
    bool updated = false;
    QCKAddressBook *book = QCKAddressBook::sharedAddressBook();
    for (const QABImportDataPtr &pair : QABImportModel::sharedInstance()->importDataArray()) {
        switch (pair->mergeStatus()) {
        case QABImportData::KeepNew:
            book->removeRecord(pair->oldPerson());
            if (!asked.contains(pair->newPerson().get())) {
                asked.insert(pair->newPerson().get());
                toAdd.append(pair->newPerson());
            }
            break;
        case QABImportData::KeepBoth:
            if (!asked.contains(pair->newPerson().get())) {
                asked.insert(pair->newPerson().get());
                toAdd.append(pair->newPerson());
            }
            break;
        case QABImportData::Update:
            // The stored card is changed in place, so other holders of the same object see the
            // update. The merge is built at this moment: two updates of one stored card build on
            // each other.
            pair->oldPerson()->replaceWithQCKPerson(*pair->mergedPerson());
            pair->oldPerson()->removeURLs();
            updated = true;
            break;
        default:
            break;
        }
    }
    if (auto *contacts = ClassRegistry::find<ContactModeController>(ClassName::QABAddressBookController)) {
        if (ContactGroupController *groups = contacts->groupController())
            groups->addRecordToImportedGroup(toAdd);
    }
    if (updated) {
        if (auto *windows = ClassRegistry::find<ContactWindowManager>(ClassName::QABContactWindowController))
            windows->reloadWebViewForAllContacts();
    }
    endReview();
}

void QABImportController::importCancelButtonActivated()
{
    endReview();
}

// The order matters: the pages are removed while m_shownPair still names them, and the model is
// cleared before the tables reload from it. The panel comes last and is closed only if visible, as
// it was never opened when nothing needed review and is already hidden after Escape.
void QABImportController::endReview()
{
    if (m_shownPair)
        removePairPages(m_shownPair, nullptr);
    m_shownPair.reset();
    QABImportModel::sharedInstance()->clearModel();
    m_noReviewedArray.clear();
    reloadTables();
    if (m_panel->isVisible())
        Sheet::end(m_panel, 0);
}
