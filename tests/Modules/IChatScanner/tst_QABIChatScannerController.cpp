/*
 * Tests the preferences pane for chat transcripts together with the scanner model and the chat
 * store behind it. The tests write transcript files and the scanning setting, work the pane's
 * controls, and then look at the stored chats, the alerts and the progress panel. Pane, model and
 * chat manager are shared objects that keep their state from test to test, so init() puts files,
 * chats and setting back first. The pane acts as the model's delegate during a scan; screenshots()
 * calls those delegate methods itself to hold the panel open halfway.
 */
#include "TestMain.h"

#include "Contracts/ClassNames.h"
#include "Contracts/Communications.h"
#include "Kits/QuillPrefKit/QPKPreferenceController.h"
#include "Modules/IChatScanner/QABIChatScannerController.h"
#include "Modules/IChatScanner/QABIChatScannerModel.h"
#include "Platform/ClassRegistry.h"
#include "Platform/UserDefaults.h"
#include "QuillComKit/Classes/QCMKChat.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>

namespace {

QABIChatScannerController *pane()
{
    return QABIChatScannerController::sharedInstance();
}

QABIChatScannerModel *model()
{
    return QABIChatScannerModel::sharedInstance();
}

RecordKindManager *chats()
{
    return ClassRegistry::find<RecordKindManager>(ClassName::QCMKChatManager);
}

// Writes the stored setting directly, past the pane's switch. The pane shows it only after
// loading, which is why init() and progressPanel() call loadPreferences() afterwards.
void setScanning(bool on)
{
    UserDefaults::standardUserDefaults()->setBoolForKey(on, QABIChatScannerModel::ScanningKey);
}

// Numbers are padded to two digits, so 26 files run from "Chat 00.ichat" to "Chat 25.ichat" and
// sort in number order. A failed QVERIFY leaves only this helper; the calling test is marked as
// failed but goes on.
void writeTranscripts(int count)
{
    QDir().mkpath(QABIChatScannerModel::transcriptsFolder());
    for (int i = 0; i < count; ++i) {
        QFile file(QABIChatScannerModel::transcriptsFolder() + QStringLiteral("/Chat %1.ichat").arg(i, 2, 10, QChar(u'0')));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
}

// Passing no label and no person asks for all chats. A chat without a transcript adds an empty
// name, and repeated names are kept, so a transcript imported twice would show. Sorting makes the
// result independent of the store's order.
QStringList transcriptsOfChats()
{
    QStringList paths;
    for (const QCMKRecordPtr &chat : chats()->recordsForLabelPersonsUID(std::nullopt, std::nullopt))
        paths.append(QFileInfo(chat->valueForProperty(kQCMKChatLogFilesProperty).toString()).fileName());
    paths.sort();
    return paths;
}

// An empty argument leaves the property unset, which makes a chat that did not come from a
// transcript.
void storeChatFrom(const QString &transcript)
{
    auto chat = std::make_shared<QCMKChat>();
    if (!transcript.isEmpty())
        QVERIFY(chat->setValueForProperty(transcript, kQCMKChatLogFilesProperty));
    QVERIFY(chats()->storeRecord(chat));
}

// Boxes are looked up below the view's window, and hidden ones count as well. That is why
// cleanup() deletes them: a leftover from an earlier row would be taken for a new alert.
QMessageBox *alertOn(QWidget *view)
{
    const QList<QMessageBox *> boxes = view->window()->findChildren<QMessageBox *>();
    return boxes.isEmpty() ? nullptr : boxes.last();
}

// The title must equal the button's text exactly. If no button has it, QFAIL marks the test as
// failed but returns only from this helper.
void press(QMessageBox *box, const QString &title)
{
    for (QAbstractButton *button : box->buttons()) {
        if (button->text() == title) {
            button->click();
            QCoreApplication::sendPostedEvents(); // the answer is taken once the click has returned
            return;
        }
    }
    QFAIL(qPrintable(QStringLiteral("no button %1").arg(title)));
}

// Counts the progress panel's appearances.
class ShowCounter : public QObject
{
public:
    // The panel is hidden again once a scan ends, so its final state cannot tell whether it was
    // ever shown. The filter on the application object sees every Show event on the way and counts
    // those for the panel's object name.
    int count = 0;
    ShowCounter() { qApp->installEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->objectName() == u"IChatScanProgress")
            ++count;
        // False passes the event on, so counting does not change what the widgets do.
        return false;
    }
};

} // namespace

class tst_QABIChatScannerController : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, before the other tests, and makes the only direct call to setupPreferences(); the
    // later tests rely on the pane being set up. It also checks that looking the pane up by class
    // name gives the same object as sharedInstance().
    void initTestCase()
    {
        QVERIFY(chats());
        QCOMPARE(ClassRegistry::find<QABPreferencesProtocol>(ClassName::QABIChatScannerController), pane());
        // The shell hands the pane to the scanner by name; it must take it as its delegate.
        QVERIFY(qobject_cast<QABIChatScannerDelegate *>(ClassRegistry::sharedInstance(
            QLatin1String(ClassName::QABIChatScannerController))));
        pane()->setupPreferences();
        QCOMPARE(pane()->iconbarPrefItem().identifier(), QStringLiteral("IChatScannerId"));
        QCOMPARE(pane()->iconbarPrefItem().title(), QStringLiteral("iChat logs"));
        QCOMPARE(pane()->iconbarPrefItem().categoryName(), QStringLiteral("Communications"));
    }

    // Undoes what earlier tests left in the shared objects and on disk. The setting is turned off
    // before the model and the pane are told to take it up; the other way round they would still
    // work with the old value.
    void init()
    {
        for (const QCMKRecordPtr &chat : chats()->recordsForLabelPersonsUID(std::nullopt, std::nullopt))
            QVERIFY(chats()->unstoreRecord(chat));
        QDir(QABIChatScannerModel::transcriptsFolder()).removeRecursively();
        QFile::remove(QABIChatScannerModel::listFile());
        setScanning(false);
        model()->prefsForScanChanged();
        pane()->loadPreferences();
    }

    void cleanup()
    {
        // Deleted and not just closed, since alertOn() does not ask whether a box is visible.
        // findChildren() returns a separate list, so deleting while going through it is fine.
        for (QMessageBox *box : pane()->preferencesClientView()->window()->findChildren<QMessageBox *>())
            delete box;
    }

    // More than 25 names show the panel, which follows the transcripts and closes at the end.
    void progressPanel_data()
    {
        QTest::addColumn<int>("transcripts");
        QTest::addColumn<bool>("shown");
        QTest::newRow("25 names") << 25 << false;
        QTest::newRow("26 names") << 26 << true;
    }

    void progressPanel()
    {
        QFETCH(int, transcripts);
        QFETCH(bool, shown);
        writeTranscripts(transcripts);
        ShowCounter shows;
        setScanning(true);
        // Loading comes first so that the switch shows the new setting; saving a pane with the
        // switch still off would store that instead.
        pane()->loadPreferences();
        pane()->savePreferences(); // the pane becomes the delegate; no list yet: a full scan
        // Under the panel, the files are read once it has reached the screen.
        QTRY_COMPARE(transcriptsOfChats().size(), transcripts);
        const QABIChatScannerController::Outlets &outlets = pane()->outlets();
        // With 25 names the panel must not appear even for a moment, and with 26 it must appear
        // exactly once.
        QCOMPARE(shows.count, shown ? 1 : 0);
        if (shown) {
            // For 26 files both the maximum and the final value are 26, while the last name is
            // "Chat 25.ichat" because numbering starts at 0. This also requires that file to be
            // the last one reported.
            QCOMPARE(outlets.scanningProgressIndicator->maximum(), transcripts);
            QCOMPARE(outlets.scanningProgressIndicator->value(), transcripts);
            QCOMPARE(outlets.scanningProgressFileName->text(), QStringLiteral("Chat 25.ichat"));
            QVERIFY(!outlets.scanningProgressPanel->isVisible());
        }
    }

    // Turned on without a transcripts folder: the alert, and the switch goes off again.
    void switchOn_data()
    {
        QTest::addColumn<bool>("folder");
        QTest::newRow("no folder") << false;
        QTest::newRow("folder") << true;
    }

    void switchOn()
    {
        QFETCH(bool, folder);
        if (folder)
            QVERIFY(QDir().mkpath(QABIChatScannerModel::transcriptsFolder()));
        const QABIChatScannerController::Outlets &outlets = pane()->outlets();
        // The state init() leaves: scanning is off, and the rebuild button follows the switch.
        QVERIFY(!outlets.prefAutoScanSwitchButton->isChecked());
        QVERIFY(!outlets.prefRebuildButton->isEnabled());
        // The alert has to open without blocking, or click() would not return and the checks below
        // would never run.
        outlets.prefAutoScanSwitchButton->click();
        QCOMPARE(outlets.prefAutoScanSwitchButton->isChecked(), folder);
        QCOMPARE(outlets.prefRebuildButton->isEnabled(), folder);
        QMessageBox *alert = alertOn(outlets.prefView);
        QCOMPARE(alert != nullptr, !folder);
        if (alert) {
            QCOMPARE(alert->text(), QStringLiteral("IChat logs directory does not exist"));
            QVERIFY(alert->informativeText().contains(u"\"automatic save chat transcripts\""));
            // Plain text keeps the message from being read as markup.
            QCOMPARE(alert->textFormat(), Qt::PlainText);
        }
        // Nothing is stored before the pane is saved.
        QVERIFY(!UserDefaults::standardUserDefaults()->boolForKey(QABIChatScannerModel::ScanningKey));
        // In the row with a folder the switch is on at this point, so the defaults have to turn it
        // off and disable the rebuild button along with it.
        pane()->defaultsActivated(nullptr);
        QVERIFY(!outlets.prefAutoScanSwitchButton->isChecked());
        QVERIFY(!outlets.prefRebuildButton->isEnabled());
    }

    // The rescan removes the chats made from transcripts only; with scanning off it imports
    // nothing, with scanning on every transcript once.
    void rescan_data()
    {
        QTest::addColumn<bool>("scanning");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("after");
        // These two chats must outlive every rescan: one has no transcript, the other's is a .txt
        // file outside the transcripts folder.
        const QStringList others = {"", "notes.txt"};
        QTest::newRow("cancelled") << false << "Cancel" << QStringList({"", "Ann.ichat", "Bob.chat", "notes.txt"});
        QTest::newRow("scanning off") << false << "OK" << others;
        // The same names as after Cancel, but by another way: both transcript chats are removed
        // and then imported again, each once. A second copy would make the list longer.
        QTest::newRow("scanning on") << true << "OK" << QStringList({"", "Ann.ichat", "Bob.chat", "notes.txt"});
    }

    void rescan()
    {
        QFETCH(bool, scanning);
        QFETCH(QString, answer);
        QFETCH(QStringList, after);
        QDir().mkpath(QABIChatScannerModel::transcriptsFolder());
        const QString folder = QABIChatScannerModel::transcriptsFolder() + u'/';
        for (const char *name : {"Ann.ichat", "Bob.chat"}) {
            QFile file(folder + QLatin1String(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        storeChatFrom(folder + QStringLiteral("Ann.ichat"));
        storeChatFrom(folder + QStringLiteral("Bob.chat"));
        storeChatFrom(QString());
        storeChatFrom(QStringLiteral("/elsewhere/notes.txt"));
        setScanning(scanning);
        // An empty list file is put in place so that the last check can see whether the rescan
        // removed it.
        QFile list(QABIChatScannerModel::listFile());
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.close();

        pane()->prefRebuildButtonActivated(nullptr);
        QMessageBox *question = alertOn(pane()->preferencesClientView());
        QVERIFY(question);
        QCOMPARE(question->text(), QStringLiteral("Rescan iChat logs folder"));
        QVERIFY(question->informativeText().contains(u"will  BE REMOVED"));
        QCOMPARE(question->icon(), QMessageBox::Critical);
        press(question, answer);
        // Read without waiting: two transcripts stay far below the panel's limit, so the scan has
        // to be over when press() returns.
        QCOMPARE(transcriptsOfChats(), after);
        // Cancel leaves the list file alone. After OK it must be gone with scanning off, and be
        // there with scanning on.
        QCOMPARE(list.exists(), answer == u"Cancel" || scanning);
    }

    void screenshots()
    {
        QPKPreferenceController &window = *QPKPreferenceController::sharedPreferenceController();
        window.addPreferenceClientWithDefaultToolbarItem(pane(), true);
        QVERIFY(QDir().mkpath(QABIChatScannerModel::transcriptsFolder()));
        // Set before the window opens, because the pane is expected to show the stored setting
        // when it appears.
        setScanning(true);
        window.showPreferencesPanelWithClient(pane());
        QVERIFY(QTest::qWaitForWindowExposed(window.window()));
        QVERIFY(pane()->outlets().prefAutoScanSwitchButton->isChecked());
        QVERIFY(pane()->outlets().prefRebuildButton->isEnabled());
        // SCREENSHOTS has to be a string literal from the build, as the file names below are
        // joined to it by the preprocessor.
        QDir(SCREENSHOTS).mkpath(QStringLiteral("."));
        QVERIFY(window.window()->grab().save(QStringLiteral(SCREENSHOTS "/preferences-ichat-logs.png")));

        // No scan runs here. The test plays the scanner's part, announcing 40 files and reporting
        // 15, so the panel stays open partly filled until the finish call below.
        pane()->iChatScannerFilesCount(40);
        for (unsigned i = 0; i < 15; ++i)
            pane()->iChatScannerDidScanFileIndexFileName(i, QStringLiteral("Ann on Monday %1.ichat").arg(i));
        QDialog *panel = pane()->outlets().scanningProgressPanel;
        QVERIFY(QTest::qWaitForWindowExposed(panel));
        // The picture must be taken before iChatScannerDidFinishScanning(), which hides the panel.
        QVERIFY(panel->grab().save(QStringLiteral(SCREENSHOTS "/ichat-scan-progress.png")));
        pane()->iChatScannerDidFinishScanning();
        QVERIFY(!panel->isVisible());
        window.closePreferencesPanel();
    }
};

CW_TEST_MAIN(tst_QABIChatScannerController)
#include "tst_QABIChatScannerController.moc"
