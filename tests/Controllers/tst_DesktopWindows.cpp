// The program's windows on a real desktop: an X server with a window manager that draws title
// bars and places windows (the desktop tier, run by tests/Desktop/with-desktop.sh). Each case
// starts the program itself, driven by quit_child, and reads back where its windows stand.
#include "DrivenProgram.h"
#include "TestMain.h"

#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMargins>
#include <QScopeGuard>

#include <algorithm>

#include <sys/stat.h>

namespace {

QVariantMap frameSetting(int x, int y, int width, int height)
{
    return {{"X", x}, {"Y", y}, {"Width", width}, {"Height", height}};
}

// The frame (decorations included) of the one window named `name` in `output`.
QRect windowFrame(const QByteArray &output, const QByteArray &name)
{
    const QList<QList<int>> found = printed(output, "window " + name);
    return found.size() == 1 ? rect(found.first()) : QRect();
}

// The frame ("window") or the place without decorations ("client") of the one window other
// than the main one.
QRect otherWindowFrame(const QByteArray &output, const QByteArray &what = "window")
{
    QList<QRect> others;
    for (const QByteArray &line : output.split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        if (words.size() == 6 && words[0] == what && words[1] != "QABMainWindow")
            others.append(QRect(words[2].toInt(), words[3].toInt(), words[4].toInt(), words[5].toInt()));
    }
    return others.size() == 1 ? others.first() : QRect();
}

// Whether a window whose place without decorations is `client` stands centred on the main
// window's frame, title bar included, to the pixel. A window is placed before the desktop has
// drawn it, with the decorations of a window it has drawn (its parent's, the active one's, the
// main one's); the desktop may then draw others (a dialog of a fixed size gets no grip at its
// bottom): its place is measured with those of one of the windows on show.
bool centredOnTheMainWindow(const QByteArray &output, const QRect &client)
{
    const QRect main = windowFrame(output, "QABMainWindow");
    QList<QMargins> decorations;
    for (const QByteArray &line : output.split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        if (words.size() != 6 || words[0] != "client")
            continue;
        const QRect inside(words[2].toInt(), words[3].toInt(), words[4].toInt(), words[5].toInt());
        const QRect frame = windowFrame(output, words[1]);
        decorations.append({inside.left() - frame.left(), inside.top() - frame.top(), frame.right() - inside.right(),
                            frame.bottom() - inside.bottom()});
    }
    return main.isValid() && client.isValid() &&
           std::any_of(decorations.cbegin(), decorations.cend(),
                       [&](const QMargins &margins) { return client.marginsAdded(margins).center() == main.center(); });
}

// The title of the one window other than the main one, and the height of its title bar.
std::pair<QString, int> otherWindowTitle(const QByteArray &output)
{
    QList<std::pair<QString, int>> titles;
    for (const QByteArray &line : output.split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        if (words.size() >= 3 && words[0] == "title" && words[1] != "QABMainWindow") {
            const qsizetype start = words[0].size() + words[1].size() + words[2].size() + 3;
            titles.append({QString::fromUtf8(line.mid(start)), words[2].toInt()});
        }
    }
    return titles.size() == 1 ? titles.first() : std::pair<QString, int>();
}

// Whether openbox, as the desktop tier runs it (the Clearlooks theme, titles in bold sans of 8
// points, the window's icon and three buttons beside the title), writes `title` whole on a
// frame of `frame` with a title bar `titleBar` high. The icon, the buttons and the space around
// them take about five bars' heights: a frame of 196 pixels cuts "Import contacts" (98 pixels),
// one of 209 shows it whole.
bool titleFits(const QString &title, const QRect &frame, int titleBar)
{
    QFont font(QStringLiteral("sans"));
    font.setPointSize(8);
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(title) + 5 * titleBar <= frame.width();
}

// The first pane of the divider of `mode` ("contacts", "tasks", "communications") in `output`.
int divider(const QByteArray &output, const QByteArray &mode)
{
    const QList<QList<int>> found = printed(output, "divider " + mode);
    return found.size() == 1 ? found.first().value(0) : -1;
}

} // namespace

class TestDesktopWindows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    }

    // A window-modal alert and a sheet come up over the main window, where the desktop centres
    // them, not pinned to a corner of the screen.
    void dialogsOpenOverTheirWindow_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("alert of a failed opening") << "showHelpActivated";
        QTest::newRow("New Group sheet") << "newGroupMenuItemActivated";
    }
    void dialogsOpenOverTheirWindow()
    {
        QFETCH(QString, command);
        const DrivenProfile profile;
        QVERIFY(profile.setSettings({{"QABAssistantShouldLaunchAssistant", false},
                                     {"MainWindowFrame", frameSetting(500, 200, 900, 650)}}));
        const QByteArray output = profile.run(QStringLiteral("settled;menu:%1;another;settled;windows").arg(command));
        QVERIFY(!output.isEmpty());
        const QRect main = windowFrame(output, "QABMainWindow");
        const QRect dialog = otherWindowFrame(output);
        QVERIFY2(main.isValid() && dialog.isValid(), output.constData());
        QVERIFY2(main.contains(dialog.center()), output.constData());
        QVERIFY2(dialog.top() >= main.top(), output.constData());
    }

    // Every top-level window the program opens comes up where it belongs: a window without a
    // place of its own centred over the main window, as the dialogs, whether it has a parent or
    // not; the item windows at their cascade's place, the reminder in its corner, the About
    // window, the assistant and the large type centred on the screen. All inside the screen.
    void everyWindowOpensInItsPlace_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("place");
        const QString over = QStringLiteral("over the main window");
        const QString cascade = QStringLiteral("cascade");
        const QString centre = QStringLiteral("centre of the screen");
        QTest::newRow("preferences") << "menu:prefMenuItemActivated" << over;
        QTest::newRow("e-mail") << "documents;menu:newMessageMenuItemActivated" << over;
        QTest::newRow("mailing") << "documents;menu:newEmailingMessageMenuItemActivated" << over;
        QTest::newRow("print window of tasks") << "open:taskprint" << over;
        QTest::newRow("picture picker") << "open:picture" << over;
        QTest::newRow("progress of a backup") << "open:progress" << over;
        QTest::newRow("import of contacts") << "menu:importContacts" << over;
        QTest::newRow("import of tasks") << "menu:importTasks" << over;
        QTest::newRow("contact window") << "menu:newCardMenuItemActivated" << cascade;
        QTest::newRow("enterprise group window") << "menu:newEnterpriseGroupMenuItemActivated" << cascade;
        QTest::newRow("task window") << "open:task" << cascade;
        QTest::newRow("communications record window") << "menu:newComChatMenuItemActivated" << cascade;
        QTest::newRow("reminder") << "open:reminder" << "bottom right corner";
        QTest::newRow("About") << "menu:aboutMenuItemActivated" << centre;
        QTest::newRow("first-run assistant") << "menu:assistantMenuItemActivated" << centre;
        QTest::newRow("large type") << "open:largetype" << centre;
    }
    void everyWindowOpensInItsPlace()
    {
        QFETCH(QString, steps);
        QFETCH(QString, place);
        const DrivenProfile profile;
        QVERIFY(profile.setSettings({{"QABAssistantShouldLaunchAssistant", false},
                                     {"MainWindowFrame", frameSetting(500, 200, 900, 650)}}));
        // Ended at once: an item window left in edit mode would ask before the quit.
        const QByteArray output = profile.look(QStringLiteral("settled;%1;another;settled;windows;titles").arg(steps));
        const QRect screen = rect(printed(output, "screen").value(0));
        const QRect main = rect(printed(output, "main").value(0));
        const QRect window = otherWindowFrame(output);
        QVERIFY2(screen.isValid() && main.isValid() && window.isValid(), output.constData());
        QVERIFY2(screen.contains(window), output.constData());
        // Titled by the program, the title whole at the window's first width.
        const auto [title, titleBar] = otherWindowTitle(output);
        if (titleBar > 0) { // the large type has no title bar
            QVERIFY2(!title.isEmpty() && title != QLatin1String("quit_child"), output.constData());
            QVERIFY2(titleFits(title, window, titleBar), output.constData());
        }
        const auto near = [](const QPoint &a, const QPoint &b) { return std::abs(a.x() - b.x()) <= 12 && std::abs(a.y() - b.y()) <= 12; };
        if (place == QLatin1String("over the main window"))
            QVERIFY2(centredOnTheMainWindow(output, otherWindowFrame(output, "client")), output.constData());
        else if (place == QLatin1String("cascade"))
            QVERIFY2(window.left() == 100, output.constData()); // where the cascade starts
        else if (place == QLatin1String("bottom right corner"))
            QVERIFY2(window.bottomRight() == screen.bottomRight(), output.constData());
        else
            QVERIFY2(near(window.center(), screen.center()), output.constData());
    }

    // A window without a place of its own and without a parent opens over the main window, not
    // over the window that is active (here the About window, centred on the screen).
    void windowOpensOverTheMainWindowWhileAnotherIsActive()
    {
        const DrivenProfile profile;
        QVERIFY(profile.setSettings({{"QABAssistantShouldLaunchAssistant", false},
                                     {"MainWindowFrame", frameSetting(500, 200, 900, 650)}}));
        const QByteArray output = profile.run(QStringLiteral("settled;menu:aboutMenuItemActivated;another;settled;active;"
                                                             "menu:prefMenuItemActivated;settled;windows"));
        const QList<QList<int>> preferences = printed(output, "client QPKPreferenceWindow");
        QVERIFY2(preferences.size() == 1, output.constData());
        QVERIFY2(centredOnTheMainWindow(output, rect(preferences.first())), output.constData());
    }

    // On a screen lower than the stored frame, the title bar stays on the screen at every start;
    // the frame the user left stays stored, only fitted as it is shown.
    void titleBarStaysOnTheScreen()
    {
        const DrivenProfile profile;
        QVERIFY(profile.setSettings({{"QABAssistantShouldLaunchAssistant", false},
                                     {"MainWindowFrame", frameSetting(500, 200, 1050, 760)}}));
        for (int start = 0; start < 2; ++start) {
            const QByteArray output = profile.run(QStringLiteral("settled;windows"));
            QVERIFY(!output.isEmpty());
            const QRect screen = rect(printed(output, "screen").value(0));
            const QRect main = windowFrame(output, "QABMainWindow");
            QVERIFY2(main.top() >= screen.top() && main.left() >= screen.left() && main.right() <= screen.right(),
                     output.constData());
        }
        QCOMPARE(profile.settings().value("MainWindowFrame").toMap().value("Y").toInt(), 200);
    }

    // On a screen lower than 800 x 600 with decorations, the whole frame stays on the screen, its
    // bottom border and grips too: at a first start, over a larger stored frame, and maximised.
    // The frame made smaller for it is not stored: the user's stays, and a first start keeps none.
    void wholeFrameOnAShortScreen_data()
    {
        QTest::addColumn<QVariantMap>("settings");
        QTest::addColumn<QVariantMap>("kept");
        const QVariantMap frame = frameSetting(0, 0, 1024, 900);
        QTest::newRow("first start") << QVariantMap() << QVariantMap();
        QTest::newRow("stored larger frame") << QVariantMap{{"MainWindowFrame", frame}} << frame;
        QTest::newRow("maximised") << QVariantMap{{"MainWindowFrame", frame}, {"MainWindowMaximized", true}} << frame;
    }
    void wholeFrameOnAShortScreen()
    {
        QFETCH(QVariantMap, settings);
        QFETCH(QVariantMap, kept);
        const DrivenProfile profile;
        settings.insert("QABAssistantShouldLaunchAssistant", false);
        QVERIFY(profile.setSettings(settings));
        const QByteArray output = profile.run(QStringLiteral("settled;native;windows"), QStringLiteral("1024x600"));
        const QRect screen = rect(printed(output, "nativescreen").value(0));
        const QRect main = rect(printed(output, "nativemain").value(0));
        QVERIFY2(screen == QRect(0, 0, 1024, 600) && main.isValid() && screen.contains(main), output.constData());
        QCOMPARE(output.contains(" maximized"), settings.value("MainWindowMaximized").toBool());
        const QVariantMap stored = profile.settings().value("MainWindowFrame").toMap();
        QCOMPARE(stored.isEmpty(), kept.isEmpty());
        for (const char *key : {"X", "Y", "Width", "Height"})
            QCOMPARE(stored.value(key).toInt(), kept.value(key).toInt());
    }

    // A call saved in the communications mode is listed at once, and again at the next start in
    // that mode, without a click on a source: the source list always has a row selected.
    void savedCallIsListedWithoutAClick()
    {
        const DrivenProfile profile;
        QVERIFY(profile.setSettings({{"QABAssistantShouldLaunchAssistant", false}}));
        QByteArray output = profile.run(QStringLiteral("settled;menu:comViewMenuItemActivated;settled;communications;"
                                                       "menu:newComCallMenuItemActivated;another;"
                                                       "save-record:Call the printer;comrows:1;communications"),
                                        QStringLiteral("1024x600"));
        QVERIFY2(printed(output, "comrows") == (QList<QList<int>>{{0}, {1}}), output.constData());
        QVariantMap settings = profile.settings();
        settings.insert("QABDefaultMode", 2);
        QVERIFY(profile.setSettings(settings));
        output = profile.run(QStringLiteral("settled;comrows:1;communications"), QStringLiteral("1024x600"));
        QVERIFY2(printed(output, "comrows") == QList<QList<int>>{{1}}, output.constData());
        QVERIFY2(output.contains("comsource All Communications\n") && !output.contains("placeholder \n"), output.constData());
    }

    // The first contact added to a new book is the one the detail pane shows, sorted in above
    // the sample card or not; edited, it stays selected and told so.
    void newContactIsTheCardShown()
    {
        const DrivenProfile profile;
        QVERIFY(profile.setSettings({{"QABAssistantShouldLaunchAssistant", false}}));
        const QByteArray output = profile.run(QStringLiteral("settled;menu:newCardMenuItemActivated;another;"
                                                             "save-contact:Aaron Aaberg;card;"
                                                             "save-contact:Aaron Aabel;card"),
                                              QStringLiteral("1024x600"));
        QVERIFY(!output.isEmpty());
        for (const char *name : {"Aaron Aaberg", "Aaron Aabel"}) {
            const QByteArray shown = QByteArray("selected ") + name + "\ncard " + name + "\nstatus 1 contact selected\n";
            QVERIFY2(output.contains(shown), output.constData());
        }
    }

    // Cancel in the window of a new task closes it and stores nothing.
    void cancelledNewTaskLeavesNothing()
    {
        const DrivenProfile profile;
        QVERIFY(profile.setSettings({{"QABAssistantShouldLaunchAssistant", false}}));
        const QByteArray output = profile.run(QStringLiteral("settled;menu:taskViewMenuItemActivated;tasks;"
                                                             "menu:newTaskMenuItemActivated;another;cancel;windows;tasks"),
                                              QStringLiteral("1024x600"));
        QVERIFY(!output.isEmpty());
        QVERIFY2(otherWindowFrame(output).isNull(), output.constData());
        const QList<QList<int>> rows = printed(output, "taskrows");
        QVERIFY2(rows.size() == 2 && rows[0] == rows[1], output.constData());
    }

    // A Plug-ins submenu with nothing in it is not offered.
    void emptyPluginMenuIsDisabled()
    {
        const DrivenProfile profile;
        QVERIFY(profile.setSettings({{"QABAssistantShouldLaunchAssistant", false}}));
        const QByteArray output = profile.run(QStringLiteral("settled;pluginmenu"), QStringLiteral("1024x600"));
        const QList<int> menu = printed(output, "pluginmenu").value(0);
        QVERIFY2(menu.size() == 2 && menu[0] == (menu[1] > 0 ? 1 : 0), output.constData());
    }

    // On a 600-pixel screen every preference pane is reachable whole: the window, its
    // decorations and its Defaults button stay on the screen, and a taller pane scrolls.
    void everyPreferencePaneFitsAShortScreen()
    {
        const DrivenProfile profile;
        QVERIFY(profile.setSettings({{"QABAssistantShouldLaunchAssistant", false}}));
        const QByteArray output =
            profile.run(QStringLiteral("settled;menu:prefMenuItemActivated;another;settled;prefpanes;windows"), QStringLiteral("1024x600"));
        const QRect screen = rect(printed(output, "screen").value(0));
        QVERIFY2(screen == QRect(0, 0, 1024, 600), output.constData());
        const QList<QList<int>> panes = printed(output, "pane");
        QVERIFY2(panes.size() >= 10, output.constData());
        for (const QList<int> &pane : panes) {
            QVERIFY2(pane.size() == 9, output.constData());
            QVERIFY2(screen.contains(rect(pane)), output.constData());
            QVERIFY2(screen.contains(rect(pane.mid(4))), output.constData());
            QCOMPARE(pane[8], 0);
        }
    }

    // A click on the main window's close button while the task import's sheet is up quits, as
    // Ctrl+Q does: once the import has come to its end, with all of its tasks kept.
    void closeDuringAnImportQuitsAfterIt()
    {
        const DrivenProfile profile;
        QVERIFY(profile.setSettings({{"QABAssistantShouldLaunchAssistant", false}}));
        // The calendar comes through a pipe: the import waits for it until the quit has begun.
        const QString pipe = profile.home.filePath(QStringLiteral("calendar.ics"));
        QVERIFY(::mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
        QProcess child;
        profile.start(child, QStringLiteral("settled;tell-quit;import:%1;wmclose").arg(pipe), QStringLiteral("1600x1000"));
        QByteArray output;
        while (!output.contains("quitting") && child.waitForReadyRead(120000))
            output += child.readAllStandardOutput();
        const auto end = qScopeGuard([&child] {
            if (child.state() != QProcess::NotRunning) {
                child.kill();
                child.waitForFinished();
            }
        });
        QVERIFY2(output.contains("quitting 1\n"), output.constData());
        QByteArray calendar = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Many//EN\r\n";
        constexpr int Count = 300;
        for (int i = 0; i < Count; ++i)
            calendar += "BEGIN:VTODO\r\nSUMMARY:Task " + QByteArray::number(i) + "\r\nEND:VTODO\r\n";
        calendar += "END:VCALENDAR\r\n";
        QFile writer(pipe);
        QVERIFY(writer.open(QIODevice::WriteOnly));
        QCOMPARE(writer.write(calendar), calendar.size());
        writer.close();
        QVERIFY(child.waitForFinished(120000));
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, child.readAllStandardError().constData());

        output = profile.run(QStringLiteral("menu:taskViewMenuItemActivated;menu:allTasksMenuItemActivated;tasks"));
        QCOMPARE(printed(output, "taskrows"), QList<QList<int>>{{Count}});
    }

    // The frame the user left comes back to the pixel at the next start, on another screen too,
    // before anything is drawn: up against the top of a 1280x720 screen, at the same place on a
    // 1600x1000 one.
    void frameComesBackToThePixel()
    {
        const DrivenProfile profile;
        QVERIFY(profile.setSettings({{"QABAssistantShouldLaunchAssistant", false},
                                     {"MainWindowFrame", frameSetting(100, 50, 1000, 600)}}));
        QByteArray output = profile.run(QStringLiteral("settled;frame:100,21,1000,600;settled;windows"), QStringLiteral("1280x720"));
        const QRect left = rect(printed(output, "main").value(0));
        QVERIFY2(left == QRect(100, 21, 1000, 600) && windowFrame(output, "QABMainWindow").top() >= 0, output.constData());
        QCOMPARE(profile.settings().value("MainWindowFrame").toMap().value("Y").toInt(), 21);

        output = profile.run(QStringLiteral("settled;windows"));
        QCOMPARE(rect(printed(output, "main").value(0)), left);
    }

    // Started maximised over a stored frame larger than the screen, the main window made normal
    // again has a frame inside the screen.
    void maximisedWindowComesBackInside()
    {
        const DrivenProfile profile;
        QVERIFY(profile.setSettings({{"QABAssistantShouldLaunchAssistant", false},
                                     {"MainWindowFrame", frameSetting(-60, -40, 2400, 1600)},
                                     {"MainWindowMaximized", true}}));
        const QByteArray output = profile.run(QStringLiteral("settled;unmaximize;restored;windows"));
        QVERIFY2(!output.contains(" maximized"), output.constData());
        const QRect screen = rect(printed(output, "screen").value(0));
        const QRect main = windowFrame(output, "QABMainWindow");
        QVERIFY2(screen.isValid() && main.isValid() && screen.contains(main), output.constData());
    }

    // Scaled by one and a half, a window fitted to the screen stays on it to the screen's own
    // last pixel, its borders included.
    void fittedFrameStaysOnAScaledScreen()
    {
        DrivenProfile profile;
        profile.environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("1.5"));
        QVERIFY(profile.setSettings({{"QABAssistantShouldLaunchAssistant", false},
                                     {"MainWindowFrame", frameSetting(100, 50, 1200, 900)}}));
        const QByteArray output = profile.run(QStringLiteral("settled;native"));
        const QRect screen = rect(printed(output, "nativescreen").value(0));
        const QRect main = rect(printed(output, "nativemain").value(0));
        QVERIFY2(screen.isValid() && main.isValid() && screen.contains(main), output.constData());
    }

    // The first start centres the main window, also while the first-run assistant is open.
    void firstStartCentresTheMainWindow_data()
    {
        QTest::addColumn<bool>("assistant");
        QTest::newRow("without the assistant") << false;
        QTest::newRow("with the first-run assistant") << true;
    }
    void firstStartCentresTheMainWindow()
    {
        QFETCH(bool, assistant);
        const DrivenProfile profile;
        if (!assistant)
            QVERIFY(profile.setSettings({{"QABAssistantShouldLaunchAssistant", false}}));
        const QByteArray output = profile.run(assistant ? QStringLiteral("another;settled;windows")
                                                        : QStringLiteral("settled;windows"));
        QVERIFY(!output.isEmpty());
        // Its place whether or not it is shown yet (the assistant comes first): centred, give or
        // take the difference between the estimated and the drawn title bar.
        const QRect screen = rect(printed(output, "screen").value(0));
        const QRect main = rect(printed(output, "main").value(0));
        QVERIFY2(screen.contains(main), output.constData());
        QVERIFY2((main.center() - screen.center()).manhattanLength() < 40, output.constData());
    }

    // The divider the user left comes back at the next start, in the restored window and in the
    // maximised one, never leaving the lower pane less than its minimum; a stored height that
    // does not fit the window gives 200 points (on this screen of 96 dots per inch, 267 pixels).
    void contactDividerComesBack()
    {
        const DrivenProfile profile;
        QVERIFY(profile.setSettings({{"QABAssistantShouldLaunchAssistant", false},
                                     {"MainWindowFrame", frameSetting(100, 50, 1200, 900)}}));
        QByteArray output = profile.run(QStringLiteral("settled;divider:600;panes"));
        QCOMPARE(printed(output, "panes").value(0).value(0), 600);
        QCOMPARE(profile.settings().value("ContactHorizontalSplitterPosition").toInt(), 600);

        output = profile.run(QStringLiteral("settled;panes"));
        QCOMPARE(printed(output, "panes").value(0).value(0), 600);

        QVariantMap settings = profile.settings();
        settings.insert("MainWindowMaximized", true);
        QVERIFY(profile.setSettings(settings));
        output = profile.run(QStringLiteral("settled;panes;windows"));
        QVERIFY2(output.contains(" maximized\n"), output.constData());
        QCOMPARE(printed(output, "panes").value(0).value(0), 600);

        settings.insert("MainWindowMaximized", false);
        settings.insert("ContactHorizontalSplitterPosition", 397);
        settings.insert("MainWindowFrame", frameSetting(100, 50, 900, 600));
        QVERIFY(profile.setSettings(settings));
        output = profile.run(QStringLiteral("settled;panes"));
        QList<int> panes = printed(output, "panes").value(0);
        QCOMPARE(panes.value(0), 397);
        QVERIFY2(panes.value(1) >= 100, output.constData());

        settings.insert("ContactHorizontalSplitterPosition", 480); // not below 600 less 150
        QVERIFY(profile.setSettings(settings));
        output = profile.run(QStringLiteral("settled;panes"));
        panes = printed(output, "panes").value(0);
        QCOMPARE(panes.value(0), 267);
    }

    // A stored height that fits the window (less than its height less 150) comes back as
    // stored even where it does not fit the split view by that rule, the window being the
    // measure.
    void dividerFitsTheWindowNotTheSplitView()
    {
        const DrivenProfile profile;
        QVariantMap settings{{"QABAssistantShouldLaunchAssistant", false},
                             {"MainWindowFrame", frameSetting(100, 50, 900, 600)}};
        QVERIFY(profile.setSettings(settings));
        QByteArray output = profile.run(QStringLiteral("settled;panes"));
        const int split = printed(output, "panes").value(0).value(2);
        QVERIFY2(split > 300 && split < 600, output.constData());
        const int stored = split - 150 + 5; // not below the split view's height less 150
        QVERIFY(stored < 600 - 150);
        settings.insert("ContactHorizontalSplitterPosition", double(stored));
        QVERIFY(profile.setSettings(settings));
        output = profile.run(QStringLiteral("settled;panes"));
        QCOMPARE(printed(output, "panes").value(0).value(0), stored);
    }

    // The table pane's default of 200 points shows as many rows as where a point is a pixel:
    // less the bar of buttons (22), the box's title, the header (17 each) and the scroll bar
    // (15), rows of 17 points and a point between them, 7 rows.
    void defaultTablePaneShowsItsRows()
    {
        const DrivenProfile profile;
        QVERIFY(profile.setSettings({{"QABAssistantShouldLaunchAssistant", false},
                                     {"MainWindowFrame", frameSetting(100, 50, 1200, 900)}}));
        const QByteArray output = profile.run(QStringLiteral("settled;contactrows"));
        QVERIFY2(printed(output, "contactrows").value(0).value(0) >= 7, output.constData());
    }

    // Whichever mode the program starts in, a mode shown later shows the divider the user left
    // in it, and the divider nobody moved stays stored as it was.
    void dividersComeBackInAModeShownLater_data()
    {
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("startMode");
        QTest::addColumn<QString>("command");
        QTest::newRow("contacts after a start in tasks")
            << QByteArray("contacts") << "ContactHorizontalSplitterPosition" << 547 << 1 << "contactViewMenuItemActivated";
        QTest::newRow("tasks after a start in contacts")
            << QByteArray("tasks") << "2.1_TaskHorizSplitViewPosition" << 200 << 0 << "taskViewMenuItemActivated";
        QTest::newRow("communications after a start in contacts")
            << QByteArray("communications") << "ComCenterSplitViewHeight" << 420 << 0 << "comViewMenuItemActivated";
    }
    void dividersComeBackInAModeShownLater()
    {
        QFETCH(QByteArray, mode);
        QFETCH(QString, key);
        QFETCH(int, stored);
        QFETCH(int, startMode);
        QFETCH(QString, command);
        const DrivenProfile profile;
        QVERIFY(profile.setSettings({{"QABAssistantShouldLaunchAssistant", false},
                                     {"MainWindowFrame", frameSetting(100, 50, 1200, 900)},
                                     {"QABDefaultMode", startMode},
                                     {key, double(stored)}}));
        const QByteArray output = profile.run(QStringLiteral("settled;menu:%1;settled;dividers").arg(command));
        QCOMPARE(divider(output, mode), stored);
        QCOMPARE(profile.settings().value(key).toInt(), stored);
    }

    // A start on a screen too small for the frame and the dividers the user left shows what fits
    // and keeps them stored: the next start on the large screen shows them as the user left
    // them, without the user making the window large again.
    void frameAndDividersSurviveAStartOnASmallerScreen()
    {
        const DrivenProfile profile;
        const QVariantMap dividers{{"ContactHorizontalSplitterPosition", 547.0},
                                   {"ComCenterSplitViewHeight", 640.0},
                                   {"QABContactVerticalSplitPosition", 170.0},
                                   {"QABContactHorizSplitPosition", 320.0}};
        const QVariantMap frame = frameSetting(100, 50, 1200, 900);
        QVariantMap settings{{"QABAssistantShouldLaunchAssistant", false}, {"MainWindowFrame", frame}};
        settings.insert(dividers);
        QVERIFY(profile.setSettings(settings));
        const QString visitEveryMode = QStringLiteral("settled;menu:taskViewMenuItemActivated;settled;"
                                                      "menu:contactViewMenuItemActivated;settled;"
                                                      "menu:comViewMenuItemActivated;settled;windows;dividers");
        QByteArray output = profile.run(visitEveryMode, QStringLiteral("1024x600"));
        const QRect screen = rect(printed(output, "screen").value(0));
        const QRect fitted = windowFrame(output, "QABMainWindow");
        QVERIFY2(screen == QRect(0, 0, 1024, 600) && fitted.topLeft() == screen.topLeft() &&
                     fitted.width() == screen.width(),
                 output.constData());
        QVERIFY2(divider(output, "contacts") > 0 && divider(output, "contacts") < 547, output.constData());
        QVERIFY2(divider(output, "communications") > 0 && divider(output, "communications") < 640, output.constData());
        QVERIFY2(divider(output, "sources") < 320, output.constData());
        settings = profile.settings();
        const QVariantMap kept = settings.value("MainWindowFrame").toMap();
        for (const char *key : {"X", "Y", "Width", "Height"})
            QCOMPARE(kept.value(key).toInt(), frame.value(key).toInt());
        for (auto it = dividers.cbegin(); it != dividers.cend(); ++it)
            QCOMPARE(settings.value(it.key()).toInt(), it.value().toInt());

        output = profile.run(visitEveryMode);
        QCOMPARE(rect(printed(output, "main").value(0)), QRect(100, 50, 1200, 900));
        QCOMPARE(divider(output, "contacts"), 547);
        QCOMPARE(divider(output, "communications"), 640);
        QCOMPARE(divider(output, "column"), 170);
        QCOMPARE(divider(output, "sources"), 320);
    }
};

CW_TEST_MAIN(TestDesktopWindows)
#include "tst_DesktopWindows.moc"
