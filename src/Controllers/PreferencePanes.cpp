/*
 * Fills the preferences window from a constant table, one row per pane. Each row's class is looked
 * up by name, prepared if its flag says so and added to the window, so the row order is the order
 * of registration. The General pane has no class name and comes from the caller.
 */
#include "Controllers/PreferencePanes.h"

#include "Contracts/ClassNames.h"
#include "Controllers/QABApplication.h"
#include "Kits/QuillPrefKit/QPKPreferenceController.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Log.h"
#include "Platform/Strings.h"
#include "Platform/StringTables.h"

#include <QIcon>
#include <QPixmap>

namespace {

struct PreferencePane
{
    const char *name; // null for the General pane
    bool setup;          // gets setupPreferences before it is registered
    bool defaultToolbar; // its item is in the window's default toolbar
};

// A new pane needs only a row here, at the place where it should be registered. The null name
// belongs to the General pane alone, because a null makes registerAll use its argument instead of
// the registry.
constexpr PreferencePane Panes[] = {
    {nullptr, true, true},
    {ClassName::QABAddressBookController, true, true},
    {ClassName::QABTaskController, true, false},
    {ClassName::QABTaskComboBoxDelegate, true, false},
    {ClassName::QABLabelController, true, false},
    {ClassName::QABActionsController, true, false},
    {ClassName::QABContactTemplateController, true, false},
    {ClassName::QABPDPrefController, true, true},
    {ClassName::QABEnterpriseGroupPrefController, true, false},
    {ClassName::QABReminderController, true, false},
    {ClassName::QABPhoneFormatController, true, false},
    {ClassName::QABIChatScannerController, true, false},
    {ClassName::QABDocumentMergeController, true, false},
    {ClassName::QABAppearanceController, true, true},
    {ClassName::QABRDVController, true, false},
    {ClassName::QABPJController, true, false},
    {ClassName::QABMapController, false, false},
    {ClassName::QABIpodPrefController, true, false},
    {ClassName::QABUpdateController, true, false},
    {ClassName::QABPhoneController, true, false},
    {ClassName::QABMailPreferencesController, true, false},
};

// A class present without the pane interface cannot be shown, and is worth one line.
QABPreferencesProtocol *pane(const char *name)
{
    // Asked first so that an absent class is skipped silently; a null from find() after this means
    // the class lacks the interface, which is logged.
    if (!ClassRegistry::hasClass(QLatin1String(name)))
        return nullptr;
    auto *found = ClassRegistry::find<QABPreferencesProtocol>(name);
    if (!found)
        Log::line(QStringLiteral("QABController: %@ is no preference pane; it is left out"), QString::fromLatin1(name));
    return found;
}

} // namespace

void PreferencePanes::registerAll(QPKPreferenceController *window, QABPreferencesProtocol *general)
{
    // Uses the plain image, not the current application icon, which setApplicationIconImage can
    // replace at run time.
    window->setMainIconImage(QIcon(QPixmap::fromImage(QABApplication::plainApplicationIconImage())));
    for (const PreferencePane &entry : Panes) {
        QABPreferencesProtocol *client = entry.name ? pane(entry.name) : general;
        // Covers a pane that was left out and a null general pointer alike; the remaining rows are
        // still registered.
        if (!client)
            continue;
        if (entry.setup)
            client->setupPreferences();
        window->addPreferenceClientWithDefaultToolbarItem(client, entry.defaultToolbar);
    }
    // Orders the categories, not the panes, so it is independent of the row order in Panes.
    window->setCategoryOrder({cw7Text("Network"), cw7Text("Interface"), cw7Text("Communications"), cw7Text("Tasks"),
                              cw7Text("Contacts"), cw7Text("General")});
}
