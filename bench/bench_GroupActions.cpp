// The group commands over a user's book (the 100,000 bench-data cards, read by the contacts mode
// at its start), offscreen, each with its save: the mass edit of 10,000 selected contacts (names,
// phone, e-mail, address, category) through the sheet's OK must stay under 1 s; the sheet's
// completion lists for them under 300 ms; removing a group of 10,000 members under 200 ms;
// removing 10,000 members from their group under 1 s. The commands that change the book report
// the window's answer ("answerMs", until the first turn of the event loop after the command),
// the longest time the event loop did not turn after it ("longestStallMs", the delayed selection
// handling run meanwhile, brought forward on a fake clock) and the time until the book is saved
// in the background and the selection handled ("writtenMs", the benchmark's time).
#include "QtBenchmarkMain.h"
#include "BenchCategories.h"
#include "CommandTiming.h"
#include "UserStores.h"

#include "FakeClock.h"

#include "Contracts/ClassNames.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKMultiValue.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Gui/Alert.h"
#include "Platform/UserDefaults.h"
#include "Plugins/AddressBook/Controllers/ContactMassEdit.h"
#include "Plugins/AddressBook/Controllers/AddressBookGroup.h"
#include "Plugins/AddressBook/Controllers/QABAddressBookController.h"
#include "Plugins/AddressBook/Controllers/QABAddressBookGroupController.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QHash>
#include <QTemporaryDir>

namespace {

const int SelectedCount = BenchData::sized(10000);

BenchCategories categories;
FakeClock *fakeClock = nullptr;
QList<QCKPersonPtr> selected;

QABAddressBookController *contacts()
{
    return QABAddressBookController::sharedInstance();
}

QABAddressBookGroupController *groups()
{
    return contacts()->groupController();
}

// Every tenth person of the book.
void selectTheTenThousand()
{
    const QList<QCKPersonPtr> people = QCKAddressBook::sharedAddressBook()->people();
    for (qsizetype i = 0; i < people.size() && selected.size() < SelectedCount; i += 10)
        selected.append(people.at(i));
}

// A command of the mode timed until the book is saved in the background and the selection
// handling due after it has run.
CommandTiming::Times timeCommand(const std::function<void()> &command)
{
    return CommandTiming::run(
        {.command = command,
         .answered = [] { fakeClock->advance(QABAddressBookController::SelectionDelayMsecs); },
         .written = [] { return !contacts()->addressBookSaving() && !contacts()->selectionHandlerIsPending(); },
         .watch = [](QObject *context, const std::function<void()> &check) {
             QObject::connect(contacts(), &QABAddressBookController::addressBookSaved, context, check);
         }});
}

// The selected persons shown and selected in the list, as the user left them.
bool selectInTheList()
{
    contacts()->selectContacts(selected);
    fakeClock->advance(QABAddressBookController::SelectionDelayMsecs);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    return !contacts()->selectionHandlerIsPending() && contacts()->selectedObjects().size() == SelectedCount;
}

void chooseData(QComboBox *popUp, const QString &data)
{
    popUp->setCurrentIndex(popUp->findData(data));
}

// The rows of the sheet filled as a user fills them: typing in a field switches its row on.
void fillTheSheet(QABEditGroupPanel *panel, const QString &tag)
{
    panel->editGroupLastNameTextField->setEditText(QStringLiteral("Edited ") + tag);
    panel->editGroupFirstNameTextField->setEditText(QStringLiteral("Anne"));
    chooseData(panel->editGroupPhonePopupButton, kABPhoneWorkLabel);
    panel->editGroupPhoneTextField->setEditText(QStringLiteral("+33 2 ") + tag);
    chooseData(panel->editGroupEmailPopupButton, kABWorkLabel);
    panel->editGroupEmailTextField->setEditText(QStringLiteral("team%1@example.org").arg(tag));
    chooseData(panel->editGroupAddressPopupButton, kABWorkLabel);
    panel->editGroupAddressCityTextField->setEditText(QStringLiteral("Paris"));
    chooseData(panel->editGroupAddressCountryPopupButton, QStringLiteral("fr"));
    chooseData(panel->editGroupLabelPopupButton, QStringLiteral("1"));
    panel->editGroupLabelButton->setChecked(true);
}

// The mass edit's sheet opened over the 10,000 selected and filled outside the clock; its OK
// applies the rows to each person, links the category and saves the book.
void BM_MassEditTenThousand(benchmark::State &state)
{
    CommandTimes times;
    int round = 0;
    for (auto _ : state) {
        if (!selectInTheList()) {
            state.SkipWithError("the contacts are not all selected");
            return;
        }
        groups()->startEditManyContacts(selected);
        QABEditGroupPanel *panel = groups()->editGroupPanel();
        const QString tag = QString::number(round++);
        fillTheSheet(panel, tag);
        if (!panel->editGroupLastNameButton->isChecked() || !panel->editGroupAddressButton->isChecked()) {
            state.SkipWithError("the sheet's rows are not on");
            return;
        }
        if (!times.add(state, timeCommand([panel] { panel->editGroupOKButton->click(); })))
            return;
        if (selected.first()->valueForProperty(kABLastNameProperty).toString() != QStringLiteral("Edited ") + tag
            || categories.linkForKey(selected.last()->uniqueId()) != QStringLiteral("1")) {
            state.SkipWithError("the edit did not reach the contacts");
            return;
        }
    }
    times.report(state);
}
BENCHMARK(BM_MassEditTenThousand)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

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
    CommandTimes times;
    int made = 0;
    for (auto _ : state) {
        const QCKGroupPtr group = QCKGroup::create();
        group->setValueForProperty(QStringLiteral("Big %1").arg(made++), kABGroupNameProperty);
        book->addRecord(group);
        for (const QCKPersonPtr &person : std::as_const(selected))
            group->addMember(person);
        groups()->buildNodes();
        const QFKNodePtr node = groups()->findNodeForUid(group->uniqueId());
        groups()->setSelectedGroupNode(node);
        if (!times.add(state, timeCommand([node] { groups()->sheetRemoveGroup(Alert::DefaultReturn, node); })))
            return;
    }
    times.report(state);
}
BENCHMARK(BM_RemoveGroupOfTenThousand)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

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
    CommandTimes times;
    for (auto _ : state) {
        for (const QCKPersonPtr &person : std::as_const(selected))
            group->addMember(person);
        groups()->setSelectedGroupNode(node);
        contacts()->updateDisplayViewWithItem(node);
        if (!selectInTheList()) {
            state.SkipWithError("the members are not all selected");
            break;
        }
        // "Remove from Group"
        if (!times.add(state, timeCommand([node] { contacts()->sheetRemoveContactFromGroup(Alert::DefaultReturn, node); })))
            break;
    }
    times.report(state);
    state.counters["left"] = double(group->members().size());
}
BENCHMARK(BM_RemoveTenThousandFromGroup)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    FakeClock clock(QDateTime::currentDateTime());
    fakeClock = &clock;
    categories.contactKeys = {QStringLiteral("1")};
    ClassRegistry::registerObject<BenchCategories, CategoryService>(ClassName::QABLabelController, &categories);
    UserDefaults *defaults = UserDefaults::standardUserDefaults();
    defaults->setBoolForKey(false, QStringLiteral("QABAssistantShouldLaunchAssistant"));
    defaults->setIntegerForKey(0, QStringLiteral("QABGroupViewFilter"));
    defaults->setIntegerForKey(0, QStringLiteral("QABGroupViewDisplayMode"));
    UserStores::writeBook();
    contacts()->applicationIsStarting(); // reads the book
    selectTheTenThousand();
    QWidget *pane = groups()->groupView();
    pane->resize(240, 700);
    pane->show();
    const int status = cwRunBenchmarks(argc, argv);
    contacts()->applicationIsTerminating(); // the last background save ends before the folder goes
    return status;
}
