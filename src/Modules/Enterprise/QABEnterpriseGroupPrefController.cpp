/*
 * Builds and runs a preferences page with one main check box and four that depend on it. The view
 * is created on first need, and a null copyDataButton is the sign that it does not exist yet.
 * loadPreferences() copies the stored defaults into the boxes and savePreferences() copies them
 * back, both by walking one table of boxes and keys. The main box enables or disables the other
 * four without changing their ticks.
 */
#include "Modules/Enterprise/QABEnterpriseGroupPrefController.h"

#include "Platform/ClassRegistry.h"
#include "Platform/Strings.h"
#include "Platform/UserDefaults.h"

#include <QCheckBox>
#include <QIcon>
#include <QVBoxLayout>

CW_REGISTER_SHARED_CLASS(QABEnterpriseGroupPrefController, QABPreferencesProtocol);

namespace {

// The English text is itself the lookup key, so rewording a label here also changes which
// translation is looked up.
QString cw7(const char *key)
{
    return Strings::localized("CW7Strings", QString::fromLatin1(key));
}

struct Box
{
    QCheckBox *QABEnterpriseGroupPrefController::*button;
    const char *key;
};

// Pairs each check box member with its defaults key. Loading and saving both loop over this table,
// so a further box needs a row here as well as its creation in buildPrefView(); a dependent one
// also belongs in the lists of four there and in copyDataButtonActivated().
const Box Boxes[] = {
    {&QABEnterpriseGroupPrefController::copyDataButton, "AddEnterpriseValues"},
    {&QABEnterpriseGroupPrefController::copyNameButton, "AddEnterpriseName"},
    {&QABEnterpriseGroupPrefController::copyPhonesButton, "AddEnterprisePhones"},
    {&QABEnterpriseGroupPrefController::copyAddressesButton, "AddEnterpriseAddresses"},
    {&QABEnterpriseGroupPrefController::copyURLsButton, "AddEnterpriseURL"},
};

} // namespace

QABEnterpriseGroupPrefController *QABEnterpriseGroupPrefController::sharedInstance()
{
    static QABEnterpriseGroupPrefController *instance = new QABEnterpriseGroupPrefController;
    return instance;
}

QABEnterpriseGroupPrefController::QABEnterpriseGroupPrefController() = default;

QABEnterpriseGroupPrefController::~QABEnterpriseGroupPrefController()
{
    delete prefView; // the window takes the view; until then it is ours
}

void QABEnterpriseGroupPrefController::setupPreferences()
{
    prefIconbarItem = QPKIconbarPrefItem(cw7("Enterprise"));
    prefIconbarItem.setCategoryName(cw7("Contacts"));
    prefIconbarItem.setTitle(cw7("Ent. Group"));
    prefIconbarItem.setImage(QIcon::fromTheme(QStringLiteral("x-office-address-book"),
                                              QIcon(QStringLiteral(":/Enterprise/Enterprise.png"))));
    loadPreferences();
}

// Creates the widgets only; the stored values arrive with loadPreferences(). Callers test
// copyDataButton first, since a second run would replace the view and its boxes.
void QABEnterpriseGroupPrefController::buildPrefView()
{
    prefView = new QWidget;
    prefView->setObjectName(QStringLiteral("EnterprisePref"));
    auto *layout = new QVBoxLayout(prefView);
    copyDataButton = new QCheckBox(cw7("Add the company's values to the cards of its members"), prefView);
    copyNameButton = new QCheckBox(cw7("Company name"), prefView);
    copyPhonesButton = new QCheckBox(cw7("Phone numbers"), prefView);
    copyAddressesButton = new QCheckBox(cw7("Addresses"), prefView);
    copyURLsButton = new QCheckBox(cw7("Web addresses"), prefView);
    layout->addWidget(copyDataButton);
    for (QCheckBox *box : {copyNameButton, copyPhonesButton, copyAddressesButton, copyURLsButton}) {
        auto *row = new QHBoxLayout;
        // The indent shows that these boxes depend on the one above them.
        row->addSpacing(20);
        row->addWidget(box);
        layout->addLayout(row);
    }
    layout->addStretch(1);
    // toggled also fires when code changes the tick, not just on a click, so the dependent boxes
    // follow in both cases.
    connect(copyDataButton, &QCheckBox::toggled, this, [this] { copyDataButtonActivated(copyDataButton); });
}

void QABEnterpriseGroupPrefController::loadPreferences()
{
    if (!copyDataButton)
        buildPrefView();
    const UserDefaults *defaults = UserDefaults::standardUserDefaults();
    for (const Box &box : Boxes)
        (this->*box.button)->setChecked(defaults->boolForKey(QString::fromLatin1(box.key)));
    // Needed because setChecked() emits toggled only on a change. A new box starts unticked, so a
    // stored false sends no signal and the four dependent boxes would stay enabled.
    copyDataButtonActivated(copyDataButton);
}

void QABEnterpriseGroupPrefController::savePreferences()
{
    // If the view was never built there is nothing to take values from, and the stored settings
    // stay as they are.
    if (!copyDataButton)
        return;
    UserDefaults *defaults = UserDefaults::standardUserDefaults();
    // Disabled boxes are written too, so the four choices survive while the main box is off.
    for (const Box &box : Boxes)
        defaults->setBoolForKey((this->*box.button)->isChecked(), QString::fromLatin1(box.key));
}

// Clears only the main box and leaves the ticks of the other four. Nothing is stored until
// savePreferences() runs.
void QABEnterpriseGroupPrefController::defaultsActivated(QObject *)
{
    if (!copyDataButton)
        buildPrefView();
    copyDataButton->setChecked(false);
    // Called directly because a view built just above already has the box unticked, and clearing
    // it again would emit nothing.
    copyDataButtonActivated(copyDataButton);
}

// Ignores its argument and reads the main box itself, so it can be called at any time; before the
// view exists it does nothing.
void QABEnterpriseGroupPrefController::copyDataButtonActivated(QObject *)
{
    const bool on = copyDataButton && copyDataButton->isChecked();
    for (QCheckBox *box : {copyNameButton, copyPhonesButton, copyAddressesButton, copyURLsButton}) {
        if (box)
            box->setEnabled(on);
    }
}

QWidget *QABEnterpriseGroupPrefController::preferencesClientView()
{
    if (!copyDataButton)
        buildPrefView();
    return prefView;
}
