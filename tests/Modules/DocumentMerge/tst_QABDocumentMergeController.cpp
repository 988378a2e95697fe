#include "Contracts/ClassNames.h"
#include "Contracts/Shell.h"
#include "FakeClock.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Modules/DocumentMerge/QABDocumentMergeController.h"
#include "Modules/DocumentMerge/QABDocumentMergeModel.h"
#include "Modules/DocumentMerge/QABInProcessScriptHost.h"
#include "Modules/DocumentMerge/QABMergeArrayController.h"
#include "Modules/DocumentMerge/QABMergeCopy.h"
#include "Modules/DocumentMerge/QABMergeFields.h"
#include "Modules/DocumentMerge/QABMergeScript.h"
#include "Modules/DocumentMerge/QABMergeTemplateList.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Paths.h"
#include "Platform/UserDefaults.h"
#include "TestMain.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>

#include <zip.h>

namespace {

// The program's own host, made to fail or to wait where the test says.
class FakeHost : public QABMergeScriptHost
{
public:
    Status beginRun(const QByteArray &document) override { return real.beginRun(document); }
    void endRun() override { real.endRun(); }
    // Each letter takes one permit from the gate before anything else happens, so the run stands
    // still until the test releases it. The letter is counted before the failure check, which
    // makes the fail positions start at 1.
    Status compile(const QString &script, const QString &copyPath) override
    {
        if (gate)
            gate->acquire();
        ++letters;
        if (letters == failCompileAt)
            return Status::failure(QStringLiteral("compile failed"));
        return real.compile(script, copyPath);
    }
    Status execute() override
    {
        // Does not count by itself: it belongs to the letter compiled last, so both fail positions
        // speak of the same numbering.
        if (letters == failExecuteAt)
            return Status::failure(QStringLiteral("run failed"));
        return real.execute();
    }

    QABInProcessScriptHost real;
    // Atomic because the run works off the main thread while the object belongs to the test.
    std::atomic<int> letters = 0;
    // Number of the letter that fails, from 1. The default 0 fails none, as the count is at least
    // 1 when it is compared.
    int failCompileAt = 0;
    int failExecuteAt = 0;
    // Not owned; the semaphore must live until the run has ended. Null means that no letter waits.
    QSemaphore *gate = nullptr;
};

class FakeOpener : public QObject, public PreferencesOpener
{
    Q_OBJECT

public:
    // Just notes who asked, so the test can check the client without a preferences window opening.
    void openPrefWithClient(QABPreferencesProtocol *client) override { clients.append(client); }
    QList<QABPreferencesProtocol *> clients;
};

// Reads one member of a zip container, which is what a DOCX file is. Failures come back as marker
// texts, so they turn up in the comparisons of the caller.
QByteArray zipEntry(const QString &path, const char *name)
{
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!archive)
        return "<not a container>";
    QByteArray bytes = "<absent>";
    zip_stat_t stat;
    if (zip_stat(archive, name, 0, &stat) == 0) {
        // zip_stat() gives the uncompressed size, and zip_fread() delivers uncompressed bytes, so
        // the buffer fits the whole member.
        bytes = QByteArray(qsizetype(stat.size), '\0');
        zip_file_t *file = zip_fopen(archive, name, 0);
        zip_fread(file, bytes.data(), stat.size);
        zip_fclose(file);
    }
    // Closes the archive without writing anything back, which suits one opened for reading.
    zip_discard(archive);
    return bytes;
}

// The merged name field joins both parts: "Ann" and "Lee" come out as "Ann Lee" in a letter.
QCKPersonPtr person(const QString &first, const QString &last)
{
    QCKPersonPtr p = QCKPerson::create();
    p->setValueForProperty(first, kABFirstNameProperty);
    p->setValueForProperty(last, kABLastNameProperty);
    return p;
}

QStringList popUpItems(const QComboBox *popUp)
{
    QStringList items;
    // Qt keeps a combo box separator as an item of its own, marked by this accessible description.
    // It is listed as "-", so the tests check its place along with the texts.
    for (int i = 0; i < popUp->count(); ++i)
        items << (popUp->itemData(i, Qt::AccessibleDescriptionRole).toString() == QStringLiteral("separator")
                      ? QStringLiteral("-")
                      : popUp->itemText(i));
    return items;
}

QStringList defaultNames()
{
    return QABMergeTemplateList::defaultLetterNames();
}

void screenshot(QWidget *widget, const QString &name)
{
    QDir().mkpath(QStringLiteral(SCREENSHOTS));
    // SCREENSHOTS must be a string literal, since the file name pattern is joined to it at compile
    // time.
    QVERIFY(widget->grab().toImage().save(QStringLiteral(SCREENSHOTS "/%1.png").arg(name)));
}

// Finds a visible message box, be it a top-level window or held by one. Null means no alert is
// open, which the tests also use to see that one has closed.
QMessageBox *openAlert()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
            return box;
        for (QMessageBox *box : widget->findChildren<QMessageBox *>()) {
            if (box->isVisible())
                return box;
        }
    }
    return nullptr;
}

} // namespace

class tst_QABDocumentMergeController : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function and each data row. Without the list file a controller starts
    // with the default entries, and without the two settings the sheet shows its own defaults.
    void init()
    {
        QFile::remove(QABMergeTemplateList::listPath());
        QDir(Paths::home() + QStringLiteral("/Documents")).removeRecursively();
        UserDefaults::standardUserDefaults()->removeObjectForKey(QStringLiteral("MergeFolderPath"));
        UserDefaults::standardUserDefaults()->removeObjectForKey(QStringLiteral("CreateCommunicationAfterMerge"));
        // The merge sheet and the progress panel are modal to this window, so every test gets a
        // fresh one on screen.
        m_window.reset(new QWidget);
        m_window->resize(640, 420);
        m_window->show();
    }

    void cleanup()
    {
        // An alert left open by a failed test would otherwise be found by openAlert() in the next
        // one.
        if (QMessageBox *box = openAlert())
            delete box;
        m_window.reset();
    }

    // First start: the folder and its letters are made, the pop-up lists them, nothing is written.
    void firstRun()
    {
        QABDocumentMergeController controller;
        controller.setupPreferences();
        const QString folder = QABMergeTemplateList::templatesFolder();
        QStringList files;
        for (const QString &name : defaultNames())
            files << name + QStringLiteral(".docx");
        files << QStringLiteral("MergesKeys.rtf");
        QStringList present = QDir(folder).entryList(QDir::Files);
        // entryList() returns its names sorted, so the expected names are sorted as well and the
        // whole folder is compared at once. An extra file fails the test just like a missing one.
        std::sort(files.begin(), files.end());
        QCOMPARE(present, files);
        // The user is meant to edit these letters, so the copies must be writable even if their
        // source is read-only.
        QVERIFY(QFileInfo(folder + QStringLiteral("/Blank letter.docx")).isWritable());
        // Each file is named with the extension of its real format.
        for (const QString &name : present) {
            QFile file(folder + u'/' + name);
            QVERIFY(file.open(QIODevice::ReadOnly));
            // The extension is worked out from the bytes and includes the dot, so a letter stored
            // in another format than its name says would fail here.
            QCOMPARE(QABMergeCopy::extensionFor(file.readAll()), u'.' + QFileInfo(name).suffix());
        }
        QCOMPARE(popUpItems(controller.interface().mergeTemplatePopUpButton),
                 (defaultNames() + QStringList{QStringLiteral("-"), QStringLiteral("Add Template...")}));
        QVERIFY(controller.interface().mergeValidButton->isEnabled());
        QVERIFY(!QFile::exists(QABMergeTemplateList::listPath()));

        controller.preferencesClientView()->resize(480, 360);
        controller.preferencesClientView()->show();
        // Editing needs a selected row, which the check of the button below relies on.
        controller.interface().prefTableView->selectRow(1);
        screenshot(controller.preferencesClientView(), QStringLiteral("merge-pane"));
        QVERIFY(controller.interface().prefEditButton->isEnabled());
    }

    // The shipped letters are DOCX documents whose every field the program's own host fills.
    void defaultLettersMerge()
    {
        QABDocumentMergeController controller;
        QTemporaryDir folder;
        QList<QABMergeField> fields;
        // Every known placeholder gets a value with characters that XML reserves. If the host put
        // it in unescaped, the document would no longer be well formed.
        for (const QString &placeholder : QABMergeFields::placeholders())
            fields.append({placeholder, QStringLiteral("<v&>")});
        for (const QVariant &item : controller.mergeArrayController()->content()) {
            const QString letter = item.toMap().value(QABMergeTemplateList::FileKey).toString();
            // The host changes the file it is given, so it works on a copy and the listed letter
            // stays as it was.
            const QString copy = folder.filePath(QFileInfo(letter).fileName());
            QVERIFY2(QFile::copy(letter, copy), qPrintable(letter));
            // Makes sure there is a field to fill. Otherwise the check that no "${" remains would
            // pass on a letter in which nothing was merged.
            QVERIFY(zipEntry(copy, "word/document.xml").contains("${contact."));
            QABInProcessScriptHost host;
            QFile original(letter);
            QVERIFY(original.open(QIODevice::ReadOnly));
            // The host is used in a fixed order: beginRun() with the template's bytes, compile()
            // with the script for one copy, then execute().
            QVERIFY(host.beginRun(original.readAll()).ok());
            QVERIFY(host.compile(QABMergeScript::build(copy, fields), copy).ok());
            const Status ran = host.execute();
            QVERIFY2(ran.ok(), qPrintable(ran.error()));
            const QByteArray merged = zipEntry(copy, "word/document.xml");
            QVERIFY2(!merged.contains("${"), merged);
            // The value <v&> must stand in the document in its escaped form.
            QVERIFY(merged.contains("&lt;v&amp;&gt;"));
        }
    }

    // "Add Template..." opens the preferences on this pane and leaves the first template chosen.
    void addTemplateItem()
    {
        FakeOpener opener;
        ClassRegistry::registerObject<FakeOpener, PreferencesOpener>(ClassName::QABController, &opener);
        QABDocumentMergeController controller;
        QComboBox *popUp = controller.interface().mergeTemplatePopUpButton;
        // Choosing an item from code does not emit activated(), which Qt keeps for the user's
        // choice, so the signal is sent by hand.
        popUp->setCurrentIndex(popUp->count() - 1);
        emit popUp->activated(popUp->count() - 1);
        // The opener lives on the stack. Its registration ends before the checks, so a failing one
        // cannot leave a dangling entry in the registry.
        ClassRegistry::unregisterClass(ClassName::QABController);
        QCOMPARE(opener.clients, QList<QABPreferencesProtocol *>{&controller});
        QCOMPARE(popUp->currentIndex(), 0);
    }

    // Later starts without a list: the defaults are listed again, no letter is copied, the
    // guide only when missing.
    void folderPresent()
    {
        const QString folder = QABMergeTemplateList::templatesFolder();
        // Made empty before the controller exists: a folder that is already there keeps the
        // letters from being copied, while the guide is still added.
        QVERIFY(QDir().mkpath(folder));
        QABDocumentMergeController controller;
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("MergesKeys.rtf")});
        // The entries come from the built-in defaults and not from what the folder holds.
        QCOMPARE(controller.mergeArrayController()->content(), QABMergeTemplateList::defaultEntries());
    }

    // The defaults alert answered OK twice lists each letter twice; Cancel adds nothing.
    void defaultsAlert()
    {
        QABDocumentMergeController controller;
        controller.setupPreferences();
        QWidget *pane = controller.preferencesClientView();
        pane->show();
        // The list starts with 6 entries. Return adds 6 and makes 12, Escape leaves 12, and the
        // second Return makes 18.
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape, Qt::Key_Return}) {
            controller.defaultsActivated(pane);
            QMessageBox *alert = openAlert();
            QVERIFY(alert);
            QTest::keyClick(alert, key);
            QCoreApplication::sendPostedEvents(); // the answer is taken once the key has returned
            QTRY_VERIFY(!openAlert());
        }
        QCOMPARE(controller.mergeArrayController()->content().size(), 18);
        controller.savePreferences();
        // The duplicates must also survive being written and read back.
        QCOMPARE(QABMergeTemplateList::read(QABMergeTemplateList::listPath()).value().size(), 18);
    }

    // Adding by keyboard: an empty name is "Unnamed template"; saving lists it in the pop-up.
    void addAndEdit()
    {
        QABDocumentMergeController controller;
        controller.setupPreferences();
        controller.preferencesClientView()->show();
        QTemporaryDir files;
        const QString letter = files.filePath(QStringLiteral("Mine.odt"));
        // An empty file is enough, as the list only needs the path to exist.
        QFile(letter).open(QIODevice::WriteOnly);

        const DocumentMergeInterface &o = controller.interface();
        controller.addActivated();
        QVERIFY(o.addPanel->isVisible());
        QTest::keyClick(o.addPanel, Qt::Key_Return); // nothing chosen yet: OK is off
        QVERIFY(o.addPanel->isVisible());
        controller.addChooseActivated();
        QVERIFY(controller.openPanel());
        // The file panel is answered by emitting its signal, which spares the test from operating
        // the dialog itself.
        emit controller.openPanel()->fileSelected(letter);
        QCOMPARE(o.addFileTextField->text(), QStringLiteral("Mine.odt"));
        QTest::keyClick(o.addPanel, Qt::Key_Return);
        QVERIFY(!o.addPanel->isVisible());
        const QVariantMap added = controller.mergeArrayController()->content().last().toMap();
        QCOMPARE(added, QABMergeTemplateList::entry(QStringLiteral("Unnamed template"), letter));
        // The display text joins the name and the bare file name with a marker between them; the
        // folder is left out.
        QCOMPARE(added.value(QABMergeTemplateList::DisplayKey).toString(), QStringLiteral("Unnamed template<!--NB-->Mine.odt"));

        // Escape leaves the list as it was.
        controller.addActivated();
        o.addNameTextField->setText(QStringLiteral("Not kept"));
        QTest::keyClick(o.addPanel, Qt::Key_Escape);
        QVERIFY(!o.addPanel->isVisible());
        // Six defaults and the one template added above.
        QCOMPARE(controller.mergeArrayController()->content().size(), 7);

        // Editing the selected entry; the Edit button follows the selection.
        QABMergeArrayController *list = controller.mergeArrayController();
        // Rows count from 0, so the added template behind the six defaults is row 6. This
        // selection also serves the Delete key at the end of the test.
        list->selectionModel()->select(list->index(6), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        QVERIFY(o.prefEditButton->isEnabled());
        controller.editActivated();
        QVERIFY(o.editPanel->isVisible());
        QCOMPARE(o.editFileTextField->text(), QStringLiteral("Mine.odt"));
        o.editNameTextField->setText(QStringLiteral("Reminder"));
        QTest::keyClick(o.editPanel, Qt::Key_Return);
        // Editing just the name must keep the full path, although the panel shows no more than the
        // file name.
        QCOMPARE(list->content().at(6).toMap(), QABMergeTemplateList::entry(QStringLiteral("Reminder"), letter));
        QCOMPARE(list->data(list->index(6), QABMergeArrayController::SubtitleColorRole).value<QColor>(), QColor(Qt::gray));
        QCOMPARE(list->data(list->index(0), QABMergeArrayController::SubtitleColorRole).value<QColor>(), QColor(Qt::gray));
        // The subtitle is grey while the file exists. Removing the file turns it red with no call
        // to the list in between, so the colour follows the disk and not a stored state.
        QFile::remove(letter);
        QCOMPARE(list->data(list->index(6), QABMergeArrayController::SubtitleColorRole).value<QColor>(), QColor(Qt::red));

        // The file panel opens in the template's folder, or in the home folder once that is gone.
        for (const QString &expected : {files.path(), Paths::home()}) {
            // The first pass expects the template's own folder. The second removes that folder
            // beforehand, so the panel has to fall back to the home folder.
            if (expected == Paths::home())
                QVERIFY(files.remove());
            controller.editActivated();
            controller.editChangedActivated();
            QVERIFY(controller.openPanel());
            QCOMPARE(controller.openPanel()->directory().absolutePath(), expected);
            controller.openPanel()->reject();
            controller.editCancelActivated();
        }

        // The pop-up shows the list as last saved, so the edited entry appears in it after
        // savePreferences() and not before.
        QVERIFY(!popUpItems(o.mergeTemplatePopUpButton).contains(QStringLiteral("Reminder")));
        controller.savePreferences();
        QCOMPARE(popUpItems(o.mergeTemplatePopUpButton).at(6), QStringLiteral("Reminder"));
        // The item carries the path as its data, because the visible text is just the name and
        // names may repeat.
        QCOMPARE(o.mergeTemplatePopUpButton->itemData(6).toString(), letter);

        // Removing by keyboard; the file follows at the next save.
        o.prefView->activateWindow();
        // The Delete key reaches the table through the keyboard focus, which needs an active
        // window.
        QVERIFY(QTest::qWaitForWindowActive(o.prefView));
        o.prefTableView->setFocus();
        QTest::keyClick(o.prefTableView, Qt::Key_Delete);
        QCOMPARE(list->content().size(), 6);
        controller.savePreferences();
        // With the added entry removed and saved, the file must equal the defaults again, in the
        // same order.
        QCOMPARE(QABMergeTemplateList::read(QABMergeTemplateList::listPath()).value(), QABMergeTemplateList::defaultEntries());
    }

    void noTemplates()
    {
        QABDocumentMergeController controller;
        // An empty list still gets a placeholder item above the separator, so the pop-up is never
        // blank, and the Merge button is off because there is nothing to merge.
        controller.mergeArrayController()->setContent({});
        controller.savePreferences();
        QCOMPARE(popUpItems(controller.interface().mergeTemplatePopUpButton),
                 (QStringList{QStringLiteral("No Templates"), QStringLiteral("-"), QStringLiteral("Add Template...")}));
        QVERIFY(!controller.interface().mergeValidButton->isEnabled());
    }

    // The sheet's title, folder and check box; an empty selection opens nothing.
    void mergeSheet()
    {
        QABDocumentMergeController controller;
        const DocumentMergeInterface &o = controller.interface();
        // Without contacts the call returns with the sheet still hidden.
        controller.activateMergeForContactsWindow({}, m_window.get());
        QVERIFY(!o.mergePanel->isVisible());

        controller.activateMergeForContactsWindow({person(QStringLiteral("Ann"), QStringLiteral("Lee"))}, m_window.get());
        QVERIFY(o.mergePanel->isVisible());
        QCOMPARE(o.mergePanel->windowModality(), Qt::WindowModal);
        // One contact gets the singular title, "a letter for 1 Contact"; three get "letters for 3
        // contacts".
        QCOMPARE(o.mergeTitleTextField->text(), QStringLiteral("Merge a letter for 1 Contact"));
        // The desktop when the home has one, else the home itself.
        QVERIFY(!QFileInfo::exists(Paths::home() + QStringLiteral("/Desktop")));
        QCOMPARE(o.mergeFolderNameTextField->text(), Paths::home());
        QVERIFY(!o.mergeCreateCommunicationButton->isChecked());
        QTest::keyClick(o.mergePanel, Qt::Key_Escape);
        QVERIFY(!o.mergePanel->isVisible());
        // The Desktop folder is made between two openings of the sheet, which shows that the
        // default destination is worked out anew each time.
        QVERIFY(QDir().mkpath(Paths::home() + QStringLiteral("/Desktop")));
        controller.activateMergeForContactsWindow({person(QStringLiteral("Ann"), QStringLiteral("Lee"))}, m_window.get());
        QCOMPARE(o.mergeFolderNameTextField->text(), Paths::home() + QStringLiteral("/Desktop"));
        controller.mergeCancelButtonActivated();
        // init() clears the Documents folder alone, so a Desktop left here would change the
        // default destination in later tests.
        QDir(Paths::home() + QStringLiteral("/Desktop")).removeRecursively();

        // Set before the sheet opens, because the check box takes its state from the stored
        // setting at that moment.
        UserDefaults::standardUserDefaults()->setBoolForKey(true, QStringLiteral("CreateCommunicationAfterMerge"));
        const QList<QCKPersonPtr> three{person(QStringLiteral("A"), QStringLiteral("B")),
                                        person(QStringLiteral("C"), QStringLiteral("D")),
                                        person(QStringLiteral("E"), QStringLiteral("F"))};
        controller.activateMergeForContactsWindow(three, m_window.get());
        QCOMPARE(o.mergeTitleTextField->text(), QStringLiteral("Merge letters for 3 contacts"));
        QVERIFY(o.mergeCreateCommunicationButton->isChecked());
        screenshot(o.mergePanel, QStringLiteral("merge-sheet"));

        // A folder chosen is kept at once, even when the merge is then cancelled; the check box
        // is kept only by a merge.
        controller.mergeFolderSetButtonActivated();
        QVERIFY(controller.openPanel());
        // The chosen path goes into the settings as it is given; the folder does not have to exist
        // for that.
        emit controller.openPanel()->fileSelected(QStringLiteral("/srv/letters"));
        o.mergeCreateCommunicationButton->setChecked(false);
        controller.mergeCancelButtonActivated();
        QCOMPARE(UserDefaults::standardUserDefaults()->stringForKey(QStringLiteral("MergeFolderPath")),
                 QStringLiteral("/srv/letters"));
        // The box was unchecked before Cancel, yet the setting is still true.
        QVERIFY(UserDefaults::standardUserDefaults()->boolForKey(QStringLiteral("CreateCommunicationAfterMerge")));
        // The remembered folder now takes the place of the default destination.
        controller.activateMergeForContactsWindow(three, m_window.get());
        QCOMPARE(o.mergeFolderNameTextField->text(), QStringLiteral("/srv/letters"));
        controller.mergeCancelButtonActivated();
    }

    // A template gone when Merge is pressed: an alert, and the sheet stays.
    void missingTemplate()
    {
        QABDocumentMergeController controller;
        // The entry names a file that does not exist. Saving brings it into the pop-up, from which
        // the merge takes its template.
        controller.mergeArrayController()->setContent(
            {QABMergeTemplateList::entry(QStringLiteral("Gone"), QStringLiteral("/nowhere/gone.doc"))});
        controller.savePreferences();
        const DocumentMergeInterface &o = controller.interface();
        controller.activateMergeForContactsWindow({person(QStringLiteral("Ann"), QStringLiteral("Lee"))}, m_window.get());
        QTest::keyClick(o.mergePanel, Qt::Key_Return);
        QMessageBox *alert = openAlert();
        QVERIFY(alert);
        QCOMPARE(alert->text(), QStringLiteral("Template File does not exist"));
        QVERIFY(o.mergePanel->isVisible());
        // The file is looked for before the run begins, so no progress panel may appear.
        QVERIFY(!o.mergingPanel->isVisible());
        QTest::keyClick(alert, Qt::Key_Return);
        controller.mergeCancelButtonActivated();
    }

    // Each row gives the template's bytes, the letter to fail at, and then the result code, the
    // texts of the panel and the letters expected in the folder. A result of 1 is success; the
    // negative codes pick the message.
    void merge_data()
    {
        QTest::addColumn<QByteArray>("document"); // the template's
        QTest::addColumn<int>("failCompileAt");
        QTest::addColumn<int>("failExecuteAt");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("letters");
        QTest::addColumn<QString>("folder"); // below the destination; empty: the destination itself
        // No card is set for the user, so the second field comes out empty and the letters end
        // with "from ".
        const QByteArray note = "Dear ${contact.name}, from ${me.name}";
        const QString error = QStringLiteral("An Error Occured During the Merge");
        QTest::newRow("merged") << note << 0 << 0 << 1 << QStringLiteral("Merge Complete")
                                << QStringLiteral("The merge was successful.")
                                << QStringList{QStringLiteral("Dear Ann Lee, from "), QStringLiteral("Dear Bo Ng, from ")}
                                << QString();
        // What could not be made is not left behind.
        QTest::newRow("compile fails")
            << note << 2 << 0 << -2 << error
            << QStringLiteral("Cardwell could not complete the merge operation because an internal error occured.")
            << QStringList{QStringLiteral("Dear Ann Lee, from ")} << QString();
        // The failure at Ann's letter ends the run, so the one to Bo is not made either. Her name
        // and the host's own message both go into the status text.
        QTest::newRow("run fails") << note << 0 << 1 << -1 << error
                                   << QStringLiteral("Cardwell could not complete the merge operation because the letter "
                                                     "to Ann Lee could not be made: run failed.")
                                   << QStringList() << QString();
        // %1 stands for the destination, %2 for the template.
        QTest::newRow("template refused")
            << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) << 0 << 0 << -1 << error
            << QStringLiteral("Cardwell could not complete the merge operation because the template \"%2\" cannot be "
                              "merged: binary word-processor documents are not merged.")
            << QStringList() << QString();
        // The subfolder is named but never made, so the run stops before the first letter.
        QTest::newRow("destination missing")
            << note << 0 << 0 << -4 << error
            << QStringLiteral("Cardwell could not complete the merge operation because the letters cannot be saved in "
                              "\"%1\": the folder does not exist.")
            << QStringList() << QStringLiteral("Desktop");
    }

    // The run goes on off the main thread behind the locked progress panel, then shows its result.
    void merge()
    {
        QFETCH(QByteArray, document);
        QFETCH(int, failCompileAt);
        QFETCH(int, failExecuteAt);
        QFETCH(int, result);
        QFETCH(QString, title);
        QFETCH(QString, status);
        QFETCH(QStringList, letters);
        QFETCH(QString, folder);

        // The time is fixed because it goes into the file names: 15 June 2006, 15:07 becomes
        // 06-15-06-03-07, with the hour on a twelve-hour clock and no seconds.
        FakeClock clock(QDateTime(QDate(2006, 6, 15), QTime(15, 7, 30)));
        QTemporaryDir destination;
        const QString lettersFolder = folder.isEmpty() ? destination.path() : destination.filePath(folder);
        // The template lies in the temporary folder itself, so it can be found even in the row
        // whose destination is missing.
        const QString letter = destination.filePath(QStringLiteral("template.txt"));
        {
            QFile file(letter);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(document);
        }
        // Shared between the test and the controller, so it stays alive for whichever lets go of
        // it last.
        auto host = std::make_shared<FakeHost>();
        host->failCompileAt = failCompileAt;
        host->failExecuteAt = failExecuteAt;
        // Starts without permits, so the run halts at the first compile. It is declared before the
        // controller and is therefore destroyed after it, while a run could still be holding on to
        // it.
        QSemaphore gate;
        host->gate = &gate;
        QABDocumentMergeController controller(host);
        controller.mergeArrayController()->setContent({QABMergeTemplateList::entry(QStringLiteral("Note"), letter)});
        controller.savePreferences();
        const DocumentMergeInterface &o = controller.interface();

        controller.activateMergeForContactsWindow(
            {person(QStringLiteral("Ann"), QStringLiteral("Lee")), person(QStringLiteral("Bo"), QStringLiteral("Ng"))},
            m_window.get());
        // The merge takes its destination from this field, so setting the text does the work of
        // the folder panel.
        o.mergeFolderNameTextField->setText(lettersFolder);
        o.mergeCreateCommunicationButton->setChecked(true);
        // The spies are in place before the merge starts, since a signal sent before a spy exists
        // is not recorded.
        QSignalSpy returned(&controller, &QABDocumentMergeController::mergeDidReturn);
        QSignalSpy shown(&controller, &QABDocumentMergeController::mergeResultShown);
        QTest::keyClick(o.mergePanel, Qt::Key_Return);

        // Running: the sheet is gone, the panel cannot be dismissed and no other merge starts.
        QVERIFY(!o.mergePanel->isVisible());
        QVERIFY(o.mergingPanel->isVisible());
        QCOMPARE(o.mergingPanel->windowModality(), Qt::WindowModal);
        QCOMPARE(o.mergingTitleTextField->text(), QStringLiteral("Merging Documents"));
        QVERIFY(o.mergeProgressBar->isVisible());
        QVERIFY(!o.mergingValidButton->isVisible());
        // The check box is stored as the merge starts and does not wait for its result.
        QVERIFY(UserDefaults::standardUserDefaults()->boolForKey(QStringLiteral("CreateCommunicationAfterMerge")));
        QTest::keyClick(o.mergingPanel, Qt::Key_Escape);
        QVERIFY(o.mergingPanel->isVisible());
        // While a merge is running, another request must not open the sheet again.
        controller.activateMergeForContactsWindow({person(QStringLiteral("X"), QStringLiteral("Y"))}, m_window.get());
        QVERIFY(!o.mergePanel->isVisible());
        if (result == 1)
            screenshot(o.mergingPanel, QStringLiteral("merge-progress"));

        // One permit for each of the two letters. Rows that stop earlier leave permits over, which
        // does no harm.
        gate.release(2);
        // A row that never reaches the gate may have returned already, and wait() sees new signals
        // only, so the spy is looked at first.
        QVERIFY(!returned.isEmpty() || returned.wait(WaitCeilingMs));
        QCOMPARE(returned.first().first().toInt(), result);
        // A missing destination leaves the bar at step 1 of 4. In the other rows, failed ones
        // included, it runs to its end.
        QCOMPARE(o.mergeProgressBar->value(), result == -4 ? 1 : o.mergeProgressBar->maximum());
        QCOMPARE(o.mergeProgressBar->maximum(), 4);
        // The bar stays in view for a pause before the result replaces it. The pause runs on the
        // fake clock, so nothing may be shown until that is moved on.
        QVERIFY(shown.isEmpty());
        clock.advance(QABDocumentMergeController::ResultPauseMsecs);
        QTRY_COMPARE(shown.size(), 1);

        QCOMPARE(o.mergingTitleTextField->text(), title);
        QCOMPARE(o.mergingStatusTextField->text(),
                 QString(status).replace(QStringLiteral("%1"), lettersFolder).replace(QStringLiteral("%2"), letter));
        QVERIFY(o.mergingStatusTextField->isVisible());
        QVERIFY(!o.mergeProgressBar->isVisible());
        QVERIFY(!o.mergingProgressTextField->isVisible());
        QVERIFY(o.mergingValidButton->isVisible());
        // The row's name becomes part of the picture's, with dashes for spaces: "compile fails"
        // gives merge-progress-error-compile-fails.
        if (result != 1)
            screenshot(o.mergingPanel, QStringLiteral("merge-progress-error-") + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
        else
            screenshot(o.mergingPanel, QStringLiteral("merge-progress-done"));

        // The copies in contact order: the first without a number, then -1; plain text, as the
        // template is.
        QStringList made;
        for (const QString &name : {QStringLiteral("merged_Contact-06-15-06-03-07.txt"),
                                    QStringLiteral("merged_Contact-06-15-06-03-07-1.txt")}) {
            QFile file(lettersFolder + u'/' + name);
            // A file that is not there is skipped, so the list holds just the letters left behind.
            // After a failure at the second letter that is Ann's alone.
            if (file.open(QIODevice::ReadOnly))
                made << QString::fromUtf8(file.readAll());
        }
        QCOMPARE(made, letters);

        // The panel that ignored Escape during the run can be closed now, and afterwards the
        // controller is free for another merge.
        QTest::keyClick(o.mergingPanel, Qt::Key_Return);
        QVERIFY(!o.mergingPanel->isVisible());
        QVERIFY(!controller.isMerging());
    }

    // Covers codes that the rows of merge() do not produce, among them -3 for a template file that
    // cannot be located.
    void resultTexts_data()
    {
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("status");
        QTest::newRow("-3") << -3
                            << QStringLiteral("Cardwell could not complete the merge operation because the template "
                                              "file could not be located.");
        // 7 has no message of its own and gets the wording for success.
        QTest::newRow("other") << 7 << QStringLiteral("The merge was successful.");
    }

    void resultTexts()
    {
        QFETCH(int, result);
        QFETCH(QString, status);
        // Both texts are worked out from the code alone, so no controller or finished run is
        // needed.
        QCOMPARE(QABDocumentMergeController::resultStatus(result), status);
        QCOMPARE(QABDocumentMergeController::resultTitle(result),
                 result == -3 ? QStringLiteral("An Error Occured During the Merge") : QStringLiteral("Merge Complete"));
    }

private:
    // Made by init() and destroyed by cleanup(), so no test shares it with another.
    std::unique_ptr<QWidget> m_window;
};

// The .moc include below is needed because classes with Q_OBJECT, the fake opener among them, are
// declared in this .cpp file.
CW_TEST_MAIN(tst_QABDocumentMergeController)
#include "tst_QABDocumentMergeController.moc"
