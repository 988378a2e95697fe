// A plug-in whose class becomes reachable by name once the library is loaded.
#include "Platform/ClassRegistry.h"
#include "SampleGreeter.h"

#include <QObject>

class SamplePluginController : public QObject, public Greeter
{
    Q_OBJECT

public:
    static SamplePluginController *sharedInstance()
    {
        static auto *instance = new SamplePluginController;
        return instance;
    }
    QString greeting() const override { return QStringLiteral("hello from the plug-in"); }
};

CW_REGISTER_SHARED_CLASS(SamplePluginController, Greeter);

#include "SamplePlugin.moc"
