// A plug-in whose class becomes reachable by name once the library is loaded.
#include "Platform/ClassRegistry.h"

#include <QObject>

class SamplePluginController : public QObject
{
    Q_OBJECT

public:
    static SamplePluginController *sharedInstance()
    {
        static auto *instance = new SamplePluginController;
        return instance;
    }
    Q_INVOKABLE QString greeting() const { return QStringLiteral("hello from the plug-in"); }
};

CW_REGISTER_SHARED_CLASS(SamplePluginController);

#include "SamplePlugin.moc"
