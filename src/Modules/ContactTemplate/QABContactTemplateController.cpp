/*
 * Keeps two stores keyed by contact id, the card template (which groups of fields a card shows)
 * and the rating, and runs the preferences pane for the default template. Both files are read at
 * construction into dictionaries that answer the questions; a setter changes its dictionary and
 * rewrites that whole file. The pane works on localAttributes, the default template in use: a
 * click changes it and redraws the table and the preview, but only savePreferences puts it into
 * the dictionary and on disk. The preview is a card page made from a sample contact.
 */
#include "Modules/ContactTemplate/QABContactTemplateController.h"

#include "Contracts/ClassNames.h"
#include "Contracts/Contacts.h"
#include "Kits/QuillContactKit/QCKMultiValue.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Modules/ContactTemplate/Template.h"
#include "Modules/ContactTemplate/TemplateAttributeModel.h"
#include "Platform/CalendarDateFormat.h"
#include "Platform/ClassRegistry.h"
#include "Platform/DamagedFile.h"
#include "Platform/Gui/HtmlView.h"
#include "Platform/Log.h"
#include "Platform/Paths.h"
#include "Platform/PropertyList.h"
#include "Platform/Strings.h"

#include <QFileInfo>
#include <QIcon>
#include <QPushButton>
#include <QTableView>


namespace {

const QString TemplateFile = QStringLiteral("contactTemplate.plist");
const QString RatingFile = QStringLiteral("contactRating.plist");

// The groups of card fields with their labels, in the order of every list of them.
const char *const Attributes[][2] = {
    {"withPhonetic", "Phonetic names"}, {"withPrefix", "Prefix"},
    {"withSuffix", "Suffix"},           {"withNickName", "Nick Name"},
    {"withJobTitle", "Job Title"},      {"withDepartments", "Departments"},
    {"withRating", "Rating"},           {"withLastUpdate", "Last Update"},
    {"withMaidenName", "Maiden Name"},  {"withPhones", "Phone"},
    {"withEmail", "Email"},             {"withWebPage", "Home Page"},
    {"withBirthday", "Birthday"},       {"withDates", "Dates"},
    {"withNames", "Related Names"},     {"withChat", "Instant Messaging"},
    {"withAddresses", "Address"},
};

QString cw7(const QString &key)
{
    return Strings::localized("CW7Strings", key);
}

// The file's dictionary; empty when it is absent, or unreadable (then set aside, or, when that
// fails, kept in place and marked so that nothing writes over it).
QVariantMap readStore(const QString &path, bool &kept)
{
    kept = false;
    if (!QFileInfo::exists(path))
        return {};
    Expected<QVariantMap> read = PropertyList::readDictionary(path);
    if (read)
        return std::move(read).value();
    const Expected<QString> aside = DamagedFile::moveAside(path);
    if (aside) {
        Log::line(QStringLiteral("QABContactTemplateController: %@; set aside as %@"), read.error(), aside.value());
    } else {
        Log::line(QStringLiteral("QABContactTemplateController: %@, and %@; it is kept and not written"), read.error(),
                  aside.error());
        // Remembered by the caller for this file, so that mayWrite tries again to move it before
        // the next write.
        kept = true;
    }
    return {};
}

// Whether `path` may be written: a damaged file kept in place is first set aside again.
bool mayWrite(const QString &path, bool &kept)
{
    // The usual case: the file was absent, readable or already moved away, so writing over the
    // path loses nothing.
    if (!kept)
        return true;
    const Expected<QString> aside = DamagedFile::moveAside(path);
    // The write is given up and the change stays in memory only; `kept` remains true, so the next
    // write tries again.
    if (!aside) {
        Log::line(QStringLiteral("QABContactTemplateController: %@ is not written, the damaged file is still in place (%@)"),
                  path, aside.error());
        return false;
    }
    Log::line(QStringLiteral("QABContactTemplateController: damaged %@ set aside as %@"), path, aside.value());
    kept = false;
    return true;
}

// Accepts a list of texts and nothing else; one element of another type rejects the whole list. An
// empty list is a valid result and differs from nullopt, because it means a card without any of
// the groups.
std::optional<QStringList> templateFrom(const QVariant &value)
{
    // The type is tested first because toList() on, say, a text gives an empty list, which would
    // pass for a template that hides every group.
    if (value.metaType().id() != QMetaType::QVariantList)
        return std::nullopt;
    QStringList keys;
    for (const QVariant &key : value.toList()) {
        if (key.metaType().id() != QMetaType::QString)
            return std::nullopt;
        keys.append(key.toString());
    }
    return keys;
}

// Produces a list of variants that each hold a text, the form templateFrom accepts when the file
// is read back.
QVariantList plistArray(const QStringList &keys)
{
    QVariantList array;
    array.reserve(keys.size());
    for (const QString &key : keys)
        array.append(key);
    return array;
}

QCKMultiValue multiValue(std::initializer_list<std::pair<QVariant, QString>> entries)
{
    QCKMultiValue values;
    for (const auto &[value, label] : entries)
        values.addValue(value, label);
    return values;
}

// Takes year, month and day without separators: "19840105" becomes 5 January 1984, 00:00 UTC.
QDateTime sampleDay(const QString &text)
{
    // Days without a time are kept at midnight UTC, as the card pages read them.
    return QDateTime(CalendarDateFormat::parse(text, QStringLiteral("%Y%m%d")).date(), QTime(0, 0), Qt::UTC);
}

} // namespace

// Shares templateDictionary with the contact ids, so the methods that take an id must treat this
// one key apart.
const QString QABContactTemplateController::DefaultTemplateKey = QStringLiteral("DefaultTemplate");
// Marks the page of the sample contact. It is added for the preview alone and is not one of the
// groups in Attributes.
const QString QABContactTemplateController::DemoKey = QStringLiteral("isDemo");

CW_REGISTER_SHARED_CLASS(QABContactTemplateController, ContactTemplates, QCKContactRatings, QABPreferencesProtocol);

QABContactTemplateController *QABContactTemplateController::sharedInstance()
{
    static QABContactTemplateController *const shared = new QABContactTemplateController;
    return shared;
}

// The order matters: readFiles falls back on m_allAttributes when no default template is stored,
// so the lists must be filled before it runs.
QABContactTemplateController::QABContactTemplateController(QObject *parent)
    : QObject(parent)
{
    // Both lists grow together, so one index gives a group's key and its label; index 1 is
    // withPrefix and "Prefix".
    for (const auto &[key, label] : Attributes) {
        m_allAttributes.append(QString::fromLatin1(key));
        m_allLocalizedAttributes.append(cw7(QString::fromLatin1(label)));
    }
    readFiles();
    makeSampleContact();
}

QABContactTemplateController::~QABContactTemplateController()
{
    delete prefView;
    if (examplePerson)
        examplePerson->removeURLs();
}

// Replaces everything held in memory by what the files contain. An entry of the wrong type is
// logged and skipped on its own, so one bad entry does not cost the others.
void QABContactTemplateController::readFiles()
{
    templateDictionary.clear();
    rateDictionary.clear();
    const QString templatePath = Paths::dataFile(TemplateFile);
    const QVariantMap templates = readStore(templatePath, m_templateFileKept);
    for (auto it = templates.constBegin(); it != templates.constEnd(); ++it) {
        if (const std::optional<QStringList> keys = templateFrom(it.value()))
            templateDictionary.insert(it.key(), *keys);
        else
            Log::line(QStringLiteral("QABContactTemplateController: the template of %@ in %@ is not a list of keys; skipped"),
                      it.key(), templatePath);
    }
    const QString ratingPath = Paths::dataFile(RatingFile);
    const QVariantMap ratings = readStore(ratingPath, m_ratingFileKept);
    for (auto it = ratings.constBegin(); it != ratings.constEnd(); ++it) {
        if (it.value().metaType().id() == QMetaType::QString)
            rateDictionary.insert(it.key(), Strings::leadingInteger(it.value().toString()));
        else
            Log::line(QStringLiteral("QABContactTemplateController: the rating of %@ in %@ is not a text; skipped"), it.key(),
                      ratingPath);
    }
    // An empty default is a template too: cards then show none of the groups.
    localAttributes = templateDictionary.value(DefaultTemplateKey, m_allAttributes);
}

// Writes the dictionary out whole, so the file then holds what is in memory and nothing else. A
// failure is only logged; the dictionary keeps the change.
void QABContactTemplateController::writeTemplateFile()
{
    const QString path = Paths::dataFile(TemplateFile);
    if (!mayWrite(path, m_templateFileKept))
        return;
    QVariantMap contents;
    for (auto it = templateDictionary.constBegin(); it != templateDictionary.constEnd(); ++it)
        contents.insert(it.key(), plistArray(it.value()));
    const Status written = PropertyList::writeFile(path, contents);
    if (!written)
        Log::line(QStringLiteral("QABContactTemplateController: %@ not written: %@"), path, written.error());
}

void QABContactTemplateController::writeRatingFile()
{
    const QString path = Paths::dataFile(RatingFile);
    if (!mayWrite(path, m_ratingFileKept))
        return;
    QVariantMap contents;
    // Ratings are written as text, 4 as "4", because readFiles skips a rating that is not a text.
    for (auto it = rateDictionary.constBegin(); it != rateDictionary.constEnd(); ++it)
        contents.insert(it.key(), QString::number(it.value()));
    const Status written = PropertyList::writeFile(path, contents);
    if (!written)
        Log::line(QStringLiteral("QABContactTemplateController: %@ not written: %@"), path, written.error());
}

// A contact's own template wins even when it is empty; only a contact without one gets the
// default. That default is localAttributes, so a choice made in the pane counts here before it is
// saved.
QStringList QABContactTemplateController::attributesForContactId(const QString &uniqueId)
{
    const auto own = templateDictionary.constFind(uniqueId);
    return own != templateDictionary.constEnd() && uniqueId != DefaultTemplateKey ? own.value() : localAttributes;
}

void QABContactTemplateController::setAttributesForContactId(const QStringList &attributes, const QString &uniqueId)
{
    // The default template is not set by this route: it belongs to localAttributes and enters the
    // dictionary in savePreferences.
    if (uniqueId.isEmpty() || uniqueId == DefaultTemplateKey)
        return;
    templateDictionary.insert(uniqueId, attributes);
    writeTemplateFile();
}

// A contact without a stored rating counts as 0.
int QABContactTemplateController::ratingForContactId(const QString &uniqueId) const
{
    return rateDictionary.value(uniqueId, 0);
}

int QABContactTemplateController::ratingForContactId(const QString &uniqueId)
{
    // as_const selects the const overload above. A plain call would pick this very method again
    // and never end.
    return std::as_const(*this).ratingForContactId(uniqueId);
}

// Stores the rating as given, with no check of its range; a rating of 0 is kept as an entry and
// not removed. An empty id is ignored.
void QABContactTemplateController::setRatingForContactId(int rating, const QString &uniqueId)
{
    if (uniqueId.isEmpty())
        return;
    rateDictionary.insert(uniqueId, rating);
    writeRatingFile();
}

// Reads both files again, which also discards a default template chosen in the pane but not saved.
// The table follows at once; the preview is redrawn when the pane is next asked for.
void QABContactTemplateController::suicideReload()
{
    readFiles();
    if (m_tableModel)
        m_tableModel->reloadData();
}

ContactTemplates::PersonComparison QABContactTemplateController::ratingComparison()
{
    return &QCKPersonCompareRating;
}

// Builds the pane once; prefView marks it as done. The preview stays undrawn until
// preferencesClientView is called.
void QABContactTemplateController::setupPreferences()
{
    if (prefView)
        return;
    const Template outlets = Template::load();
    prefView = outlets.prefView;
    templateTableView = outlets.templateTableView;
    webPreview = outlets.webPreview;
    m_tableModel = new TemplateAttributeModel(this, this);
    templateTableView->setModel(m_tableModel);
    // The button pointers are copied into the handlers because `outlets` is a local that is gone
    // when a click arrives.
    connect(outlets.allButton, &QPushButton::clicked, this, [this, button = outlets.allButton] { allActivated(button); });
    connect(outlets.noneButton, &QPushButton::clicked, this, [this, button = outlets.noneButton] { noneActivated(button); });

    prefIconbarItem = QPKIconbarPrefItem(cw7(QStringLiteral("Template")));
    prefIconbarItem.setCategoryName(cw7(QStringLiteral("Contacts")));
    prefIconbarItem.setTitle(cw7(QStringLiteral("Template")));
    prefIconbarItem.setImage(QIcon::fromTheme(QStringLiteral("x-office-address-book"),
                                              QIcon(QStringLiteral(":/ContactTemplate/TemplatePrefs.png"))));
}

void QABContactTemplateController::loadPreferences()
{
}

// The step that makes the pane's choice permanent. Storing comes first, then the open contact
// windows and the card are shown again with the new template.
void QABContactTemplateController::savePreferences()
{
    templateDictionary.insert(DefaultTemplateKey, localAttributes);
    writeTemplateFile();
    writeRatingFile();
    if (auto *windows = ClassRegistry::find<ContactWindowManager>(ClassName::QABContactWindowController))
        windows->reloadWebViewForAllContacts();
    if (auto *contacts = ClassRegistry::find<ContactModeController>(ClassName::QABAddressBookController)) {
        if (ContactWebViewController *card = contacts->webViewController()) {
            if (const QCKPersonPtr owner = card->owner()) {
                // The owner's URLs are removed before the card displays it again, in the same
                // order as reloadPreview uses for the sample contact.
                owner->removeURLs();
                card->displayOwnerIfNecessary(owner);
            }
        }
    }
}

// Selects all groups in the pane, just like the All button. Nothing is stored until
// savePreferences.
void QABContactTemplateController::defaultsActivated(QObject *)
{
    setDefaultAttributes(m_allAttributes);
}

// Redraws the preview each time the pane is asked for. Before setupPreferences there is no preview
// to draw and the result is null.
QWidget *QABContactTemplateController::preferencesClientView()
{
    reloadPreview();
    return prefView;
}

QPKIconbarPrefItem QABContactTemplateController::iconbarPrefItem() const
{
    return prefIconbarItem;
}

void QABContactTemplateController::allActivated(QObject *)
{
    setDefaultAttributes(m_allAttributes);
}

void QABContactTemplateController::noneActivated(QObject *)
{
    // An empty list is a real choice, not a missing one: cards then show none of the groups.
    setDefaultAttributes({});
}

// Switches one group of the default template on or off. Rows index m_allAttributes, and a row
// outside it, such as -1 for no row, is ignored.
void QABContactTemplateController::selectTemplateAttribute(int row)
{
    if (row < 0 || row >= m_allAttributes.size())
        return;
    QStringList attributes = localAttributes;
    const QString &key = m_allAttributes.at(row);
    // With withPrefix in the list, row 1 takes it out, including any repeats that came from the
    // file; the next call puts it back at the end. The list thus keeps the order of choosing, not
    // that of Attributes.
    if (attributes.contains(key))
        attributes.removeAll(key);
    else
        attributes.append(key);
    setDefaultAttributes(attributes);
}

// The pane's changes all pass through here, so that table and preview keep step with
// localAttributes. It works before the pane exists as well, when there is nothing to redraw.
void QABContactTemplateController::setDefaultAttributes(const QStringList &attributes)
{
    localAttributes = attributes;
    if (m_tableModel)
        m_tableModel->reloadData();
    reloadPreview();
}

void QABContactTemplateController::reloadPreview()
{
    if (!webPreview || !examplePerson)
        return;
    // Three steps in a fixed order: drop the sample's earlier URLs, make its page from the current
    // choice, then show the file just made.
    examplePerson->removeURLs();
    // DemoKey joins a temporary list only, so it gets into neither localAttributes nor the saved
    // template.
    examplePerson->createHtmlDisplayStringWithSharingWithReadOnlyWithProperties(false, true, localAttributes + QStringList{DemoKey});
    webPreview->showFile(examplePerson->personURLTrashed().toLocalFile());
}

// Builds the contact of the preview in memory, with a value for each kind of field, so that
// switching a group on or off has something to show.
void QABContactTemplateController::makeSampleContact()
{
    examplePerson = QCKPerson::create();
    QCKPerson &person = *examplePerson;
    // Each of these fields gets its own localized name as its value, so the preview labels itself:
    // the first name reads as the word for "first name".
    for (const QString *property :
         {&kABFirstNameProperty, &kABLastNameProperty, &kABMiddleNameProperty, &kABTitleProperty, &kABSuffixProperty,
          &kABMaidenNameProperty, &kABJobTitleProperty, &kABFirstNamePhoneticProperty, &kABMiddleNamePhoneticProperty,
          &kABLastNamePhoneticProperty, &kABDepartmentProperty, &kABOrganizationProperty, &kQCKUnitTwoProperty,
          &kQCKUnitThreeProperty})
        person.setValueForProperty(QCKLocalizedPropertyOrLabel(*property), *property);
    person.setValueForProperty(sampleDay(QStringLiteral("19840105")), kABBirthdayProperty);
    person.setValueForProperty(QStringLiteral("http://www.example.com/"), kABHomePageProperty);
    person.setValueForProperty(
        QVariant::fromValue(multiValue({{QStringLiteral("number #1"), kABPhoneWorkLabel}, {QStringLiteral("number #2"), kABPhoneMobileLabel}})),
        kABPhoneProperty);
    person.setValueForProperty(
        QVariant::fromValue(multiValue({{QStringLiteral("email #1"), kABEmailWorkLabel}, {QStringLiteral("email #2"), kABEmailHomeLabel}})),
        kABEmailProperty);
    person.setValueForProperty(
        QVariant::fromValue(multiValue({{QStringLiteral("my friend"), kABFriendLabel}, {QStringLiteral("my assistant"), kABAssistantLabel}})),
        kABRelatedNamesProperty);
    person.setValueForProperty(QVariant::fromValue(multiValue({{sampleDay(QStringLiteral("20040105")), kABAnniversaryLabel}})),
                               kABOtherDatesProperty);
    person.setValueForProperty(QVariant::fromValue(multiValue({{QStringLiteral("my.screen.name"), kABOtherLabel}})),
                               kABAIMInstantProperty);
    // Unlike a phone number or an email, which is one text, an address is a map of its parts and
    // goes into the multi-value as a single entry.
    const QVariantMap address = {{kABAddressStreetKey, QStringLiteral("Street")},   {kABAddressZIPKey, QStringLiteral("ZIP Code")},
                                 {kABAddressCityKey, QStringLiteral("City")},       {kABAddressStateKey, QStringLiteral("State")},
                                 {kABAddressCountryKey, QStringLiteral("Country")}, {kABAddressCountryCodeKey, QStringLiteral("us")}};
    person.setValueForProperty(QVariant::fromValue(multiValue({{address, kABAddressWorkLabel}})), kABAddressProperty);
}

// Orders by rating, lowest first, then by id, so that contacts with equal ratings keep a stable
// order. Ratings 2 and 5 give -1; two contacts rated 3 are ordered by comparing their ids, and 0
// means equal ids. Unrated contacts count as 0.
int QCKPersonCompareRating(const QCKPerson &a, const QCKPerson &b)
{
    const QABContactTemplateController *ratings = QABContactTemplateController::sharedInstance();
    const QString idA = a.uniqueId();
    const QString idB = b.uniqueId();
    const int ratingA = ratings->ratingForContactId(idA);
    const int ratingB = ratings->ratingForContactId(idB);
    // Only the sign of the result has a meaning: this branch gives -1 or 1, while the id
    // comparison below may give other numbers.
    if (ratingA != ratingB)
        return ratingA < ratingB ? -1 : 1;
    return idA.compare(idB);
}
