#pragma once

#include "QuietContactMode.h"
#include "QuietTaskList.h"

#include "Contracts/Import.h"
#include "Contracts/Categories.h"
#include "Contracts/Contacts.h"
#include "Contracts/Shell.h"
#include "Contracts/SourceProviders.h"
#include "Contracts/Tasks.h"
#include "Platform/PropertyList.h"

#include <QFileInfo>
#include <QObject>
#include <QStringList>

#include <functional>
#include <utility>

// Stand-ins for the subsystems a backup and a restore call. Every call goes into one journal as
// "Name.operation" or "Name.operation(file name)", so tests check the order across classes.
struct Journal
{
    static QStringList &calls()
    {
        static QStringList list;
        return list;
    }
    // Told each call as it is recorded.
    static std::function<void(const QString &call)> &onRecord()
    {
        static std::function<void(const QString &)> hook;
        return hook;
    }
    static void record(const QString &name, const char *operation, const QString &argument = QString())
    {
        QString entry = name + u'.' + QLatin1String(operation);
        if (!argument.isNull())
            entry += u'(' + argument + u')';
        calls() << entry;
        if (onRecord())
            onRecord()(entry);
    }
};

class FakeCategories : public QObject, public CategoryService
{
    Q_OBJECT

public:
    bool backupAnswer = true;
    bool restoreAnswer = true;
    // Runs when a restore hands over a folder, before answering; tests damage what follows.
    std::function<void(const QString &folder)> onRestore;

    bool backupDBToPath(const QString &folder) override
    {
        Journal::record(QStringLiteral("QABLabelController"), "backupDBToPath", QFileInfo(folder).fileName());
        if (!backupAnswer)
            return false;
        return PropertyList::writeFile(folder + QStringLiteral("/labels.plist"), QVariantMap{{"red", "Red"}}).ok() &&
               PropertyList::writeFile(folder + QStringLiteral("/labelsProperties.plist"), QVariantMap{}).ok();
    }
    bool restoreDBFromPath(const QString &folder) override
    {
        Journal::record(QStringLiteral("QABLabelController"), "restoreDBFromPath", QFileInfo(folder).fileName());
        if (onRestore)
            onRestore(folder);
        return restoreAnswer;
    }
    QStringList getContactKeys() override { return {}; }
    QStringList getGroupKeys() override { return {}; }
    QStringList getTaskKeys() override { return {}; }
    QStringList getRecordKeys() override { return {}; }
    QString nameForKey(const QString &) override { return {}; }
    QString keyForName(const QString &) override { return {}; }
    QColor colorForKey(const QString &) override { return {}; }
    QColor textColorForKey(const QString &) override { return {}; }
    QImage imageForKey(const QString &) override { return {}; }
    QString linkForKey(const QString &) override { return {}; }
    void addLinkForKey(const QString &, const QString &) override {}
    void addLinkForKeys(const QString &, const QStringList &) override {}
    void removeLink(const QString &) override {}
    void removeLinks(const QStringList &) override {}
    void createNewCategory(QObject *) override {}
    QImage switchImageForKey(const QString &, bool) override { return {}; }
    QImage checkedImageForKey(const QString &, bool) override { return {}; }
    QImage starImageForKey(const QString &) override { return {}; }
    QImage starDefaultImage() override { return {}; }
    int comparePersonsByCategory(const QCKPerson &, const QCKPerson &) override { return 0; }
};

class FakeTemplates : public QObject, public ContactTemplates, public EnterpriseGroupStore
{
    Q_OBJECT

public:
    QString name;
    void suicideReload() override { Journal::record(name, "suicideReload"); }
    int ratingForContactId(const QString &) override { return 0; }
    void setRatingForContactId(int, const QString &) override {}
    QStringList allAttributes() override { return {}; }
    QStringList allLocalizedAttributes() override { return {}; }
    QStringList attributesForContactId(const QString &) override { return {}; }
    void setAttributesForContactId(const QStringList &, const QString &) override {}
    PersonComparison ratingComparison() override { return nullptr; }
    std::shared_ptr<QCKOrganizationGroup> entGroupWithGroupUid(const QString &) override { return nullptr; }
    bool save() override { return true; }
    RoleLabelComparison roleLabelComparison() override { return nullptr; }
};

class FakeContactMode : public QuietContactMode
{
    Q_OBJECT

public:
    void suicideReload() override { Journal::record(QStringLiteral("QABAddressBookController"), "suicideReload"); }
};

// A task import under way, or not.
class FakeTaskImport : public QObject, public TaskImport
{
    Q_OBJECT

public:
    bool importing = false;
    void importTasksWithFilenames(const QStringList &) override {}
    void import(QObject *) override {}
    void importCsvActivated(QObject *) override {}
    bool isImporting() const override { return importing; }
    void finishForQuit() override {}
};

class FakeTasks : public QuietTaskList, public TaskModel
{
    Q_OBJECT

public:
    // An archive write held back (its address book commit waits): it lands once the model is
    // waited for, or when the test lets it go.
    std::function<void()> heldSave;
    void waitForSaves() override
    {
        if (heldSave)
            std::exchange(heldSave, {})();
    }
    // TaskModel
    void restoreFromFile(const QString &path) override
    {
        Journal::record(QStringLiteral("QABTaskLocalModel"), "restoreFromFile", QFileInfo(path).fileName());
    }
    QImage statusTaskImage() override { return {}; }
    QString statusTaskString() override { return {}; }
    bool isReadOnly() override { return false; }
    QDateTime lastCalendarDate() override { return {}; }
    void setLastCalendarDate(const QDateTime &) override {}
    int taskMode() override { return 0; }
    void setTaskMode(int) override {}
    QString lastSearch() override { return {}; }
    void setLastSearch(const QString &) override {}
    void saveDataSource() override {}
    void setPathForTodoManager(const QString &) override {}
    bool loadTodoManagerWithContentsOfFile(const QString &) override { return false; }
    QVKCalendarTodoManager *todoManager() override { return nullptr; }
    QFKNodePtr pluginTaskNode() override { return nullptr; }
    // TaskListController
    void fullReload() override { Journal::record(QStringLiteral("QABTaskLocalController"), "fullReload"); }
};

class FakeWindows : public QObject, public ItemWindowManager
{
    Q_OBJECT

public:
    QString name;
    bool answer = true;
    std::function<void()> onClose;
    bool closeAllWindows() override
    {
        Journal::record(name, "closeAllWindows");
        if (onClose)
            onClose();
        return answer;
    }
    void closeAllEditedWindows() override {}
};

class FakeTrash : public QObject, public TrashService
{
    Q_OBJECT

public:
    QString name;
    void emptyTrash() override { Journal::record(name, "emptyTrash"); }
};

class FakeMetadataChecker : public QObject, public MetadataChecker
{
    Q_OBJECT

public:
    void startCheckingMetadataFiles() override
    {
        Journal::record(QStringLiteral("QABMetadataCheckerController"), "startCheckingMetadataFiles");
    }
};
