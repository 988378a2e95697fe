/*
 * Keeps the text size and stripe settings of the contact and task tables and passes them to the
 * tables' owners, which it looks up by class name. Settings travel two ways to apply:
 * applyAppearance reads them from the user defaults, savePreferences takes them from the controls
 * after storing them. The controls' handlers change no table; they raise m_hasBeenChanged, without
 * which savePreferences does nothing. setupPreferences has to build the pane before the controls
 * can be loaded, reset or saved, while applyAppearance works without it.
 */
#include "Modules/Appearance/QABAppearanceController.h"

#include "Contracts/ClassNames.h"
#include "Contracts/Contacts.h"
#include "Contracts/Tasks.h"
#include "Modules/Appearance/AppearanceColors.h"
#include "Modules/Appearance/ColorWell.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Strings.h"
#include "Platform/UserDefaults.h"
#include "Platform/StringTables.h"

#include <QCheckBox>
#include <QComboBox>
#include <QIcon>
#include <QMutex>
#include <QMutexLocker>

CW_REGISTER_SHARED_CLASS(QABAppearanceController, AppearanceService, ApplicationLifecycle, QABPreferencesProtocol);

const QString QABAppearanceController::AppearanceIndexKey = QStringLiteral("AppearanceIndex");
const QString QABAppearanceController::ContactFontSizeIndexKey = QStringLiteral("ContactFontSizeIndex");
const QString QABAppearanceController::TaskFontSizeIndexKey = QStringLiteral("TaskFontSizeIndex");
const QString QABAppearanceController::ContactAlternateRowButtonStateKey = QStringLiteral("ContactAlternateRowButtonState");
const QString QABAppearanceController::TaskAlternateRowButtonStateKey = QStringLiteral("TaskAlternateRowButtonState");
const QString QABAppearanceController::ContactAlternateRowColorKey = QStringLiteral("ContactAlternateRowColor");
const QString QABAppearanceController::TaskAlternateRowColorKey = QStringLiteral("TaskAlternateRowColor");

namespace {

UserDefaults *defaults()
{
    return UserDefaults::standardUserDefaults();
}

// What the tables are told: stripe colours (white without stripes) and size texts.
struct Look
{
    QColor contactColor;
    QColor taskColor;
    // The size is the pop-up's index as text: "0" is small, "1" medium, "2" large.
    QString contactSize;
    QString taskSize;
};

// The registered owner of that name, or null when the lookup finds none; apply tests each result
// and passes over an absent owner.
ContactTableAppearance *contactTable(const char *name)
{
    return ClassRegistry::find<ContactTableAppearance>(name);
}

TaskTableAppearance *taskTable(const char *name)
{
    return ClassRegistry::find<TaskTableAppearance>(name);
}

// The owners in their order. The iPod task table is told at the start only.
void apply(const Look &look, bool atStart)
{
    using namespace ClassName;
    // Colours go out first, then sizes. The two rounds visit the owners in different orders, so
    // they cannot simply be merged into one call per owner without changing the sequence.
    if (auto *table = contactTable(QABAddressBookController))
        table->setColorForContactTableView(look.contactColor);
    if (auto *table = contactTable(QABRDVController))
        table->setColorForContactTableView(look.contactColor);
    if (auto *table = contactTable(QABIpodContactController))
        table->setColorForContactTableView(look.contactColor);
    if (auto *table = contactTable(QABPJController))
        table->setColorForContactTableView(look.contactColor);
    if (auto *table = taskTable(QABTaskForContactController))
        table->setColorForTaskTableView(look.taskColor);
    if (auto *table = taskTable(QABTaskLocalController))
        table->setColorForTaskTableView(look.taskColor);
    // Left out after a save, so a colour or size changed in the pane reaches this table at the
    // next applyAppearance.
    if (atStart)
        if (auto *table = taskTable(QABIpodTaskController))
            table->setColorForTaskTableView(look.taskColor);
    if (auto *table = taskTable(QABTaskLocalController))
        table->setRowSizeForTaskTableView(look.taskSize);
    if (atStart)
        if (auto *table = taskTable(QABIpodTaskController))
            table->setRowSizeForTaskTableView(look.taskSize);
    if (auto *table = contactTable(QABRDVController))
        table->setRowSizeForContactTableView(look.contactSize);
    if (auto *table = contactTable(QABPJController))
        table->setRowSizeForContactTableView(look.contactSize);
    if (auto *table = contactTable(QABIpodContactController))
        table->setRowSizeForContactTableView(look.contactSize);
    if (auto *table = contactTable(QABAddressBookController))
        table->setRowSizeForContactTableView(look.contactSize);
    if (auto *table = taskTable(QABTaskForContactController))
        table->setRowSizeForTaskTableView(look.taskSize);
}

// The stored colour when stripes are stored on, else white.
QColor storedStripeColor(const QString &stateKey, const QString &colorKey)
{
    // The state is read as text, as it always was: a missing key counts as off.
    if (Strings::leadingInteger(defaults()->stringForKey(stateKey)) == 0)
        return Qt::white;
    // Reached only with stripes on, so an unreadable colour is not logged from here while the
    // stripes are off.
    return AppearanceColors::colorFromStoredForm(defaults()->objectForKey(colorKey), colorKey).toColor();
}

// The counterpart of storedStripeColor for a save: it reads the controls instead of the defaults.
// The well keeps its own colour while the box is off; only the tables are told white.
QColor shownStripeColor(const QCheckBox *stripes, const ColorWell *well)
{
    return stripes->isChecked() ? well->color() : QColor(Qt::white);
}

} // namespace

QABAppearanceController *QABAppearanceController::sharedInstance()
{
    static QRecursiveMutex mutex;
    static QABAppearanceController *instance = nullptr;
    // Held over both the test and the creation, so that two threads making the first call at once
    // cannot create two controllers.
    QMutexLocker lock(&mutex);
    if (!instance)
        instance = new QABAppearanceController; // never destroyed
    return instance;
}

void QABAppearanceController::setupPreferences()
{
    // The pane is built and connected once. A second call skips this block and only renews the
    // icon bar item, so no handler gets connected twice.
    if (!m_pane.prefView) {
        m_pane.load();
        const auto changed = [this](QObject *sender) { outletHasBeenActivated(sender); };
        // The activated and clicked signals come from the user's actions and not from
        // setCurrentIndex or setChecked. Filling the controls in code therefore does not run these
        // handlers, and the methods that do so call what they need themselves.
        connect(m_pane.contactFontSizePopupButton, &QComboBox::activated, this,
                [this, changed] { changed(m_pane.contactFontSizePopupButton); });
        connect(m_pane.taskFontSizePopupButton, &QComboBox::activated, this,
                [this, changed] { changed(m_pane.taskFontSizePopupButton); });
        connect(m_pane.contactAlternateRowColor, &ColorWell::colorChosen, this,
                [this, changed] { changed(m_pane.contactAlternateRowColor); });
        connect(m_pane.taskAlternateRowColor, &ColorWell::colorChosen, this,
                [this, changed] { changed(m_pane.taskAlternateRowColor); });
        connect(m_pane.contactAlternateRowButton, &QCheckBox::clicked, this,
                [this] { contactAlternateRowButtonActivated(m_pane.contactAlternateRowButton); });
        connect(m_pane.taskAlternateRowButton, &QCheckBox::clicked, this,
                [this] { taskAlternateRowButtonActivated(m_pane.taskAlternateRowButton); });
        // Comes after load because both of its branches return at once without a view, which would
        // leave the controls unfilled.
        awakeFromNib();
    }
    m_prefIconbarItem = QPKIconbarPrefItem(cw7Text("Appearance"));
    m_prefIconbarItem.setTitle(cw7Text("Appearance"));
    m_prefIconbarItem.setCategoryName(cw7Text("Interface"));
    m_prefIconbarItem.setImage(QIcon::fromTheme(QStringLiteral("preferences-desktop-theme"),
                                                QIcon(QStringLiteral(":/Cardwell/Appearance.png"))));
}

// Gives the new controls their first content. Without a value under AppearanceIndexKey the
// defaults are shown, otherwise the stored settings. Both ways leave m_hasBeenChanged set, so the
// next save writes what is shown.
void QABAppearanceController::awakeFromNib()
{
    if (!defaults()->objectForKey(AppearanceIndexKey).isValid())
        defaultsActivated(nullptr);
    else
        loadPreferences();
}

void QABAppearanceController::loadPreferences()
{
    if (!m_pane.prefView)
        return;
    m_pane.contactFontSizePopupButton->setCurrentIndex(int(defaults()->integerForKey(ContactFontSizeIndexKey)));
    m_pane.taskFontSizePopupButton->setCurrentIndex(int(defaults()->integerForKey(TaskFontSizeIndexKey)));
    // Any number but 0 counts as on, the same rule as in storedStripeColor.
    m_pane.contactAlternateRowButton->setChecked(defaults()->integerForKey(ContactAlternateRowButtonStateKey) != 0);
    m_pane.taskAlternateRowButton->setChecked(defaults()->integerForKey(TaskAlternateRowButtonStateKey) != 0);
    // Called by hand since setChecked sends no clicked signal; without this a well could stay
    // enabled beside an unchecked box. The calls also raise m_hasBeenChanged, so a load alone is
    // enough to make the next save store and apply.
    contactAlternateRowButtonActivated(m_pane.contactAlternateRowButton);
    taskAlternateRowButtonActivated(m_pane.taskAlternateRowButton);
    // Set as parts rather than as a QColor, so that saving an untouched colour writes the same six
    // decimals again: "0.500000" stays "0.500000".
    m_pane.contactAlternateRowColor->setRgba(AppearanceColors::colorFromStoredForm(
        defaults()->objectForKey(ContactAlternateRowColorKey), ContactAlternateRowColorKey));
    m_pane.taskAlternateRowColor->setRgba(AppearanceColors::colorFromStoredForm(
        defaults()->objectForKey(TaskAlternateRowColorKey), TaskAlternateRowColorKey));
}

// The sender is not used; awakeFromNib passes null.
void QABAppearanceController::defaultsActivated(QObject *)
{
    if (!m_pane.prefView)
        return;
    m_pane.contactFontSizePopupButton->setCurrentIndex(0);
    m_pane.taskFontSizePopupButton->setCurrentIndex(0);
    m_pane.contactAlternateRowButton->setChecked(true);
    m_pane.taskAlternateRowButton->setChecked(true);
    // The stripes were switched on in code, which runs no click handler, so the wells are enabled
    // here directly.
    m_pane.contactAlternateRowColor->setEnabled(true);
    m_pane.taskAlternateRowColor->setEnabled(true);
    m_pane.contactAlternateRowColor->setRgba(AppearanceColors::defaultColor());
    m_pane.taskAlternateRowColor->setRgba(AppearanceColors::defaultColor());
    m_hasBeenChanged = true;
}

void QABAppearanceController::savePreferences()
{
    if (!m_hasBeenChanged || !m_pane.prefView)
        return;
    // Stored first, then applied. The colours and sizes applied come from the same controls, so
    // tables and defaults agree, and the flag is cleared last to make a repeated save do nothing.
    storeSettings();
    apply({shownStripeColor(m_pane.contactAlternateRowButton, m_pane.contactAlternateRowColor),
           shownStripeColor(m_pane.taskAlternateRowButton, m_pane.taskAlternateRowColor),
           QString::number(m_pane.contactFontSizePopupButton->currentIndex()),
           QString::number(m_pane.taskFontSizePopupButton->currentIndex())},
          false);
    m_hasBeenChanged = false;
}

void QABAppearanceController::storeSettings()
{
    defaults()->setIntegerForKey(m_pane.contactFontSizePopupButton->currentIndex(), ContactFontSizeIndexKey);
    defaults()->setIntegerForKey(m_pane.taskFontSizePopupButton->currentIndex(), TaskFontSizeIndexKey);
    defaults()->setIntegerForKey(m_pane.contactAlternateRowButton->isChecked() ? 1 : 0, ContactAlternateRowButtonStateKey);
    defaults()->setIntegerForKey(m_pane.taskAlternateRowButton->isChecked() ? 1 : 0, TaskAlternateRowButtonStateKey);
    // The well's colour is stored even with the stripes off, so it is there again when the user
    // turns them back on.
    defaults()->setObjectForKey(AppearanceColors::storedForm(m_pane.contactAlternateRowColor->rgba()),
                                ContactAlternateRowColorKey);
    defaults()->setObjectForKey(AppearanceColors::storedForm(m_pane.taskAlternateRowColor->rgba()),
                                TaskAlternateRowColorKey);
}

// Needs no pane, since it reads the defaults alone. Passing true includes the iPod task table,
// which a save leaves out.
void QABAppearanceController::applyAppearance()
{
    apply({storedStripeColor(ContactAlternateRowButtonStateKey, ContactAlternateRowColorKey),
           storedStripeColor(TaskAlternateRowButtonStateKey, TaskAlternateRowColorKey),
           defaults()->stringForKey(ContactFontSizeIndexKey), defaults()->stringForKey(TaskFontSizeIndexKey)},
          true);
}

void QABAppearanceController::contactAlternateRowButtonActivated(QObject *)
{
    // Takes the state from the box itself and ignores the sender, so it serves a click and
    // loadPreferences alike.
    m_pane.contactAlternateRowColor->setEnabled(m_pane.contactAlternateRowButton->isChecked());
    m_hasBeenChanged = true;
}

void QABAppearanceController::taskAlternateRowButtonActivated(QObject *)
{
    m_pane.taskAlternateRowColor->setEnabled(m_pane.taskAlternateRowButton->isChecked());
    m_hasBeenChanged = true;
}

// Only notes the change; the new size or colour reaches the defaults and the tables with
// savePreferences.
void QABAppearanceController::outletHasBeenActivated(QObject *)
{
    m_hasBeenChanged = true;
}
