#include "AttachmentFakes.h"
#include "Contracts/ClassNames.h"
#include "Kits/QuillContactKit/QCKMultiValue.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Kits/QuillToolKit/QTKCompletionTextField.h"
#include "Modules/FileAttachment/QABAttachmentManager.h"
#include "Modules/FileAttachment/QABAttachmentModel.h"
#include "Platform/ClassRegistry.h"
#include "Platform/PropertyList.h"
#include "QuillVCalKit/Classes/QVKCalendarTodo.h"
#include "RecordingUrlOpener.h"
#include "StandInXdgOpen.h"
#include "TestFiles.h"
#include "TestMain.h"

#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTreeView>

// One object runs all the tests, so m_dir and the files in it last until the end. A new test needs
// file names of its own, and must not create "gone" or "gone.txt", which stand for missing files.
class tst_QABAttachmentManager : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Sizes the file with resize() instead of writing its content, so even the 5 GiB row needs no
    // data written. The default permissions leave out the execute bit, which opening() adds for
    // its runnable file. An empty result means that the file could not be made; rowTexts() checks
    // for it.
    QString makeFile(const QString &name, qint64 size, QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(size))
            return {};
        file.setPermissions(permissions);
        return path;
    }

    // Finds the box by searching, as the calls under test return none. Only a visible box counts,
    // because a closed one can still be among the top-level widgets. With two open at once, which
    // one comes back is not fixed.
    static QMessageBox *openAlert()
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
                return box;
        }
        return nullptr;
    }

    static void closeAlerts()
    {
        // done() hides the box, so the next search passes over it and the loop comes to an end.
        while (QMessageBox *box = openAlert())
            box->done(0);
    }

private slots:
    // Qt Test runs this after each test function and each data row, also after a failed check.
    // Without it an alert left by one test would satisfy openAlert() in the next, and
    // sendByEmail(), which compares the whole journal, would find older entries.
    void cleanup()
    {
        closeAlerts();
        journal().clear();
    }

    void rowTexts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("size"); // -1: a web address; -2: nothing there
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("red");
        // An empty file shows its bare name, with no size after it.
        QTest::newRow("0 bytes") << "empty.bin" << qint64(0) << "empty.bin" << false;
        // One byte is about 0.001 KB, so the one decimal rounds down to 0.0; the size is still
        // shown.
        QTest::newRow("1 byte") << "one.bin" << qint64(1) << "one.bin<!--NB-->0.0 KB" << false;
        // 1,024,000 / 1024 is exactly 1000.0, the last size given in KB. One byte more, in the
        // next row, changes the unit: 1,024,001 / 1,048,576 is about 0.98, shown as 1.0 MB.
        QTest::newRow("1,024,000 bytes") << "k.bin" << qint64(1024000) << "k.bin<!--NB-->1000.0 KB" << false;
        QTest::newRow("1,024,001 bytes") << "m.bin" << qint64(1024001) << "m.bin<!--NB-->1.0 MB" << false;
        // MB is the largest unit expected: 5 * 1024 gives 5120.0 MB. The product starts from a
        // qint64 because 5 GiB does not fit in a 32-bit int.
        QTest::newRow("5 GiB") << "big.bin" << qint64(5) * 1024 * 1024 * 1024 << "big.bin<!--NB-->5120.0 MB" << false;
        QTest::newRow("web address") << "https://example.org/a b" << qint64(-1) << "https://example.org/a b" << false;
        QTest::newRow("missing file") << "gone.txt" << qint64(-2) << "gone.txt" << true;
    }

    void rowTexts()
    {
        QFETCH(QString, name);
        QFETCH(qint64, size);
        QFETCH(QString, text);
        QFETCH(bool, red);
        // -1 passes the address on as it is, and -2 builds a path in the folder without creating
        // anything there. Other sizes create a real file.
        const QString file = size == -1 ? name : size == -2 ? m_dir.filePath(name) : makeFile(name, size);
        QVERIFY(!file.isEmpty());
        QABAttachmentManager manager;
        manager.addAttachedFile(file);
        // Files are children of the header row, so the header index is the parent and the first
        // file is row 0 below it.
        const QModelIndex row = manager.index(0, 0, manager.headerIndex());
        QCOMPARE(row.data().toString(), text);
        QCOMPARE(row.data(Qt::ForegroundRole).value<QColor>(), red ? QColor(Qt::red) : QColor(Qt::black));
        QVERIFY(!row.data(Qt::DecorationRole).value<QIcon>().isNull());
        // Only the missing file is red. A web address is black, so fileExists() has to answer true
        // for it as well.
        QCOMPARE(manager.fileExists(file), !red);
        QCOMPARE(manager.headerIndex().data().toString(), QStringLiteral("All Attachments (1)"));
    }

    // The header row stays when there are no files, and removing its own category must not take it
    // away. An unknown category gives an empty list.
    void emptyHeaderAndCategories()
    {
        QABAttachmentManager manager;
        QCOMPARE(manager.rowCount(), 1);
        QCOMPARE(manager.headerIndex().data().toString(), QStringLiteral("All Attachments (0)"));
        QVERIFY(manager.headerIndex().data(Qt::FontRole).value<QFont>().bold());
        QCOMPARE(manager.rowCount(manager.headerIndex()), 0);
        manager.removeCategory(QABAttachmentManager::AllAttachments);
        QCOMPARE(manager.rowCount(), 1);
        QVERIFY(manager.attachedFilesForCategory(QStringLiteral("Nothing")).isEmpty());
    }

    void drops_data()
    {
        QTest::addColumn<bool>("owner");
        QTest::addColumn<QStringList>("types"); // extra formats on the pasteboard
        QTest::addColumn<QStringList>("urls");
        QTest::addColumn<QStringList>("added");
        const QString file = QStringLiteral("/tmp/dropped.pdf");
        const QString url = QUrl::fromLocalFile(file).toString();
        QTest::newRow("a file") << true << QStringList() << QStringList{url} << QStringList{file};
        QTest::newRow("file and web address") << true << QStringList() << QStringList{url, "https://x.org/"}
                                              << QStringList{file, "https://x.org/"};
        // A duplicate within a single drop is left out, and the drop still counts as accepted.
        QTest::newRow("the same file twice") << true << QStringList() << QStringList{url, url} << QStringList{file};
        QTest::newRow("without owner") << false << QStringList() << QStringList{url} << QStringList();
        // In this row and the next two, a file address is present and would be taken by itself.
        // The extra format alone makes the manager refuse the whole drop.
        QTest::newRow("contacts with files") << true << QStringList{"QABUIDPerson"} << QStringList{url} << QStringList();
        QTest::newRow("tasks") << true << QStringList{"QABUIDTask"} << QStringList{url} << QStringList();
        QTest::newRow("a vCard") << true << QStringList{"text/vcard"} << QStringList{url} << QStringList();
        QTest::newRow("neither files nor addresses") << true << QStringList{"text/plain"} << QStringList() << QStringList();
    }

    void drops()
    {
        QFETCH(bool, owner);
        QFETCH(QStringList, types);
        QFETCH(QStringList, urls);
        QFETCH(QStringList, added);
        QMimeData data;
        QList<QUrl> list;
        for (const QString &url : urls)
            list.append(QUrl(url));
        // The row without addresses must not offer an address format at all, so setUrls() is
        // skipped for an empty list.
        if (!list.isEmpty())
            data.setUrls(list);
        for (const QString &type : types)
            data.setData(type, "x");
        QABAttachmentManager manager;
        if (owner)
            manager.setOwner(QCKPerson::create());
        // Row and column -1 mean a drop on the header item itself, while the dropMimeData() call
        // below names row 0 at the top level. Both places have to lead to the same answer.
        const bool valid = manager.canDropMimeData(&data, Qt::CopyAction, -1, -1, manager.headerIndex());
        QCOMPARE(valid, !added.isEmpty());
        QCOMPARE(manager.dropMimeData(&data, Qt::CopyAction, 0, 0, {}), !added.isEmpty());
        // Compares the full list, order included, so a refused drop must also leave nothing
        // behind.
        QCOMPARE(manager.attachedFiles(), added);
    }

    void addURLTexts_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("added");
        QTest::newRow("bare host") << "example.org" << QStringList{"http://example.org"};
        QTest::newRow("https") << "https://example.org" << QStringList{"https://example.org"};
        QTest::newRow("ftp") << "ftp://example.org/f" << QStringList{"ftp://example.org/f"};
        // A local file cannot be attached by typing its address: the sheet closes as usual, but
        // nothing is added.
        QTest::newRow("file") << "file:///etc/passwd" << QStringList();
        QTest::newRow("empty") << "" << QStringList();
    }

    void addURLTexts()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, added);
        QABAttachmentManager manager;
        manager.setOwner(QCKPerson::create());
        // addURL() has to return while the sheet is still open, or the lines below could not fill
        // in the field and confirm it.
        manager.addURL();
        QDialog *sheet = manager.addURLSheetPanel();
        QVERIFY(sheet && sheet->isVisible());
        QVERIFY(manager.addURLSheetTextField()->text().isEmpty());
        manager.addURLSheetTextField()->setText(typed);
        manager.addURLOK();
        // The sheet closes for each of the typed texts, including those that add nothing.
        QVERIFY(!sheet->isVisible());
        QCOMPARE(manager.attachedFiles(), added);
    }

    // The field's left button opens what the user typed; "http://" only goes before a text
    // without a scheme.
    void launchURL_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("opened");
        // A null string, unlike an empty one, tells the test to leave the field alone. Nothing may
        // be opened then.
        QTest::newRow("unchanged field") << QString() << QString();
        QTest::newRow("bare host") << "example.org" << "http://example.org";
        QTest::newRow("https") << "https://x.org" << "https://x.org";
    }

    void launchURL()
    {
        QFETCH(QString, typed);
        QFETCH(QString, opened);
        // Collects the addresses passed on for opening, so the test can compare them. It is
        // created before the button is triggered and lives until the checks are done.
        RecordingUrlOpener opener;
        QABAttachmentManager manager;
        manager.setOwner(QCKPerson::create());
        manager.addURL();
        if (!typed.isNull()) {
            manager.addURLSheetTextField()->setFocus();
            // Sends key events to the focused field, as a user's typing would, where setText() in
            // addURLTexts() replaces the text directly.
            QTest::keyClicks(manager.addURLSheetTextField(), typed);
        }
        manager.addURLSheetTextField()->leftActionButton()->trigger();
        QCOMPARE(opener.opened, opened.isEmpty() ? QList<QUrl>() : QList<QUrl>{QUrl(opened)});
        // Opening an address does not attach it: after Cancel the list is still empty.
        manager.addURLCancel();
        QVERIFY(manager.attachedFiles().isEmpty());
    }

    // The menu's entries are usable only for a local file that exists. No selection, a web address
    // and a missing file must not give two enabled entries.
    void contextMenu()
    {
        const QString present = makeFile(QStringLiteral("menu.txt"), 3);
        QABAttachmentManager manager;
        manager.setOwner(QCKPerson::create());
        for (const QString &file : {present, QStringLiteral("http://x.org"), m_dir.filePath("gone")})
            manager.addAttachedFile(file);
        QTreeView view;
        view.setModel(&manager);
        // outlineViewMenu() takes no arguments, so the manager needs this view to learn which row
        // is selected.
        manager.setOutlineView(&view);
        view.expandAll();
        // Selects one row, or none for -1, and builds a fresh menu for it. The first value is true
        // only for exactly two entries that are both enabled; the second is the path held by the
        // first entry. That entry is read in every case, so the menu must not be empty.
        const auto enabledFor = [&](int row) {
            if (row >= 0)
                view.selectionModel()->select(manager.index(row, 0, manager.headerIndex()),
                                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            else
                view.clearSelection();
            // The caller owns the returned menu. Its actions are used only while this pointer
            // lives, and the path is copied out as a string.
            std::unique_ptr<QMenu> menu(manager.outlineViewMenu());
            const QList<QAction *> items = menu->actions();
            return std::make_pair(items.size() == 2 && items[0]->isEnabled() && items[1]->isEnabled(),
                                  items[0]->data().toString());
        };
        QCOMPARE(enabledFor(-1).first, false);
        QCOMPARE(enabledFor(0), std::make_pair(true, present));
        QCOMPARE(enabledFor(1).first, false);
        QCOMPARE(enabledFor(2).first, false);
    }

    // Opening goes through the allow-list: a runnable file is refused and the user told.
    void opening()
    {
        const QString document = makeFile(QStringLiteral("letter.txt"), 10);
        // This file has both a script's name and the owner's execute bit, so the test does not
        // tell which of the two leads to the refusal.
        const QString runnable = makeFile(QStringLiteral("run.sh"), 10, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        RecordingUrlOpener opener;
        QABAttachmentManager manager;
        for (const QString &file : {document, QStringLiteral("https://x.org"), m_dir.filePath("gone"), runnable})
            manager.addAttachedFile(file);
        // The header is among the activated rows on purpose: it stands for no file and must open
        // nothing.
        QModelIndexList rows{manager.headerIndex()};
        for (int row = 0; row < 4; ++row)
            rows.append(manager.index(row, 0, manager.headerIndex()));
        manager.outlineViewActivatedItems(rows);
        // The exact list shows that the missing file and the runnable one never reached the
        // opener, and that one refused row does not stop the others.
        QCOMPARE(opener.opened, QList<QUrl>({QUrl::fromLocalFile(document), QUrl("https://x.org")}));
        QMessageBox *alert = openAlert();
        QVERIFY(alert);
        QVERIFY(alert->text().contains(QStringLiteral("run.sh")));
    }

    // No program takes the document (xdg-open exits with 3): the user is told once it is known.
    void openingFailsLater()
    {
        const QString document = makeFile(QStringLiteral("report.odt"), 10);
        StandInXdgOpen xdgOpen(3);
        QABAttachmentManager manager;
        manager.addAttachedFile(document);
        manager.outlineViewActivatedItems({manager.index(0, 0, manager.headerIndex())});
        // Activation must not wait for the program to end, so no alert may be up yet. QTRY_VERIFY
        // then runs the event loop until the exit code has been dealt with, or gives up after its
        // timeout.
        QVERIFY(!openAlert());
        QTRY_VERIFY(openAlert());
        // The program receives the plain path, not a file URL. The alert's main text uses the file
        // name only, and its second text the full path.
        QCOMPARE(xdgOpen.received(), QStringList{document});
        QCOMPARE(openAlert()->text(), QStringLiteral("The attachment “report.odt” cannot be opened."));
        QVERIFY(openAlert()->informativeText().startsWith(QStringLiteral("No program is set up to open “%1”. Choose a default program").arg(document)));
    }

    // Saving writes the list for the owner (an empty list removes its entry); without owner only
    // the file is rewritten.
    void savesThroughTheStore()
    {
        const QString path = QABAttachmentModel::defaultPath();
        const QCKPersonPtr person = QCKPerson::create();
        QABAttachmentManager manager;
        manager.save();
        QVERIFY(QFile::exists(path));
        manager.setOwner(person);
        manager.addAttachedFile("/a");
        manager.addAttachedFile("/b");
        manager.save();
        // The stored form is nested: kind of owner, then the owner's unique id, then the category,
        // then the paths in the order they were added.
        QCOMPARE(PropertyList::readDictionary(path).value().value("ContactsAttachments").toMap().value(person->uniqueId()),
                 QVariant(QVariantMap{{"All Attachments", QVariantList{"/a", "/b"}}}));

        // A second manager shows that the list comes back through the store and not from the rows
        // of the first one.
        QABAttachmentManager other;
        other.setOwner(person);
        other.load();
        QCOMPARE(other.attachedFiles(), QStringList({"/a", "/b"}));
        other.removeAttachedFile("/a");
        other.removeAttachedFile("/b");
        other.save();
        // After both removals the person's key itself has to be gone; an empty list under it would
        // fail here.
        QVERIFY(!PropertyList::readDictionary(path).value().value("ContactsAttachments").toMap().contains(person->uniqueId()));
        other.flush();
        QVERIFY(other.attachedFiles().isEmpty());

        const auto task = std::make_shared<QVKCalendarTodo>();
        // The same manager now serves a task, and its file must end up in the task lists. It is
        // read back from the shared model, so the manager has to save through that instance.
        other.setOwner(task);
        other.addAttachedFile("/t");
        other.save();
        QCOMPARE(QABAttachmentModel::sharedInstance()->attachedFilesForTask(task), QStringList{"/t"});
    }

    void sendByEmail_data()
    {
        QTest::addColumn<bool>("contact");
        QTest::addColumn<QStringList>("recipients");
        QTest::newRow("contact") << true << QStringList{"ann@example.org"};
        QTest::newRow("task") << false << QStringList();
    }

    void sendByEmail()
    {
        QFETCH(bool, contact);
        QFETCH(QStringList, recipients);
        FakeDocuments documents;
        FakeTemplates templates;
        // The manager finds both helpers by class name. The registry is given pointers to objects
        // on this function's stack, so the entries have to be removed before the function ends.
        ClassRegistry::registerObject<FakeDocuments, MessageDocumentController>(ClassName::QMEKDocumentController, &documents);
        ClassRegistry::registerObject<FakeTemplates, QMEKDocDelegateProtocol>(ClassName::QABAddressBookMailTemplates, &templates);
        QABAttachmentManager manager;
        if (contact) {
            const QCKPersonPtr person = QCKPerson::create();
            QCKMultiValue emails;
            emails.addValue(QStringLiteral("bob@example.org"), QStringLiteral("_$!<Work>!$_"));
            // The primary address is added second, so a manager that simply took the first address
            // would send to Bob and fail. A task has no address, and its recipient list stays
            // empty.
            emails.setPrimaryIdentifier(emails.addValue(QStringLiteral("ann@example.org"), QStringLiteral("_$!<Home>!$_")));
            QVERIFY(person->setValueForProperty(QVariant::fromValue(emails), kABEmailProperty));
            manager.setOwner(person);
        } else {
            manager.setOwner(std::make_shared<QVKCalendarTodo>());
        }
        manager.sendEmailActivated(QStringLiteral("/tmp/report.pdf"));
        // This comes before the comparisons because a failed QCOMPARE returns at once and would
        // leave the registry pointing to destroyed objects.
        ClassRegistry::unregisterClass(ClassName::QMEKDocumentController);
        ClassRegistry::unregisterClass(ClassName::QABAddressBookMailTemplates);
        QCOMPARE(journal(), QStringList{"QMEKDocumentController.open(CW7Email,1)"});
        QCOMPARE(documents.opened.value(kQCMKEmailRecipientsProperty).toStringList(), recipients);
        QCOMPARE(documents.opened.value(kQCMKEmailFilesProperty).toStringList(), QStringList{"/tmp/report.pdf"});
        QCOMPARE(documents.opened.value(kQCMKEmailEditionModeProperty).toString(), QStringLiteral("0"));
        // The cast gives both sides the same pointer type, which QCOMPARE needs, and converts the
        // address to that of the protocol part of the object.
        QCOMPARE(documents.document.delegate, static_cast<QMEKDocDelegateProtocol *>(&templates));
    }
};

// The moc output included below is needed because the Q_OBJECT class is defined in this .cpp file
// and not in a header.
CW_TEST_MAIN(tst_QABAttachmentManager)
#include "tst_QABAttachmentManager.moc"
