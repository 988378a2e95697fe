/*
 * Checks how the appearance pane loads, stores and applies row colours and font sizes, and the
 * text form in which colours are stored. Recording tables registered under the owners' names write
 * each call to one shared journal, which tests compare with the list built by messages(). The
 * controller, its defaults and its view are shared by the whole run, so many tests start from what
 * earlier ones saved, and the order of the slots matters. init() empties only the journal.
 */
#include "Modules/Appearance/QABAppearanceController.h"

#include "Contracts/ClassNames.h"
#include "Contracts/Contacts.h"
#include "Contracts/Tasks.h"
#include "Kits/QuillPrefKit/QPKPreferenceController.h"
#include "Modules/Appearance/AppearanceColors.h"
#include "Modules/Appearance/ColorWell.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Paths.h"
#include "Platform/PropertyList.h"
#include "Platform/UserDefaults.h"

#include "LogCapture.h"
#include "TestFiles.h"
#include "TestMain.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>

#include <clocale>

// Lets Rgba travel through the columns of test data. The macro has to stand at global scope,
// outside the unnamed namespace below.
Q_DECLARE_METATYPE(AppearanceColors::Rgba)

namespace {

UserDefaults *defaults()
{
    return UserDefaults::standardUserDefaults();
}

QABAppearanceController *controller()
{
    return QABAppearanceController::sharedInstance();
}

// Shared by all the recording tables, so it keeps the order of calls across different owners and
// not just within one.
QStringList journal;

using AppearanceColors::Rgba;

// What the tables are sent.
QString text(const QColor &color)
{
    // Alpha comes first in this form: opaque blue is "#ff0000ff", and blue at alpha 128 is
    // "#800000ff".
    return color.name(QColor::HexArgb);
}

// Red, green, blue and alpha, as stored.
QString text(const Rgba &color)
{
    return AppearanceColors::storedForm(color).join(u' ');
}

// Stands for a table owner: every call is journalled as "Name.operation(argument)".
class RecordingTable : public QObject, public ContactTableAppearance, public TaskTableAppearance
{
    Q_OBJECT

public:
    // The name is the one the table is registered under; it begins each journal entry and so tells
    // the owners apart.
    explicit RecordingTable(const char *name)
        : m_name(QLatin1String(name))
    {
    }

    void setColorForContactTableView(const QColor &color) override { record("setColorForContactTableView", text(color)); }
    void setRowSizeForContactTableView(const QString &size) override { record("setRowSizeForContactTableView", size); }
    void setColorForTaskTableView(const QColor &color) override { record("setColorForTaskTableView", text(color)); }
    void setRowSizeForTaskTableView(const QString &size) override { record("setRowSizeForTaskTableView", size); }

private:
    void record(const char *operation, const QString &argument)
    {
        // A null string is written as "nil", while an empty one that is not null leaves the
        // brackets empty. nothingStoredAtStart() needs the difference to see that a size was
        // absent.
        journal << m_name + u'.' + QLatin1String(operation) + u'(' + (argument.isNull() ? QStringLiteral("nil") : argument) + u')';
    }

    QString m_name;
};

// The same colour in both forms: ed, f3 and fe are 237, 243 and 254, and divided by 255 they give
// 0.929412, 0.952941 and 0.996078. A change to one constant needs the same change in the other.
const QString Default = QStringLiteral("#ffedf3fe");
const QString DefaultParts = QStringLiteral("0.929412 0.952941 0.996078 1.000000");
const QString White = QStringLiteral("#ffffffff");
// Half of 255 is 127.5, which is no whole byte, so the expected text comes from the same
// conversion instead of being written out with a rounding of its own.
const QString Orange = Rgba{1, 0.5, 0, 1}.toColor().name(QColor::HexArgb);
const QString OrangeParts = QStringLiteral("1.000000 0.500000 0.000000 1.000000");

// The colour messages in the order they must be sent: four contact tables, then the task tables.
// QABIpodTaskController is told at the start but not at a save, so the list has seven entries at
// the start and six otherwise.
QStringList colours(const QString &contact, const QString &task, bool atStart)
{
    QStringList calls{
        QStringLiteral("QABAddressBookController.setColorForContactTableView(%1)").arg(contact),
        QStringLiteral("QABRDVController.setColorForContactTableView(%1)").arg(contact),
        QStringLiteral("QABIpodContactController.setColorForContactTableView(%1)").arg(contact),
        QStringLiteral("QABPJController.setColorForContactTableView(%1)").arg(contact),
        QStringLiteral("QABTaskForContactController.setColorForTaskTableView(%1)").arg(task),
        QStringLiteral("QABTaskLocalController.setColorForTaskTableView(%1)").arg(task),
    };
    if (atStart)
        calls << QStringLiteral("QABIpodTaskController.setColorForTaskTableView(%1)").arg(task);
    return calls;
}

// The messages in their order, at the start or at a save.
QStringList messages(const QString &contactColour, const QString &taskColour, const QString &contactSize,
                     const QString &taskSize, bool atStart)
{
    // All colours come before the first size. With six size messages at a save and seven at the
    // start, the whole list has 12 or 14 entries. QCOMPARE checks the order as well as the
    // content, so moving a call in the controller means moving it here.
    QStringList calls = colours(contactColour, taskColour, atStart);
    calls << QStringLiteral("QABTaskLocalController.setRowSizeForTaskTableView(%1)").arg(taskSize);
    if (atStart)
        calls << QStringLiteral("QABIpodTaskController.setRowSizeForTaskTableView(%1)").arg(taskSize);
    calls << QStringLiteral("QABRDVController.setRowSizeForContactTableView(%1)").arg(contactSize)
          << QStringLiteral("QABPJController.setRowSizeForContactTableView(%1)").arg(contactSize)
          << QStringLiteral("QABIpodContactController.setRowSizeForContactTableView(%1)").arg(contactSize)
          << QStringLiteral("QABAddressBookController.setRowSizeForContactTableView(%1)").arg(contactSize)
          << QStringLiteral("QABTaskForContactController.setRowSizeForTaskTableView(%1)").arg(taskSize);
    return calls;
}

QString storedFile()
{
    // Pending values have to reach the disk before the file is read.
    defaults()->synchronize();
    return QString::fromUtf8(TestFiles::read(Paths::preferencesFile(UserDefaults::ApplicationDomain)));
}

QVariant strings(std::initializer_list<const char *> parts)
{
    QVariantList list;
    for (const char *part : parts)
        list << QString::fromLatin1(part);
    return list;
}

} // namespace

class TestQABAppearanceController : public QObject
{
    Q_OBJECT

private:
    // Kept in the order of the names in initTestCase(); shippedDefaultsStripeTheTables() picks
    // tables by index from it.
    QList<RecordingTable *> tables;
    const AppearancePane &pane() { return controller()->outlets(); }

private slots:
    void initTestCase()
    {
        using namespace ClassName;
        for (const char *name : {QABAddressBookController, QABRDVController, QABIpodContactController, QABPJController,
                                 QABTaskForContactController, QABTaskLocalController, QABIpodTaskController}) {
            auto *table = new RecordingTable(name);
            tables << table;
            // Each table is registered under both interfaces, whichever kind its owner has, so a
            // message of the wrong kind would appear in the journal too.
            ClassRegistry::registerObject<RecordingTable, ContactTableAppearance, TaskTableAppearance>(QLatin1String(name), table);
        }
    }

    void cleanupTestCase() { qDeleteAll(tables); }

    void init() { journal.clear(); }

    void registeredByName()
    {
        QCOMPARE(ClassRegistry::find<AppearanceService>(ClassName::QABAppearanceController), controller());
        QCOMPARE(ClassRegistry::find<QABPreferencesProtocol>(ClassName::QABAppearanceController), controller());
    }

    // Runs first: the pane is set up once per run.
    void withoutItsMarkThePaneOpensOnTheDefaults()
    {
        // These two values are stored without AppearanceIndexKey, the mark that the pane has
        // settings. The pane must therefore ignore them and show size 0 and checked stripes, not
        // size 2 and no stripes.
        defaults()->setIntegerForKey(2, QABAppearanceController::ContactFontSizeIndexKey);
        defaults()->setIntegerForKey(0, QABAppearanceController::ContactAlternateRowButtonStateKey);
        controller()->setupPreferences();
        const QPKIconbarPrefItem item = controller()->iconbarPrefItem();
        QCOMPARE(item.identifier(), QStringLiteral("Appearance"));
        QCOMPARE(item.title(), QStringLiteral("Appearance"));
        QCOMPARE(item.categoryName(), QStringLiteral("Interface"));
        QVERIFY(!item.image().isNull());
        QCOMPARE(pane().contactFontSizePopupButton->currentIndex(), 0);
        QCOMPARE(pane().contactFontSizePopupButton->count(), 3);
        QVERIFY(pane().contactAlternateRowButton->isChecked());
        QVERIFY(pane().taskAlternateRowButton->isChecked());
        QVERIFY(pane().contactAlternateRowColor->isEnabled());
        QCOMPARE(text(pane().taskAlternateRowColor->rgba()), DefaultParts);
        // A pane that has just been set up counts as changed, so a save stores what it shows even
        // if the user touches nothing.
        QVERIFY(controller()->hasBeenChanged());
        QVERIFY(journal.isEmpty()); // nothing stored nor applied before a save
        QCOMPARE(defaults()->integerForKey(QABAppearanceController::ContactFontSizeIndexKey), 2);
    }

    void storedForm_data()
    {
        QTest::addColumn<Rgba>("color");
        QTest::addColumn<QStringList>("stored");
        QTest::newRow("RGB") << Rgba{1, 0.5, 0, 1} << QStringList{"1.000000", "0.500000", "0.000000", "1.000000"};
        QTest::newRow("default") << AppearanceColors::defaultColor()
                                 << QStringList{"0.929412", "0.952941", "0.996078", "1.000000"};
        // Another colour space is brought to RGB before its parts are taken.
        QTest::newRow("HSV") << Rgba::fromColor(QColor::fromHsvF(0, 1, 1, 0.2f))
                             << QStringList{"1.000000", "0.000000", "0.000000", "0.200000"};
        // Full yellow ink takes away blue alone, which leaves red and green at 1.
        QTest::newRow("CMYK") << Rgba::fromColor(QColor::fromCmykF(0, 0, 1, 0))
                              << QStringList{"1.000000", "1.000000", "0.000000", "1.000000"};
    }

    void storedForm()
    {
        QFETCH(Rgba, color);
        QFETCH(QStringList, stored);
        QCOMPARE(AppearanceColors::storedForm(color), stored);
        // A comma-decimal locale changes nothing.
        const QLocale before;
        // Both locales are switched, Qt's default and the C library's, since either could bring a
        // decimal comma into formatted numbers.
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
        // Copied, because a later setlocale() call may overwrite the string it returned.
        const QByteArray cLocale = std::setlocale(LC_NUMERIC, nullptr);
        // Takes the first of these locales that the system has. Where none is installed, the C
        // locale stays as it was and only Qt's default is tested.
        for (const char *name : {"fr_FR.UTF-8", "de_DE.UTF-8", "fr_FR.utf8", "de_DE.utf8"}) {
            if (std::setlocale(LC_NUMERIC, name))
                break;
        }
        const QStringList underComma = AppearanceColors::storedForm(color);
        std::setlocale(LC_NUMERIC, cLocale.constData());
        QLocale::setDefault(before);
        // Compared only after both locales are restored: a failing QCOMPARE leaves the function at
        // once and would carry the comma into the tests that follow.
        QCOMPARE(underComma, stored);
    }

    void colorFromStoredForm_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("color");
        QTest::addColumn<bool>("logged");
        QTest::newRow("texts") << strings({"1.000000", "0.500000", "0.000000", "1.000000"}) << OrangeParts << false;
        QTest::newRow("numbers") << QVariant(QVariantList{1, 0.5, 0, 0.5}) << "1.000000 0.500000 0.000000 0.500000" << false;
        // A missing value is normal and gives the default colour in silence. The malformed ones
        // below give the same colour but are logged.
        QTest::newRow("missing") << QVariant() << DefaultParts << false;
        QTest::newRow("three parts") << strings({"1", "0.5", "0"}) << DefaultParts << true;
        QTest::newRow("five parts") << strings({"1", "0.5", "0", "1", "1"}) << DefaultParts << true;
        QTest::newRow("no number") << strings({"1", "half", "0", "1"}) << DefaultParts << true;
        // Text written with a decimal comma is refused, not read as far as the comma, which would
        // turn 0,5 into 0.
        QTest::newRow("comma decimal") << strings({"1,000000", "0,500000", "0,000000", "1,000000"}) << DefaultParts << true;
        QTest::newRow("beyond 1") << strings({"1", "1.5", "0", "1"}) << DefaultParts << true;
        QTest::newRow("a text") << QVariant(QStringLiteral("red")) << DefaultParts << true;
        QTest::newRow("a part of another type") << QVariant(QVariantList{1, QVariantMap{}, 0, 1}) << DefaultParts << true;
    }

    void colorFromStoredForm()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, color);
        QFETCH(bool, logged);
        LogCapture log;
        QCOMPARE(text(AppearanceColors::colorFromStoredForm(stored, QStringLiteral("TaskAlternateRowColor"))), color);
        // One line for each bad value, however many parts it has, and it must name the key so that
        // the reader can find the setting.
        QCOMPARE(log.lines().size(), logged ? 1 : 0);
        if (logged)
            QVERIFY(log.contains(QStringLiteral("TaskAlternateRowColor")));
    }

    void savingStoresThenApplies()
    {
        // Stores the mark that the first test left out. From here on loadPreferences() shows the
        // stored values, and the later tests rely on it.
        defaults()->setIntegerForKey(1, QABAppearanceController::AppearanceIndexKey);
        controller()->defaultsActivated(nullptr);
        pane().contactFontSizePopupButton->setCurrentIndex(1);
        pane().taskFontSizePopupButton->setCurrentIndex(2);
        pane().contactAlternateRowColor->setRgba(Rgba{1, 0.5, 0, 1});
        controller()->savePreferences();
        // Contact size 1, task size 2 and the orange contact colour stay stored after this test,
        // and the next two begin with them.
        QCOMPARE(journal, messages(Orange, Default, QStringLiteral("1"), QStringLiteral("2"), false));
        QVERIFY(!controller()->hasBeenChanged());
        const QString file = storedFile();
        // The colour is an array of four strings with six decimals, while the font size and the
        // button state are integers. The match includes tabs and line breaks, so it depends on the
        // file's layout too.
        QVERIFY(file.contains(QStringLiteral("<key>ContactAlternateRowColor</key>\n\t<array>\n\t\t<string>1.000000</string>\n"
                                             "\t\t<string>0.500000</string>\n\t\t<string>0.000000</string>\n\t\t<string>1.000000</string>")));
        QVERIFY(file.contains(QStringLiteral("<key>ContactFontSizeIndex</key>\n\t<integer>1</integer>")));
        QVERIFY(file.contains(QStringLiteral("<key>TaskAlternateRowButtonState</key>\n\t<integer>1</integer>")));

        // Nothing changed: the second save sends nothing.
        journal.clear();
        controller()->savePreferences();
        QVERIFY(journal.isEmpty());

        // Shown again and saved untouched: stored and applied all the same.
        controller()->loadPreferences();
        QCOMPARE(pane().contactFontSizePopupButton->currentIndex(), 1);
        QCOMPARE(text(pane().contactAlternateRowColor->rgba()), OrangeParts);
        // Loading marks the pane changed, so the next save writes and sends everything again.
        QVERIFY(controller()->hasBeenChanged());
        controller()->savePreferences();
        QCOMPARE(journal, messages(Orange, Default, QStringLiteral("1"), QStringLiteral("2"), false));
    }

    void contactStripesOffSendsWhiteAndKeepsTheColour()
    {
        // Loading and then saving leaves the controls equal to the stored values and the pane
        // unchanged, so a change seen later comes from the click alone.
        controller()->loadPreferences();
        controller()->savePreferences();
        journal.clear();
        pane().contactAlternateRowButton->click();
        QVERIFY(!pane().contactAlternateRowColor->isEnabled());
        QVERIFY(controller()->hasBeenChanged());
        controller()->savePreferences();
        // White stands for no stripes. It is only sent, not stored: the key still holds orange,
        // ready for when the stripes are turned on again.
        QCOMPARE(journal, messages(White, Default, QStringLiteral("1"), QStringLiteral("2"), false));
        QCOMPARE(defaults()->integerForKey(QABAppearanceController::ContactAlternateRowButtonStateKey), 0);
        QCOMPARE(defaults()->arrayForKey(QABAppearanceController::ContactAlternateRowColorKey),
                 strings({"1.000000", "0.500000", "0.000000", "1.000000"}).toList());
        // The start applies the same.
        journal.clear();
        // Applying works from the stored values, and unlike a save it reaches
        // QABIpodTaskController as well.
        controller()->applyAppearance();
        QCOMPARE(journal, messages(White, Default, QStringLiteral("1"), QStringLiteral("2"), true));
        // Turns the stripes back on and saves them, since controlsMarkThePaneChanged() expects
        // orange to be sent.
        pane().contactAlternateRowButton->click();
        QVERIFY(pane().contactAlternateRowColor->isEnabled());
        controller()->savePreferences();
    }

    void controlsMarkThePaneChanged()
    {
        controller()->loadPreferences();
        controller()->savePreferences();
        QVERIFY(!controller()->hasBeenChanged());
        pane().taskFontSizePopupButton->setFocus();
        // A real key press is needed, because setting the index from code is not a choice by the
        // user. It moves the size from the stored 2 to 1.
        QTest::keyClick(pane().taskFontSizePopupButton, Qt::Key_Up);
        QCOMPARE(pane().taskFontSizePopupButton->currentIndex(), 1);
        QVERIFY(controller()->hasBeenChanged());
        controller()->savePreferences();

        // A colour chosen in the well's dialog, opacity included.
        pane().taskAlternateRowColor->click();
        // The click returns with the dialog still open, which lets the test fetch it and answer
        // it.
        QColorDialog *dialog = pane().taskAlternateRowColor->colorDialog();
        QVERIFY(dialog);
        QVERIFY(dialog->testOption(QColorDialog::ShowAlphaChannel));
        dialog->setCurrentColor(QColor(0, 0, 255, 128));
        dialog->accept();
        // 128 / 255 is 0.501961, the alpha as stored; the tables get the same alpha as 80 in
        // hexadecimal.
        QCOMPARE(text(pane().taskAlternateRowColor->rgba()), QStringLiteral("0.000000 0.000000 1.000000 0.501961"));
        QVERIFY(controller()->hasBeenChanged());
        journal.clear();
        controller()->savePreferences();
        QCOMPARE(journal, messages(Orange, QStringLiteral("#800000ff"), QStringLiteral("1"),
                                   QStringLiteral("1"), false));
    }

    void atStart_data()
    {
        QTest::addColumn<QVariant>("taskColor");
        QTest::addColumn<QString>("applied");
        QTest::addColumn<int>("logLines");
        QTest::newRow("stored") << strings({"0.000000", "0.000000", "1.000000", "1.000000"}) << "#ff0000ff" << 0;
        QTest::newRow("missing") << QVariant() << Default << 0;
        // One part that is no number spoils the whole colour: the default is used instead of a mix
        // of good and replaced parts.
        QTest::newRow("broken") << strings({"0", "0", "blue", "1"}) << Default << 1;
    }

    void atStart()
    {
        QFETCH(QVariant, taskColor);
        QFETCH(QString, applied);
        QFETCH(int, logLines);
        // The states and sizes are stored partly as numbers and partly as text, and both must
        // work: the text "1" turns the task stripes on, and the number 2 reaches the tables as
        // "2".
        defaults()->setObjectForKey(1, QABAppearanceController::ContactAlternateRowButtonStateKey);
        defaults()->setObjectForKey(QStringLiteral("1"), QABAppearanceController::TaskAlternateRowButtonStateKey);
        defaults()->setObjectForKey(strings({"1.000000", "0.500000", "0.000000", "1.000000"}),
                                    QABAppearanceController::ContactAlternateRowColorKey);
        defaults()->setObjectForKey(taskColor, QABAppearanceController::TaskAlternateRowColorKey);
        defaults()->setObjectForKey(2, QABAppearanceController::ContactFontSizeIndexKey);
        defaults()->setObjectForKey(QStringLiteral("0"), QABAppearanceController::TaskFontSizeIndexKey);
        LogCapture log;
        controller()->applyAppearance();
        QCOMPARE(journal, messages(Orange, applied, QStringLiteral("2"), QStringLiteral("0"), true));
        // Counted before loadPreferences() below, so the number covers applyAppearance() alone.
        QCOMPARE(log.lines().size(), logLines);

        // The pane shows the same colour.
        controller()->loadPreferences();
        QCOMPARE(text(pane().taskAlternateRowColor->color()), applied);
    }

    void nothingStoredAtStart()
    {
        // The colour keys stay stored. White is expected all the same, because without a button
        // state the colour is not used.
        for (const QString &key : {QABAppearanceController::ContactAlternateRowButtonStateKey,
                                   QABAppearanceController::TaskAlternateRowButtonStateKey,
                                   QABAppearanceController::ContactFontSizeIndexKey,
                                   QABAppearanceController::TaskFontSizeIndexKey})
            defaults()->removeObjectForKey(key);
        controller()->applyAppearance();
        // Stripes count as off, and the sizes are none.
        QCOMPARE(journal, messages(White, White, QStringLiteral("nil"), QStringLiteral("nil"), true));
    }

    void absentOwnersGetNothing()
    {
        ClassRegistry::unregisterClass(QLatin1String(ClassName::QABRDVController));
        ClassRegistry::unregisterClass(QLatin1String(ClassName::QABIpodTaskController));
        controller()->applyAppearance();
        QVERIFY(!journal.isEmpty());
        for (const QString &call : std::as_const(journal))
            QVERIFY2(!call.startsWith(QLatin1String("QABRDVController")) && !call.startsWith(QLatin1String("QABIpodTaskController")),
                     qPrintable(call));
        // Each of the two owners gets one colour and one size at the start, so 14 - 4 = 10
        // messages remain. Both stay unregistered until the last test registers them again.
        QCOMPARE(journal.size(), 10);
    }

    void screenshot()
    {
        // The shared window, as in the program: it keeps the pane's view for the whole run.
        QPKPreferenceController &window = *QPKPreferenceController::sharedPreferenceController();
        window.addPreferenceClientWithDefaultToolbarItem(controller(), true);
        defaults()->setObjectForKey(1, QABAppearanceController::ContactAlternateRowButtonStateKey);
        // The window has to load this value when it shows the pane; the disabled task colour well
        // below proves that it did.
        defaults()->setObjectForKey(0, QABAppearanceController::TaskAlternateRowButtonStateKey);
        window.showPreferencesPanelWithClient(controller());
        // The window must be on the screen before it is grabbed.
        QVERIFY(QTest::qWaitForWindowExposed(window.window()));
        QVERIFY(!pane().taskAlternateRowColor->isEnabled());
        QDir(SCREENSHOTS).mkpath(QStringLiteral("."));
        QVERIFY(window.window()->grab().save(QStringLiteral(SCREENSHOTS "/preferences-appearance.png")));
        // Closing the window saves the pane shown.
        journal.clear();
        window.closePreferencesPanel();
        QVERIFY(!journal.isEmpty());
    }

    // Runs last: the program's shipped defaults stripe the tables of a first-time user, and mark
    // that the pane has settings, so it opens on them.
    void shippedDefaultsStripeTheTables()
    {
        const Expected<QVariantMap> shipped = PropertyList::readDictionary(QStringLiteral(USER_DEFAULTS));
        QVERIFY2(shipped.ok(), qPrintable(shipped.error()));
        // Registered defaults count only for keys with nothing stored, so the values left by
        // earlier tests are removed next.
        defaults()->registerDefaults(shipped.value());
        for (const QString &key : {QABAppearanceController::ContactAlternateRowButtonStateKey,
                                   QABAppearanceController::TaskAlternateRowButtonStateKey,
                                   QABAppearanceController::ContactAlternateRowColorKey,
                                   QABAppearanceController::TaskAlternateRowColorKey,
                                   QABAppearanceController::ContactFontSizeIndexKey,
                                   QABAppearanceController::TaskFontSizeIndexKey})
            defaults()->removeObjectForKey(key);
        QVERIFY(defaults()->objectForKey(QABAppearanceController::AppearanceIndexKey).isValid());
        // absentOwnersGetNothing() took these two out. Their tables are at 1 and 6 in the order of
        // initTestCase(), and without them the full list of 14 messages could not match.
        ClassRegistry::registerObject<RecordingTable, ContactTableAppearance, TaskTableAppearance>(
            QLatin1String(ClassName::QABRDVController), tables.at(1));
        ClassRegistry::registerObject<RecordingTable, ContactTableAppearance, TaskTableAppearance>(
            QLatin1String(ClassName::QABIpodTaskController), tables.at(6));
        journal.clear();
        controller()->applyAppearance();
        QCOMPARE(journal, messages(Default, Default, QStringLiteral("0"), QStringLiteral("0"), true));
        // Saving what the pane shows stores the same values.
        controller()->loadPreferences();
        controller()->savePreferences();
        // Loading and saving must give back the shipped array text for text, so the file has to
        // hold its colours with six decimals, as storedForm() writes them.
        QCOMPARE(defaults()->arrayForKey(QABAppearanceController::TaskAlternateRowColorKey),
                 shipped.value().value(QABAppearanceController::TaskAlternateRowColorKey).toList());
    }
};

CW_TEST_MAIN(TestQABAppearanceController)

#include "tst_QABAppearanceController.moc"
