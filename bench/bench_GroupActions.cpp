// The group commands over 100,000 persons with names, a phone, an e-mail and an address each,
// offscreen: the mass edit of 10,000 contacts (names, phone, e-mail, address, category) with the
// save must stay under 1 s; the sheet's completion lists for them under 300 ms; removing a group
// of 10,000 members under 200 ms; removing 10,000 members from their group under 1 s.
#include "QtBenchmarkMain.h"

#include "Contracts/Categories.h"
#include "Contracts/ClassNames.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKMultiValue.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Gui/Alert.h"
#include "Platform/UserDefaults.h"
#include "Plugins/AddressBook/Controllers/ContactMassEdit.h"
#include "Plugins/AddressBook/Controllers/QABAddressBookController.h"
#include "Plugins/AddressBook/Controllers/QABAddressBookGroupController.h"

#include <QApplication>
#include <QHash>
#include <QTemporaryDir>

namespace {

constexpr int PersonCount = 100000;
constexpr int SelectedCount = 10000;

class BenchCategories : public QObject, public CategoryService
{
public:
    QHash<QString, QString> links;

    QStringList getContactKeys() override { return {QStringLiteral("1")}; }
    QStringList getGroupKeys() override { return {}; }
    QStringList getTaskKeys() override { return {}; }
    QStringList getRecordKeys() override { return {}; }
    QString nameForKey(const QString &key) override { return QStringLiteral("Category ") + key; }
    QString keyForName(const QString &) override { return {}; }
    QColor colorForKey(const QString &) override { return Qt::darkGreen; }
    QColor textColorForKey(const QString &) override { return Qt::black; }
    QImage imageForKey(const QString &) override { return {}; }
    QString linkForKey(const QString &objectId) override { return links.value(objectId); }
    void addLinkForKey(const QString &key, const QString &id) override { links.insert(id, key); }
    void addLinkForKeys(const QString &key, const QStringList &ids) override
    {
        for (const QString &id : ids)
            links.insert(id, key);
    }
    void removeLink(const QString &id) override { links.remove(id); }
    void removeLinks(const QStringList &ids) override
    {
        for (const QString &id : ids)
            links.remove(id);
    }
    void createNewCategory(QObject *) override {}
    QImage switchImageForKey(const QString &, bool) override { return {}; }
    QImage checkedImageForKey(const QString &, bool) override { return {}; }
    QImage starImageForKey(const QString &) override { return {}; }
    QImage starDefaultImage() override { return {}; }
    int comparePersonsByCategory(const QCKPerson &, const QCKPerson &) override { return 0; }
    bool backupDBToPath(const QString &) override { return true; }
    bool restoreDBFromPath(const QString &) override { return true; }
};

BenchCategories categories;
QList<QCKPersonPtr> selected;

QABAddressBookController *contacts()
{
    return QABAddressBookController::sharedInstance();
}

QABAddressBookGroupController *groups()
{
    return contacts()->groupController();
}

QCKPersonPtr newPerson(int i)
{
    QCKPersonPtr person = QCKPerson::create();
    person->setValueForProperty(QStringLiteral("First%1").arg(i % 97), kABFirstNameProperty);
    person->setValueForProperty(QStringLiteral("Last%1").arg(i), kABLastNameProperty);
    person->setValueForProperty(QStringLiteral("Company %1").arg(i % 500), kABOrganizationProperty);
    QCKMultiValue phones;
    phones.addValue(QStringLiteral("+33 1 %1").arg(i), kABPhoneHomeLabel);
    person->setValueForProperty(QVariant::fromValue(phones), kABPhoneProperty);
    QCKMultiValue mails;
    mails.addValue(QStringLiteral("p%1@example.org").arg(i), kABEmailWorkLabel);
    person->setValueForProperty(QVariant::fromValue(mails), kABEmailProperty);
    QCKMultiValue addresses;
    addresses.addValue(QVariantMap{{kABAddressStreetKey, QStringLiteral("%1 rue Haute").arg(i % 300)},
                                   {kABAddressCityKey, QStringLiteral("City %1").arg(i % 700)},
                                   {kABAddressZIPKey, QString::number(10000 + i % 900)}},
                       kABAddressHomeLabel);
    person->setValueForProperty(QVariant::fromValue(addresses), kABAddressProperty);
    return person;
}

void fillTheAddressBook()
{
    QCKAddressBook *book = QCKAddressBook::sharedAddressBook();
    for (int i = 0; i < PersonCount; ++i) {
        const QCKPersonPtr person = newPerson(i);
        book->addRecord(person);
        if (i % 10 == 0)
            selected.append(person);
    }
    (void)book->save();
}

void BM_MassEditTenThousand(benchmark::State &state)
{
    QCKAddressBook *book = QCKAddressBook::sharedAddressBook();
    int round = 0;
    for (auto _ : state) {
        ContactMassEdit edit;
        const QString tag = QString::number(round++);
        edit.lastName = {true, QStringLiteral("Edited ") + tag};
        edit.firstName = {true, QStringLiteral("Anne")};
        edit.phone = {true, QStringLiteral("+33 2 ") + tag};
        edit.phoneLabel = kABPhoneWorkLabel;
        edit.email = {true, QStringLiteral("team%1@example.org").arg(tag)};
        edit.emailLabel = kABEmailWorkLabel;
        edit.addressOn = true;
        edit.addressLabel = kABAddressWorkLabel;
        edit.city = QStringLiteral("Paris");
        edit.countryCode = QStringLiteral("fr");
        QStringList ids;
        for (const QCKPersonPtr &person : std::as_const(selected)) {
            edit.applyTo(*person);
            person->removeURLs();
            ids.append(person->uniqueId());
        }
        categories.addLinkForKeys(QStringLiteral("1"), ids);
        benchmark::DoNotOptimize(book->save());
    }
}
BENCHMARK(BM_MassEditTenThousand)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CompletionListsTenThousand(benchmark::State &state)
{
    for (auto _ : state) {
        groups()->startEditManyContacts(selected); // the lists and the sheet's fields
        groups()->editGroupPanelCancelActivated();
    }
}
BENCHMARK(BM_CompletionListsTenThousand)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RemoveGroupOfTenThousand(benchmark::State &state)
{
    QCKAddressBook *book = QCKAddressBook::sharedAddressBook();
    int made = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QCKGroupPtr group = QCKGroup::create();
        group->setValueForProperty(QStringLiteral("Big %1").arg(made++), kABGroupNameProperty);
        book->addRecord(group);
        for (const QCKPersonPtr &person : std::as_const(selected))
            group->addMember(person);
        groups()->buildNodes();
        const QFKNodePtr node = groups()->findNodeForUid(group->uniqueId());
        groups()->setSelectedGroupNode(node);
        state.ResumeTiming();
        groups()->sheetRemoveGroup(Alert::DefaultReturn, node);
    }
}
BENCHMARK(BM_RemoveGroupOfTenThousand)->Unit(benchmark::kMillisecond)->Iterations(5);

// 10,000 members of a group selected in it and removed from the group (not deleted) with the
// mode's own command, the save included; under 1 s.
void BM_RemoveTenThousandFromGroup(benchmark::State &state)
{
    QCKAddressBook *book = QCKAddressBook::sharedAddressBook();
    const QCKGroupPtr group = QCKGroup::create();
    group->setValueForProperty(QStringLiteral("Members"), kABGroupNameProperty);
    book->addRecord(group);
    groups()->buildNodes();
    const QFKNodePtr node = groups()->findNodeForUid(group->uniqueId());
    for (auto _ : state) {
        state.PauseTiming();
        for (const QCKPersonPtr &person : std::as_const(selected))
            group->addMember(person);
        groups()->setSelectedGroupNode(node);
        contacts()->updateDisplayViewWithItem(node);
        contacts()->selectContacts(selected);
        contacts()->delayedTableViewSelectionDidChange();
        if (contacts()->selectedObjects().size() != SelectedCount) {
            state.SkipWithError("the members are not all selected");
            break;
        }
        state.ResumeTiming();
        contacts()->sheetRemoveContactFromGroup(Alert::DefaultReturn, node); // "Remove from Group"
        (void)book->save(); // waits for the background save
    }
    state.counters["left"] = double(group->members().size());
}
BENCHMARK(BM_RemoveTenThousandFromGroup)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ClassRegistry::registerObject<BenchCategories, CategoryService>(ClassName::QABLabelController, &categories);
    UserDefaults *defaults = UserDefaults::standardUserDefaults();
    defaults->setBoolForKey(false, QStringLiteral("QABAssistantShouldLaunchAssistant"));
    defaults->setIntegerForKey(0, QStringLiteral("QABGroupViewFilter"));
    defaults->setIntegerForKey(0, QStringLiteral("QABGroupViewDisplayMode"));
    fillTheAddressBook();
    contacts()->applicationIsStarting();
    QWidget *pane = groups()->groupView();
    pane->resize(240, 700);
    pane->show();
    const int status = cwRunBenchmarks(argc, argv);
    contacts()->applicationIsTerminating(); // the last background save ends before the folder goes
    return status;
}
