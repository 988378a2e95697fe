// The template store: loading, migration, registering, saving, the examples, removal; and the
// template tab offscreen, whose screenshot goes to SCREENSHOT.
#include "Modules/EmailTemplates/QABAddressBookMailTemplates.h"

#include "Modules/EmailTemplates/TemplateListModel.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Paths.h"
#include "Platform/PropertyList.h"
#include "Platform/UserDefaults.h"
#include "QuillComKit/Classes/QCMKEmail.h"
#include "TemplateFakes.h"

#include "LogCapture.h"
#include "TestFiles.h"
#include "TestMain.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QItemSelectionModel>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

QString folder()
{
    return Paths::dataFile(QStringLiteral("Email Templates"));
}

QString inFolder(const QString &name)
{
    return QDir(folder()).filePath(name);
}

// The list file is a dictionary from a template's full path to a list of two strings, its subject
// and its text mode.
QString listFile()
{
    return inFolder(QStringLiteral("emailPropertiesTemplates.plist"));
}

// The older list lies in the data folder itself, not in the template folder, and is an array of
// message dictionaries instead of a dictionary by path.
QString olderList()
{
    return Paths::dataFile(QStringLiteral("emailTemplates.plist"));
}

// A template file with that title (none when invalid) and text mode.
void writeTemplate(const QString &path, const QVariant &title, const QString &mode = QStringLiteral("0"))
{
    QCMKEmail email;
    // QVERIFY returns only from the function it stands in. A failure in this helper marks the test
    // as failed, but the calling test goes on.
    if (title.isValid())
        QVERIFY(email.setValueForProperty(title, kQCMKEmailTitleProperty).ok());
    QVERIFY(email.setValueForProperty(mode, kQCMKEmailEditionTextModeProperty).ok());
    QVERIFY(email.saveAsTemplateToPath(path).ok());
}

// "file name|subject|mode" of each entry, in the order of the list.
QStringList entries(QABAddressBookMailTemplates &templates)
{
    QStringList list;
    for (const QString &path : templates.displayedTemplates()) {
        // Gives for example "A.cw7email|Alpha|0". A path without an entry gives an empty list and
        // so empty fields, which makes the comparison fail rather than the program.
        const QStringList entry = templates.templateDictionary().value(path);
        list.append(QStringList{QFileInfo(path).fileName(), entry.value(0), entry.value(1)}.join(u'|'));
    }
    return list;
}

// The entries of the list file; -1 when there is none.
int listFileEntries()
{
    if (!QFileInfo::exists(listFile()))
        return -1;
    const Expected<QVariantMap> list = PropertyList::readDictionary(listFile());
    // A list file that exists but cannot be read as a dictionary gives -2, which is distinct from
    // both a missing file and an empty list.
    return list ? int(list.value().size()) : -2;
}

// In path order, which is also the row order in the table: Html is row 0, Plain row 1 and Rich row
// 2. templateTab() relies on these positions.
const QStringList Examples{QStringLiteral("HtmlTextTemplate.cw7email|Html Text Example|2"),
                           QStringLiteral("PlainTextTemplate.cw7email|Plain Text Example|0"),
                           QStringLiteral("RichTextTemplate.cw7email|Rich Text Example|1")};

// What the data folder holds before the store is built. The rows pass it as an int, which a test
// column can hold without the enum being declared to the meta-type system.
enum Setup { Nothing, OlderListOnly, UnreadableOlderList, ExistingFolder, ListNotADictionary, ListWithBadEntries };

} // namespace

// Covers the store from construction to saving. The constructor does the loading and migrating, so
// a test prepares the files first and then looks at three places that need not agree: the entries
// in memory, the list file and the number of change notifications.
class TestQABAddressBookMailTemplates : public QObject
{
    Q_OBJECT

private:
    FakeDocuments documents;
    // Counts change notifications since init(), or since a test last set it to zero.
    int changes = 0;

    void press(QWidget *widget, Qt::Key key) { QTest::keyClick(widget, key); }

private slots:
    void initTestCase()
    {
        // Registered once for the whole run, with the counter reset for each case; registering in
        // init() would count a notification several times.
        NotificationCenter::defaultCenter()->addObserver(this, QABAddressBookMailTemplates::ChangedNotification, nullptr,
                                                         [this](const Notification &) { ++changes; });
    }

    void init()
    {
        // With the data folder empty, building a store is a first start and installs the three
        // examples. Many of the counts below include them. The user defaults are not reset here.
        Paths::removeFolder(Paths::dataFolder());
        QVERIFY(QDir().mkpath(Paths::dataFolder()));
        journal().clear();
        changes = 0;
    }

    // Destroys boxes released with deleteLater() now, so that the next case does not meet them
    // among the top-level widgets.
    void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    void loading_data()
    {
        QTest::addColumn<int>("setup");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("fileEntries");
        QTest::addColumn<bool>("olderListStays");
        QTest::addColumn<QString>("logged");

        // The examples are installed and the list file is written at once, without a separate
        // save.
        QTest::newRow("first start") << int(Nothing) << Examples << 3 << false << QString();
        // Migrated templates are named by their position in the older list, counted from 0. The
        // second one has neither title nor mode and gets "No Subject" and "0". The older list is
        // gone afterwards, and no examples are added.
        QTest::newRow("older list only")
            << int(OlderListOnly)
            << QStringList{QStringLiteral("Template-0.cw7email|Hello|1"), QStringLiteral("Template-1.cw7email|No Subject|0")}
            << 2 << false << QString();
        // Nothing is written in this case, neither examples nor a new list, so the older list can
        // be tried again at the next start.
        QTest::newRow("older list unreadable") << int(UnreadableOlderList) << QStringList() << -1 << true
                                               << QStringLiteral("stays for a later start");
        // A folder without a list gives an empty store: no examples are installed and no list file
        // is written.
        QTest::newRow("existing folder") << int(ExistingFolder) << QStringList() << -1 << false
                                         << QStringLiteral("*** cannot create template directory ***");
        // Set aside, the list is made again from the template files still in the folder.
        QTest::newRow("list not a dictionary")
            << int(ListNotADictionary)
            << QStringList{QStringLiteral("A.cw7email|Alpha|0"), QStringLiteral("Untitled|No Subject|1")} << 2 << false
            << QStringLiteral("a new template list is made from the 2 templates found in");
        // Only the well-formed entry is shown, yet the file still holds 3: loading skips the bad
        // entries without rewriting the list.
        QTest::newRow("list with bad entries")
            << int(ListWithBadEntries) << QStringList{QStringLiteral("Good.cw7email|Good|2")} << 3 << false
            << QStringLiteral("is not a subject and a text mode; skipped");
    }

    void loading()
    {
        QFETCH(int, setup);
        QFETCH(QStringList, expected);
        QFETCH(int, fileEntries);
        QFETCH(bool, olderListStays);
        QFETCH(QString, logged);

        switch (Setup(setup)) {
        case Nothing:
            break;
        // The braces give the two maps a scope of their own; without them the later case labels
        // would jump past their initialization, which C++ does not allow.
        case OlderListOnly: {
            QVariantMap hello{{QStringLiteral("EMAIL-TITLE"), QStringLiteral("Hello")},
                              {QStringLiteral("EMAIL-TEXT-EDITION"), QStringLiteral("1")},
                              {QStringLiteral("EMAIL-BODY-TEXT"), QStringLiteral("Dear ${Firstname}")}};
            // Leaves out both title and text mode to exercise the defaults of the migration.
            QVariantMap untitled{{QStringLiteral("EMAIL-BODY-TEXT"), QStringLiteral("No title")}};
            QVERIFY(PropertyList::writeFile(olderList(), QVariantList{hello, untitled}).ok());
            break;
        }
        case UnreadableOlderList:
            QVERIFY(TestFiles::write(olderList(), "not a list"));
            break;
        case ExistingFolder:
            QVERIFY(QDir().mkpath(folder()));
            break;
        case ListNotADictionary:
            QVERIFY(PropertyList::writeFile(listFile(), QVariantList{QStringLiteral("a")}).ok());
            writeTemplate(inFolder(QStringLiteral("A.cw7email")), QStringLiteral("Alpha"));
            writeTemplate(inFolder(QStringLiteral("Untitled")), QVariant(), QStringLiteral("1"));
            // Must not be counted among the 2 templates found. "Untitled" is found although it has
            // no extension.
            QVERIFY(TestFiles::write(inFolder(QStringLiteral("notes.txt")), "not a template"));
            break;
        case ListWithBadEntries:
            // One good entry, one whose value is a plain string and one whose list lacks the text
            // mode. None of the three files exists, so being listed does not depend on the
            // template file being there.
            QVERIFY(PropertyList::writeFile(
                        listFile(), QVariantMap{{inFolder(QStringLiteral("Good.cw7email")), QStringList{"Good", "2"}},
                                                {inFolder(QStringLiteral("Text.cw7email")), QStringLiteral("Bad")},
                                                {inFolder(QStringLiteral("One.cw7email")), QStringList{"One"}}})
                        .ok());
            break;
        }

        // Has to stand before the store, since the messages checked below are logged by its
        // constructor.
        LogCapture log;
        QABAddressBookMailTemplates templates;
        QCOMPARE(entries(templates), expected);
        QCOMPARE(listFileEntries(), fileEntries);
        QCOMPARE(QFileInfo::exists(olderList()), olderListStays);
        if (!logged.isEmpty())
            QVERIFY2(log.contains(logged), qPrintable(log.lines().join(u'\n')));
        // Every template listed after a first start or a migration is a readable file.
        if (setup == Nothing || setup == OlderListOnly) {
            for (const QString &path : templates.displayedTemplates())
                QVERIFY2(QCMKRecord::fromFile<QCMKEmail>(path).ok(), qPrintable(path));
        }
        // Reads the body back from the new file to show that more than subject and mode was
        // migrated; the placeholder is still unfilled.
        if (setup == OlderListOnly) // the body moved with its template
            QCOMPARE(QCMKRecord::fromFile<QCMKEmail>(inFolder(QStringLiteral("Template-0.cw7email")))
                         .value()
                         ->valueForProperty(kQCMKEmailTextBodyProperty)
                         .toString(),
                     QStringLiteral("Dear ${Firstname}"));
        if (setup == ListNotADictionary) {
            // The end of the set-aside name is not fixed, so the file is found by pattern, and
            // there must be exactly one.
            const QStringList aside = QDir(folder()).entryList({QStringLiteral("emailPropertiesTemplates.plist.unreadable-*")});
            QCOMPARE(aside.size(), 1);
            // Rebuilding the list while loading does not count as a change, so no notification is
            // sent.
            QCOMPARE(changes, 0);
            QVERIFY(!log.contains(QStringLiteral("cannot create template directory")));
            // One message says what happened.
            QList<QMessageBox *> alerts;
            // The boxes are counted here because openAlert() stops at the first one and would not
            // reveal a second.
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
                    alerts.append(box);
            }
            QCOMPARE(alerts.size(), 1);
            // The message has to name the set-aside file, so that the user can find it.
            QVERIFY2(alerts.first()->informativeText().contains(aside.first()), qPrintable(alerts.first()->informativeText()));
            // Closes the box, which would otherwise still be visible to a later search for an
            // alert.
            alerts.first()->done(0);
        }
    }

    void listOfAMovedProfile_data()
    {
        QTest::addColumn<qint64>("reminderIndex");
        QTest::addColumn<qint64>("movedIndex");
        // The index counts from 1. By the old paths the order is Alpha, Beta, Gamma; after the
        // move it is Gamma, Alpha, Beta. So Alpha goes from 1 to 2 and Gamma from 3 to 1.
        QTest::newRow("first of the three, now second") << qint64(1) << qint64(2);
        QTest::newRow("last of the three, now first") << qint64(3) << qint64(1);
    }

    // A list written before the profile moved names its templates where they were: they are
    // listed at their new places, the list is written so, and the reminders keep their template
    // though the templates now sort otherwise.
    void listOfAMovedProfile()
    {
        QFETCH(qint64, reminderIndex);
        QFETCH(qint64, movedIndex);
        // Only the list mentions this folder; the test writes no templates there. "/Library" sorts
        // before "/Mail", which puts Gamma last in the old order.
        const QString oldFolder = Paths::home() + QStringLiteral("/Library/Application Support/Cardwell/Email Templates/");
        // A template kept outside the template folder has not moved, so its path must stay as it
        // is.
        const QString elsewhere = Paths::home() + QStringLiteral("/Mail/C.cw7email");
        QVERIFY(QDir().mkpath(folder()) && QDir().mkpath(QFileInfo(elsewhere).absolutePath()));
        writeTemplate(inFolder(QStringLiteral("A.cw7email")), QStringLiteral("Alpha"));
        writeTemplate(inFolder(QStringLiteral("B.cw7email")), QStringLiteral("Beta"));
        writeTemplate(elsewhere, QStringLiteral("Gamma"));
        QVERIFY(PropertyList::writeFile(listFile(), QVariantMap{{oldFolder + QStringLiteral("A.cw7email"), QStringList{"Alpha", "0"}},
                                                                {oldFolder + QStringLiteral("B.cw7email"), QStringList{"Beta", "0"}},
                                                                {elsewhere, QStringList{"Gamma", "0"}}})
                    .ok());
        UserDefaults *defaults = UserDefaults::standardUserDefaults();
        defaults->setIntegerForKey(reminderIndex, QStringLiteral("ReminderTemplateIndex")); // Alpha, Beta, Gamma before

        QABAddressBookMailTemplates templates;
        const QStringList expected = {elsewhere, inFolder(QStringLiteral("A.cw7email")), inFolder(QStringLiteral("B.cw7email"))};
        // The keys of the map come sorted, so this compares the order as well as the paths. The
        // reminder's index counts in that same order.
        QCOMPARE(templates.templateDictionary().keys(), expected);
        for (const QString &path : expected)
            QVERIFY2(QCMKRecord::fromFile<QCMKEmail>(path).ok(), qPrintable(path));
        // The corrected paths are already in the file although savePreferences() was not called.
        QCOMPARE(PropertyList::readDictionary(listFile()).value().keys(), expected);
        QCOMPARE(defaults->integerForKey(QStringLiteral("ReminderTemplateIndex")), movedIndex);
        // The user defaults outlast the test and init() leaves them alone, so the key is taken out
        // by hand.
        defaults->removeObjectForKey(QStringLiteral("ReminderTemplateIndex"));
    }

    void registeringAFileTwice()
    {
        // Lies outside the template folder. The file is registered where it is, under its own
        // path, and not under one in the folder.
        QTemporaryDir elsewhere;
        const QString path = elsewhere.filePath(QStringLiteral("Opened.cw7email"));
        // A null string still makes a valid QVariant, so the title is set, but to nothing. The
        // store then lists the template as "No Subject".
        writeTemplate(path, QString(), QStringLiteral("2"));
        QABAddressBookMailTemplates templates;
        templates.addTemplateWithFilename(path);
        templates.addTemplateWithFilename(path);

        QCOMPARE(templates.templateDictionary().value(path), (QStringList{QStringLiteral("No Subject"), QStringLiteral("2")}));
        // Three examples and this file make 4. The second registration updates the same entry,
        // because entries are keyed by path, and the list file shows the same count.
        QCOMPARE(templates.displayedTemplates().size(), 4);
        QCOMPARE(listFileEntries(), 4);
        const QStringList editing{QStringLiteral("open(CW7Emailing)"), QStringLiteral("setDocDelegate"),
                                  QStringLiteral("setLastTemplatePath(Opened.cw7email)"), QStringLiteral("reloadData"),
                                  QStringLiteral("editTemplateActivated")};
        // Registering also opens the template for editing, and does so again the second time,
        // hence the same five calls twice. The document knows its delegate and path before it is
        // told to reload and edit.
        QCOMPARE(journal(), editing + editing);
        // The list has grown, but registering a file this way sends no change notification.
        QCOMPARE(changes, 0);
    }

    void registeringAnUnreadableFile()
    {
        QTemporaryDir elsewhere;
        const QString path = elsewhere.filePath(QStringLiteral("Broken.cw7email"));
        QVERIFY(TestFiles::write(path, "not a record"));
        QABAddressBookMailTemplates templates;
        LogCapture log;
        templates.addTemplateWithFilename(path);

        QVERIFY(!templates.templateDictionary().contains(path));
        // Only the three examples remain: the failed file reaches neither the entries in memory
        // nor the list file.
        QCOMPARE(listFileEntries(), 3);
        // The failure is noticed before a document is opened, so no empty editor is left behind.
        QVERIFY(journal().isEmpty());
        QMessageBox *alert = openAlert();
        QVERIFY(alert);
        QCOMPARE(alert->text(), QStringLiteral("Cannot read email template"));
        QVERIFY(alert->informativeText().contains(path));
        alert->close();
    }

    void savedByADocument_data()
    {
        // `subject` is what the list stores and `shown` what the table displays. They differ for
        // an empty subject, which is stored as it is but displayed as "No Subject".
        QTest::addColumn<bool>("withName");
        QTest::addColumn<QVariant>("title");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("shown");

        QTest::newRow("title") << false << QVariant(QStringLiteral("Hello")) << QString() << "Hello" << "Hello";
        QTest::newRow("empty title stays empty") << false << QVariant(QStringLiteral("")) << QString() << "" << "No Subject";
        QTest::newRow("no title") << false << QVariant() << QString() << "No Subject" << "No Subject";
        // A given name takes the place of the e-mail's own title.
        QTest::newRow("name") << true << QVariant(QStringLiteral("Title")) << QStringLiteral("Named") << "Named" << "Named";
        // An empty name and a null one are told apart: "" is stored as "", while a null string is
        // stored as "No Subject". Neither falls back to "Title".
        QTest::newRow("empty name") << true << QVariant(QStringLiteral("Title")) << QStringLiteral("") << "" << "No Subject";
        QTest::newRow("no name") << true << QVariant(QStringLiteral("Title")) << QString() << "No Subject" << "No Subject";
    }

    void savedByADocument()
    {
        QFETCH(bool, withName);
        QFETCH(QVariant, title);
        QFETCH(QString, name);
        QFETCH(QString, subject);
        QFETCH(QString, shown);

        QABAddressBookMailTemplates templates;
        const QString path = inFolder(QStringLiteral("Saved.cw7email"));
        QCMKEmail email;
        if (title.isValid())
            QVERIFY(email.setValueForProperty(title, kQCMKEmailTitleProperty).ok());
        QVERIFY(email.setValueForProperty(QStringLiteral("2"), kQCMKEmailEditionTextModeProperty).ok());
        // The file is written first and the store told afterwards; the store call only has to
        // enter it in the list.
        QVERIFY(email.saveAsTemplateToPath(path).ok());
        if (withName)
            templates.saveEmailWithNameWithPath(email, name, path);
        else
            templates.saveEmailWithPath(email, path);

        QCOMPARE(templates.templateDictionary().value(path), (QStringList{subject, QStringLiteral("2")}));
        // Saving a template reaches the list file at once, unlike removing one, which waits for
        // savePreferences().
        QCOMPARE(PropertyList::readDictionary(listFile()).value().value(path).toStringList(), (QStringList{subject, "2"}));
        QCOMPARE(changes, 1);
        // The position in displayedTemplates() is also the row in the table model. A path that is
        // not listed gives -1, an invalid index and an empty text, so the comparison below would
        // fail.
        const int row = int(templates.displayedTemplates().indexOf(path));
        QCOMPARE(templates.model()->index(row).data().toString(), shown + QStringLiteral("<!--NB-->Saved.cw7email"));
    }

    void examplesThroughTheDefaultsSheet()
    {
        QABAddressBookMailTemplates templates;
        const QString plain = inFolder(QStringLiteral("PlainTextTemplate.cw7email"));
        const QString rich = inFolder(QStringLiteral("RichTextTemplate.cw7email"));
        // Sets up three different states: the plain example's file is missing, the rich one has
        // been edited and renamed, and the HTML one is untouched.
        QVERIFY(QFile::remove(plain));
        QVERIFY(TestFiles::write(rich, "edited by the user"));
        QCMKEmail renamed;
        templates.saveEmailWithNameWithPath(renamed, QStringLiteral("Renamed"), rich);
        // Renaming the entry above has already sent a notification, which must not count towards
        // the sheet's effect.
        changes = 0;
        QWidget window;
        // The sheet appears on the window of the button handed to defaultsActivated(). The window
        // owns the button and deletes it.
        auto *button = new QToolButton(&window);
        window.show();

        templates.defaultsActivated(button);
        QMessageBox *sheet = openAlert(&window);
        QVERIFY(sheet);
        QCOMPARE(sheet->text(), QStringLiteral("Are you sure you want to add the default templates?"));
        QVERIFY(clickAlertButton(sheet, QStringLiteral("Cancel")));
        // Cancel must change nothing: the new name stays, the missing file stays missing and no
        // notification is sent.
        QCOMPARE(templates.templateDictionary().value(rich).value(0), QStringLiteral("Renamed"));
        QVERIFY(!QFileInfo::exists(plain));
        QCOMPARE(changes, 0);

        // Destroys the cancelled sheet first, so that the next search finds the new one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        templates.defaultsActivated(button);
        QVERIFY(clickAlertButton(openAlert(&window), QStringLiteral("OK")));
        // The three entries are back with their original subjects, so "Renamed" is overwritten in
        // the list.
        QCOMPARE(entries(templates), Examples);
        QVERIFY(QCMKRecord::fromFile<QCMKEmail>(plain).ok());
        // Only missing files are written again. The edited file keeps its contents even though its
        // entry in the list was reset.
        QCOMPARE(TestFiles::read(rich), QByteArray("edited by the user"));
        QCOMPARE(PropertyList::readDictionary(listFile()).value().value(rich).toStringList().value(0),
                 QStringLiteral("Rich Text Example"));
        // Restoring three entries and one file counts as a single change.
        QCOMPARE(changes, 1);
    }

    // The tab: icons by text mode, the red row of a missing file, the remove button, Return and
    // Delete; removal reaches the list file only when saved.
    void templateTab()
    {
        QABAddressBookMailTemplates templates;
        // Deleted after the store has loaded, so the entry stays in the list and its file is
        // missing, which is what row 0 has to show.
        QVERIFY(QFile::remove(inFolder(QStringLiteral("HtmlTextTemplate.cw7email"))));
        QTabWidget *tabs = templates.interface().prefTabView;
        QCOMPARE(templates.prefTabViewItems(), QList<QWidget *>{templates.interface().templatesPage.data()});
        QCOMPARE(tabs->tabText(0), QStringLiteral("Templates"));
        tabs->resize(520, 300);
        tabs->show();
        // The tab has to be on screen before the picture is taken and before keys are sent to the
        // table.
        QVERIFY(QTest::qWaitForWindowExposed(tabs));
        QTableView *table = templates.interface().templatesTableView;
        TemplateListModel *model = templates.model();

        // Both helpers ask the model anew at each call, so they would follow a change of its rows.
        const auto image = [&](int row) { return model->index(row).data(TemplateListModel::ImageNameRole).toString(); };
        const auto color = [&](int row) { return model->index(row).data(Qt::ForegroundRole).value<QBrush>().color(); };
        // Row 0 has lost its file, so the alert icon takes the place of the one for its text mode.
        // Rows 1 and 2 show the icons for modes 0 and 1.
        QCOMPARE(image(0), QStringLiteral("Alert16"));
        QCOMPARE(color(0), QColor(Qt::red));
        QCOMPARE(image(1), QStringLiteral("Email_Doc_plain"));
        QCOMPARE(image(2), QStringLiteral("Email_Doc_rtf"));
        QCOMPARE(color(2), QColor(Qt::black));
        QVERIFY(!model->index(0).data(Qt::DecorationRole).value<QIcon>().isNull());

        // Saving an image does not create folders, so the target folder is made first.
        QDir().mkpath(QStringLiteral(SCREENSHOT_FOLDER));
        QVERIFY(tabs->grab().save(QStringLiteral(SCREENSHOT_FOLDER "/email-templates-tab.png")));

        QToolButton *remove = templates.interface().remTemplateButton;
        // The button works for exactly one selected row: it is off with none, on with one and off
        // again with two. The Delete key further down has no such limit.
        QVERIFY(!remove->isEnabled());
        table->selectRow(2);
        QVERIFY(remove->isEnabled());
        table->selectionModel()->select(model->index(1), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QVERIFY(!remove->isEnabled());

        // Return edits the first selected template.
        table->setFocus();
        // Rows 2 and 1 are selected, in that order. "First" means the upper row, so the plain
        // template is edited and not the one selected first.
        press(table, Qt::Key_Return);
        // Position 2 because opening the document and setting its delegate are journalled before
        // the path.
        QCOMPARE(journal().value(2), QStringLiteral("setLastTemplatePath(PlainTextTemplate.cw7email)"));
        QCOMPARE(journal().last(), QStringLiteral("editTemplateActivated"));

        // A missing file cannot be edited.
        journal().clear();
        table->selectRow(0);
        templates.editActivated(table);
        QMessageBox *missing = openAlert(tabs);
        QVERIFY(missing);
        QCOMPARE(missing->text(), QStringLiteral("Cannot find email template"));
        // Not even an empty document may have been opened for the missing file.
        QVERIFY(journal().isEmpty());
        missing->close();

        // Delete takes every selected row out; the file keeps them until saved.
        table->selectRow(0);
        // Adds row 2 to the selected row 0 and skips row 1, so the removal has to cope with rows
        // that are not adjacent.
        table->selectionModel()->select(model->index(2), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        press(table, Qt::Key_Delete);
        // The row between the two is the one left, the plain example at position 1.
        QCOMPARE(entries(templates), QStringList{Examples.at(1)});
        QCOMPARE(model->rowCount(), 1);
        QVERIFY(!remove->isEnabled());
        QCOMPARE(listFileEntries(), 3);
        QCOMPARE(changes, 0);
        {
            // A second store reads the list file as a new start would, and still finds all 3
            // entries, since the removal is known only to the first store.
            QABAddressBookMailTemplates restarted;
            QCOMPARE(restarted.displayedTemplates().size(), 3);
        }
        templates.savePreferences();
        // Saving brings the file down to the one remaining entry, and the single notification is
        // sent now and not at the time of removal.
        QCOMPARE(listFileEntries(), 1);
        QCOMPARE(changes, 1);
    }
};

CW_TEST_MAIN(TestQABAddressBookMailTemplates)
#include "tst_QABAddressBookMailTemplates.moc"
