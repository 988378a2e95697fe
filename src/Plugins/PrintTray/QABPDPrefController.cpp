/*
 * Runs the preference pane of the print trays, moving settings between the user defaults and the
 * pane's controls. setupPreferences builds the pane once, connects it and fills it from the stored
 * values or the built-in ones. Most check boxes and popups write their key as soon as the user
 * changes them, while the paper identifier, action, margins and units wait for savePreferences,
 * which then tells both trays to refresh. The printed attributes live in two lists and a photo
 * flag, which the attribute tables read through callbacks, so a change to them must be followed by
 * reloadAttributeTables.
 */
#include "Plugins/PrintTray/QABPDPrefController.h"

#include "Contracts/ClassNames.h"
#include "Contracts/PrintTray.h"
#include "Platform/ClassRegistry.h"
#include "Platform/UserDefaults.h"
#include "Plugins/PrintTray/PDAttributeTableModel.h"
#include "Plugins/PrintTray/PDSystemPaper.h"
#include "Plugins/PrintTray/PrintTrayCommon.h"
#include "QuillVCalKit/Classes/QVKCalendarProperties.h"
#include "Platform/StandardDefaults.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMutex>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

CW_REGISTER_SHARED_CLASS(QABPDPrefController, QABPreferencesProtocol);

namespace {

using PrintTray::pdString;

namespace Key {
// Whether this key has a value at all also matters: setupPreferences takes its absence as a sign
// that nothing was set up yet.
const QString CleanPrintTray = QStringLiteral("CleanPrintTray");
const QString PrintNow = QStringLiteral("PrintNowWithPrintTray");
const QString ActionIndex = QStringLiteral("PrintTrayActionIndex");
// Position in paperNames(), written when the user picks a paper. The pane itself is loaded from
// the paper identifier instead.
const QString PaperIndex = QStringLiteral("DefaultPaperIndex");
// Holds an identifier such as "iso-a4", a value of paperDictionary(), not the name shown in the
// popup.
const QString PaperName = QStringLiteral("DefaultPaperName");
const QString PaperID = QStringLiteral("DefaultPaperID");
const QString Orientation = QStringLiteral("DefaultPaperOrientation");
const QString VerticallyCentered = QStringLiteral("PrintVerticallyCentered");
const QString HorizontallyCentered = QStringLiteral("PrintHorizontallyCentered");
// The contact tray reads the contact style, font, properties and photo keys by the same literal
// strings, so a renamed key has to change there too.
const QString ContactStyle = QStringLiteral("IndexContactStyle");
const QString TaskStyle = QStringLiteral("IndexTaskStyle");
const QString ContactFont = QStringLiteral("IndexContactFont");
const QString TaskFont = QStringLiteral("IndexTaskFont");
const QString ContactProperties = QStringLiteral("PDDefaultContactProperties");
const QString TaskProperties = QStringLiteral("PDDefaultTaskProperties");
const QString WithPhoto = QStringLiteral("PDDefaultWithPhoto");
} // namespace Key

// The four margins: value and unit keys, in the order of saving (left, right, bottom, top).
struct MarginKeys
{
    QString value;
    QString unit;
    // Pointers to members let loadPreferences, savePreferences and defaultsActivated handle the
    // four margins in one loop, on whatever pane m_pane holds at that time.
    QLineEdit *PrintTrayPane::*field;
    QComboBox *PrintTrayPane::*popup;
    // In points, which is the unit popup's first item: 72 is one inch and 90 is one and a quarter.
    double defaultValue;
};
const MarginKeys Margins[] = {
    {QStringLiteral("LeftMarginValue"), QStringLiteral("LeftMarginUnit"), &PrintTrayPane::leftMargeTextField,
     &PrintTrayPane::leftMargePopupButton, 72},
    {QStringLiteral("RightMarginValue"), QStringLiteral("RightMarginUnit"), &PrintTrayPane::rightMargeTextField,
     &PrintTrayPane::rightMargePopupButton, 72},
    {QStringLiteral("BottomMarginValue"), QStringLiteral("BottomMarginUnit"), &PrintTrayPane::bottomMargeTextField,
     &PrintTrayPane::bottomMargePopupButton, 90},
    {QStringLiteral("TopMarginValue"), QStringLiteral("TopMarginUnit"), &PrintTrayPane::topMargeTextField,
     &PrintTrayPane::topMargePopupButton, 90},
};

// The label keys of the attribute rows, in "PDStrings".
const char *const ContactLabelKeys[] = {"Photo",    "Company", "Departement", "Job Title",         "Nickname",
                                        "Maiden Name", "Phone", "Email",      "Address",           "Instant Messenger",
                                        "Birthday", "Note",    "HomePage"};
// Row n here labels entry n of taskAttributeKeys(), as the contact labels do for
// contactAttributeNames(). Each pair must keep the same length and order, or a click would toggle
// another attribute than the one shown.
const char *const TaskLabelKeys[] = {"Summary",    "Priority",      "Url",            "Percent complete", "Start Date",
                                     "Due Date",   "Complete Date", "Linked Contacts", "Note"};

QString marginText(double value)
{
    return QLocale::c().toString(value, 'g', 6);
}

// Connects the control's signal to the action, which gets the control as sender.
template <class Control, class Signal>
void wire(QABPDPrefController *pane, Control *control, Signal signal, void (QABPDPrefController::*action)(QObject *))
{
    // The pane as context object ends the connection when either side is destroyed. The lambda
    // takes no arguments, so signals with different parameters all fit the same action type.
    QObject::connect(control, signal, pane, [pane, control, action] { (pane->*action)(control); });
}

// Selects the item the setting names; its first item when the setting names none.
void selectIndex(QComboBox *box, const QString &key)
{
    const qint64 index = defaults()->integerForKey(key);
    // Negative and too large values fall back to 0, so a stored 5 in a popup of three items
    // selects the first.
    box->setCurrentIndex(index >= 0 && index < box->count() ? int(index) : 0);
}

void toggle(QStringList &list, const QString &name)
{
    // removeOne tells whether the name was there, so one call both tests and removes. A newly
    // added name goes to the end, which means the stored order follows the clicks, not the table
    // rows.
    if (!list.removeOne(name))
        list.append(name);
}

} // namespace

QABPDPrefController *QABPDPrefController::sharedInstance()
{
    static QMutex lock;
    static QABPDPrefController *instance = nullptr;
    QMutexLocker locker(&lock);
    if (!instance)
        instance = new QABPDPrefController; // lives until the program ends
    return instance;
}

// The order is part of the stored data: positions are saved under "DefaultPaperIndex" and used
// directly as popup rows. Inserting or moving a name would change what an existing setting means.
QStringList QABPDPrefController::paperNames()
{
    static const QStringList names = {QStringLiteral("US Letter"), QStringLiteral("US Legal"), QStringLiteral("A4"),
                                      QStringLiteral("A5"),        QStringLiteral("Folio"),    QStringLiteral("Ledger"),
                                      QStringLiteral("Tabloid"),   QStringLiteral("Executive")};
    return names;
}

// Maps the shown name to the paper identifier that is stored. Its keys must match paperNames()
// exactly, since a name without an entry gives an empty identifier.
QVariantMap QABPDPrefController::paperDictionary()
{
    static const QVariantMap papers = {
        {QStringLiteral("US Letter"), QStringLiteral("na-letter")}, {QStringLiteral("US Legal"), QStringLiteral("na-legal")},
        {QStringLiteral("A4"), QStringLiteral("iso-a4")},           {QStringLiteral("A5"), QStringLiteral("iso-a5")},
        {QStringLiteral("Folio"), QStringLiteral("folio")},         {QStringLiteral("Ledger"), QStringLiteral("ledger")},
        {QStringLiteral("Tabloid"), QStringLiteral("tabloid")},     {QStringLiteral("Executive"), QStringLiteral("Executive")},
    };
    return papers;
}

// Gives -1 both for a missing setting and for one outside the list, which keeps "nothing chosen"
// apart from 0, "US Letter". With eight papers, 7 is the last accepted value and 8 gives -1.
int QABPDPrefController::storedPaperIndex()
{
    const QVariant stored = defaults()->objectForKey(Key::PaperIndex);
    if (!stored.isValid())
        return -1;
    const qint64 index = UserDefaults::integerValue(stored);
    return index >= 0 && index < paperNames().size() ? int(index) : -1;
}

// These names are what gets stored, so they stay untranslated and are not the label keys: the row
// labelled through "Departement" is saved as "Department". Row 0, "Photo", is governed by a flag
// of its own.
QStringList QABPDPrefController::contactAttributeNames()
{
    return {QStringLiteral("Photo"),   QStringLiteral("Company"), QStringLiteral("Department"), QStringLiteral("Job Title"),
            QStringLiteral("Nickname"), QStringLiteral("Maiden Name"), QStringLiteral("Phone"), QStringLiteral("Email"),
            QStringLiteral("Address"), QStringLiteral("Instant Messenger"), QStringLiteral("Birthday"),
            QStringLiteral("Note"),    QStringLiteral("HomePage")};
}

// The stored values are the calendar kit's property names, one for each task row.
QStringList QABPDPrefController::taskAttributeKeys()
{
    return {kQVKSummaryProperty, kQVKPriorityProperty,  kQVKURLProperty,       kQVKPercentCompleteProperty,
            kQVKDTStartProperty, kQVKDueProperty,       kQVKCompletedProperty, kQVKContactIdProperty,
            kQVKDescriptionProperty};
}

QABPDPrefController::QABPDPrefController()
{
    // The system's default paper, where the readers of "DefaultPaperID" look for it.
    const QString systemPaper = PDSystemPaper::defaultPaperID();
    // An empty identifier isn't registered; selectSystemPaper then finds no usable paper and stays
    // at the first item.
    if (!systemPaper.isEmpty())
        defaults()->registerDefaults({{Key::PaperID, systemPaper}});
    for (const char *key : ContactLabelKeys)
        m_contactLabels.append(pdString(key));
    for (const char *key : TaskLabelKeys)
        m_taskLabels.append(pdString(key));
    // The lists are read once, here. loadPreferences doesn't read them again, so changes still
    // held in memory survive a reload of the pane.
    m_propertiesContactArray = defaults()->stringArrayForKey(Key::ContactProperties);
    m_propertiesTaskArray = defaults()->stringArrayForKey(Key::TaskProperties);
}

void QABPDPrefController::setupPreferences()
{
    // The root view marks a built pane, so later calls return at once and no control is connected
    // twice.
    if (m_pane.prefView)
        return;
    m_pane = PrintTrayPane::make();
    // Models and connections must exist before the values are loaded, because loading ends by
    // reloading the attribute tables.
    awakeFromNib();
    m_iconbarPrefItem = QPKIconbarPrefItem(QStringLiteral("Print Tray"));
    m_iconbarPrefItem.setCategoryName(pdString("General"));
    m_iconbarPrefItem.setTitle(pdString("Print Tray"));
    m_iconbarPrefItem.setImage(PrintTray::icon(QStringLiteral("PrintTray.tiff"), QStringLiteral("document-print")));
    // Without a stored value the pane starts from the built-in settings. That path doesn't write
    // this key, so it is taken again at the next start until the pane is saved or the box is
    // clicked.
    if (!defaults()->objectForKey(Key::CleanPrintTray).isValid())
        defaultsActivated(nullptr);
    else
        loadPreferences();
}

void QABPDPrefController::awakeFromNib()
{
    // Each model gets the labels, a callback that tells whether a row is checked and one that
    // handles a click. The models keep no check state of their own, and the pane's view owns them.
    m_contactModel = new PDAttributeTableModel(
        QStringLiteral("CONTACT_PROPERTY"), m_contactLabels,
        [this](int row) {
            // Row 0 looks at the photo flag alone, even when "Photo" is in the list, as it is
            // after choosing all attributes.
            return row == 0 ? m_withPhoto : m_propertiesContactArray.contains(contactAttributeNames().at(row));
        },
        [this](int row) { attributeContactActivated(row); }, m_pane.prefView);
    m_taskModel = new PDAttributeTableModel(
        QStringLiteral("TASK_PROPERTY"), m_taskLabels,
        [this](int row) { return m_propertiesTaskArray.contains(taskAttributeKeys().at(row)); },
        [this](int row) { attributeTaskActivated(row); }, m_pane.prefView);
    m_pane.attributesContactTableView->setModel(m_contactModel);
    m_pane.attributesTaskTableView->setModel(m_taskModel);

    // The signals connected below come from user actions. setChecked and setCurrentIndex don't
    // emit them, so filling the pane from the defaults doesn't write the values back.
    const PrintTrayPane &p = m_pane;
    wire(this, p.clearButton, &QCheckBox::clicked, &QABPDPrefController::cleanPDButtonActivated);
    wire(this, p.setupButton, &QCheckBox::clicked, &QABPDPrefController::printNowPDButtonActivated);
    wire(this, p.verticalCenterButton, &QCheckBox::clicked, &QABPDPrefController::verticalCenterButtonActivated);
    wire(this, p.horizontalCenterButton, &QCheckBox::clicked, &QABPDPrefController::horizontalCenterButtonActivated);
    wire(this, p.paperPopupButton, &QComboBox::activated, &QABPDPrefController::paperPopupButtonActivated);
    wire(this, p.styleContactPopupButton, &QComboBox::activated, &QABPDPrefController::styleContactPopupButtonActivated);
    wire(this, p.styleTaskPopupButton, &QComboBox::activated, &QABPDPrefController::styleTaskPopupButtonActivated);
    wire(this, p.fontContactPopupButton, &QComboBox::activated, &QABPDPrefController::fontContactPopupButtonActivated);
    wire(this, p.fontTaskPopupButton, &QComboBox::activated, &QABPDPrefController::fontTaskPopupButtonActivated);
    wire(this, p.allContactAttributesButton, &QPushButton::clicked, &QABPDPrefController::allContactAttributesActivated);
    wire(this, p.cleanContactAttributesButton, &QPushButton::clicked, &QABPDPrefController::cleanContactAttributesActivated);
    wire(this, p.allTaskAttributesButton, &QPushButton::clicked, &QABPDPrefController::allTaskAttributesActivated);
    wire(this, p.cleanTaskAttributesButton, &QPushButton::clicked, &QABPDPrefController::cleanTaskAttributesActivated);
    // Connected apart from the others because the signal comes from the button group, which is
    // also the sender the action expects.
    connect(p.paperOrientationMatrix, &QButtonGroup::idClicked, this,
            [this] { paperOrientationMatrixActivated(m_pane.paperOrientationMatrix); });
}

// Searches the names in popup order, so the position found is the row to select: "iso-a4" belongs
// to the third name and selects row 2. An identifier that matches no paper leaves the popup as it
// was.
void QABPDPrefController::selectPaperIdentifier(const QString &identifier)
{
    const QVariantMap papers = paperDictionary();
    const QStringList names = paperNames();
    for (int i = 0; i < names.size(); ++i) {
        if (papers.value(names.at(i)).toString() == identifier) {
            m_pane.paperPopupButton->setCurrentIndex(i);
            return;
        }
    }
}

void QABPDPrefController::selectSystemPaper()
{
    // The first paper is selected beforehand, so a system paper that is missing or not in the list
    // ends at "US Letter" instead of keeping an earlier choice.
    m_pane.paperPopupButton->setCurrentIndex(0);
    const QString systemPaper = defaults()->stringForKey(Key::PaperID);
    if (!systemPaper.isEmpty())
        selectPaperIdentifier(systemPaper);
}

void QABPDPrefController::loadPreferences()
{
    if (!m_pane.prefView)
        return;
    m_pane.clearButton->setChecked(defaults()->boolForKey(Key::CleanPrintTray));
    m_pane.setupButton->setChecked(defaults()->boolForKey(Key::PrintNow));
    // A stored identifier takes precedence over the system's paper, which is used only when the
    // user has saved none.
    if (defaults()->objectForKey(Key::PaperName).isValid())
        selectPaperIdentifier(defaults()->stringForKey(Key::PaperName));
    else
        selectSystemPaper();
    // Read before the reload at the end, as row 0 of the contact table shows this flag.
    m_withPhoto = defaults()->boolForKey(Key::WithPhoto);
    selectIndex(m_pane.actionPopupButton, Key::ActionIndex);
    (defaults()->integerForKey(Key::Orientation) == 0 ? m_pane.portraitButton : m_pane.landscapeButton)->setChecked(true);
    selectIndex(m_pane.styleContactPopupButton, Key::ContactStyle);
    selectIndex(m_pane.fontContactPopupButton, Key::ContactFont);
    selectIndex(m_pane.styleTaskPopupButton, Key::TaskStyle);
    selectIndex(m_pane.fontTaskPopupButton, Key::TaskFont);
    m_pane.horizontalCenterButton->setChecked(defaults()->boolForKey(Key::HorizontallyCentered));
    m_pane.verticalCenterButton->setChecked(defaults()->boolForKey(Key::VerticallyCentered));
    // Value and unit are shown as stored, without conversion between units.
    for (const MarginKeys &margin : Margins) {
        (m_pane.*margin.field)->setText(marginText(defaults()->doubleForKey(margin.value)));
        QComboBox *unit = m_pane.*margin.popup;
        // Points for a unit that is missing or not ours, as the trays read it.
        unit->setCurrentIndex(qMax(0, unit->findText(defaults()->stringForKey(margin.unit))));
    }
    reloadAttributeTables();
}

// Stores what the controls don't write themselves and a few values they do. The style and font
// popups and the photo flag are left out because their handlers have already written them.
void QABPDPrefController::savePreferences()
{
    // Without a built pane there are no controls to read, so the stored values stay untouched, but
    // the trays below are still told to refresh.
    if (m_pane.prefView) {
        defaults()->setBoolForKey(m_pane.clearButton->isChecked(), Key::CleanPrintTray);
        defaults()->setBoolForKey(m_pane.setupButton->isChecked(), Key::PrintNow);
        defaults()->setIntegerForKey(m_pane.actionPopupButton->currentIndex(), Key::ActionIndex);
        // The popup shows names, so its text is translated to the identifier that loadPreferences
        // looks for: "A4" is stored as "iso-a4".
        defaults()->setObjectForKey(paperDictionary().value(m_pane.paperPopupButton->currentText()), Key::PaperName);
        defaults()->setIntegerForKey(m_pane.landscapeButton->isChecked() ? 1 : 0, Key::Orientation);
        for (const MarginKeys &margin : Margins)
            defaults()->setDoubleForKey(QLocale::c().toDouble((m_pane.*margin.field)->text()), margin.value);
        // The unit is saved as the item's text and found again by that text, so renaming an item
        // makes earlier settings fall back to the first unit.
        for (const MarginKeys &margin : Margins)
            defaults()->setObjectForKey((m_pane.*margin.popup)->currentText(), margin.unit);
        defaults()->setObjectForKey(m_propertiesContactArray, Key::ContactProperties);
        defaults()->setObjectForKey(m_propertiesTaskArray, Key::TaskProperties);
    }
    // The trays are looked up by class name, and one that isn't registered is skipped. The print
    // info is updated before the preview of the same tray.
    for (const char *tray : {ClassName::QABPDController, ClassName::QABPDTaskController}) {
        if (auto *printing = ClassRegistry::find<TrayPrinting>(tray)) {
            printing->updatePrintInfo();
            printing->updatePreview();
        }
    }
}

// Puts the built-in settings into the pane. It serves both a user action and the first setup,
// which passes null, so the sender is not looked at. Style and font keep their stored choices, and
// the attribute lists are not touched.
void QABPDPrefController::defaultsActivated(QObject *)
{
    if (!m_pane.prefView)
        return;
    selectSystemPaper();
    // Checking the button in code doesn't run the orientation action, so the stored orientation
    // stays as it is until savePreferences.
    m_pane.portraitButton->setChecked(true);
    selectIndex(m_pane.styleContactPopupButton, Key::ContactStyle);
    selectIndex(m_pane.fontContactPopupButton, Key::ContactFont);
    selectIndex(m_pane.styleTaskPopupButton, Key::TaskStyle);
    selectIndex(m_pane.fontTaskPopupButton, Key::TaskFont);
    m_pane.horizontalCenterButton->setChecked(false);
    m_pane.verticalCenterButton->setChecked(false);
    // The margin values go into the defaults at once, unlike the paper and orientation set above.
    for (const MarginKeys &margin : Margins)
        defaults()->setDoubleForKey(margin.defaultValue, margin.value);
    for (const MarginKeys &margin : Margins) {
        (m_pane.*margin.field)->setText(marginText(margin.defaultValue));
        (m_pane.*margin.popup)->setCurrentIndex(0);
    }
}

void QABPDPrefController::cleanPDButtonActivated(QObject *sender)
{
    // The cast gives null for a null sender or another kind of control, and then nothing is
    // stored. The other single-control actions below work the same way.
    if (auto *box = qobject_cast<QCheckBox *>(sender))
        defaults()->setBoolForKey(box->isChecked(), Key::CleanPrintTray);
}

void QABPDPrefController::printNowPDButtonActivated(QObject *sender)
{
    if (auto *box = qobject_cast<QCheckBox *>(sender))
        defaults()->setBoolForKey(box->isChecked(), Key::PrintNow);
}

void QABPDPrefController::paperPopupButtonActivated(QObject *sender)
{
    // Stores the position only; the identifier that loadPreferences reads is written by
    // savePreferences.
    if (auto *box = qobject_cast<QComboBox *>(sender))
        defaults()->setIntegerForKey(box->currentIndex(), Key::PaperIndex);
}

void QABPDPrefController::paperOrientationMatrixActivated(QObject *sender)
{
    // Id 1 is stored as 1, landscape. Any other id, including the -1 of a group with nothing
    // checked, is stored as 0, portrait.
    if (auto *matrix = qobject_cast<QButtonGroup *>(sender))
        defaults()->setIntegerForKey(matrix->checkedId() == 1 ? 1 : 0, Key::Orientation);
}

void QABPDPrefController::verticalCenterButtonActivated(QObject *sender)
{
    if (auto *box = qobject_cast<QCheckBox *>(sender))
        defaults()->setBoolForKey(box->isChecked(), Key::VerticallyCentered);
}

void QABPDPrefController::horizontalCenterButtonActivated(QObject *sender)
{
    if (auto *box = qobject_cast<QCheckBox *>(sender))
        defaults()->setBoolForKey(box->isChecked(), Key::HorizontallyCentered);
}

void QABPDPrefController::styleContactPopupButtonActivated(QObject *sender)
{
    // Written at once because savePreferences doesn't store the style and font popups.
    if (auto *box = qobject_cast<QComboBox *>(sender))
        defaults()->setIntegerForKey(box->currentIndex(), Key::ContactStyle);
}

void QABPDPrefController::styleTaskPopupButtonActivated(QObject *sender)
{
    if (auto *box = qobject_cast<QComboBox *>(sender))
        defaults()->setIntegerForKey(box->currentIndex(), Key::TaskStyle);
}

void QABPDPrefController::fontContactPopupButtonActivated(QObject *sender)
{
    if (auto *box = qobject_cast<QComboBox *>(sender))
        defaults()->setIntegerForKey(box->currentIndex(), Key::ContactFont);
}

void QABPDPrefController::fontTaskPopupButtonActivated(QObject *sender)
{
    if (auto *box = qobject_cast<QComboBox *>(sender))
        defaults()->setIntegerForKey(box->currentIndex(), Key::TaskFont);
}

// The photo flag is stored at once, while the full list stays in memory until savePreferences or
// the next click on a contact row writes it.
void QABPDPrefController::allContactAttributesActivated(QObject *)
{
    m_withPhoto = true;
    defaults()->setBoolForKey(true, Key::WithPhoto);
    m_propertiesContactArray = contactAttributeNames();
    reloadAttributeTables();
}

void QABPDPrefController::cleanContactAttributesActivated(QObject *)
{
    // Emptying the list doesn't clear the photo row, so the flag has to be reset along with it.
    m_propertiesContactArray.clear();
    m_withPhoto = false;
    defaults()->setBoolForKey(false, Key::WithPhoto);
    reloadAttributeTables();
}

void QABPDPrefController::allTaskAttributesActivated(QObject *)
{
    // Changes the list in memory; savePreferences or a click on a task row stores it.
    m_propertiesTaskArray = taskAttributeKeys();
    reloadAttributeTables();
}

void QABPDPrefController::cleanTaskAttributesActivated(QObject *)
{
    m_propertiesTaskArray.clear();
    reloadAttributeTables();
}

void QABPDPrefController::attributeContactActivated(int row)
{
    // The bounds are tested first because at() must not be called with an index outside the list.
    if (row < 0 || row >= contactAttributeNames().size())
        return;
    // Row 0 flips the photo flag and any other row its name in the list: row 2 adds "Department",
    // or removes it if it was there.
    if (row == 0)
        m_withPhoto = !m_withPhoto;
    else
        toggle(m_propertiesContactArray, contactAttributeNames().at(row));
    // Both settings are written whichever row was clicked, so a list changed earlier by the all or
    // clean button is stored here too.
    defaults()->setBoolForKey(m_withPhoto, Key::WithPhoto);
    defaults()->setObjectForKey(m_propertiesContactArray, Key::ContactProperties);
    reloadAttributeTables();
}

void QABPDPrefController::attributeTaskActivated(int row)
{
    // Task rows have no special first row, so row 0 toggles the summary property like any other.
    if (row < 0 || row >= taskAttributeKeys().size())
        return;
    toggle(m_propertiesTaskArray, taskAttributeKeys().at(row));
    defaults()->setObjectForKey(m_propertiesTaskArray, Key::TaskProperties);
    reloadAttributeTables();
}

// The models ask for the check marks through their callbacks, so a reload is what makes a changed
// list or flag visible. Each pointer is tested because the models are created in awakeFromNib and
// not by the constructor.
void QABPDPrefController::reloadAttributeTables()
{
    if (m_contactModel)
        m_contactModel->reloadData();
    if (m_taskModel)
        m_taskModel->reloadData();
}
