/*
 * Exercises the controller that answers which attribute groups and which rating belong to a
 * contact id, keeping them in two property list files. The tests put files in place, build a
 * controller, change it through its setters or the pane's actions, then check both its answers and
 * what reached the disk. A second controller on the same files stands for a restart of the
 * program. The data folder, the class registry, the recording journal and the shared ratings are
 * process-wide, so cleanup() resets them between tests.
 */
#include "Contracts/ClassNames.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKPersonPage.h"
#include "Modules/ContactTemplate/QABContactTemplateController.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Gui/HtmlView.h"
#include "Platform/Paths.h"
#include "Platform/PropertyList.h"
#include "RecordingController.h"
#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTableView>

#include <algorithm>
#include <memory>

namespace {

// Kept as a string because putFile() writes strings as raw bytes; the same constant later tells
// the damaged rows from the rest.
const QString Garbage = QStringLiteral("not a property list");

QString templatePath()
{
    return Paths::dataFile(QStringLiteral("contactTemplate.plist"));
}

QString ratingPath()
{
    return Paths::dataFile(QStringLiteral("contactRating.plist"));
}

// Absent (invalid), a dictionary, or text that is no property list.
void putFile(const QString &path, const QVariant &contents)
{
    // The old file goes first, so an invalid variant really leaves the path empty and nothing from
    // an earlier write survives.
    QFile::remove(path);
    if (!contents.isValid())
        return;
    QDir().mkpath(QFileInfo(path).path());
    // A string bypasses the property list writer, which is how an unreadable file gets made; a
    // dictionary goes through PropertyList and can be read back.
    if (contents.metaType().id() == QMetaType::QString) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents.toString().toUtf8());
        return;
    }
    QVERIFY(PropertyList::writeFile(path, contents));
}

// A file that cannot be read counts as an empty dictionary, so a test can ask for a key before the
// controller has written anything.
QVariantMap fileContents(const QString &path)
{
    return PropertyList::readDictionary(path).valueOr({});
}

QStringList asideCopies(const QString &path)
{
    // The pattern starts with the full file name, so copies of contactRating.plist are not counted
    // for contactTemplate.plist although both lie in one folder.
    return QDir(QFileInfo(path).path()).entryList({QFileInfo(path).fileName() + QStringLiteral(".unreadable-*")}, QDir::Files);
}

void removeDataFiles()
{
    QDir(Paths::dataFolder()).removeRecursively();
}

// The contacts mode showing a card, for the pane's save to refresh.
class CardView : public ContactWebViewController
{
public:
    QCKPersonPtr shown;
    QStringList calls;
    QCKPersonPtr owner() override { return shown; }
    void displayOwnerIfNecessary(const QCKPersonPtr &person) override
    {
        // The shared pointers are compared, so the entry reads "owner" just when the very person
        // on show was passed back.
        calls << QStringLiteral("displayOwnerIfNecessary(%1)").arg(person == shown ? "owner" : "other");
    }
    void reloadIChatStatus() override {}
};

class ContactMode : public RecordingController
{
public:
    CardView card;
    // The card is a member, so the pointer handed out stays valid as long as the mode itself
    // lives.
    ContactWebViewController *webViewController() override { return &card; }
};

} // namespace

class tst_QABContactTemplateController : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this after each test function and each data row, also after a failed one. Files
    // left behind would be read by the next controller, and ratings left installed would show up
    // on the pages of later tests.
    void cleanup()
    {
        removeDataFiles();
        RecordingController::unregisterAll();
        RecordingController::journal.clear();
        QCKContactRatings::setSharedRatings(nullptr);
    }

    // The two template columns hold the answers for a contact without an own list and for P1; the
    // rating column is P1's alone.
    void filesPresentAbsentAndUnreadable_data()
    {
        QTest::addColumn<QVariant>("templates");
        QTest::addColumn<QVariant>("ratings");
        QTest::addColumn<QStringList>("defaultTemplate");
        QTest::addColumn<QStringList>("ownTemplate");
        QTest::addColumn<int>("rating");

        const QVariant absent;
        // With no stored default the controller falls back to its full list, so the expected value
        // is asked of it and not spelled out here.
        const QStringList all = QABContactTemplateController().allAttributes();
        // P1 has a valid list of its own. The number among P3's entries rejects that whole list,
        // not just the one element: P3 is expected to get withPhones and withEmail, the default,
        // and not withChat.
        const QVariantMap templates{{"DefaultTemplate", QVariantList{"withPhones", "withEmail"}},
                                    {"P1", QVariantList{"withChat"}},
                                    {"P2", QString("withChat")}, // wrong type: skipped
                                    {"P3", QVariantList{"withChat", qint64(2)}}};
        // Ratings are stored as strings. "3x" counts as 3 by its leading digits, "-2" stays
        // negative, and P2's bare number is no string, so its rating is 0.
        const QVariantMap ratings{{"P1", "3x"}, {"P2", qint64(4)}, {"P3", "-2"}};
        QTest::newRow("neither") << absent << absent << all << all << 0;
        QTest::newRow("both") << QVariant(templates) << QVariant(ratings) << QStringList{"withPhones", "withEmail"}
                              << QStringList{"withChat"} << 3;
        QTest::newRow("ratings only") << absent << QVariant(ratings) << all << all << 3;
        QTest::newRow("templates only") << QVariant(templates) << absent << QStringList{"withPhones", "withEmail"}
                                        << QStringList{"withChat"} << 0;
        QTest::newRow("unreadable templates") << QVariant(Garbage) << QVariant(ratings) << all << all << 3;
        QTest::newRow("unreadable ratings") << QVariant(templates) << QVariant(Garbage) << QStringList{"withPhones", "withEmail"}
                                            << QStringList{"withChat"} << 0;
        // An array parses as a property list but is no dictionary, so it is treated like a damaged
        // file and gives no ratings.
        QTest::newRow("ratings not a dictionary") << absent << QVariant(QVariantList{"3"}) << all << all << 0;
    }

    void filesPresentAbsentAndUnreadable()
    {
        QFETCH(QVariant, templates);
        QFETCH(QVariant, ratings);
        QFETCH(QStringList, defaultTemplate);
        QFETCH(QStringList, ownTemplate);
        QFETCH(int, rating);
        if (ratings.metaType().id() == QMetaType::QVariantList) {
            QVERIFY(PropertyList::writeFile(ratingPath(), ratings));
        } else {
            putFile(ratingPath(), ratings);
        }
        putFile(templatePath(), templates);

        // Built after both files are in place, so it meets them as a starting program would.
        QABContactTemplateController controller;
        QCOMPARE(controller.attributesForContactId("nobody"), defaultTemplate);
        QCOMPARE(controller.attributesForContactId("P1"), ownTemplate);
        QCOMPARE(controller.attributesForContactId("P2"), defaultTemplate);
        QCOMPARE(controller.attributesForContactId("P3"), defaultTemplate);
        QCOMPARE(controller.ratingForContactId("P1"), rating);
        QCOMPARE(controller.ratingForContactId("P2"), 0);
        QCOMPARE(controller.ratingForContactId("nobody"), 0);

        // A damaged file was set aside, whole, and is never written over.
        for (const auto &[path, contents] : {std::pair{templatePath(), templates}, std::pair{ratingPath(), ratings}}) {
            // The array counts as damaged along with the garbage text, for both must be set aside.
            const bool damaged = contents == QVariant(Garbage) || contents.metaType().id() == QMetaType::QVariantList;
            const QStringList aside = asideCopies(path);
            // Checked before anything is saved: the file has to be moved away by then, or the
            // writes below would replace what the user had.
            QCOMPARE(aside.size(), damaged ? 1 : 0);
            if (contents == QVariant(Garbage)) {
                QFile kept(QFileInfo(path).path() + u'/' + aside.first());
                QVERIFY(kept.open(QIODevice::ReadOnly));
                // The copy must hold the same bytes as the damaged file, so that its contents can
                // still be recovered by hand.
                QCOMPARE(kept.readAll(), Garbage.toUtf8());
            }
        }

        // Rating one more keeps the others; so does an own template.
        controller.setRatingForContactId(5, "P9");
        // The file is written from what was understood on reading: "3x" comes back as "3", "-2" is
        // unchanged and P2 is gone. Where no ratings could be read, P9 stands alone.
        QVariantMap expectedRatings{{"P9", "5"}};
        if (rating)
            expectedRatings.insert({{"P1", "3"}, {"P3", "-2"}});
        QCOMPARE(fileContents(ratingPath()), expectedRatings);
        controller.setAttributesForContactId({"withNames"}, "P9");
        QCOMPARE(fileContents(templatePath()).value("P9").toList(), QVariantList({"withNames"}));
        QCOMPARE(controller.attributesForContactId("P9"), QStringList({"withNames"}));
        // The two lists differ just in the rows whose templates file was read; in the others P1
        // has no entry that could be kept.
        if (ownTemplate != defaultTemplate)
            QCOMPARE(fileContents(templatePath()).value("P1").toList(), QVariantList({"withChat"}));
    }

    // An empty default is a choice of its own and must not be taken for a missing one, which would
    // turn every group on again.
    void emptyDefaultStaysEmptyThroughARestart()
    {
        {
            // The inner scope ends the first controller before the next one starts, as quitting
            // the program would.
            QABContactTemplateController controller;
            controller.noneActivated(nullptr);
            QCOMPARE(controller.attributesForContactId("anyone"), QStringList());
            controller.savePreferences();
        }
        QCOMPARE(fileContents(templatePath()).value("DefaultTemplate").toList(), QVariantList());
        // A missing key would also give an empty list in the check above. The restarted controller
        // settles it, since without a stored default it would answer with all attributes. Saving
        // from it and reading once more shows that loading and saving keep the empty list too.
        QABContactTemplateController restarted;
        QCOMPARE(restarted.attributesForContactId("anyone"), QStringList());
        restarted.savePreferences();
        QABContactTemplateController again;
        QCOMPARE(again.defaultAttributes(), QStringList());
    }

    void defaultChangesActAtOnceButAreWrittenBySave()
    {
        QABContactTemplateController controller;
        controller.noneActivated(nullptr);
        // The rating setter writes at once. It is called while a changed default is pending, to
        // show that the default is not written along with it.
        controller.setRatingForContactId(1, "P1");
        QVERIFY(!fileContents(templatePath()).contains("DefaultTemplate"));
        controller.defaultsActivated(nullptr);
        QCOMPARE(controller.attributesForContactId("P1"), controller.allAttributes());
    }

    // Whatever was in memory before the reload has to go: P1's rating falls back to 0, and its own
    // list gives way to the restored default.
    void suicideReloadBringsBackTheRestoredFiles()
    {
        QABContactTemplateController controller;
        controller.setRatingForContactId(2, "P1");
        controller.setAttributesForContactId({"withPhones"}, "P1");
        controller.noneActivated(nullptr);

        // The files are replaced after the setters have run, because those write to the same paths
        // and would overwrite the restored contents.
        putFile(ratingPath(), QVariantMap{{"P2", "4"}});
        putFile(templatePath(), QVariantMap{{"DefaultTemplate", QVariantList{"withEmail"}}, {"P2", QVariantList{"withDates"}}});
        controller.suicideReload();
        QCOMPARE(controller.ratingForContactId("P1"), 0);
        QCOMPARE(controller.ratingForContactId("P2"), 4);
        QCOMPARE(controller.attributesForContactId("P1"), QStringList({"withEmail"}));
        QCOMPARE(controller.attributesForContactId("P2"), QStringList({"withDates"}));
        // The next save writes the restored default, not the one in effect before.
        controller.savePreferences();
        QCOMPARE(fileContents(templatePath()).value("DefaultTemplate").toList(), QVariantList({"withEmail"}));
    }

    // Lower ratings come first, so the unrated c and d lead with 0, then b with 1 and a with 3.
    void comparatorOrdersByRatingThenId()
    {
        QABContactTemplateController *shared = QABContactTemplateController::sharedInstance();
        const QCKPersonPtr a = QCKPerson::create();
        const QCKPersonPtr b = QCKPerson::create();
        const QCKPersonPtr c = QCKPerson::create();
        const QCKPersonPtr d = QCKPerson::create();
        shared->setRatingForContactId(3, a->uniqueId());
        shared->setRatingForContactId(1, b->uniqueId());
        QList<QCKPersonPtr> persons{a, b, c, d};
        const ContactTemplates::PersonComparison compare = shared->ratingComparison();
        // The comparison gives a negative, zero or positive number. Testing for less than zero
        // turns it into the strict order std::sort needs, in which equal persons are not before
        // each other.
        std::sort(persons.begin(), persons.end(), [compare](const QCKPersonPtr &x, const QCKPersonPtr &y) { return compare(*x, *y) < 0; });
        const QString idC = c->uniqueId();
        const QString idD = d->uniqueId();
        // The ids are made at run time, so which of the two unrated persons comes first can only
        // be worked out here.
        const QString first = std::min(idC, idD);
        const QString second = std::max(idC, idD);
        QCOMPARE(persons.at(0)->uniqueId(), first);
        QCOMPARE(persons.at(1)->uniqueId(), second);
        QCOMPARE(persons.at(2), b);
        QCOMPARE(persons.at(3), a);
        QVERIFY(compare(*a, *b) > 0);
        QVERIFY(compare(*b, *a) < 0);
        QCOMPARE(compare(*a, *a), 0);
    }

    void cardPagesShowTheInstalledRatings()
    {
        QABContactTemplateController *shared = QABContactTemplateController::sharedInstance();
        // The expected pointer is converted to the interface before comparing, because a base
        // class part may lie at another address than the whole object.
        QCOMPARE(ClassRegistry::find<ContactTemplates>(ClassName::QABContactTemplateController), static_cast<ContactTemplates *>(shared));
        QVERIFY(ClassRegistry::find<QABPreferencesProtocol>(ClassName::QABContactTemplateController));
        const QCKPersonPtr person = QCKPerson::create();
        shared->setRatingForContactId(4, person->uniqueId());
        // A rating of 4 is drawn as four filled stars and one hollow star.
        const QString stars = QString(4, QChar(0x2605)) + QChar(0x2606);
        // The rating is already set at this point, so installing the shared ratings is the single
        // difference between this page and the next.
        QVERIFY(!QCKPersonPage::html(*person, false, true, {"withRating"}).contains(stars));
        QCKContactRatings::setSharedRatings(ClassRegistry::find<QCKContactRatings>(ClassName::QABContactTemplateController));
        QVERIFY(QCKPersonPage::html(*person, false, true, {"withRating"}).contains(stars));
    }

    void paneTogglesAndPreviewsExactlyTheListedGroups()
    {
        QABContactTemplateController controller;
        controller.setupPreferences();
        QWidget *view = controller.preferencesClientView();
        view->resize(760, 460);
        view->show();
        // The key presses further down need a window that is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(view));
        QCOMPARE(controller.iconbarPrefItem().title(), QString("Template"));
        QCOMPARE(controller.iconbarPrefItem().categoryName(), QString("Contacts"));
        QTableView *table = controller.tableView();
        QCOMPARE(table->model()->rowCount(), 17);
        QCOMPARE(table->model()->index(9, 0).data().toString(), QString("Phone"));

        // Sample values of some groups, each shown only with its group.
        const QList<std::pair<QString, QString>> samples{{"withPhones", "number #1"}, {"withEmail", "email #1"},
                                                        {"withNames", "my friend"},  {"withAddresses", "Street"},
                                                        {"withChat", "my.screen.name"}, {"withWebPage", "example.com"}};
        // Lists the groups whose sample value appears in the preview, in the order of the samples
        // and not in that of the controller's list.
        const auto shown = [&controller, &samples] {
            QStringList groups;
            const QString text = controller.preview()->toPlainText();
            for (const auto &[group, sample] : samples) {
                if (text.contains(sample))
                    groups << group;
            }
            return groups;
        };
        QCOMPARE(shown(), QStringList({"withPhones", "withEmail", "withNames", "withAddresses", "withChat", "withWebPage"}));

        controller.noneActivated(nullptr);
        QCOMPARE(shown(), QStringList());
        QCOMPARE(table->model()->index(9, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        // Space on a row toggles its group, at once for every contact without its own template.
        table->setFocus();
        // Row 10 is toggled before row 9 to show that groups are kept in the order they were
        // turned on: withEmail, then withPhones. The preview check names them the other way round
        // because it follows the samples.
        for (const int row : {10, 9}) {
            table->setCurrentIndex(table->model()->index(row, 0));
            QTest::keyClick(table, Qt::Key_Space);
        }
        QCOMPARE(controller.attributesForContactId("anyone"), QStringList({"withEmail", "withPhones"}));
        QCOMPARE(shown(), QStringList({"withPhones", "withEmail"}));
        QCOMPARE(table->model()->index(9, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        // Row 9 is still current from the loop, so a second Space turns withPhones off again and
        // leaves withEmail.
        QTest::keyClick(table, Qt::Key_Space);
        QCOMPARE(controller.attributesForContactId("anyone"), QStringList({"withEmail"}));
        controller.allActivated(nullptr);
        QCOMPARE(controller.attributesForContactId("anyone"), controller.allAttributes());

        table->setCurrentIndex(table->model()->index(3, 0));
        table->selectRow(3);
        const QImage shot = view->grab().toImage();
        // SCREENSHOT has to expand to a string literal with the path of the picture; its folder is
        // made first because saving an image does not create one.
        QDir().mkpath(QFileInfo(QStringLiteral(SCREENSHOT)).path());
        QVERIFY(shot.save(QStringLiteral(SCREENSHOT)));
        // The sample contact is never in the address book.
        QVERIFY(!controller.sampleContact()->addressBook());
    }

    void saveRefreshesTheCardsShown()
    {
        RecordingController::registerAs(ClassName::QABContactWindowController);
        ContactMode mode;
        mode.card.shown = QCKPerson::create();
        // Registered under the ContactModeController interface, the type by which the save has to
        // find it.
        ClassRegistry::registerObject<ContactMode, ContactModeController>(ClassName::QABAddressBookController, &mode);
        QABContactTemplateController controller;
        controller.savePreferences();
        // A save asks the window controller to reload all its pages and has the card show its own
        // person again, once each.
        QCOMPARE(RecordingController::journal, QStringList({"QABContactWindowController.reloadWebViewForAllContacts"}));
        QCOMPARE(mode.card.calls, QStringList({"displayOwnerIfNecessary(owner)"}));
        // The mode lives on the stack, so its registration has to end before the function does.
        ClassRegistry::unregisterClass(ClassName::QABAddressBookController);
        // Without them, nothing happens.
        RecordingController::unregisterAll();
        // With neither controller registered, the save passes by simply returning.
        controller.savePreferences();
    }
};

CW_TEST_MAIN(tst_QABContactTemplateController)
#include "tst_QABContactTemplateController.moc"
