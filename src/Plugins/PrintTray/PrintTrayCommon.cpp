/*
 * Gives both trays their texts, icons, sidebar node and yes-or-no settings. Images are looked up
 * by class name, which works because the plug-in's class names are tied to its resource folder
 * during static initialisation. A tray's node is a dictionary built once by makeTrayNode();
 * afterwards setNodeNumber() replaces its count in place. Settings and the main window are looked
 * up at each call, so a change takes effect at the next one.
 */
#include "Plugins/PrintTray/PrintTrayCommon.h"

#include "Contracts/ClassNames.h"
#include "Contracts/Shell.h"
#include "Contracts/SourceProviders.h"
#include "QuillFoundationKit/QFKImage.h"
#include "QuillFoundationKit/QFKNode.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Strings.h"
#include "Widgets/QABMainWindow.h"

#include <QPixmap>

namespace PrintTray {

namespace {

// The plug-in's images, found by the name of any of its classes.
const bool bundlesRegistered = [] {
    // Initialising the constant runs this loop, so the names are registered without an explicit
    // set-up call.
    for (const char *className : {ClassName::QABPDController, ClassName::QABPDTaskController, ClassName::QABPDPrefController})
        QFK::registerBundleForClass(QLatin1String(className), QStringLiteral(":/PrintTray"));
    return true;
}();

} // namespace

QString pdString(const char *key)
{
    return Strings::localized("PDStrings", QString::fromUtf8(key));
}

QIcon icon(const QString &name, const QString &themeName)
{
    const QIcon bundled(QPixmap::fromImage(QFK::imageNamedInBundleForClass(name, QLatin1String(ClassName::QABPDController))));
    // The bundled image is the fallback, so a theme without the named icon still yields the
    // plug-in's own.
    return themeName.isEmpty() ? bundled : QIcon::fromTheme(themeName, bundled);
}

QIcon imageFromBundleOf(const QString &name, const char *ownerClass)
{
    const QImage owned = QFK::imageNamedInBundleForClass(name, QLatin1String(ownerClass));
    return owned.isNull() ? icon(name) : QIcon(QPixmap::fromImage(owned));
}

QFKNodePtr makeTrayNode(const char *controller, QObject *model)
{
    QVariantMap data{
        {QLatin1String(SourceNodeKey::Name), pdString("Print Tray")},
        {QLatin1String(SourceNodeKey::Number), QString()},
        {QLatin1String(SourceNodeKey::Image), icon(QStringLiteral("PrintTrayPlugin.tiff"), QStringLiteral("document-print"))},
        {QLatin1String(SourceNodeKey::Tooltip), pdString("Print Tray")},
        {QLatin1String(SourceNodeKey::Controller), QLatin1String(controller)},
        {QLatin1String(SourceNodeKey::Search), QString()},
    };
    // Without a model the key is left out altogether and not stored as null.
    if (model)
        data.insert(QLatin1String(SourceNodeKey::Model), QVariant::fromValue(model));
    return std::make_shared<QFKNode>(data);
}

void setNodeNumber(const QFKNodePtr &node, int count)
{
    // Stored as text, which the tray controller reads back with toInt(); the initial empty string
    // therefore counts as 0.
    node->nodeData().insert(QLatin1String(SourceNodeKey::Number), QString::number(count));
}

bool keepsTrays()
{
    return UserDefaults::standardUserDefaults()->boolForKey(QStringLiteral("CleanPrintTray"));
}

bool printsOnDrop()
{
    return UserDefaults::standardUserDefaults()->boolForKey(QStringLiteral("PrintNowWithPrintTray"));
}

QMainWindow *mainWindow()
{
    auto *shell = ClassRegistry::find<MainWindowController>(ClassName::QABController);
    return shell ? shell->mainWindow() : nullptr;
}

} // namespace PrintTray
