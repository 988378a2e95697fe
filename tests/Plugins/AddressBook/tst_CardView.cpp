// The card view's company part: shown with the pages of the selected enterprise group, hidden
// for other groups, its layout, the page kind kept across companies, and pages shown as text.
#include "ContactModeFakes.h"
#include "LogCapture.h"
#include "TestMain.h"
#include "Contracts/ClassNames.h"
#include "Kits/QuillABPluginBaseKit/QABContactTableView.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKGroup.h"
#include "Kits/QuillContactKit/QCKMultiValue.h"
#include "Kits/QuillContactKit/QCKOrganizationGroup.h"
#include "Kits/QuillContactKit/QCKPersonPage.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "QuillFoundationKit/QFKNode.h"
#include "Kits/QuillToolKit/QTKNavigationBar.h"
#include "Kits/QuillToolKit/QTKSplitView.h"
#include "Platform/ClassRegistry.h"
#include "Platform/UserDefaults.h"
#include "Plugins/AddressBook/Controllers/QABAddressBookController.h"
#include "Plugins/AddressBook/Controllers/QABAddressBookWebViewController.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QToolButton>
#include <QTest>

namespace {

QABAddressBookController *contacts()
{
    return QABAddressBookController::sharedInstance();
}

// Asked of the controller at each call, with no pointer kept here. initTestCase checks that it is
// not null once the view is shown.
QABAddressBookWebViewController *card()
{
    return contacts()->cardViewController();
}

// The enterprise groups, by group id.
class FakeEnterpriseGroups : public QObject, public EnterpriseGroups
{
    Q_OBJECT

public:
    QHash<QString, QCKOrganizationGroupPtr> groups;

    bool addEnterpriseGroup(const QCKOrganizationGroupPtr &group) override
    {
        groups.insert(group->uniqueId(), group);
        return true;
    }
    void newEnterpriseGroup() override {}
    void removeEnterpriseGroupWithUIDGroup(const QString &uid) override { groups.remove(uid); }
    bool containsGroup(const QCKGroupPtr &group) override { return group && groups.contains(group->uniqueId()); }
    bool containsGroupUID(const QString &uid) override { return groups.contains(uid); }
    QCKOrganizationGroupPtr entGroupWithGroup(const QCKGroupPtr &group) override
    {
        // Null both for no group and for a group that is not in the store, which means that the
        // group is no company.
        return group ? groups.value(group->uniqueId()) : nullptr;
    }
    QList<QCKOrganizationGroupPtr> allEnterpriseGroups() override { return groups.values(); }
};

// The person goes into the shared address book and stays there for the whole run, so the tests
// after this see it too.
QCKPersonPtr addPerson(const QString &first, const QString &last)
{
    QCKPersonPtr person = QCKPerson::create();
    person->setValueForProperty(first, kABFirstNameProperty);
    person->setValueForProperty(last, kABLastNameProperty);
    QCKAddressBook::sharedAddressBook()->addRecord(person);
    return person;
}

QFKNodePtr nodeOf(const QCKOrganizationGroupPtr &company)
{
    // The node carries nothing but the id, so the controller has to find the company from that
    // alone, through the store.
    return std::make_shared<QFKNode>(QVariantMap{{QStringLiteral("UID"), company->uniqueId()}});
}

struct Layout
{
    QRect split;
    QList<int> sizes;
    QRect bar;
    // Compares all three members, so one QCOMPARE of two layouts covers the splitter, its pane
    // sizes and the bar.
    bool operator==(const Layout &) const = default;
};

Layout layoutOf(QABAddressBookWebViewController &view)
{
    return {view.contactSplitView()->geometry(), view.contactSplitView()->sizes(), view.modeNavigBar()->geometry()};
}

} // namespace

// The tests share one contacts view, built in initTestCase, and select groups in it one after the
// other. A test that needs a certain page or page kind selects it first, as the one before may
// have left something else shown. Pure layout checks and the one without a company use a
// controller of their own.
class tst_CardView : public QObject
{
    Q_OBJECT

    FakeCategories m_categories;
    FakeSourceList m_sources;
    FakeContactWindows m_windows;
    FakeEnterpriseGroups m_companies;
    QCKPersonPtr m_ann, m_bob;
    QCKOrganizationGroupPtr m_markup, m_initech;
    // The node selected at start, which is no company: selecting it again hides the company part.
    QFKNodePtr m_all;

    // Builds a company in two layers: an ordinary group in the address book that holds the
    // members, and an organization group that refers to it and carries the company's own contact.
    // The industry and the 240 employees are the same for each, so only name, phone and members
    // tell two companies' pages apart.
    QCKOrganizationGroupPtr addCompany(const QString &name, const QString &phone, const QList<QCKPersonPtr> &members)
    {
        const QCKGroupPtr group = QCKGroup::create();
        group->setValueForProperty(name, kABGroupNameProperty);
        QCKAddressBook::sharedAddressBook()->addRecord(group);
        for (const QCKPersonPtr &member : members)
            group->addMember(member);
        auto company = std::make_shared<QCKOrganizationGroup>();
        company->setGroupRef(group);
        company->orgContact()->setValueForProperty(name, kABOrganizationProperty);
        company->orgContact()->setValueForProperty(QStringLiteral("Software"), kQCKIndustryProperty);
        company->orgContact()->setValueForProperty(QStringLiteral("240"), kQCKEmployeesProperty);
        QCKMultiValue phones;
        phones.addValue(phone, kABWorkLabel);
        // A multi-value is no built-in QVariant type, so it has to be wrapped explicitly.
        company->orgContact()->setValueForProperty(QVariant::fromValue(phones), kABPhoneProperty);
        m_companies.addEnterpriseGroup(company);
        return company;
    }

private slots:
    void initTestCase()
    {
        // Qt Test runs this once before the other tests. The fakes are registered before the first
        // call to contacts(), so that the names already lead to them when the controller is
        // created.
        ClassRegistry::registerObject<FakeCategories, CategoryService>(ClassName::QABLabelController, &m_categories);
        ClassRegistry::registerObject<FakeSourceList, SourceList>(ClassName::QABContactPluginController, &m_sources);
        ClassRegistry::registerObject<FakeContactWindows, ContactWindowOpener>(ClassName::QABContactWindowController,
                                                                               &m_windows);
        ClassRegistry::registerObject<FakeEnterpriseGroups, EnterpriseGroups>(ClassName::QABEnterpriseGroupController,
                                                                              &m_companies);
        UserDefaults::standardUserDefaults()->setBoolForKey(false, QStringLiteral("QABAssistantShouldLaunchAssistant"));
        m_ann = addPerson(QStringLiteral("Ann"), QStringLiteral("Lee"));
        m_bob = addPerson(QStringLiteral("Bob"), QStringLiteral("Ray"));
        m_ann->setValueForProperty(QStringLiteral("Initech"), kABOrganizationProperty);
        // The name contains tags and an ampersand on purpose, to show whether the page escapes it.
        m_markup = addCompany(QStringLiteral("<b>A & B</b>"), QStringLiteral("+33 1 11"), {m_bob});
        m_initech = addCompany(QStringLiteral("Initech"), QStringLiteral("+33 4 22"), {m_ann, m_bob});
        // Only Ann gets a role, and only after addCompany has made her a member. The word
        // Executive can thus tell the overview from the details page later.
        m_initech->setRoleLabelForMember(kQCKExecutiveRoleLabel, m_ann);

        contacts()->applicationIsStarting();
        // Set before the view is asked for, so that a lookup of the selected node finds the
        // contacts mode's own node from the start.
        m_sources.selected = contacts()->pluginNode();
        QWidget *view = contacts()->displayView();
        view->resize(1000, 640);
        view->show();
        // The tests check visibility and geometry, which are settled only once the window is
        // really shown.
        QVERIFY(QTest::qWaitForWindowExposed(view));
        // Taken now, before a test selects another group.
        m_all = contacts()->groupController()->selectedGroupNode();
        QVERIFY(card());
    }

    void companyPartFollowsTheSelectedGroup()
    {
        contacts()->updateDisplayViewWithItem(nodeOf(m_markup));
        QVERIFY(!card()->groupWebViewIsHidden());
        QVERIFY(card()->modeNavigBar()->isVisible());
        QCOMPARE(card()->ownerEGroup(), m_markup);
        // The name's markup is shown as text.
        const QString text = card()->groupWebView()->toPlainText();
        // If the name were taken as markup, the plain text would hold just "A & B" without the
        // tags. On failure the whole page text is printed.
        QVERIFY2(text.contains(QStringLiteral("<b>A & B</b>")), qPrintable(text));

        contacts()->updateDisplayViewWithItem(m_all);
        QVERIFY(card()->groupWebViewIsHidden());
        QVERIFY(!card()->modeNavigBar()->isVisible());
        // Hiding takes the company page out of the splitter, leaving one pane that fills the main
        // view with no room kept for the bar.
        QCOMPARE(card()->contactSplitView()->count(), 1);
        QCOMPARE(card()->contactSplitView()->geometry(), card()->contactMainView()->rect());
        // The import list is no company, whatever the store says.
        m_companies.groups.insert(QStringLiteral("IMPORT_GROUP"), m_markup);
        // The store now answers with a company for this id, so the part stays hidden only if the
        // controller rules the id out itself.
        contacts()->updateDisplayViewWithItem(std::make_shared<QFKNode>(QVariantMap{{QStringLiteral("UID"), QStringLiteral("IMPORT_GROUP")}}));
        QVERIFY(card()->groupWebViewIsHidden());
        // Taken out again, as the tests share the store.
        m_companies.groups.remove(QStringLiteral("IMPORT_GROUP"));
        contacts()->updateDisplayViewWithItem(m_all);
    }

    void hidingTwiceThenShowingLaysOutAsOnce()
    {
        // A controller of its own, with no company selected, so the sizes depend on nothing but
        // the showing and hiding done here.
        QABAddressBookWebViewController view;
        view.contactMainView()->resize(400, 600);
        view.contactMainView()->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.contactMainView()));
        view.groupWebViewSetHidden(true);
        view.groupWebViewSetHidden(false);
        const Layout once = layoutOf(view);
        QCOMPARE(once.split, QRect(0, QABAddressBookWebViewController::BarHeight, 400, 600 - QABAddressBookWebViewController::BarHeight));
        // The company page gets three fifths of the splitter's height. With a bar of 22 that is 3
        // * 578 / 5 = 346 in whole numbers, and one pixel either way is allowed for rounding.
        QVERIFY2(qAbs(once.sizes.value(0) - 3 * once.split.height() / 5) <= 1, qPrintable(QString::number(once.sizes.value(0))));
        // The bar sticks out by one pixel at the left, right and top: 400 + 2 = 402 wide, and from
        // -1 with a height of 23 it ends at 22, where the splitter begins.
        QCOMPARE(once.bar, QRect(-1, -1, 402, 23));

        // The second hide must change nothing: if it saved or removed anything again, the layout
        // compared below would differ from the one after a single hide.
        view.groupWebViewSetHidden(true);
        view.groupWebViewSetHidden(true);
        QCOMPARE(view.contactSplitView()->geometry(), QRect(0, 0, 400, 600));
        QCOMPARE(view.contactSplitView()->count(), 1);
        view.groupWebViewSetHidden(false);
        view.groupWebViewSetHidden(false);
        QCOMPARE(layoutOf(view), once);
        QCOMPARE(view.contactSplitView()->count(), 2);
        // The order matters as well as the count: the company page is put back above the contact,
        // not added after it.
        QCOMPARE(view.contactSplitView()->widget(0), view.groupWebView());
        QCOMPARE(view.contactSplitView()->widget(1), view.contactView());

        // The pane places its views again as it is resized.
        view.contactMainView()->resize(300, 500);
        // Below the 22 pixels of the bar, 500 - 22 = 478 remain, and the bar is again two pixels
        // wider than the pane.
        QCOMPARE(view.contactSplitView()->geometry(), QRect(0, 22, 300, 478));
        QCOMPARE(view.modeNavigBar()->geometry(), QRect(-1, -1, 302, 23));
    }

    void detailsKeptAcrossGroups()
    {
        contacts()->updateDisplayViewWithItem(nodeOf(m_markup));
        // Button 1 is the details page and button 0 the overview, as the URLs checked below show.
        card()->modeNavigBar()->buttonAtIndex(1)->click();
        QCOMPARE(card()->modeNavigBar()->highligthedButtonIndex(), 1);
        QVERIFY(card()->groupWebView()->toPlainText().contains(QStringLiteral("+33 1 11")));
        // Going by way of a group that is no company hides the part in between, so the choice of
        // details has to outlive the hiding as well as the change of company.
        contacts()->updateDisplayViewWithItem(m_all);
        contacts()->updateDisplayViewWithItem(nodeOf(m_initech));
        QCOMPARE(card()->shownGroupURL(), m_initech->groupDetailsURL());
        QString text = card()->groupWebView()->toPlainText();
        // The phone is on the details page only and the role on the overview only, so each text
        // check also proves that the other page is not the one shown.
        QVERIFY2(text.contains(QStringLiteral("+33 4 22")) && !text.contains(QStringLiteral("Executive")), qPrintable(text));

        card()->modeNavigBar()->buttonAtIndex(0)->click();
        QCOMPARE(card()->shownGroupURL(), m_initech->groupOverviewURL());
        text = card()->groupWebView()->toPlainText();
        QVERIFY2(text.contains(QStringLiteral("Ann Lee")) && text.contains(QStringLiteral("Executive"))
                     && text.contains(QStringLiteral("240")) && !text.contains(QStringLiteral("+33 4 22")),
                 qPrintable(text));
    }

    void reloadsOnlyTheGroupShown()
    {
        contacts()->updateDisplayViewWithItem(nodeOf(m_initech));
        // Created after the selection, so the load which that caused is not counted.
        QSignalSpy loads(card(), &QABAddressBookWebViewController::groupPageLoaded);
        // Neither another company nor a null one may cause a load while Initech is shown.
        card()->displayEnterpriseGroupIfNecessary(m_markup);
        card()->displayEnterpriseGroupIfNecessary(nullptr);
        QCOMPARE(loads.size(), 0);
        // The same company, changed: its page follows.
        m_initech->orgContact()->setValueForProperty(QStringLiteral("Lumbergh Dept"), kQCKDivisionProperty);
        card()->displayEnterpriseGroupIfNecessary(m_initech);
        QCOMPARE(loads.size(), 1);
        QVERIFY(card()->groupWebView()->toPlainText().contains(QStringLiteral("Lumbergh Dept")));

        // With no company shown, the buttons load nothing.
        QABAddressBookWebViewController fresh;
        QSignalSpy none(&fresh, &QABAddressBookWebViewController::groupPageLoaded);
        // Both buttons are clicked, so whichever of them is highlighted at first, one click is a
        // real change, and still nothing may load.
        fresh.modeNavigBar()->buttonAtIndex(1)->click();
        fresh.modeNavigBar()->buttonAtIndex(0)->click();
        QCOMPARE(none.size(), 0);
    }

    void unwritablePageShowsNothing()
    {
        contacts()->updateDisplayViewWithItem(nodeOf(m_initech));
        // Chooses the overview, because the kind is kept: the next company will then try to write
        // its overview, the very page blocked below.
        card()->modeNavigBar()->buttonAtIndex(0)->click();
        // There must be text now, or the empty page checked later would not prove that the old
        // company's text was cleared.
        QVERIFY(!card()->groupWebView()->toPlainText().isEmpty());
        // The other company's page cannot be written: a folder holds its name.
        const QString blocked = m_markup->groupOverviewURL().toLocalFile();
        // The remove has to succeed, so the page's file must exist by now; it frees the name for
        // the folder.
        QVERIFY(QFile::remove(blocked));
        QVERIFY(QDir().mkdir(blocked));
        LogCapture log;
        contacts()->updateDisplayViewWithItem(nodeOf(m_markup));
        // No URL is kept for the failed page, the view is blank, and exactly one line is logged,
        // counted from after the folder was made.
        QCOMPARE(card()->shownGroupURL(), QUrl());
        QVERIFY(card()->groupWebView()->toPlainText().trimmed().isEmpty());
        QCOMPARE(log.lines().size(), 1);
        // rmdir takes an empty folder only, so this also checks that nothing was written into it.
        // The name is then free again for the page.
        QVERIFY(QDir().rmdir(blocked));
        contacts()->updateDisplayViewWithItem(m_all);
    }

    void reloadCssWritesTheStyleSheetAgain()
    {
        contacts()->updateDisplayViewWithItem(nodeOf(m_initech));
        // Empties the cache first, so that the files found below can only have been written by
        // reloadCss.
        QCKPersonPage::cleanCache();
        QSignalSpy loads(card(), &QABAddressBookWebViewController::groupPageLoaded);
        card()->reloadCss();
        QVERIFY(QFileInfo::exists(QCKPersonPage::cacheFolder() + QStringLiteral("/person.css")));
        // One reload of the page shown, and its file is back on the disk along with the style
        // sheet.
        QCOMPARE(loads.size(), 1);
        QVERIFY(QFileInfo::exists(card()->shownGroupURL().toLocalFile()));
        contacts()->updateDisplayViewWithItem(m_all);
    }

    void screenshot()
    {
        contacts()->updateDisplayViewWithItem(nodeOf(m_initech));
        card()->modeNavigBar()->buttonAtIndex(0)->click();
        QABContactTableView *table = contacts()->contactTableView();
        // The row is looked up through the displayed contacts, so it does not depend on how they
        // are sorted. Ann must be among them: indexOf gives -1 otherwise.
        table->selectRow(int(contacts()->displayedContacts().indexOf(m_ann)));
        // Called directly, so the card shows Ann at once and the test need not wait for the
        // delayed reaction to the selection.
        contacts()->delayedTableViewSelectionDidChange();
        QCOMPARE(card()->owner(), m_ann);
        // The macro has to be a string literal, as it is joined to the text beside it at compile
        // time. mkpath also succeeds when the folder already exists.
        QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
        QVERIFY(contacts()->displayView()->grab().toImage().save(QStringLiteral(SCREENSHOT_DIR "/card-view-company.png")));
    }
};

CW_TEST_MAIN(tst_CardView)
#include "tst_CardView.moc"
