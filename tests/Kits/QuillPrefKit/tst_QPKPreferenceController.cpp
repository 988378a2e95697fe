/*
 * Drives a QPKPreferenceController with fake panes and checks which calls the panes get, in which
 * order, and what the window shows. The panes append entries such as "General:load" to a string
 * list, which the tests compare as a whole and often empty between steps, so a missing, extra or
 * misplaced call fails. Most tests start from the Window fixture with its four registered panes
 * and add more where grouping or scrolling needs them. The others look at the real widgets, found
 * by object name, text or type, and at their sizes.
 */
#include "Kits/QuillPrefKit/QPKPreferenceController.h"
#include "LogCapture.h"
#include "TestMain.h"

#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QToolBar>
#include <QToolButton>

namespace {

// A pane that writes down every call the window makes.
class FakePane : public QABPreferencesProtocol
{
public:
    // The list is borrowed and must outlive the pane. The title is made to differ from the
    // identifier, "TasksId" giving "TasksId pane", so a test can tell which of the two the window
    // shows.
    FakePane(QStringList *calls, const QString &identifier, const QString &category, bool hasView = true)
        : m_calls(calls)
        , m_item(identifier)
        , m_hasView(hasView)
    {
        m_item.setCategoryName(category);
        m_item.setTitle(identifier + QStringLiteral(" pane"));
    }

    void setupPreferences() override { m_calls->append(m_item.identifier() + QStringLiteral(":setup")); }
    void loadPreferences() override { m_calls->append(m_item.identifier() + QStringLiteral(":load")); }
    void savePreferences() override { m_calls->append(m_item.identifier() + QStringLiteral(":save")); }
    void defaultsActivated(QObject *sender) override
    {
        // Kept so that a test can compare it with the button that was clicked.
        defaultsSender = sender;
        m_calls->append(m_item.identifier() + QStringLiteral(":defaults"));
    }
    // Builds the label at the first request and hands out the same widget afterwards. A widget put
    // into view beforehand is returned instead, which is how a test supplies a page of its own.
    // Without a view the result is null. The request isn't written to the list, so the expected
    // sequences hold only setup, load, save and defaults.
    QWidget *preferencesClientView() override
    {
        if (m_hasView && !view)
            view = new QLabel(m_item.identifier());
        return view;
    }
    QPKIconbarPrefItem iconbarPrefItem() const override { return m_item; }
    QUrl helpURL() const override { return help; }
    void setImage(const QIcon &image) { m_item.setImage(image); }

    // The pane never deletes this widget. The QPointer turns null once someone else does, so a
    // test can see whether the view is gone.
    QPointer<QWidget> view;
    QObject *defaultsSender = nullptr;
    QUrl help;

private:
    QStringList *m_calls;
    QPKIconbarPrefItem m_item;
    bool m_hasView;
};

// A page that asks for more room than its controls need at the least.
class RoomyPage : public QWidget
{
public:
    // The preferred size is far above the minimum, so a window that honours only the minimum would
    // leave the page visibly too small.
    QSize sizeHint() const override { return {560, 380}; }
    QSize minimumSizeHint() const override { return {80, 60}; }
};

// The order of the members matters. The panes take the address of the call list, so it comes
// first; the controller comes last and is therefore destroyed first, while these four panes still
// exist.
struct Window
{
    QStringList calls;
    FakePane general{&calls, QStringLiteral("General"), QStringLiteral("General")};
    FakePane contacts{&calls, QStringLiteral("Contacts"), QStringLiteral("Contacts")};
    // The only pane here without a view. Its identifier and category differ, so a lookup by
    // identifier can't succeed by matching the category.
    FakePane tasks{&calls, QStringLiteral("TasksId"), QStringLiteral("Tasks"), false};
    FakePane appearance{&calls, QStringLiteral("Appearance"), QStringLiteral("Interface")};
    QPKPreferenceController controller;

    Window()
    {
        controller.addPreferenceClientWithDefaultToolbarItem(&general, true);
        controller.addPreferenceClientWithDefaultToolbarItem(&contacts, true);
        // Registered without a default toolbar item, so the toolbar has three panes while the
        // controller knows four.
        controller.addPreferenceClientWithDefaultToolbarItem(&tasks, false);
        controller.addPreferenceClientWithDefaultToolbarItem(&appearance, true);
    }

    // Returns the calls recorded so far and leaves the list empty, so the next comparison covers
    // only what happens after this one.
    QStringList takeCalls() { return std::exchange(calls, {}); }

    // Finds a button by its text among all descendants of the window. A hidden button counts as
    // absent, so a null result means that the user can't see such a button, whether or not it
    // exists.
    QAbstractButton *button(const QString &text) const
    {
        for (QAbstractButton *button : controller.window()->findChildren<QAbstractButton *>()) {
            if (button->text() == text && button->isVisible())
                return button;
        }
        return nullptr;
    }
};

} // namespace

class TestQPKPreferenceController : public QObject
{
    Q_OBJECT

private slots:
    void paneSwitchSavesThePaneLeft()
    {
        Window window;
        window.controller.showPreferencesPanelWithClient(&window.general);
        QVERIFY(window.controller.window()->isVisible());
        // The whole list is compared, so a setup call or a second load would fail here.
        QCOMPARE(window.takeCalls(), QStringList{QStringLiteral("General:load")});
        QCOMPARE(window.controller.window()->windowTitle(), QStringLiteral("General pane"));

        window.controller.showPreferencesPanelWithClient(&window.contacts);
        // The order counts: the pane being left is saved before the next one loads.
        QCOMPARE(window.takeCalls(), (QStringList{QStringLiteral("General:save"), QStringLiteral("Contacts:load")}));

        window.controller.showPreferencesPanelWithClient(&window.contacts); // already on show
        QVERIFY(window.takeCalls().isEmpty());

        window.controller.showAllPanes();
        // The overview belongs to no pane, so going there saves the last pane, loads nothing and
        // leaves no current client.
        QCOMPARE(window.takeCalls(), QStringList{QStringLiteral("Contacts:save")});
        QVERIFY(!window.controller.currentClient());

        QVERIFY(window.controller.showPreferencesPanelWithIdentifier(QStringLiteral("TasksId")));
        QCOMPARE(window.takeCalls(), QStringList{QStringLiteral("TasksId:load")});
        // An unknown identifier is answered with false and changes nothing: the pane on show isn't
        // even saved.
        QVERIFY(!window.controller.showPreferencesPanelWithIdentifier(QStringLiteral("Nowhere")));
        QVERIFY(window.takeCalls().isEmpty());
    }

    void closingSavesThePaneOnShowAndReopeningLoadsIt()
    {
        Window window;
        window.controller.showPreferencesPanelWithClient(&window.appearance);
        // Drops the load from opening, so that the next comparison sees only what closing does.
        window.takeCalls();
        window.controller.closePreferencesPanel();
        QVERIFY(!window.controller.window()->isVisible());
        QCOMPARE(window.takeCalls(), QStringList{QStringLiteral("Appearance:save")});
        window.controller.closePreferencesPanel(); // closed already: nothing more
        QVERIFY(window.takeCalls().isEmpty());

        // A null argument names no pane. Closing has saved the last one, so it must be loaded
        // again on its return.
        window.controller.showPreferencesPanel(nullptr); // back on the pane last shown
        QCOMPARE(window.controller.currentClient(), &window.appearance);
        QCOMPARE(window.takeCalls(), QStringList{QStringLiteral("Appearance:load")});

        // Both steps are checked together below: the save must come from this close, and opening
        // another pane afterwards must not save Appearance a second time.
        window.controller.window()->close(); // the window's own close box
        window.controller.showPreferencesPanelWithClient(&window.general);
        QCOMPARE(window.takeCalls(), (QStringList{QStringLiteral("Appearance:save"), QStringLiteral("General:load")}));
    }

    void firstOpeningWithoutPaneShowsTheOverview()
    {
        Window window;
        // No pane has been shown yet, so there is none to return to and the overview appears
        // instead.
        window.controller.showPreferencesPanel();
        QVERIFY(window.controller.window()->isVisible());
        QVERIFY(!window.controller.currentClient());
        QVERIFY(window.takeCalls().isEmpty());
        // Defaults acts on the pane on show, so the button must not be visible while there is
        // none.
        QVERIFY(!window.button(QStringLiteral("Defaults")));

        // Choosing an icon of the overview shows its pane.
        auto *icon = window.controller.window()->findChild<QToolButton *>(QStringLiteral("Contacts"));
        // The icon was looked up by object name, which in the overview is the pane's identifier
        // and not its title.
        QVERIFY(icon);
        QTest::mouseClick(icon, Qt::LeftButton);
        QCOMPARE(window.controller.currentClient(), &window.contacts);
        QCOMPARE(window.takeCalls(), QStringList{QStringLiteral("Contacts:load")});
    }

    void panesAreGroupedByCategoryInTheOrderGiven()
    {
        Window window;
        QStringList calls;
        FakePane reminders(&calls, QStringLiteral("Reminders"), QStringLiteral("Tasks"));
        FakePane other(&calls, QStringLiteral("Plug-in"), QStringLiteral("Elsewhere"));
        FakePane categories(&calls, QStringLiteral("CategoriesId"), QStringLiteral("Interface"));
        window.controller.addPreferenceClientWithDefaultToolbarItem(&reminders, false);
        window.controller.addPreferenceClientWithDefaultToolbarItem(&other, false);
        window.controller.addPreferenceClientWithDefaultToolbarItem(&categories, false);
        // Registering General again neither adds a second entry nor, despite the false, takes it
        // off the toolbar: the count below stays at 4 + 3 = 7 and General still leads the toolbar
        // identifiers.
        window.controller.addPreferenceClientWithDefaultToolbarItem(&window.general, false); // registered once
        // Network and Communications have no panes and must produce no group. Elsewhere is left
        // out of the order, so its group goes to the end.
        window.controller.setCategoryOrder({QStringLiteral("Network"), QStringLiteral("Interface"),
                                            QStringLiteral("Communications"), QStringLiteral("Tasks"),
                                            QStringLiteral("Contacts"), QStringLiteral("General")});

        const QList<QPKPreferenceController::Group> groups = window.controller.iconBarGroups();
        QStringList categoriesShown;
        for (const QPKPreferenceController::Group &group : groups)
            categoriesShown.append(group.category);
        QCOMPARE(categoriesShown, (QStringList{QStringLiteral("Interface"), QStringLiteral("Tasks"),
                                               QStringLiteral("Contacts"), QStringLiteral("General"),
                                               QStringLiteral("Elsewhere")}));
        // Inside a group the panes keep the order of registration: Appearance came with the
        // fixture, CategoriesId later.
        QCOMPARE(groups.at(0).identifiers, (QStringList{QStringLiteral("Appearance"), QStringLiteral("CategoriesId")}));
        QCOMPARE(groups.at(1).identifiers, (QStringList{QStringLiteral("TasksId"), QStringLiteral("Reminders")}));
        QCOMPARE(window.controller.preferenceClients().size(), 7);
        QCOMPARE(window.controller.toolbarIdentifiers(),
                 (QStringList{QStringLiteral("General"), QStringLiteral("Contacts"), QStringLiteral("Appearance")}));
        // A category missing from the given order still gets its icons in the overview.
        QVERIFY(window.controller.window()->findChild<QToolButton *>(QStringLiteral("Plug-in")));
        QVERIFY(calls.isEmpty()); // registering calls no pane
    }

    void toolbarItemShowsItsPane()
    {
        Window window;
        window.controller.showPreferencesPanel();
        QToolBar *toolbar = window.controller.window()->findChild<QToolBar *>();
        QStringList titles;
        for (QAction *action : toolbar->actions())
            titles.append(action->text());
        // The empty text at index 1 belongs to the entry between Show All and the panes, which is
        // why the panes start at index 2. The Tasks pane is missing because it was registered with
        // false.
        QCOMPARE(titles, (QStringList{QStringLiteral("Show All"), QString(), QStringLiteral("General pane"),
                                      QStringLiteral("Contacts pane"), QStringLiteral("Appearance pane")}));
        // Index 3 is Contacts, index 0 is Show All.
        toolbar->actions().at(3)->trigger();
        QCOMPARE(window.controller.currentClient(), &window.contacts);
        toolbar->actions().at(0)->trigger();
        QVERIFY(!window.controller.currentClient());
    }

    // A small bundled image is drawn as large as the others, so that the titles line up.
    void aSmallImageIsShownAtTheSizeOfTheOthers()
    {
        QPixmap small(16, 16);
        small.fill(Qt::darkBlue);
        QPixmap large(32, 32);
        large.fill(Qt::darkGreen);
        QStringList calls;
        FakePane general(&calls, QStringLiteral("General"), QStringLiteral("General"));
        FakePane contacts(&calls, QStringLiteral("Contacts"), QStringLiteral("Contacts"));
        // The images are set before registering. The fixture wouldn't do here, since its
        // constructor registers its panes at once, still without images.
        general.setImage(QIcon(large));
        contacts.setImage(QIcon(small));
        QPKPreferenceController controller;
        controller.addPreferenceClientWithDefaultToolbarItem(&general, true);
        controller.addPreferenceClientWithDefaultToolbarItem(&contacts, true);
        controller.showPreferencesPanel();

        const QSize barSize(32, 32);
        for (const QString &identifier : {QStringLiteral("Contacts"), QStringLiteral("General")}) {
            auto *icon = controller.window()->findChild<QToolButton *>(identifier);
            QVERIFY(icon);
            // QIcon::actualSize doesn't enlarge: an icon holding only a 16 x 16 pixmap answers 16
            // x 16 when asked for 32 x 32. Equality therefore shows that the button got an image
            // of the full size, not the pane's small one.
            QCOMPARE(icon->icon().actualSize(barSize), barSize);
        }
        const QList<QAction *> actions = controller.window()->findChild<QToolBar *>()->actions();
        QCOMPARE(actions.at(2)->icon().actualSize(barSize), barSize); // General
        QCOMPARE(actions.at(3)->icon().actualSize(barSize), barSize); // Contacts
    }

    void defaultsButtonGoesToThePaneOnShow()
    {
        Window window;
        window.controller.showPreferencesPanelWithClient(&window.general);
        QAbstractButton *defaults = window.button(QStringLiteral("Defaults"));
        QVERIFY(defaults);
        QTest::mouseClick(defaults, Qt::LeftButton);
        // The pane is given the button itself as the sender, not the controller or the window.
        QCOMPARE(window.general.defaultsSender, defaults);
        // The list wasn't emptied after opening, so this also shows that Defaults causes no
        // further load or save.
        QCOMPARE(window.takeCalls(), (QStringList{QStringLiteral("General:load"), QStringLiteral("General:defaults")}));
    }

    void helpButtonOnlyForAPaneWithAHelpAddress()
    {
        Window window;
        window.appearance.help = QUrl(QStringLiteral("https://example.com/help/appearance"));
        QList<QUrl> requested;
        connect(&window.controller, &QPKPreferenceController::helpRequested, this,
                [&requested](const QUrl &url) { requested.append(url); });
        window.controller.showPreferencesPanelWithClient(&window.general);
        // General has no help address, so the button must not be visible for it.
        QVERIFY(!window.button(QStringLiteral("?")));
        window.controller.showPreferencesPanelWithClient(&window.appearance);
        QAbstractButton *help = window.button(QStringLiteral("?"));
        QVERIFY(help);
        QTest::mouseClick(help, Qt::LeftButton);
        // Exactly one request, carrying the address of the pane on show.
        QCOMPARE(requested, QList<QUrl>{window.appearance.help});
    }

    void paneWithoutViewGetsAnEmptyPageAndViewsGoWithTheWindow()
    {
        // Declared outside the inner block so that it outlives the window and can tell whether the
        // view was deleted with it.
        QPointer<QWidget> view;
        {
            Window window;
            // This pane returns a null view, yet it must be shown like the others, with its title
            // on the window.
            window.controller.showPreferencesPanelWithClient(&window.tasks);
            QCOMPARE(window.controller.window()->windowTitle(), QStringLiteral("TasksId pane"));
            window.controller.showPreferencesPanelWithClient(&window.general);
            view = window.general.view;
            QVERIFY(view && view->isVisible());
            // The view has become part of the controller's window, which is what ties its lifetime
            // to that window.
            QCOMPARE(view->window(), window.controller.window());
        }
        QVERIFY(view.isNull());
    }

    // Opening on a small pane, then showing one that asks for more: the window makes room for
    // it, and keeps that size when going back.
    void theWindowMakesRoomForThePaneShown()
    {
        Window window;
        window.controller.showPreferencesPanelWithClient(&window.general);
        QWidget *shown = window.controller.window();
        // Sizes are compared further down, so the window must really be on screen first.
        QVERIFY(QTest::qWaitForWindowExposed(shown));
        // Set before the pane is first shown, so preferencesClientView returns this page instead
        // of building a label.
        window.contacts.view = new RoomyPage;
        window.controller.showPreferencesPanelWithClient(&window.contacts);
        QVERIFY2(window.contacts.view->width() >= 560 && window.contacts.view->height() >= 380,
                 qPrintable(QStringLiteral("%1 x %2").arg(window.contacts.view->width()).arg(window.contacts.view->height())));
        const QSize roomy = shown->size();
        // The small pane would do with less room, but the window must not shrink back and jump in
        // size with each switch.
        window.controller.showPreferencesPanelWithClient(&window.general);
        QCOMPARE(shown->size(), roomy);
    }

    // The window shows the whole overview where the screen has room for it; on a screen too
    // small, its scroll bar stands at the top of its track with the list at its top, at the bottom
    // at the list's end, its handle as long as the part on show.
    void overviewScrollBarFollowsTheList_data()
    {
        QTest::addColumn<int>("panes");
        QTest::addColumn<bool>("fits");
        // The panes come in threes per category: 15 give 5 groups, and the fixture's four make 9.
        // With 40 there are 14, the last holding a single pane, so 18 in all. The expected fit is
        // fixed, so the test needs a screen tall enough for the first row but not for the second.
        QTest::newRow("nine groups: all on show") << 15 << true;
        QTest::newRow("eighteen groups: scrolled") << 40 << false;
    }
    void overviewScrollBarFollowsTheList()
    {
        QFETCH(int, panes);
        QFETCH(bool, fits);
        Window window;
        QStringList calls;
        // Holds the panes by pointer, so their addresses stay the same while the vector grows; the
        // controller is given those addresses.
        std::vector<std::unique_ptr<FakePane>> more;
        for (int i = 0; i < panes; ++i) {
            more.push_back(std::make_unique<FakePane>(&calls, QStringLiteral("More%1").arg(i),
                                                      QStringLiteral("Category %1").arg(i / 3)));
            window.controller.addPreferenceClientWithDefaultToolbarItem(more.back().get(), false);
        }
        // Naming just one category puts it first, so the first label of the list is known to be
        // "Interface".
        window.controller.setCategoryOrder({QStringLiteral("Interface")});
        window.controller.showAllPanes();
        QWidget *shown = window.controller.window();
        QVERIFY(QTest::qWaitForWindowExposed(shown));
        auto *area = shown->findChild<QScrollArea *>();
        QVERIFY(area);
        QScrollBar *bar = area->verticalScrollBar();
        const auto *first = area->widget()->findChild<QLabel *>();
        QCOMPARE(first->text(), QStringLiteral("Interface"));
        // With the list at its top, the first heading sits exactly one top margin below the edge
        // of the viewport. A list that opened scrolled would give a smaller value.
        QCOMPARE(first->mapTo(area->viewport(), QPoint()).y(), area->widget()->layout()->contentsMargins().top());
        // Saving an image doesn't create folders, so the folder must exist first. The pane count
        // in the file name keeps the rows from overwriting each other's picture.
        QDir().mkpath(QStringLiteral(SCREENSHOT_FOLDER));
        QVERIFY(shown->grab().save(QStringLiteral(SCREENSHOT_FOLDER "/preference-overview-%1.png").arg(panes)));
        if (fits) {
            // A range that ends at 0 leaves nothing to scroll, so the checks of the handle don't
            // apply.
            QCOMPARE(bar->maximum(), 0);
            return;
        }
        QVERIFY2(bar->isVisible() && bar->maximum() > 0, "the overview must scroll");
        QCOMPARE(bar->value(), bar->minimum());

        // QScrollBar doesn't publish where its handle is drawn, so the bar's state is copied into
        // a style option and the style is asked for the rectangles of handle and groove. They are
        // worked out anew at each call, so the function must be called again after the bar has
        // moved.
        const auto handle = [bar] {
            QStyleOptionSlider option;
            option.initFrom(bar);
            option.orientation = bar->orientation();
            option.minimum = bar->minimum();
            option.maximum = bar->maximum();
            option.sliderPosition = bar->sliderPosition();
            option.sliderValue = bar->value();
            option.singleStep = bar->singleStep();
            option.pageStep = bar->pageStep();
            option.upsideDown = bar->invertedAppearance();
            return std::pair(bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar),
                             bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarGroove, bar));
        };
        auto [slider, groove] = handle();
        QCOMPARE(slider.top(), groove.top());
        // Its length is the part on show of the whole list, give or take the style's rounding.
        const double shownPart = double(bar->pageStep()) / (bar->maximum() - bar->minimum() + bar->pageStep());
        QVERIFY2(std::abs(double(slider.height()) / groove.height() - shownPart) < 0.05,
                 qPrintable(QStringLiteral("handle %1 of %2, page %3 of %4").arg(slider.height()).arg(groove.height())
                                .arg(bar->pageStep()).arg(bar->maximum())));
        // The share above is only meaningful if a page is exactly the visible height.
        QCOMPARE(bar->pageStep(), area->viewport()->height());

        // Moving the handle down shows the list's end.
        bar->setValue(bar->maximum());
        // The rectangles read earlier describe the old position, so both are fetched again.
        std::tie(slider, groove) = handle();
        QCOMPARE(slider.bottom(), groove.bottom());
        // The first heading has moved above the viewport's edge, so the list itself scrolled and
        // not just the handle.
        QVERIFY(first->mapTo(area->viewport(), QPoint()).y() < 0);
    }

    void unregisteredPaneIsNotShown()
    {
        Window window;
        QStringList calls;
        // The category is one that the controller knows, so the refusal can only come from the
        // missing registration.
        FakePane stranger(&calls, QStringLiteral("Stranger"), QStringLiteral("General"));
        // Must exist before the call below, so that the message is captured.
        LogCapture log;
        window.controller.showPreferencesPanelWithClient(&stranger);
        // The window object can be asked for even though nothing is shown; it must simply stay
        // hidden, and the stranger must receive no call.
        QVERIFY(!window.controller.window()->isVisible());
        QVERIFY(calls.isEmpty());
        QVERIFY(log.contains(QStringLiteral("QPKPreferenceController: pane not registered")));
    }
};

CW_TEST_MAIN(TestQPKPreferenceController)
#include "tst_QPKPreferenceController.moc"
