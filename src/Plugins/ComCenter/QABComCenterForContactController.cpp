/*
 * Shows the communication records linked to a set of contacts, narrowed by a pop-up to one record
 * class. A new set of contacts, a new class and, once there is a pop-up, a notice of new records
 * lead to query(), which keeps the store's answer in m_results and writes the count line; its
 * caller then hands the list for m_selectedRecordClass to the shared table. The first call of
 * resultView() builds the pane and its pop-up and takes the class from the stored choice. New
 * records take their contacts from the contacts mode, not from the contacts shown here.
 */
#include "Plugins/ComCenter/QABComCenterForContactController.h"

#include "Contracts/ClassNames.h"
#include "Contracts/Contacts.h"
#include "Kits/QuillABPluginBaseKit/QABRelatedTaskView.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillToolKit/QTKBorderView.h"
#include "Platform/ClassRegistry.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Strings.h"
#include "Platform/UserDefaults.h"
#include "Plugins/ComCenter/ComCenterRules.h"
#include "Plugins/ComCenter/ComSpinner.h"
#include "QuillComKit/Classes/QCMKCall.h"
#include "QuillComKit/Classes/QCMKChat.h"
#include "QuillComKit/Classes/QCMKDocument.h"
#include "QuillComKit/Classes/QCMKFax.h"
#include "QuillComKit/Classes/QCMKRecordKeys.h"
#include "Platform/StringTables.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QStandardItemModel>
#include <QToolButton>
#include <QVBoxLayout>

CW_REGISTER_CREATABLE_CLASS(QABComCenterForContactController, ContactComTable);

namespace {

// Holds a position in RecordClasses, not a class name, so moving an entry there changes what an
// already stored choice means.
const QString ClassIndexKey = QStringLiteral("QABComCenterForContactDefaultClassIndex");

// The pop-up's width: a translation of the entry "150" may widen it.
int recordClassButtonWidth()
{
    // The result counts only when it is above zero: a translation "180" gives 180, while a result
    // of 0 falls back to 150.
    const int width = Strings::leadingInteger(comText("150"));
    return width > 0 ? width : 150;
}

} // namespace

// The order is shared with Titles and Images in buildRecordClassButton() and with the stored
// index, so an entry has to be added or moved in all of them together. The loop there runs to the
// size of this list: a longer list would read past the end of both arrays.
const QStringList QABComCenterForContactController::RecordClasses{
    QString(), QStringLiteral("QCMKRecord"), QStringLiteral("QCMKChat"), QStringLiteral("QCMKEmail"),
    QStringLiteral("QCMKFax"), QStringLiteral("QCMKDocument"), QStringLiteral("QCMKCall")};

QABComCenterForContactController::QABComCenterForContactController()
{
    // These settings keys differ from those in QABComCenterResult, so the two tables do not share
    // a layout.
    m_recordTable = new ComRecordTable(this,
                                       {{QStringLiteral("2.0_ComResultForContactTableViewColumns"),
                                         QStringLiteral("2.0_ComResultForContactTableViewColumnsSize"),
                                         QStringLiteral("2.0_ComResultForContactTableViewHighlightedColumn"),
                                         QStringLiteral("ComResultForContactTableViewOrder")},
                                        "CW7Strings",
                                        false},
                                       this);
    // The callback holds a bare this, so the destructor has to remove it. A notice may come before
    // the pane is built; changeRecordClass() then returns at once, and the contact windows are
    // still refreshed.
    NotificationCenter::defaultCenter()->addObserver(this, QStringLiteral("AsynchronousNewRecords"), nullptr,
                                                     [this](const Notification &) { numberOfRecordChanged(); });
}

QABComCenterForContactController::~QABComCenterForContactController()
{
    NotificationCenter::defaultCenter()->removeObserver(this);
    // A pane with a parent belongs to that parent and goes with it; one without a parent has no
    // such owner and is deleted here. The QPointer is null if the pane is already gone.
    if (m_resultView && !m_resultView->parent())
        delete m_resultView.data();
}

// The pane.

QWidget *QABComCenterForContactController::resultView()
{
    if (m_resultView)
        return m_resultView;
    // Comes first because the layouts below take the table, its buttons, the status label and the
    // spinner from m_recordTable.
    m_recordTable->buildViews();
    auto *view = new QABRelatedTaskView;
    view->setObjectName(QStringLiteral("resultView"));
    m_resultView = view;

    m_resultBorderView = new QTKBorderView;
    m_resultBorderView->setObjectName(QStringLiteral("resultBorderView"));
    m_resultBorderView->setBorderMode(3);
    auto *border = new QVBoxLayout(m_resultBorderView);
    border->setContentsMargins(0, 1, 0, 1);
    border->addWidget(m_recordTable->tableView());

    m_bottomHbox = new QWidget;
    m_bottomHbox->setObjectName(QStringLiteral("bottomHbox"));
    auto *bar = new QHBoxLayout(m_bottomHbox);
    bar->setContentsMargins(2, 2, 2, 2);
    bar->setSpacing(2);
    bar->addWidget(m_recordTable->addRecordButton());
    bar->addWidget(m_recordTable->removeRecordButton());
    bar->addWidget(m_recordTable->actionsRecordButton());
    bar->addSpacing(20);
    // Has to precede the next line and the tab order below, which use the combo box it creates.
    buildRecordClassButton();
    bar->addWidget(m_recordClassButton);
    QLabel *status = m_recordTable->searchFoundTextField();
    status->setMinimumWidth(100);
    bar->addWidget(status, 1);
    bar->addWidget(m_recordTable->loadProgress());

    // The bar sits under the table; Tab goes from the table to the bar's controls in order.
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_resultBorderView, 1);
    column->addWidget(m_bottomHbox);
    view->addSubview(content);
    // Each call links one pair, so the chain has to be built in this order, from the table to the
    // pop-up. Qt needs both widgets of a pair in the same window, which the layouts above have
    // seen to.
    QWidget::setTabOrder(m_recordTable->tableView(), m_recordTable->addRecordButton());
    QWidget::setTabOrder(m_recordTable->addRecordButton(), m_recordTable->removeRecordButton());
    QWidget::setTabOrder(m_recordTable->removeRecordButton(), m_recordTable->actionsRecordButton());
    QWidget::setTabOrder(m_recordTable->actionsRecordButton(), m_recordClassButton);
    m_recordTable->setStatus(QString());
    // Ctrl+P is settled once the pane is in its window, whose menu bar may have the key.
    view->installEventFilter(this);
    return view;
}

bool QABComCenterForContactController::eventFilter(QObject *watched, QEvent *event)
{
    // Acts on the first Show only: the filter removes itself, so the shortcut is not installed
    // again when the tab comes back into view. The event itself is passed on.
    if (watched == m_resultView && event->type() == QEvent::Show) {
        m_resultView->removeEventFilter(this);
        m_recordTable->installPrintShortcut(m_resultView);
    }
    return QObject::eventFilter(watched, event);
}

void QABComCenterForContactController::buildRecordClassButton()
{
    static const char *const Titles[] = {"", "All Communications", "Chats", "Emails", "Faxes", "Mailings", "Phone Calls"};
    static const char *const Images[] = {nullptr, "ComCenterRecord", "ComCenterChat", "ComCenterEmail",
                                         "ComCenterFax", "ComCenterDoc", "ComCenterPhone"};
    m_recordClassButton = new QComboBox;
    m_recordClassButton->setObjectName(QStringLiteral("recordClassButton"));
    m_recordClassButton->setAccessibleName(comText("All Communications"));
    m_recordClassButton->setFixedWidth(recordClassButtonWidth());
    // One index reads all three lists: 2 gives the title "Chats", the image ComCenterChat.png and
    // the item data "QCMKChat", which changeRecordClass() reads back.
    for (int index = 0; index < RecordClasses.size(); ++index) {
        const QIcon image = Images[index] ? QIcon(QStringLiteral(":/ComCenter/%1.png").arg(QLatin1String(Images[index])))
                                          : QIcon();
        m_recordClassButton->addItem(image, index ? comText(Titles[index]) : QString(), RecordClasses.at(index));
    }
    // The title item is never offered: hidden in the list and skipped by the arrow keys.
    if (auto *items = qobject_cast<QStandardItemModel *>(m_recordClassButton->model()))
        items->item(0)->setEnabled(false);
    if (auto *list = qobject_cast<QListView *>(m_recordClassButton->view()))
        list->setRowHidden(0, true);

    // Valid positions are 0 to 6. A stored 7 or -1 becomes 0, whose class is empty, so query()
    // finds nothing until a kind is chosen.
    int stored = int(UserDefaults::standardUserDefaults()->integerForKey(ClassIndexKey));
    if (stored < 0 || stored >= RecordClasses.size())
        stored = 0;
    // QComboBox emits activated for a user's choice and not for setCurrentIndex(), so no query
    // runs here and the next line has to set the class itself.
    m_recordClassButton->setCurrentIndex(stored);
    m_selectedRecordClass = RecordClasses.at(stored);
    connect(m_recordClassButton, &QComboBox::activated, this, [this] { changeRecordClass(); });
}

void QABComCenterForContactController::loadColumns()
{
    m_recordTable->loadColumns();
}

void QABComCenterForContactController::saveColumns()
{
    m_recordTable->saveColumns();
}

// Queries.

void QABComCenterForContactController::query()
{
    // Stays empty without a store or a kind. The old results are then replaced by nothing and the
    // count falls to 0, so no records of an earlier query remain.
    Answer answer;
    auto *store = ClassRegistry::find<RecordStore>(ClassName::QCMKRecordManager);
    // No kind chosen (the pop-up's title item) asks for nothing.
    if (store && !m_selectedRecordClass.isEmpty())
        answer = store->recordsForClassLabelsPersonsUID(m_selectedRecordClass, std::nullopt, m_contactUIDs);
    // The answer is keyed by record class. A class missing from it gives an empty list from
    // value() and ends in the text for no communications.
    setResults(answer);
    const QList<QCMKRecordPtr> records = m_results.value(m_selectedRecordClass);
    m_countResult = records.size();
    m_recordCache.prune(records.size());
    m_recordTable->setStatus(m_countResult == 0 ? ComCenterRules::noCommunicationText()
                                                : ComCenterRules::countText(m_countResult, durationTextOf(records)));
}

// The contacts are kept before the query, which reads them from m_contactUIDs; later kind changes
// and notices reuse them. The remove button is refreshed last, when the table has its new rows.
void QABComCenterForContactController::displayRecordsForContactUIDs(const QStringList &uniqueIds)
{
    m_recordTable->startQueryAnimation();
    setContactUIDs(uniqueIds);
    query();
    m_recordTable->stopQueryAnimation();
    m_recordTable->setShown(m_results.value(m_selectedRecordClass));
    m_recordTable->updateRemoveButton();
}

// Goes by the pop-up: the class is read from the current item's data, so item 4 gives "QCMKFax",
// and a class set through setSelectedRecordClass() is overwritten. numberOfRecordChanged() also
// comes this way to repeat the query for an unchanged choice; the same index is then stored again.
void QABComCenterForContactController::changeRecordClass()
{
    // An instance made for one new-record command has no pop-up whose choice it could store.
    if (!m_recordClassButton)
        return;
    m_recordTable->startQueryAnimation();
    const int index = m_recordClassButton->currentIndex();
    m_selectedRecordClass = m_recordClassButton->itemData(index).toString();
    UserDefaults::standardUserDefaults()->setIntegerForKey(index, ClassIndexKey);
    query();
    m_recordTable->stopQueryAnimation();
    m_recordTable->setShown(m_results.value(m_selectedRecordClass));
    m_recordTable->updateRemoveButton();
}

void QABComCenterForContactController::numberOfRecordChanged()
{
    changeRecordClass();
    if (auto *windows = ClassRegistry::find<ContactWindowManager>(ClassName::QABContactWindowController))
        windows->reloadSLViewForAllContacts();
}

QString QABComCenterForContactController::durationTextOf(const QList<QCMKRecordPtr> &records)
{
    return ComCenterRules::durationText(m_recordCache.sumDurations(records));
}

// Selection.

void QABComCenterForContactController::tableViewSelectionDidChange()
{
    m_recordTable->setStatus(QString());
    const QList<QCMKRecordPtr> selected = m_recordTable->selectedObjects();
    const QList<QCMKRecordPtr> &rows = m_recordTable->shownRecords();
    // With 3 of 20 records selected, the text is made from 3, the total of 20 from the last query
    // and the durations of those 3. With none selected it is made from the shown rows.
    if (!selected.isEmpty())
        m_recordTable->setStatus(ComCenterRules::selectionText(selected.size(), m_countResult, durationTextOf(selected)));
    else if (!rows.isEmpty())
        m_recordTable->setStatus(ComCenterRules::countText(rows.size(), durationTextOf(rows)));
    else
        m_recordTable->setStatus(ComCenterRules::noCommunicationText());
    m_recordTable->updateRemoveButton();
}

// New records.

void QABComCenterForContactController::addNewRecordOfClass(const QString &className)
{
    // The contacts are those selected in the contacts mode and not m_contactUIDs, so this also
    // works for an instance without a pane. Two selected contacts give a list of two unique ids
    // and the window opens as edited; with none, the list is empty and it opens as unedited.
    const QCMKRecordPtr record = ComRecordTable::newRecordOfClass(className);
    QVariantList people;
    if (auto *contacts = ClassRegistry::find<ContactModeController>(ClassName::QABAddressBookController)) {
        for (const QCKPersonPtr &person : contacts->selectedObjects())
            people.append(person->uniqueId());
    }
    (void)record->setValueForProperty(people, kQCMKRelatedPeopleProperty);
    // A record already linked to contacts starts as an unsaved change.
    if (auto *windows = ClassRegistry::find<ComWindowManager>(ClassName::QABComCenterWindowController))
        windows->editInSeparateWindowIsEdited(record, !people.isEmpty());
}

void QABComCenterForContactController::addChatRecord(QObject *)
{
    addNewRecordOfClass(QString(QCMKChat::ClassName));
}

void QABComCenterForContactController::addFaxRecord(QObject *)
{
    addNewRecordOfClass(QString(QCMKFax::ClassName));
}

// Mailings are records of class QCMKDocument, as in the pop-up's list.
void QABComCenterForContactController::addMailingRecord(QObject *)
{
    addNewRecordOfClass(QString(QCMKDocument::ClassName));
}

void QABComCenterForContactController::addCallRecord(QObject *)
{
    addNewRecordOfClass(QString(QCMKCall::ClassName));
}
