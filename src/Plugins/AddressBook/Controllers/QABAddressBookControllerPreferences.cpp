// The Contacts preference pane of the contacts mode.
#include "Plugins/AddressBook/Controllers/QABAddressBookController.h"

#include "Contracts/ClassNames.h"
#include "Contracts/Tasks.h"
#include "Kits/QuillAddressBookKit/QABKLabels.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Strings.h"
#include "Platform/UserDefaults.h"
#include "Plugins/AddressBook/Controllers/QABAddressBookWebViewController.h"
#include "Platform/StringTables.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLocale>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The two radio choices are stored as the row of the checked button, the country as its code and
// the check boxes as booleans. The drag and clipboard code reads DesktopSingleFile and ExportNotes
// under the same spelling, so a key renamed here has to be renamed there too.
const QString FullNameOrderKey = QStringLiteral("FullNameOrder");
const QString CountryKey = QStringLiteral("DefaultAddressCountryCode");
const QString SingleFileKey = QStringLiteral("DesktopSingleFile");
const QString ExportNotesKey = QStringLiteral("ExportNotes");
const QString AutofillKey = QStringLiteral("Autofill");

UserDefaults *defaults()
{
    return UserDefaults::standardUserDefaults();
}

// Radio buttons, one per title, their ids their rows.
QButtonGroup *addChoices(QWidget *owner, QVBoxLayout *layout, const QStringList &titles)
{
    auto *group = new QButtonGroup(owner);
    for (int row = 0; row < titles.size(); ++row) {
        // Made without a parent: the button gets one when its layout goes into the pane's form.
        auto *button = new QRadioButton(titles.at(row));
        group->addButton(button, row);
        layout->addWidget(button);
    }
    return group;
}

} // namespace

// Makes the widgets and their connections but fills in no values. The callers test m_prefView
// first, because a second run would replace the pane and the widget pointers that loading and
// saving work with.
void QABAddressBookController::buildPrefView()
{
    m_prefView = new QWidget;
    m_prefView->setObjectName(QStringLiteral("contactsPane"));
    auto *form = new QFormLayout(m_prefView);

    auto *names = new QVBoxLayout;
    m_prefNamePresentationMatrix =
        addChoices(m_prefView, names, {abText("First name Last name"), abText("Last name, First name")});
    form->addRow(abText("Show names as:"), names);

    m_prefAddressPopupButton = new QComboBox;
    m_prefAddressPopupButton->setObjectName(QStringLiteral("prefAddressPopupButton"));
    form->addRow(abText("Default address country:"), m_prefAddressPopupButton);

    auto *files = new QVBoxLayout;
    m_filesMatrix = addChoices(m_prefView, files,
                               {abText("One vCard file for all contacts"), abText("One vCard file per contact")});
    form->addRow(abText("Contacts dragged out:"), files);

    m_exportNotesButton = new QCheckBox(abText("Export notes in vCards"));
    m_autoFillButton = new QCheckBox(abText("Autofill"));
    form->addRow(QString(), m_exportNotesButton);
    form->addRow(QString(), m_autoFillButton);

    // These signals come from clicks and not from setChecked(), so loadPreferences() can set the
    // buttons without running the handlers.
    connect(m_prefNamePresentationMatrix, &QButtonGroup::idClicked, this,
            [this] { prefFullNameOrderActivated(m_prefNamePresentationMatrix); });
    connect(m_filesMatrix, &QButtonGroup::idClicked, this, [this] { filesMatrixActivated(m_filesMatrix); });
    connect(m_autoFillButton, &QCheckBox::clicked, this, [this] { autofillButtonActivated(m_autoFillButton); });
}

void QABAddressBookController::setupPreferences()
{
    m_prefIconbarItem = QPKIconbarPrefItem(abText("Contacts"));
    m_prefIconbarItem.setCategoryName(abText("Contacts"));
    m_prefIconbarItem.setTitle(abText("Contacts"));
    m_prefIconbarItem.setImage(QIcon::fromTheme(QStringLiteral("x-office-address-book"),
                                                QIcon(QStringLiteral(":/QuillAddressBookKit/smallAB.png"))));
    if (!m_prefView)
        buildPrefView();
    // Emptied first so that a second setup does not list the countries twice. The name is the
    // visible text; the code is the item data that selectCountry() searches.
    m_prefAddressPopupButton->clear();
    const QMap<QString, QString> &countries = QABKLabels::countryCodes();
    for (auto it = countries.cbegin(); it != countries.cend(); ++it)
        m_prefAddressPopupButton->addItem(it.value(), it.key());
    // A missing name order marks a first run. savePreferences() then stores one, so that the next
    // setup loads what is there instead.
    if (!defaults()->objectForKey(FullNameOrderKey).isValid()) {
        defaultsActivated(nullptr);
        savePreferences();
    } else {
        loadPreferences();
    }
}

QWidget *QABAddressBookController::preferencesClientView()
{
    if (!m_prefView)
        buildPrefView();
    return m_prefView;
}

// A code that is not in the list gives index -1, which leaves the box without a country;
// selectedCountryCode() then returns an empty string.
void QABAddressBookController::selectCountry(const QString &code)
{
    m_prefAddressPopupButton->setCurrentIndex(m_prefAddressPopupButton->findData(code));
}

QString QABAddressBookController::selectedCountryCode() const
{
    return m_prefAddressPopupButton ? m_prefAddressPopupButton->currentData().toString() : QString();
}

// On a German system the territory code "DE" becomes "de", which is returned if the label table
// has it. Otherwise, and when the locale names no territory, the result is "us".
QString QABAddressBookController::defaultCountryCode()
{
    const QLocale::Territory territory = QLocale::system().territory();
    if (territory == QLocale::AnyTerritory)
        return QStringLiteral("us");
    const QString code = QLocale::territoryToCode(territory).toLower();
    return QABKLabels::countryCodes().contains(code) ? code : QStringLiteral("us");
}

void QABAddressBookController::applyNameOrder()
{
    // 0 means first name first, any other value last name first. With 1 stored while persons still
    // start with the first name, the two sides differ and the switch goes ahead; when they agree
    // there is nothing to rename.
    const bool firstNameFirst = defaults()->integerForKey(FullNameOrderKey) == 0;
    if (firstNameFirst == QCKPerson::fullNameStartsWithFirstName())
        return;
    // Every full name changes with the order: what names the persons elsewhere (the metadata of
    // their tasks) is written again.
    if (auto *tasks = ClassRegistry::find<TaskModel>(ClassName::QABTaskLocalModel)) {
        // The ids are handed over before the order is switched, so the task model hears of the
        // change while full names still read the old way.
        QStringList ids;
        for (const QCKPersonPtr &person : QCKAddressBook::sharedAddressBook()->people())
            ids.append(person->uniqueId());
        tasks->contactNamesChanging(ids);
    }
    QCKPerson::fullNameWithFirstAndLast(firstNameFirst);
}

void QABAddressBookController::loadPreferences()
{
    if (!m_prefView)
        buildPrefView();
    const int order = int(defaults()->integerForKey(FullNameOrderKey));
    // Any value other than 0 checks row 1, which is also how applyNameOrder() reads it.
    if (QAbstractButton *button = m_prefNamePresentationMatrix->button(order == 0 ? 0 : 1))
        button->setChecked(true);
    selectCountry(defaults()->stringForKey(CountryKey));
    applyNameOrder();
    if (QAbstractButton *button = m_filesMatrix->button(defaults()->integerForKey(SingleFileKey) == 0 ? 0 : 1))
        button->setChecked(true);
    m_exportNotesButton->setChecked(defaults()->boolForKey(ExportNotesKey));
    m_autoFillButton->setChecked(defaults()->boolForKey(AutofillKey));
}

// The values come from the widgets, so without a pane there is nothing to save. The choice of
// files is not among them: filesMatrixActivated() stores it on the click.
void QABAddressBookController::savePreferences()
{
    if (!m_prefView)
        return;
    // checkedId() is -1 when no button is checked; qMax() turns that into 0, first name first.
    defaults()->setIntegerForKey(qMax(0, m_prefNamePresentationMatrix->checkedId()), FullNameOrderKey);
    const QString country = selectedCountryCode();
    defaults()->setObjectForKey(country.isEmpty() ? QVariant() : QVariant(country), CountryKey);
    defaults()->setBoolForKey(m_exportNotesButton->isChecked(), ExportNotesKey);
    defaults()->setBoolForKey(m_autoFillButton->isChecked(), AutofillKey);
    // Before the setting is on the disk: what the new order renames is marked stale first.
    applyNameOrder();
    (void)defaults()->synchronize(); // a failed write is logged by the defaults and retried at quit
    // Cards and their pages follow the new name order at once.
    QCKPerson::cleanHtmlCache();
    if (m_webViewController)
        m_webViewController->reloadCss();
    QCKPerson::createHtmlCache();
}

// Sets the widgets for country and name order and stores nothing itself; setupPreferences() calls
// savePreferences() right after. The country list has to be filled by then, or the code is not
// found.
void QABAddressBookController::defaultsActivated(QObject *)
{
    if (!m_prefView)
        buildPrefView();
    selectCountry(defaultCountryCode());
    if (QAbstractButton *button = m_prefNamePresentationMatrix->button(0))
        button->setChecked(true);
}

void QABAddressBookController::prefFullNameOrderActivated(QObject *)
{
    defaults()->setIntegerForKey(qMax(0, m_prefNamePresentationMatrix->checkedId()), FullNameOrderKey);
    savePreferences();
}

void QABAddressBookController::filesMatrixActivated(QObject *)
{
    defaults()->setIntegerForKey(qMax(0, m_filesMatrix->checkedId()), SingleFileKey);
}

void QABAddressBookController::autofillButtonActivated(QObject *)
{
    defaults()->setBoolForKey(m_autoFillButton->isChecked(), AutofillKey);
}
