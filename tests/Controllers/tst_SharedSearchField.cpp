// The main window's search field, which the three modes share, as the program keeps it: the
// program itself driven by quit_child on the offscreen screen. Only the mode on screen writes in
// it, so that the field and the list it narrows tell the same search.
#include "DrivenProgram.h"
#include "TestMain.h"

namespace {

QList<QByteArray> lines(const QByteArray &output, const QByteArray &what)
{
    QList<QByteArray> found;
    for (const QByteArray &line : output.split('\n')) {
        if (line.startsWith(what + ' '))
            found.append(line.mid(what.size() + 1));
        else if (line == what)
            found.append(QByteArray());
    }
    return found;
}

} // namespace

class TestSharedSearchField : public QObject
{
    Q_OBJECT

private slots:
    // With "call" typed in the tasks mode, another program changes the address book: the contacts
    // mode, not on screen, rebuilds its groups and leaves the field as the task list has it.
    void anOutsideChangeOfTheBookLeavesTheTasksSearch()
    {
        const DrivenProfile profile(QSize(1280, 720));
        QVERIFY(profile.setSettings({{"QABAssistantShouldLaunchAssistant", false}}));
        const QString data = profile.environment.value(QStringLiteral("XDG_DATA_HOME")) + QStringLiteral("/Cardwell");
        QVERIFY(QDir().mkpath(data));
        QFile tasks(data + QStringLiteral("/CardwellTodo.ics"));
        QVERIFY(tasks.open(QIODevice::WriteOnly));
        tasks.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\n"
                    "BEGIN:VTODO\r\nUID:task-1\r\nSUMMARY:Call Hooli\r\nDTSTAMP:20260301T090000Z\r\nEND:VTODO\r\n"
                    "BEGIN:VTODO\r\nUID:task-2\r\nSUMMARY:Write the report\r\nDTSTAMP:20260301T090000Z\r\nEND:VTODO\r\n"
                    "END:VCALENDAR\r\n");
        tasks.close();

        const QByteArray output = profile.run(QStringLiteral("menu:taskViewMenuItemActivated;menu:allTasksMenuItemActivated;tasks;"
                                                             "search:call;tasks;outside:Dan Hooli;told;tasks"));
        QVERIFY(!output.isEmpty());
        QCOMPARE(lines(output, "field"), (QList<QByteArray>{"", "call", "call"}));
        QCOMPARE(lines(output, "taskrows"), (QList<QByteArray>{"2", "1", "1"}));
    }
};

CW_TEST_MAIN(TestSharedSearchField)
#include "tst_SharedSearchField.moc"
