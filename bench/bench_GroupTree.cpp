// The group pane over 100,000 persons, 20 categories linked to 60 % of them, 1,000 groups three
// levels deep (100 members each) and 50 smart groups, offscreen: building the tree (with the
// outline's reload) must stay under 100 ms; recounting every node under 50 ms; importing 10,000
// persons into "Last Import", the save included, under 2 s.
#include "QtBenchmarkMain.h"

#include "BenchCategories.h"

#include "Contracts/ClassNames.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Kits/QuillContactKit/QCKSmartGroup.h"
#include "Platform/ClassRegistry.h"
#include "Platform/UserDefaults.h"
#include "Plugins/AddressBook/Controllers/QABAddressBookController.h"
#include "Plugins/AddressBook/Controllers/QABAddressBookGroupController.h"

#include <QApplication>
#include <QHash>
#include <QTemporaryDir>

namespace {

constexpr int PersonCount = 100000;
constexpr int CategoryCount = 20;
constexpr int MembersPerGroup = 100;
constexpr int SmartGroupCount = 50;
constexpr int ImportCount = 10000;

BenchCategories categories;

QABAddressBookController *contacts()
{
    return QABAddressBookController::sharedInstance();
}

QABAddressBookGroupController *groups()
{
    return contacts()->groupController();
}

// The index makes last names distinct, while first names repeat every 97 persons: 5 and 102 are
// both "First5", but "Last5" and "Last102". The smart groups rely on that repetition to match many
// persons each.
QCKPersonPtr newPerson(int i)
{
    QCKPersonPtr person = QCKPerson::create();
    person->setValueForProperty(QStringLiteral("First%1").arg(i % 97), kABFirstNameProperty);
    person->setValueForProperty(QStringLiteral("Last%1").arg(i), kABLastNameProperty);
    return person;
}

void fillTheAddressBook()
{
    QCKAddressBook *book = QCKAddressBook::sharedAddressBook();
    QList<QCKPersonPtr> persons;
    for (int i = 0; i < PersonCount; ++i) {
        persons.append(newPerson(i));
        book->addRecord(persons.last());
        // The last digit decides who gets a link and the remainder by 20 decides which: person 13
        // is linked to "13", person 27 to nothing.
        if (i % 10 < 6)
            categories.links.insert(persons.last()->uniqueId(), QString::number(i % CategoryCount));
    }
    // 10 roots, 9 children each, 10 grandchildren each: 1,000 groups.
    int made = 0;
    // Name and members both come from the running number, so it may only go up once the group is
    // filled. Group 0 takes persons 0 to 99 and group 999 takes 99,900 to 99,999, which puts each
    // person in exactly one group.
    const auto makeGroup = [&](const QCKGroupPtr &parent) {
        QCKGroupPtr group = QCKGroup::create();
        group->setValueForProperty(QStringLiteral("Group %1").arg(made), kABGroupNameProperty);
        book->addRecord(group);
        for (int m = 0; m < MembersPerGroup; ++m)
            group->addMember(persons.at((made * MembersPerGroup + m) % PersonCount));
        if (parent)
            parent->addSubgroup(group);
        ++made;
        return group;
    };
    for (int r = 0; r < 10; ++r) {
        const QCKGroupPtr root = makeGroup(nullptr);
        for (int c = 0; c < 9; ++c) {
            const QCKGroupPtr child = makeGroup(root);
            for (int g = 0; g < 10; ++g)
                makeGroup(child);
        }
    }
    for (int s = 0; s < SmartGroupCount; ++s) {
        QCKSmartGroupPtr smart = QCKSmartGroup::create();
        smart->setValueForProperty(QStringLiteral("Smart %1").arg(s), kABGroupNameProperty);
        // With first names cycling through 97 values, each of these exact matches finds 1,031 of
        // the 100,000 persons.
        smart->setSearchElement(QCKPerson::searchElementForProperty(kABFirstNameProperty, QString(), QString(),
                                                                    QStringLiteral("First%1").arg(s),
                                                                    QCKSearchComparison::Equal));
        book->addRecord(smart);
    }
    (void)book->save();
}

void BM_BuildNodes(benchmark::State &state)
{
    for (auto _ : state)
        groups()->buildNodes();
    state.counters["roots"] = double(groups()->ABArray().size());
}
BENCHMARK(BM_BuildNodes)->Unit(benchmark::kMillisecond);

void BM_RecountEveryNode(benchmark::State &state)
{
    for (auto _ : state)
        contacts()->updateContacts();
}
BENCHMARK(BM_RecountEveryNode)->Unit(benchmark::kMillisecond);

void BM_ImportTenThousand(benchmark::State &state)
{
    // Numbering goes on from the book's last person and is never reset between passes, so three
    // passes create "Last100000" to "Last129999" without repeating a last name.
    int next = PersonCount;
    for (auto _ : state) {
        // Creating the cards is kept off the clock; only handing them to the import group is
        // timed.
        state.PauseTiming();
        QList<QCKPersonPtr> persons;
        for (int i = 0; i < ImportCount; ++i)
            persons.append(newPerson(next++));
        state.ResumeTiming();
        groups()->addRecordToImportedGroup(persons);
    }
    state.counters["imported"] = double(contacts()->importArray().size());
}
BENCHMARK(BM_ImportTenThousand)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    // Must precede the first use of the address book and defaults, so that they resolve to the
    // temporary folder.
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ClassRegistry::registerObject<BenchCategories, CategoryService>(ClassName::QABLabelController, &categories);
    UserDefaults *defaults = UserDefaults::standardUserDefaults();
    defaults->setBoolForKey(false, QStringLiteral("QABAssistantShouldLaunchAssistant"));
    defaults->setIntegerForKey(7, QStringLiteral("QABGroupViewFilter"));
    defaults->setIntegerForKey(0, QStringLiteral("QABGroupViewDisplayMode"));
    fillTheAddressBook();
    contacts()->applicationIsStarting();
    QWidget *pane = groups()->groupView();
    pane->resize(240, 700);
    pane->show();
    return cwRunBenchmarks(argc, argv);
}
