/*
 * Runs a settings pane with two tables: the user's ordered phone formats, and candidates taken
 * either from the country in the pop-up or from a search by example number. This object is the
 * data source of both tables, so a handler first changes formattersRecords or
 * availableFormattersArray and then reloads the matching table. Changes stay in memory, marked by
 * mustSavePreferences, until savePreferences writes them to the user defaults and passes the news
 * on. The widgets exist after setupPreferences; until then the outlets are null, and the list can
 * still be loaded or extended without them.
 */
#include "Modules/PhoneTemplate/QABPhoneFormatController.h"

#include "Contracts/Categories.h"
#include "Contracts/ClassNames.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Modules/PhoneTemplate/PhoneFormatRecord.h"
#include "Modules/PhoneTemplate/PhoneFormatTableModel.h"
#include "Modules/PhoneTemplate/PhoneFormatTableView.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Log.h"
#include "Platform/NotificationCenter.h"
#include "Platform/PropertyList.h"
#include "Platform/Strings.h"
#include "Platform/UserDefaults.h"

#include <QComboBox>
#include <QIcon>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

// The payload is not read back on a drop, which tests just for the presence of DragType. The
// dragged rows themselves travel in draggedRowIndex and draggedTemplatesIndexes.
const QString DragString = QStringLiteral("AllToSelect");
const QString CustomCountry = QStringLiteral("Custom");

QString cw7(const char *key)
{
    return Strings::localized("CW7Strings", QString::fromLatin1(key));
}

// The format cell's editor filters what is typed, as the pane's other text fields.
class FormatCellDelegate : public QStyledItemDelegate
{
public:
    FormatCellDelegate(QABPhoneFormatController *controller, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_controller(controller)
    {
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        // The base class picks the editor by the type of the value, so the cast skips an editor
        // that is not a line edit.
        if (auto *line = qobject_cast<QLineEdit *>(editor)) {
            QABPhoneFormatController *controller = m_controller;
            // The editor is also the context object, so the connection ends when the view deletes
            // it. textEdited reports typing but not setText, so the correction made in
            // controlTextDidChange does not call it again.
            QObject::connect(line, &QLineEdit::textEdited, line, [controller, line] { controller->controlTextDidChange(line); });
        }
        return editor;
    }

private:
    QABPhoneFormatController *m_controller;
};

} // namespace

const QString QABPhoneFormatController::DragType = QStringLiteral("QABFormatDragType");
const QString QABPhoneFormatController::FormattersChangedNotification = QStringLiteral("QABPhoneFormattersChangedNotification");
const QString QABPhoneFormatController::CountryFormattersResource = QStringLiteral(":/PhoneTemplate/countryFormatters.plist");

CW_REGISTER_SHARED_CLASS(QABPhoneFormatController, QABPreferencesProtocol, ApplicationLifecycle);

QABPhoneFormatController *QABPhoneFormatController::sharedInstance()
{
    // Created on the first call and not deleted, so the destructor does not run for this instance
    // at exit.
    static QABPhoneFormatController *const shared = new QABPhoneFormatController;
    return shared;
}

QABPhoneFormatController::QABPhoneFormatController(QObject *parent)
    : QObject(parent)
{
    // When the resource can't be read the dictionary stays empty: the pop-up then has no entries,
    // but the user's own list and the number search still work.
    Expected<QVariantMap> countries = PropertyList::readDictionary(CountryFormattersResource);
    if (countries)
        templatesDictionary = std::move(countries).value();
    else
        Log::line(QStringLiteral("QABPhoneFormatController: no country formats: %@"), countries.error());
    sortedCountriesArray = templatesDictionary.keys();
    // The map gives its keys in character-code order, which puts lowercase after "Z"; the pop-up
    // needs an order that ignores case.
    std::sort(sortedCountriesArray.begin(), sortedCountriesArray.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
}

QABPhoneFormatController::~QABPhoneFormatController()
{
    // prefView is a QPointer, so it is already null if the window that took the view has deleted
    // it, and the view is not deleted twice.
    delete prefView;
}

void QABPhoneFormatController::setupPreferences()
{
    // A repeated call keeps the pane that stands; building again would make a second set of
    // widgets, models and connections.
    if (prefView)
        return;
    m_outlets = PhonesFormat::load();
    prefView = m_outlets.prefView;
    prefIconbarItem = QPKIconbarPrefItem(QStringLiteral("PhonesFormatId"));
    prefIconbarItem.setCategoryName(cw7("Contacts"));
    prefIconbarItem.setTitle(cw7("Phone Formats"));
    prefIconbarItem.setImage(QIcon::fromTheme(QStringLiteral("phone"), QIcon(QStringLiteral(":/PhoneTemplate/PhoneFormatPrefs.png"))));

    // The models must exist before loadPreferences below, because the reload functions do nothing
    // without them. Their drop actions match the drags: the user's rows move, the available ones
    // are copied.
    m_formatModel = new PhoneFormatTableModel(this, Qt::MoveAction, this);
    m_availableModel = new PhoneFormatTableModel(this, Qt::CopyAction, this);
    PhoneFormatTableView *own = m_outlets.formatTableView;
    PhoneFormatTableView *available = m_outlets.availableFormattersTableView;
    m_formatModel->setTableView(own);
    m_availableModel->setTableView(available);
    own->setModel(m_formatModel);
    available->setModel(m_availableModel);
    for (PhoneFormatTableView *table : {own, available}) {
        table->hideTableColumn(PhoneFormatRecord::IndexKey);
        table->setShouldEdit([this, table](const QModelIndex &index) {
            return tableViewShouldEditTableColumnRow(table, PhoneFormatTableModel::ColumnIdentifiers.at(index.column()),
                                                     index.row());
        });
    }
    own->setItemDelegateForColumn(0, new FormatCellDelegate(this, own));
    // setModel gives a view a new selection model, so these connections have to come after it.
    connect(own->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { formatTVDidChange(); });
    connect(available->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { availableTVDidChange(); });
    connect(available, &QAbstractItemView::doubleClicked, this, [this, available] { availableTVDoubleClicked(available); });
    // With the widget context the shortcut fires while the table itself has the focus. In an open
    // cell editor, Delete and Backspace therefore still edit the text instead of removing the row.
    for (const QKeySequence &key : {QKeySequence(QKeySequence::Delete), QKeySequence(Qt::Key_Backspace)}) {
        auto *remove = new QShortcut(key, own, nullptr, nullptr, Qt::WidgetShortcut);
        connect(remove, &QShortcut::activated, this, [this, own] { deleteItemsForTableView(own); });
    }

    QComboBox *popUp = m_outlets.formattersListPopUpButton;
    // activated is sent for a choice by the user, not for setCurrentIndex. This is why the
    // available list is filled explicitly further down, after the first country is set.
    connect(popUp, &QComboBox::activated, this, [this, popUp] { countryPopUpActivated(popUp); });
    QLineEdit *search = m_outlets.searchTextField;
    connect(search, &QLineEdit::textEdited, this, [this, search] { controlTextDidChange(search); });
    connect(search, &QLineEdit::returnPressed, this, [this, search] { searchActivated(search); });
    // Emptying the field brings the country's formats back without waiting for Return. textChanged
    // also reports text set by code, as when the filter removes everything that was typed.
    connect(search, &QLineEdit::textChanged, this, [this, search](const QString &text) {
        if (text.isEmpty())
            searchActivated(search);
    });
    connect(m_outlets.addFormatButton, &QPushButton::clicked, this, [this] { addFormatButtonActivated(m_outlets.addFormatButton); });
    connect(m_outlets.remFormatButton, &QPushButton::clicked, this, [this] { remFormatButtonActivated(m_outlets.remFormatButton); });
    connect(m_outlets.addSelectedFormatersButton, &QPushButton::clicked, this,
            [this] { addSelectedFormatersActivated(m_outlets.addSelectedFormatersButton); });

    // The entry named by CustomCountry, if the resource has one, stays in sortedCountriesArray but
    // can't be chosen here.
    for (const QString &country : std::as_const(sortedCountriesArray)) {
        if (country != CustomCountry)
            popUp->addItem(country);
    }
    loadPreferences();
    // The country the user chose in the first-run assistant, else the first one.
    const int chosen = popUp->findText(UserDefaults::standardUserDefaults()->stringForKey(QStringLiteral("PhoneCountryCode")));
    // findText gives -1 when the stored value is not among the entries. The first entry is taken
    // then, or none at all if the pop-up is empty.
    popUp->setCurrentIndex(chosen >= 0 ? chosen : (popUp->count() > 0 ? 0 : -1));
    availableFormattersArray = chosenCountryRecords();
    reloadAvailableTableView();
    m_outlets.addSelectedFormatersButton->setEnabled(false);
    m_outlets.remFormatButton->setEnabled(false);
    // Filling the pane is not a change by the user, so closing it straight away must not write the
    // list or post the notification.
    mustSavePreferences = false;
}

void QABPhoneFormatController::loadPreferences()
{
    // Without a stored value the list in memory is left alone. A stored value replaces it
    // completely.
    const QVariant stored = UserDefaults::standardUserDefaults()->objectForKey(PhoneFormatRecord::UserFormatsKey);
    if (!stored.isValid())
        return;
    formattersRecords.clear();
    // A skipped record is missing from the list in memory, so it disappears from the settings as
    // well at the next save that writes.
    for (const QVariant &record : stored.toList()) {
        if (record.metaType().id() == QMetaType::QVariantMap)
            formattersRecords.append(record);
        else
            Log::line(QStringLiteral("QABPhoneFormatController: a phone format is not a format record; skipped"));
    }
    reloadFormatTableView();
}

void QABPhoneFormatController::savePreferences()
{
    if (!mustSavePreferences)
        return;
    // The order matters. The format model reads this same key again in formattersChanged, so the
    // list must be written first; the card pages are rebuilt after that, and the notification goes
    // last so that its receivers already meet the new formats.
    UserDefaults::standardUserDefaults()->setObjectForKey(formattersRecords, PhoneFormatRecord::UserFormatsKey);
    if (PhoneFormatter *model = ClassRegistry::find<PhoneFormatter>(ClassName::QABPhoneFormatModel))
        model->formattersChanged();
    QCKPerson::cleanHtmlCache();
    QCKPerson::createHtmlCache();
    NotificationCenter::defaultCenter()->postNotification(FormattersChangedNotification, this);
    mustSavePreferences = false;
}

void QABPhoneFormatController::defaultsActivated(QObject *)
{
}

QWidget *QABPhoneFormatController::preferencesClientView()
{
    // Null before setupPreferences, and again once the view has been deleted by its owner.
    return prefView;
}

QPKIconbarPrefItem QABPhoneFormatController::iconbarPrefItem() const
{
    return prefIconbarItem;
}

void QABPhoneFormatController::countryPopUpActivated(QObject *)
{
    availableFormattersArray = chosenCountryRecords();
    reloadAvailableTableView();
    mustSavePreferences = true;
}

void QABPhoneFormatController::searchActivated(QObject *)
{
    if (!prefView)
        return;
    const QString number = m_outlets.searchTextField->text();
    // An empty number means that no search is in force, so the country pop-up is enabled and
    // decides the list again. During a search it is disabled, so a choice there can't replace the
    // results.
    if (number.isEmpty()) {
        m_outlets.formattersListPopUpButton->setEnabled(true);
        availableFormattersArray = chosenCountryRecords();
    } else {
        m_outlets.formattersListPopUpButton->setEnabled(false);
        m_outlets.searchProgressIndicator->show();
        // Without a registered format model the results stay empty and the table is cleared, so
        // formats of an earlier search or country don't remain beside the new number.
        QStringList results;
        if (PhoneFormatter *model = ClassRegistry::find<PhoneFormatter>(ClassName::QABPhoneFormatModel))
            results = model->findFormatsMatchingNumber(number);
        m_outlets.searchProgressIndicator->hide();
        availableFormattersArray.clear();
        // Each result is a packed string that carries the format and the number written with it.
        // One that can't be taken apart gives no record and is left out.
        for (const QString &result : std::as_const(results)) {
            if (const std::optional<QVariantMap> record = PhoneFormatRecord::recordForSearchResult(result))
                availableFormattersArray.append(*record);
        }
    }
    reloadAvailableTableView();
}

void QABPhoneFormatController::addFormatButtonActivated(QObject *)
{
    // The size before the append is the row of the new record: with three formats it becomes row
    // 3, with index "3". Moves and removals leave the stored index as it is; the priority comes
    // from the position in the list.
    const int row = int(formattersRecords.size());
    formattersRecords.append(QVariantMap{{PhoneFormatRecord::PatternKey, QStringLiteral("#")},
                                         {PhoneFormatRecord::IndexKey, QString::number(row)},
                                         {PhoneFormatRecord::SampleKey, QStringLiteral("0")}});
    mustSavePreferences = true;
    if (!prefView)
        return;
    m_outlets.remFormatButton->setEnabled(false);
    // The reload comes first, so that the view knows the new row before it is selected and opened
    // for editing.
    reloadFormatTableView();
    const QModelIndex index = m_formatModel->index(row, 0);
    m_outlets.formatTableView->selectRow(row);
    m_outlets.formatTableView->setCurrentIndex(index);
    m_outlets.formatTableView->edit(index);
}

void QABPhoneFormatController::remFormatButtonActivated(QObject *)
{
    QList<int> rows = selectedRows(m_outlets.formatTableView);
    if (rows.isEmpty())
        return;
    // Removing from the bottom up keeps the remaining row numbers valid. For rows 1 and 3 of five,
    // 3 goes first and then 1; the other way round, the second step would hit the former row 4.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    for (const int row : std::as_const(rows))
        formattersRecords.removeAt(row);
    mustSavePreferences = true;
    reloadFormatTableView();
}

void QABPhoneFormatController::deleteItemsForTableView(QTableView *tableView)
{
    // The null test matters because the outlet is null too until the pane is built.
    if (tableView && tableView == m_outlets.formatTableView)
        remFormatButtonActivated(tableView);
}

void QABPhoneFormatController::addSelectedFormatersActivated(QObject *)
{
    // The rows come in ascending order, so the formats keep their order from the available table.
    // They go to the end of the user's list, behind the existing ones in priority, and one that is
    // already there is added again.
    const QList<int> rows = selectedRows(m_outlets.availableFormattersTableView);
    if (rows.isEmpty())
        return;
    for (const int row : rows)
        formattersRecords.append(availableFormattersArray.at(row));
    mustSavePreferences = true;
    reloadFormatTableView();
}

void QABPhoneFormatController::availableTVDoubleClicked(QObject *sender)
{
    addSelectedFormatersActivated(sender);
}

void QABPhoneFormatController::controlTextDidChange(QLineEdit *control)
{
    mustSavePreferences = true;
    const QString typed = control->text();
    const QString kept = PhoneFormatRecord::filteredFormatText(typed);
    // Text that needs no correction is left alone, because setText would clear the field's undo
    // history and move the cursor.
    if (kept == typed)
        return;
    // The cursor stays after what was typed, less what was removed before it.
    const int cursor = int(PhoneFormatRecord::filteredFormatText(typed.left(control->cursorPosition())).size());
    // setText puts the cursor at the end, so the position worked out beforehand is restored
    // afterwards. If "x" is a refused character, "12x34" with the cursor behind the "x" becomes
    // "1234" with the cursor at 2.
    control->setText(kept);
    control->setCursorPosition(cursor);
}

int QABPhoneFormatController::numberOfRowsInTableView(const QTableView *tableView) const
{
    // Before the pane is built both outlets are null, and a null table would compare equal to
    // them.
    if (!tableView)
        return 0;
    if (tableView == m_outlets.formatTableView)
        return int(formattersRecords.size());
    if (tableView == m_outlets.availableFormattersTableView)
        return int(availableFormattersArray.size());
    return 0;
}

QVariant QABPhoneFormatController::tableViewObjectValueForTableColumnRow(const QTableView *tableView, const QString &identifier,
                                                                        int row) const
{
    const QVariantList *records = nullptr;
    if (tableView && tableView == m_outlets.formatTableView)
        records = &formattersRecords;
    else if (tableView && tableView == m_outlets.availableFormattersTableView)
        records = &availableFormattersArray;
    // An unknown table or a row outside the list gives an empty value. So does a record without
    // the asked key, through the map's default.
    if (!records || row < 0 || row >= records->size())
        return {};
    return records->at(row).toMap().value(identifier);
}

bool QABPhoneFormatController::tableViewShouldEditTableColumnRow(QTableView *tableView, const QString &, int)
{
    if (tableView && tableView == m_outlets.formatTableView)
        return true;
    // Rows of the available table are not edited in place; an attempt to do so adds the selected
    // rows to the user's list.
    if (tableView && tableView == m_outlets.availableFormattersTableView)
        addSelectedFormatersActivated(tableView);
    return false;
}

void QABPhoneFormatController::tableViewSetObjectValueForTableColumnRow(QTableView *tableView, const QVariant &value,
                                                                       const QString &, int row)
{
    if (!tableView || tableView != m_outlets.formatTableView || row < 0 || row >= formattersRecords.size())
        return;
    // The whole record is replaced, not just its pattern. mustSavePreferences is not set here,
    // since typing in the cell's editor has already set it through FormatCellDelegate.
    formattersRecords[row] = PhoneFormatRecord::recordForPattern(value.toString(), row);
    reloadFormatTableView();
    m_outlets.remFormatButton->setEnabled(true);
}

bool QABPhoneFormatController::tableViewWriteRowsToPasteboard(QTableView *tableView, const QList<int> &rows,
                                                              QMimeData *pasteboard)
{
    if (!tableView || rows.isEmpty())
        return false;
    if (tableView == m_outlets.formatTableView)
        draggedRowIndex = rows.last();
    else if (tableView == m_outlets.availableFormattersTableView)
        draggedTemplatesIndexes = rows;
    else
        return false;
    pasteboard->setData(DragType, DragString.toUtf8());
    // Remembering the object itself ties a later drop to this drag. The QPointer becomes null when
    // the data is deleted, so other data that happens to get the same address is not taken for it.
    m_dragPasteboard = pasteboard;
    m_dragSource = tableView;
    return true;
}

Qt::DropAction QABPhoneFormatController::tableViewValidateDropProposedRow(QTableView *tableView, const QMimeData *info,
                                                                          int row, bool onRow) const
{
    // A negative row is a drop outside the rows. The test for null data is needed because
    // m_dragPasteboard may have become null as well, and the two would then compare equal.
    if (!tableView || tableView != m_outlets.formatTableView || onRow || row < 0 || !info || info != m_dragPasteboard
        || !info->hasFormat(DragType))
        return Qt::IgnoreAction;
    if (m_dragSource == m_outlets.formatTableView)
        return Qt::MoveAction;
    if (m_dragSource == m_outlets.availableFormattersTableView)
        return Qt::CopyAction;
    return Qt::IgnoreAction;
}

bool QABPhoneFormatController::tableViewAcceptDropRow(QTableView *tableView, const QMimeData *info, int row, bool onRow)
{
    // The drop is checked again by the same rules as the hovering, and the answer also tells a
    // move from a copy.
    const Qt::DropAction action = tableViewValidateDropProposedRow(tableView, info, row, onRow);
    if (action == Qt::IgnoreAction)
        return false;
    row = std::min(row, int(formattersRecords.size()));
    if (action == Qt::MoveAction) {
        // The list may have changed under a remembered row: then nothing moves.
        if (draggedRowIndex >= 0 && draggedRowIndex < formattersRecords.size()) {
            // The row names a gap counted before the record is taken out. Moving row 1 of A B C D
            // E to gap 4 leaves A C D E, so B goes in at 3 and the result is A C D B E. Moving row
            // 3 up to gap 1 needs no correction.
            const QVariant record = formattersRecords.takeAt(draggedRowIndex);
            formattersRecords.insert(row > draggedRowIndex ? row - 1 : row, record);
            mustSavePreferences = true;
        }
    } else {
        // Rows of the available list that no longer exist (it changed meanwhile) are passed over.
        QVariantList records;
        for (const int index : std::as_const(draggedTemplatesIndexes)) {
            if (index >= 0 && index < availableFormattersArray.size())
                records.append(availableFormattersArray.at(index));
        }
        // Because the vanished rows were dropped beforehand, the offsets have no holes: two
        // formats dropped at row 2 land at 2 and 3, in the order they were dragged.
        for (qsizetype i = 0; i < records.size(); ++i)
            formattersRecords.insert(row + i, records.at(i));
        mustSavePreferences = true;
    }
    reloadFormatTableView();
    return true;
}

void QABPhoneFormatController::availableTVDidChange()
{
    // The button follows the selection, but the handlers still test for an empty one, since double
    // clicks and the delete keys reach them without a button.
    m_outlets.addSelectedFormatersButton->setEnabled(!selectedRows(m_outlets.availableFormattersTableView).isEmpty());
}

void QABPhoneFormatController::formatTVDidChange()
{
    m_outlets.remFormatButton->setEnabled(!selectedRows(m_outlets.formatTableView).isEmpty());
}

void QABPhoneFormatController::reloadFormatTableView()
{
    // There is no model before setupPreferences, and loadPreferences may be called earlier; the
    // table then shows the list once it is built.
    if (m_formatModel)
        m_formatModel->reloadData();
}

void QABPhoneFormatController::reloadAvailableTableView()
{
    if (m_availableModel)
        m_availableModel->reloadData();
}

QVariantList QABPhoneFormatController::chosenCountryRecords() const
{
    // The outlets can't be used without the pane. A country without an entry, or an empty pop-up,
    // gives an empty list.
    if (!prefView)
        return {};
    return templatesDictionary.value(m_outlets.formattersListPopUpButton->currentText()).toList();
}

QList<int> QABPhoneFormatController::selectedRows(const QTableView *tableView) const
{
    QList<int> rows;
    if (!tableView || !tableView->selectionModel())
        return rows;
    for (const QModelIndex &index : tableView->selectionModel()->selectedRows())
        rows.append(index.row());
    // The selection model does not promise row order. addSelectedFormatersActivated relies on
    // ascending rows to keep the formats in the table's order.
    std::sort(rows.begin(), rows.end());
    return rows;
}
