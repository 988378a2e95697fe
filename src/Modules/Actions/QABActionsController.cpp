/*
 * Connects the pop-ups of the Actions pane with the stored settings. The view is built on first
 * demand, wired up and filled from the settings. A field pop-up stores a pick at once, while the
 * three double-click pop-ups wait for savePreferences. m_standIns holds the pop-ups that show
 * their first item in place of a stored index they do not have; saving skips these, so the stored
 * value survives until the user chooses.
 */
#include "Modules/Actions/QABActionsController.h"

#include "Contracts/ClassNames.h"
#include "Contracts/Contacts.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Strings.h"
#include "Platform/UserDefaults.h"
#include "Platform/StringTables.h"

#include <QComboBox>
#include <QIcon>

CW_REGISTER_SHARED_CLASS(QABActionsController, QABPreferencesProtocol);

const QString QABActionsController::ContactDoubleActionKey = QStringLiteral("ContactDoubleActionIndex");
const QString QABActionsController::TaskDoubleActionKey = QStringLiteral("TaskDoubleActionIndex");
const QString QABActionsController::CommunicationDoubleActionKey = QStringLiteral("CommunicationDoubleActionIndex");
const QString QABActionsController::PhoneActionKey = QStringLiteral("PhoneActionIndex");
const QString QABActionsController::MailActionKey = QStringLiteral("MailActionIndex");
const QString QABActionsController::AddressActionKey = QStringLiteral("AddressActionIndex");
const QString QABActionsController::AIMActionKey = QStringLiteral("AIMActionIndex");
const QString QABActionsController::ChatActionKey = QStringLiteral("ChatActionIndex");
const QString QABActionsController::URLActionKey = QStringLiteral("URLActionIndex");
const QString QABActionsController::DateActionKey = QStringLiteral("DateActionIndex");

namespace {

UserDefaults *defaults()
{
    return UserDefaults::standardUserDefaults();
}

void store(const QComboBox *button, const QString &key)
{
    defaults()->setIntegerForKey(button->currentIndex(), key);
}

} // namespace

// C++ itself guards the creation of a local static, so no lock is needed here.
QABActionsController *QABActionsController::sharedInstance()
{
    static QABActionsController *const instance = new QABActionsController; // never destroyed
    return instance;
}

QABActionsController::QABActionsController() = default;

QABActionsController::~QABActionsController()
{
    // A view that has been given a parent is deleted by that parent; only one still without
    // belongs to this object.
    if (actionsView && !actionsView->parent())
        delete actionsView;
}

void QABActionsController::setupPreferences()
{
    // Builds the view right away. This also loads the settings, so the contact double click takes
    // effect before the pane is ever opened.
    preferencesClientView();
    prefIconbarItem = QPKIconbarPrefItem(cw7Text("Actions"));
    prefIconbarItem.setTitle(cw7Text("Actions"));
    prefIconbarItem.setCategoryName(cw7Text("General"));
    prefIconbarItem.setImage(QIcon::fromTheme(QStringLiteral("system-run"), QIcon(QStringLiteral(":/Actions/Actions.png"))));
}

QWidget *QABActionsController::preferencesClientView()
{
    if (!actionsView) {
        m_outlets = Actions::load();
        // Must be set before awakeFromNib, because loadPreferences returns at once while there is
        // no view.
        actionsView = m_outlets.actionsView;
        awakeFromNib();
    }
    return actionsView;
}

void QABActionsController::awakeFromNib()
{
    // Pairs each field pop-up with the handler that knows its settings key.
    const std::pair<QComboBox *, void (QABActionsController::*)(QComboBox *)> fieldActions[] = {
        {m_outlets.phoneActionPopUpButton, &QABActionsController::phoneActivated},
        {m_outlets.emailActionPopUpButton, &QABActionsController::emailActivated},
        {m_outlets.aimActionPopUpButton, &QABActionsController::aimActivated},
        {m_outlets.chatActionPopUpButton, &QABActionsController::chatActivated},
        {m_outlets.addressActionPopUpButton, &QABActionsController::addressActivated},
        {m_outlets.webActionPopUpButton, &QABActionsController::webActivated},
        {m_outlets.dateActionPopUpButton, &QABActionsController::dateActivated},
    };
    // activated comes only from a choice by the user, not from setCurrentIndex, so filling the
    // pop-ups does not write the settings back. The captures are spelled out because lambdas could
    // not capture structured bindings before C++20.
    for (const auto &[button, action] : fieldActions)
        connect(button, &QComboBox::activated, this, [this, button = button, action = action] { (this->*action)(button); });
    for (QComboBox *button : {m_outlets.doubleClickActionPopupButton, m_outlets.doubleClickTaskActionPopupButton,
                              m_outlets.doubleClickComActionPopupButton})
        connect(button, &QComboBox::activated, this, [this, button] { m_standIns.remove(button); });
    loadPreferences();
}

// The one list of pop-ups with their keys, which loading and restoring the defaults both walk
// through. A new pop-up missing here would get neither.
QList<std::pair<QComboBox *, QString>> QABActionsController::popUps() const
{
    return {
        {m_outlets.doubleClickActionPopupButton, ContactDoubleActionKey},
        {m_outlets.phoneActionPopUpButton, PhoneActionKey},
        {m_outlets.emailActionPopUpButton, MailActionKey},
        {m_outlets.addressActionPopUpButton, AddressActionKey},
        {m_outlets.chatActionPopUpButton, ChatActionKey},
        {m_outlets.aimActionPopUpButton, AIMActionKey},
        {m_outlets.webActionPopUpButton, URLActionKey},
        {m_outlets.dateActionPopUpButton, DateActionKey},
        {m_outlets.doubleClickTaskActionPopupButton, TaskDoubleActionKey},
        {m_outlets.doubleClickComActionPopupButton, CommunicationDoubleActionKey},
    };
}

// Index 0 edits the contact and any other value opens a window, so 1 and the older 2 act alike.
// Without a registered contact controller nothing happens.
void QABActionsController::applyContactDoubleAction(qint64 index)
{
    using DoubleAction = ContactModeController::DoubleAction;
    if (auto *contacts = ClassRegistry::find<ContactModeController>(ClassName::QABAddressBookController))
        contacts->setDoubleAction(index == 0 ? DoubleAction::Edit : DoubleAction::OpenInSeparateWindow);
}

void QABActionsController::loadPreferences()
{
    if (!actionsView)
        return;
    // Everything is read afresh, so double-click picks not yet saved are lost.
    m_standIns.clear();
    for (const auto &[button, key] : popUps()) {
        const qint64 stored = defaults()->integerForKey(key); // missing: 0
        // An index the pop-up does not have shows its first item; the stored value stays
        // until the user chooses.
        const bool known = stored >= 0 && stored < button->count();
        button->setCurrentIndex(known ? int(stored) : 0);
        if (!known)
            m_standIns.insert(button);
        // Passes on the stored value, not the index shown.
        if (button == m_outlets.doubleClickActionPopupButton)
            applyContactDoubleAction(stored);
    }
}

void QABActionsController::savePreferences()
{
    if (!actionsView)
        return;
    storeChosen(m_outlets.doubleClickActionPopupButton, ContactDoubleActionKey);
    applyContactDoubleAction(defaults()->integerForKey(ContactDoubleActionKey));
    storeChosen(m_outlets.doubleClickTaskActionPopupButton, TaskDoubleActionKey);
    storeChosen(m_outlets.doubleClickComActionPopupButton, CommunicationDoubleActionKey);
}

void QABActionsController::storeChosen(QComboBox *button, const QString &key)
{
    if (!m_standIns.contains(button))
        store(button, key);
}

// Sets all pop-ups to their first item. The double-click ones are only shown that way until
// savePreferences stores them.
void QABActionsController::defaultsActivated(QObject *)
{
    if (!actionsView)
        return;
    // Clearing the marks also lets the next save replace an index that was unknown before.
    m_standIns.clear(); // the user chose the defaults
    for (const auto &[button, key] : popUps()) {
        button->setCurrentIndex(0);
        // The field pop-ups store each pick at once, so their defaults are stored at once too.
        if (key != ContactDoubleActionKey && key != TaskDoubleActionKey && key != CommunicationDoubleActionKey)
            store(button, key);
    }
}

// Stores the pick immediately, without waiting for savePreferences, which does not cover the field
// pop-ups.
void QABActionsController::phoneActivated(QComboBox *sender)
{
    store(sender, PhoneActionKey);
}

void QABActionsController::emailActivated(QComboBox *sender)
{
    store(sender, MailActionKey);
}

void QABActionsController::aimActivated(QComboBox *sender)
{
    store(sender, AIMActionKey);
}

void QABActionsController::chatActivated(QComboBox *sender)
{
    store(sender, ChatActionKey);
}

void QABActionsController::addressActivated(QComboBox *sender)
{
    store(sender, AddressActionKey);
}

void QABActionsController::webActivated(QComboBox *sender)
{
    store(sender, URLActionKey);
}

// Like the other field handlers, it writes the index of whichever pop-up it is given. The table in
// awakeFromNib must pair them correctly, or one field's choice would land under another field's
// key.
void QABActionsController::dateActivated(QComboBox *sender)
{
    store(sender, DateActionKey);
}
