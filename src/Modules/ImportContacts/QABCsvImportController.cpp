/*
 * Runs the sheet that maps a tab-separated file to contacts. Showing the panel reads the file,
 * loads the session and opens the sheet over the main window; the table's pop-ups and the controls
 * for record, skipping and country then change that one session, from which the preview is drawn.
 * The OK button builds the contacts to import, hands them to the group controller and then
 * notifies the sharing server and the mirror if they are registered. The panel is built once and
 * used again for later files.
 */
#include "Modules/ImportContacts/QABCsvImportController.h"

#include "Modules/ImportContacts/CsvContactMappingModel.h"
#include "Modules/ImportContacts/CsvDateFormats.h"
#include "Modules/ImportContacts/CsvImportPanel.h"
#include "Modules/ImportContacts/CsvPopUpDelegate.h"

#include "Contracts/ClassNames.h"
#include "Contracts/Contacts.h"
#include "Contracts/Shell.h"
#include "Kits/QuillAddressBookKit/QABKLabels.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKPersonPage.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Gui/Alert.h"
#include "Platform/Gui/HtmlView.h"
#include "Platform/Gui/Sheet.h"
#include "Platform/Log.h"
#include "Platform/Strings.h"
#include "Widgets/QABMainWindow.h"
#include "Platform/StringTables.h"
#include "Widgets/MainWindowLookup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QMessageBox>
#include <QMutex>
#include <QPushButton>
#include <QTableView>
#include <QUrl>

namespace {

using Kind = CsvContactMapping::Kind;

// An item's value is its position in the property list. Separators take up positions too, so they
// are added without a value instead of being left out, and the loop's counter stays the right
// number.
QList<CsvPopUpDelegate::Item> propertyItems()
{
    QList<CsvPopUpDelegate::Item> items;
    const int count = int(CsvContactMapping::properties().size());
    for (int position = 0; position < count; ++position) {
        if (CsvContactMapping::property(position).kind == Kind::Separator)
            items.append(CsvPopUpDelegate::Item{});
        else
            items.append({CsvContactMapping::title(position), position});
    }
    return items;
}

// The label or date pattern menu of a row, by the row's property.
QList<CsvPopUpDelegate::Item> formatItems(int position)
{
    QList<CsvPopUpDelegate::Item> items;
    // Date items carry the pattern itself as their value, where other items carry a label. Both
    // end up in the label field of a column, which the person builder reads by the kind of
    // property.
    if (CsvContactMapping::property(position).kind == Kind::Date) {
        const QList<CsvDateFormats::Item> formats = CsvDateFormats::items();
        for (int i = 0; i < formats.size(); ++i) {
            if (i == CsvDateFormats::Separator)
                items.append(CsvPopUpDelegate::Item{});
            else // "Do not format" has no pattern to choose
                items.append({abText(formats.at(i).title.toUtf8().constData()), formats.at(i).pattern,
                              i != CsvDateFormats::DoNotFormat});
        }
        return items;
    }
    // The menu shows the localized text, while the value stays the raw label.
    for (const QString &label : CsvContactMapping::labels(position))
        items.append({QCKLocalizedPropertyOrLabel(label), label});
    return items;
}

} // namespace

QABCsvImportController *QABCsvImportController::sharedInstance()
{
    static QMutex mutex;
    static QABCsvImportController *instance = nullptr;
    // Without the lock, two threads making the first call together could each create a controller
    // and a panel.
    QMutexLocker lock(&mutex);
    if (!instance)
        instance = new QABCsvImportController; // never destroyed
    return instance;
}

QABCsvImportController::QABCsvImportController()
{
    buildPanel();
}

QABCsvImportController::~QABCsvImportController()
{
    delete m_panel;
}

QStringList QABCsvImportController::allAttributes()
{
    return {QStringLiteral("withPhonetic"), QStringLiteral("withPrefix"),    QStringLiteral("withSuffix"),
            QStringLiteral("withNickName"), QStringLiteral("withJobTitle"),  QStringLiteral("withDepartments"),
            QStringLiteral("withMaidenName"), QStringLiteral("withPhones"),  QStringLiteral("withEmail"),
            QStringLiteral("withWebPage"),  QStringLiteral("withBirthday"),  QStringLiteral("withDates"),
            QStringLiteral("withNames"),    QStringLiteral("withChat"),      QStringLiteral("withAddresses"),
            QStringLiteral("isDemo")};
}

void QABCsvImportController::buildPanel()
{
    m_panel = new CsvImportPanel("ABStrings", true);
    m_panel->setWindowTitle(abText("Import contacts"));
    m_model = new CsvContactMappingModel(m_session, m_panel);
    QTableView *table = m_panel->csvTableView();
    table->setModel(m_model);
    // The view does not take ownership of a delegate set for a column, so the table is passed as
    // parent to delete it.
    table->setItemDelegateForColumn(CsvContactMappingModel::PropertyColumn,
                                    new CsvPopUpDelegate([](int) { return propertyItems(); }, table));
    table->setItemDelegateForColumn(CsvContactMappingModel::FormatColumn,
                                    new CsvPopUpDelegate(
                                        [this](int row) {
                                            // A table row stands for one column of the file. The
                                            // items are looked up when the editor opens, so the
                                            // menu fits the property chosen last in that row; a
                                            // row outside the session gets an empty menu.
                                            if (row < 0 || row >= m_session.columns().size())
                                                return QList<CsvPopUpDelegate::Item>();
                                            return formatItems(m_session.columns().at(row).position);
                                        },
                                        table));
    table->horizontalHeader()->resizeSection(CsvContactMappingModel::DataColumn, 160);
    table->horizontalHeader()->resizeSection(CsvContactMappingModel::PropertyColumn, 190);

    QComboBox *country = m_panel->prefAddressPopupButton();
    const QMap<QString, QString> &codes = QABKLabels::countryCodes();
    // The name is shown and the code is kept as data, by which selectCountry finds the entry. QMap
    // runs in key order, so the pop-up is sorted by code, not by name.
    for (auto it = codes.cbegin(); it != codes.cend(); ++it)
        country->addItem(it.value(), it.key());

    // A choice in the table changes the session at once; the preview follows.
    connect(m_model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &topLeft) {
        // A change in the data column is not a mapping choice; showCurrentRecord draws the preview
        // itself after a move.
        if (topLeft.column() != CsvContactMappingModel::DataColumn)
            updatePreview();
    });
    connect(m_panel, &CsvImportPanel::recordChosen, this, &QABCsvImportController::indexStepperActivated);
    connect(m_panel, &CsvImportPanel::skipToggled, this, &QABCsvImportController::statusButtonActivated);
    // activated is sent only for a choice by the user, so selectCountry can set the pop-up without
    // coming back through formatAddressActivated.
    connect(country, &QComboBox::activated, this, &QABCsvImportController::formatAddressActivated);
    connect(m_panel->okButton(), &QPushButton::clicked, this, &QABCsvImportController::validateCsvImportPanelActivated);
    // Done before the first preview, because updatePreview gives the cache folder as the base of
    // the page.
    QCKPersonPage::createCache();
}

// Takes effect with the next file shown; one already loaded is not decoded again.
void QABCsvImportController::setEncoding(TextEncoding::Encoding encoding)
{
    m_encoding = encoding;
}

void QABCsvImportController::displayPanelWithFilenames(const QStringList &paths)
{
    // A call while the sheet is open is ignored, so the mapping in progress is not replaced.
    if (paths.isEmpty() || m_panel->isVisible())
        return;
    // Of several paths only the last is read: given three files, the third.
    const QString path = paths.last();
    Expected<CsvText> text = CsvTextReader::readFile(path, m_encoding);
    if (!text) {
        Log::line(QStringLiteral("QABCsvImportController: %@"), text.error());
        showReadFailure(path);
        return;
    }
    // The session is filled first, since the record count, the table, the country and the preview
    // are all taken from it. The sheet opens after them and so appears complete.
    m_session.load(std::move(text).value(), CsvContactImportSession::defaultCountryCode());
    m_panel->showRecordCount(m_session.recordCount());
    m_model->reload();
    selectCountry(m_session.currentCountryCode());
    QTableView *table = m_panel->csvTableView();
    table->selectRow(0);
    table->scrollToTop();
    updatePreview();
    Sheet::begin(m_panel, mainWindow());
    table->setFocus();
}

void QABCsvImportController::showReadFailure(const QString &path)
{
    Alert alert;
    alert.title = abText("Cannot read data from file");
    alert.message = Strings::format(abText("Cardwell cannot read data from \"%@\".\nPlease check out the state of your "
                                       "file or choose another encoding type."),
                                    QDir::toNativeSeparators(path));
    alert.defaultButton = abText("Close");
    alert.alternateButton = abText("Choose Another...");
    // The callback holds a plain pointer to this controller, which relies on the shared instance
    // never being destroyed.
    m_errorAlert = alert.begin(nullptr, [this](int returnCode) { errorLoading(returnCode); });
}

void QABCsvImportController::errorLoading(int returnCode)
{
    // Only "Choose Another..." goes on, to the import dialog; any other answer leaves things as
    // they are.
    if (returnCode != Alert::AlternateReturn)
        return;
    if (auto *dialog = ClassRegistry::find<ImportDialog>(ClassName::QABImportDialogController))
        dialog->importCsv();
}

void QABCsvImportController::indexStepperActivated(int number)
{
    // The number counts from 1: with index 2 current, number 3 is already shown and is ignored.
    // The move itself happens inside this condition, and a number without a record changes
    // nothing.
    if (number == m_session.currentIndex() + 1 || !m_session.moveToRecord(number))
        return;
    showCurrentRecord();
}

// Brings the controls, the table and the preview in line with the session, so the move must be
// made before the call. There must be a current record, as isSkipped takes its index unchecked.
void QABCsvImportController::showCurrentRecord()
{
    {
        // Setting the value would otherwise be reported like a step made by the user.
        const QSignalBlocker block(m_panel->indexStepper());
        m_panel->indexStepper()->setValue(m_session.currentIndex() + 1);
    }
    {
        // Likewise, showing the record's flag must not count as the user toggling it.
        const QSignalBlocker block(m_panel->csvStatusButton());
        m_panel->csvStatusButton()->setChecked(m_session.isSkipped(m_session.currentIndex()));
    }
    m_model->showCurrentRecord();
    selectCountry(m_session.currentCountryCode());
    updatePreview();
}

void QABCsvImportController::selectCountry(const QString &code)
{
    QComboBox *country = m_panel->prefAddressPopupButton();
    const int index = country->findData(code);
    // A code without a name leaves the pop-up as it was.
    if (index >= 0)
        country->setCurrentIndex(index);
}

// Changes only the flag; a skipped record keeps its preview.
void QABCsvImportController::statusButtonActivated(bool skipped)
{
    m_session.setCurrentSkipped(skipped);
}

void QABCsvImportController::formatAddressActivated(int index)
{
    const QString code = m_panel->prefAddressPopupButton()->itemData(index).toString();
    // An entry without a code, or an index outside the pop-up, gives an empty string and leaves
    // the country unchanged.
    if (code.isEmpty())
        return;
    m_session.setCurrentCountryCode(code);
    updatePreview();
}

void QABCsvImportController::updatePreview()
{
    const QCKPersonPtr person = m_session.previewPerson();
    // Without a person to show, the page of an earlier one must not stay on screen.
    if (!person) {
        m_panel->previewWebView()->clear();
        return;
    }
    const QString html = QCKPersonPage::html(*person, false, true, allAttributes());
    // The slash at the end makes relative links resolve inside the cache folder; without it they
    // would resolve beside it.
    m_panel->previewWebView()->showHtml(html, QUrl::fromLocalFile(QCKPersonPage::cacheFolder() + QLatin1Char('/')));
}

void QABCsvImportController::validateCsvImportPanelActivated()
{
    // A click that arrives after the sheet has closed must not import the records a second time.
    if (!m_panel->isVisible())
        return;
    // The sheet stays on screen, its controls off, while the contacts are made and handed over.
    const QList<int> indexes = m_session.importedIndexes();
    m_panel->beginProgress(int(indexes.size()));
    QList<QCKPersonPtr> persons;
    persons.reserve(indexes.size());
    // Keeps the number of progress updates low for large files: 1000 records give a step of 20 and
    // 50 updates. Below 50 records the division gives 0, and the lower bound of 1 keeps the
    // remainder below from dividing by zero.
    const int step = std::max(1, int(indexes.size()) / 50);
    for (int i = 0; i < indexes.size(); ++i) {
        persons.append(m_session.importedPerson(indexes.at(i)));
        if ((i + 1) % step == 0)
            m_panel->setProgress(i + 1);
    }
    auto *contacts = ClassRegistry::find<ContactModeController>(ClassName::QABAddressBookController);
    // Null both when the contacts mode is not registered and when it has no group controller. The
    // persons are handed over in one call, after all of them are built.
    if (ContactGroupController *groups = contacts ? contacts->groupController() : nullptr)
        groups->addRecordToImportedGroup(persons);
    else
        Log::line(QStringLiteral("QABCsvImportController: the contacts mode is absent; nothing imported"));
    // The server and the mirror are told after the hand-over, so that they find the new contacts
    // in place. Either is passed over when it is not registered.
    if (auto *server = ClassRegistry::find<SharedNodesServer>(ClassName::QABRDVServer))
        server->updateSharedNodes();
    if (auto *ipod = ClassRegistry::find<ContactMirror>(ClassName::QABIpodContactController))
        ipod->updateContacts();
    // Ends the progress display before closing, since the same panel is shown again for the next
    // file.
    m_panel->endProgress();
    Sheet::end(m_panel, QDialog::Accepted);
}

// Hands nothing over; the session keeps its records and choices until the next file is loaded.
void QABCsvImportController::cancelCsvImportPanelActivated()
{
    if (m_panel->isVisible())
        Sheet::end(m_panel, QDialog::Rejected);
}

CW_REGISTER_SHARED_CLASS(QABCsvImportController, TextImportSheet);
