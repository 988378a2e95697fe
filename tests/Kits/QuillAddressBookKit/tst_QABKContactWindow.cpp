/*
 * Drives a whole contact window from showing a person's card through editing to saving, cancelling
 * or closing, and checks the person, the widgets and the calls to the document delegate. Edits are
 * typed into the form, and the person keeps its old values until a save writes them; the delegate
 * is then told and may refuse. RecordingDocumentDelegate notes the first name at the time of each
 * call, which shows what the person held at that point. SummaryController fills the summary slot
 * through the base window's hooks. The tests that rely on focus or shortcuts call showActive()
 * first, because both need an active window.
 */
#include "Kits/QuillAddressBookKit/QABKContactDocumentProtocol.h"
#include "Kits/QuillAddressBookKit/QABKContactForm.h"
#include "Kits/QuillAddressBookKit/QABKContactKeyNoteController.h"
#include "Kits/QuillAddressBookKit/QABKContactMultiValueEditor.h"
#include "Kits/QuillContactKit/QCKMultiValue.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Kits/QuillContactKit/QCKVCardFormat.h"
#include "Kits/QuillToolKit/QTKOutlineView.h"
#include "Platform/Gui/HtmlView.h"
#include "TestMain.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QButtonGroup>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSet>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

namespace {

// Journals the delegate's calls as "save(<first name>)" and "unsave(<first name>)".
class RecordingDocumentDelegate : public QABKContactDocumentProtocol
{
public:
    // A false return refuses the save: saveContact() then fails and the window stays in edit mode.
    // The call is recorded either way.
    bool saveDocument(QABKContactKeyNoteController *controller) override
    {
        record(QStringLiteral("save"), controller);
        return keeps;
    }
    void unsaveDocument(QABKContactKeyNoteController *controller) override { record(QStringLiteral("unsave"), controller); }

    QStringList journal;
    bool keeps = true;

private:
    // The name is read at the time of the call, so the entry tells whether the person was already
    // written: after "Ann" is edited to "Anna", a save gives "save(Anna)" and a cancel
    // "unsave(Ann)".
    void record(const QString &what, QABKContactKeyNoteController *controller)
    {
        journal.append(QStringLiteral("%1(%2)").arg(what, controller->displayedContact()->valueForProperty(kABFirstNameProperty).toString()));
    }
};

// Makes a new person on every call, so a test may change it freely. Some tests rely on these
// texts: they look for "Initech" or "Lee" in the card and edit the first name "Ann" to "Anna".
QCKPersonPtr fullContact()
{
    const QCKPersonPtr person = QCKPerson::create();
    const QList<QPair<QString, QString>> texts = {
        {kABTitleProperty, QStringLiteral("Dr")},          {kABFirstNameProperty, QStringLiteral("Ann")},
        {kABMiddleNameProperty, QStringLiteral("Maria")},  {kABLastNameProperty, QStringLiteral("Lee")},
        {kABSuffixProperty, QStringLiteral("Jr")},         {kABNicknameProperty, QStringLiteral("Annie")},
        {kABMaidenNameProperty, QStringLiteral("Smith")},  {kABOrganizationProperty, QStringLiteral("Initech")},
        {kABDepartmentProperty, QStringLiteral("Research")}, {kABJobTitleProperty, QStringLiteral("Chemist")},
        {kABHomePageProperty, QStringLiteral("https://ann.example.org")},
        {kABNoteProperty, QStringLiteral("Met at the conference.\nLikes tea.")},
    };
    for (const auto &[property, value] : texts)
        person->setValueForProperty(value, property);
    person->setValueForProperty(*QCKVCard::dateFromText(u"1980-03-22"), kABBirthdayProperty);
    QCKMultiValue phones;
    phones.addValue(QStringLiteral("+33 1 23 45 67 89"), kABPhoneWorkLabel);
    phones.addValue(QStringLiteral("+33 6 12 34 56 78"), kABPhoneMobileLabel);
    person->setValueForProperty(QVariant::fromValue(phones), kABPhoneProperty);
    QCKMultiValue emails;
    emails.addValue(QStringLiteral("ann@initech.example"), kABEmailWorkLabel);
    person->setValueForProperty(QVariant::fromValue(emails), kABEmailProperty);
    QCKMultiValue addresses;
    addresses.addValue(QVariantMap{{kABAddressStreetKey, QStringLiteral("12 Rue des Lilas")},
                                   {kABAddressCityKey, QStringLiteral("Lyon")},
                                   {kABAddressZIPKey, QStringLiteral("69003")},
                                   {kABAddressCountryKey, QStringLiteral("France")},
                                   {kABAddressCountryCodeKey, QStringLiteral("fr")}},
                       kABAddressWorkLabel);
    person->setValueForProperty(QVariant::fromValue(addresses), kABAddressProperty);
    QCKMultiValue jabber;
    jabber.addValue(QStringLiteral("ann@chat.example"), kABHomeLabel);
    person->setValueForProperty(QVariant::fromValue(jabber), kABJabberInstantProperty);
    QCKMultiValue related;
    related.addValue(QStringLiteral("Bob Lee"), kABSpouseLabel);
    person->setValueForProperty(QVariant::fromValue(related), kABRelatedNamesProperty);
    return person;
}

// Fills the summary slot as a window of the program does: one section with `entries` entries.
class SummaryController : public QABKContactKeyNoteController
{
public:
    SummaryController() : QABKContactKeyNoteController(QString(), false) {}

    // Counts the calls to setupSLDescriptionView(), which the window must make once, however many
    // contacts it shows.
    int setups = 0;
    // Has to be set before setDisplayedContact(), which leads to the reload that reads it.
    int entries = 0;

    QTKOutlineView *outline() const { return m_summaryOutlineView; }
    QWidget *placeholder() const { return m_summaryPlaceholderView; }

protected:
    // Has to run before the first reload, which uses both the node and the delegate made here. The
    // outline gets a plain pointer to the delegate, so the member has to keep it alive.
    void setupSLDescriptionView() override
    {
        ++setups;
        m_tasksNode = std::make_shared<QFKNode>(QVariantMap{{QStringLiteral("DESCRIPTION"), QStringLiteral("Tasks")}});
        m_summaryDelegate = std::make_unique<QABKSLOutlineViewTreeDelegate>();
        m_summaryOutlineView->setTreeDelegate(m_summaryDelegate.get());
    }

    void reloadSpotLightView() override
    {
        // Starts at the number of children already there, so a repeated reload makes no
        // duplicates. With no children and `entries` at 2 it adds "Task 1" and "Task 2"; the next
        // reload adds none. A lower `entries` takes no child away.
        for (int i = m_tasksNode->numberOfChildren(); i < entries; ++i) {
            QImage image(16, 16, QImage::Format_RGB32);
            image.fill(Qt::green);
            m_tasksNode->appendChild(std::make_shared<QFKNode>(QVariantMap{
                {QStringLiteral("DESCRIPTION"), QStringLiteral("Task %1").arg(i + 1)}, {QStringLiteral("IMAGE"), image}}));
        }
        // With `entries` at 0 the delegate gets an empty list, even though the node may still hold
        // children from an earlier reload.
        m_summaryDelegate->setNodesArray(entries ? QList<QFKNodePtr>{m_tasksNode} : QList<QFKNodePtr>());
        // The delegate must have its nodes before the outline reads them, and the section is
        // expanded after the reload, once the outline knows it. Without the expansion the entries
        // would have no rows.
        m_summaryOutlineView->reloadData();
        m_summaryOutlineView->expandItem(m_tasksNode.get());
        showSummary(entries > 0);
    }
};

// The text must match exactly, including a mnemonic "&" if the button has one. Returns null when
// no button matches, so the caller has to check.
QAbstractButton *buttonTitled(QMessageBox *box, const QString &title)
{
    for (QAbstractButton *button : box->buttons()) {
        if (button->text() == title)
            return button;
    }
    return nullptr;
}

// SCREENSHOTS has to be a string literal macro, because it is joined with "/%1.png" at compile
// time. mkpath() also succeeds when the folder exists, so a repeated run overwrites the pictures.
void saveScreenshot(QWidget *widget, const QString &name)
{
    QDir().mkpath(QStringLiteral(SCREENSHOTS));
    QVERIFY(widget->grab().toImage().save(QStringLiteral(SCREENSHOTS "/%1.png").arg(name)));
}

// QApplication::focusWidget() is null while no window of the program is active, so key tests would
// have nothing to send their keys to. The wait is bounded, and a failure ends this helper but not
// the calling test.
void showActive(QWidget *window)
{
    window->show();
    QApplication::setActiveWindow(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
}

} // namespace

class TestQABKContactWindow : public QObject
{
    Q_OBJECT

private slots:
    void viewAndEditScreenshots()
    {
        QABKContactKeyNoteController controller(QString(), false);
        controller.setDisplayedContact(fullContact());
        controller.setOriginStringWithPicture(QStringLiteral("Local AddressBook"),
                                              QImage(QStringLiteral(":/QuillAddressBookKit/smallAB.png")));
        controller.changeLabelWithValue(QStringLiteral("No Category"));
        controller.contactWindow()->resize(720, 640);
        // Shown before the checks, because isVisible() is false for the children of a hidden
        // window, and the check that Save is hidden would then pass for the wrong reason.
        controller.contactWindow()->show();
        QVERIFY(controller.cardView()->toPlainText().contains(QStringLiteral("Initech")));
        QVERIFY(!controller.saveButton()->isVisible());
        saveScreenshot(controller.contactWindow(), QStringLiteral("QABKContactWindow-view"));
        controller.editContact(nullptr);
        QVERIFY(controller.isEditing());
        QVERIFY(controller.saveButton()->isVisible());
        QCOMPARE(controller.form()->fieldForProperty(kABLastNameProperty)->text(), QStringLiteral("Lee"));
        saveScreenshot(controller.contactWindow(), QStringLiteral("QABKContactWindow-edit"));
        // Scrolls to the address rows, so that the third picture shows the lists.
        controller.form()->ensureWidgetVisible(controller.form()->editorForProperty(kABAddressProperty), 0, 0);
        saveScreenshot(controller.contactWindow(), QStringLiteral("QABKContactWindow-edit-lists"));
    }

    void saveAndCancelTellTheDelegateOnce_data()
    {
        QTest::addColumn<bool>("save");
        QTest::newRow("save") << true;
        QTest::newRow("cancel") << false;
    }

    void saveAndCancelTellTheDelegateOnce()
    {
        QFETCH(bool, save);
        // Declared before the controller and so destroyed after it, since the controller is given
        // a pointer to it.
        RecordingDocumentDelegate delegate;
        QABKContactKeyNoteController controller(QString(), false);
        controller.setDocumentDelegate(&delegate);
        const QCKPersonPtr person = fullContact();
        controller.setDisplayedContact(person);
        controller.editContact(nullptr);
        // This pointer is used again after editing has ended, so the test also counts on the form
        // keeping its fields from one edit to the next.
        QLineEdit *first = controller.form()->fieldForProperty(kABFirstNameProperty);
        // insert() replaces the selection, so the field holds "Anna" and nothing of the old name.
        // It also counts as typing, which setText() would not.
        first->selectAll();
        first->insert(QStringLiteral("Anna"));
        QVERIFY(controller.isEdited());
        QCOMPARE(person->valueForProperty(kABFirstNameProperty).toString(), QStringLiteral("Ann"));
        QVERIFY(delegate.journal.isEmpty());
        if (save)
            controller.saveButton()->click();
        else
            controller.cancelButton()->click();
        QVERIFY(!controller.isEditing());
        QVERIFY(!controller.isEdited());
        // Comparing the whole journal rules out a second call as well as a wrong one.
        QCOMPARE(delegate.journal, QStringList{save ? QStringLiteral("save(Anna)") : QStringLiteral("unsave(Ann)")});
        // No text in fullContact() contains "Anna" ("Annie" differs in its fourth letter), so
        // finding it in the card means that the edit was saved.
        QCOMPARE(controller.cardView()->toPlainText().contains(QStringLiteral("Anna")), save);

        // Editing again starts from the person, not from what was given up.
        controller.editContact(nullptr);
        QCOMPARE(first->text(), save ? QStringLiteral("Anna") : QStringLiteral("Ann"));
    }

    // The person is written before the delegate is asked, as "save(Anna)" shows. A refusal makes
    // saveContact() fail, and the window has to stay in edit mode with the typed text and still
    // count as edited.
    void aSaveTheDelegateRefusesStaysEdited()
    {
        RecordingDocumentDelegate delegate;
        delegate.keeps = false;
        QABKContactKeyNoteController controller(QString(), false);
        controller.setDocumentDelegate(&delegate);
        controller.setDisplayedContact(fullContact());
        controller.editContact(nullptr);
        QLineEdit *first = controller.form()->fieldForProperty(kABFirstNameProperty);
        first->selectAll();
        first->insert(QStringLiteral("Anna"));
        QVERIFY(!controller.saveContact().ok());
        QCOMPARE(delegate.journal, QStringList{QStringLiteral("save(Anna)")});
        QVERIFY(controller.isEditing());
        QVERIFY(controller.isEdited());
        QCOMPARE(first->text(), QStringLiteral("Anna"));
    }

    // Save and Don't Save both close the window. Cancel keeps it open with the edit pending, so
    // the person still has "Ann" and the delegate hears nothing.
    void closeQuestion_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<QString>("firstName");
        QTest::addColumn<QStringList>("journal");
        QTest::newRow("Save") << QStringLiteral("Save") << true << QStringLiteral("Anna") << QStringList{QStringLiteral("save(Anna)")};
        QTest::newRow("Don't Save") << QStringLiteral("Don't Save") << true << QStringLiteral("Ann")
                                    << QStringList{QStringLiteral("unsave(Ann)")};
        QTest::newRow("Cancel") << QStringLiteral("Cancel") << false << QStringLiteral("Ann") << QStringList();
    }

    // The first close() is refused and brings up the question; the button clicked then decides
    // between closing and staying. Both signals are counted, so an answer must emit one of them
    // once and the other not at all.
    void closeQuestion()
    {
        QFETCH(QString, answer);
        QFETCH(bool, closed);
        QFETCH(QString, firstName);
        QFETCH(QStringList, journal);

        RecordingDocumentDelegate delegate;
        QABKContactKeyNoteController controller(QString(), false);
        controller.setDocumentDelegate(&delegate);
        const QCKPersonPtr person = fullContact();
        controller.setDisplayedContact(person);
        int willClose = 0;
        int cancelled = 0;
        connect(&controller, &QABKContactKeyNoteController::windowWillClose, this, [&] { ++willClose; });
        connect(&controller, &QABKContactKeyNoteController::closeCancelled, this, [&] { ++cancelled; });
        controller.contactWindow()->show();
        controller.editContact(nullptr);
        QLineEdit *first = controller.form()->fieldForProperty(kABFirstNameProperty);
        first->selectAll();
        first->insert(QStringLiteral("Anna"));

        QVERIFY(!controller.contactWindow()->close());
        QVERIFY(controller.contactWindow()->isVisible());
        auto *question = controller.contactWindow()->findChild<QMessageBox *>();
        QVERIFY(question);
        // The box blocks the contact window but runs no loop of its own: close() has already
        // returned, so the test can find the box and click it.
        QCOMPARE(question->windowModality(), Qt::WindowModal);
        QCOMPARE(question->text(), QStringLiteral("Do you want to save the changes you made to this contact?"));
        QAbstractButton *button = buttonTitled(question, answer);
        QVERIFY(button);
        button->click();
        QCoreApplication::sendPostedEvents(); // the answer is taken once the click has returned
        QCOMPARE(controller.contactWindow()->isVisible(), !closed);
        QCOMPARE(willClose, closed ? 1 : 0);
        QCOMPARE(cancelled, closed ? 0 : 1);
        QCOMPARE(person->valueForProperty(kABFirstNameProperty).toString(), firstName);
        QCOMPARE(delegate.journal, journal);
        QCOMPARE(controller.isEdited(), !closed);
        QCOMPARE(controller.isEditing(), !closed);
    }

    void summarySlot()
    {
        SummaryController controller;
        controller.entries = 2;
        controller.setDisplayedContact(fullContact());
        controller.contactWindow()->show();
        QCOMPARE(controller.setups, 1);
        QVERIFY(controller.outline()->isVisible());
        QVERIFY(!controller.placeholder()->isVisible());
        // One heading and two entries make 3 rows, since the section is expanded: row 0 is
        // "Tasks", rows 1 and 2 are "Task 1" and "Task 2".
        QCOMPARE(controller.outline()->numberOfRows(), 3);
        QTKOutlineViewTreeDelegate *delegate = controller.outline()->treeDelegate();
        QCOMPARE(delegate->outlineViewObjectValueForTableColumnByItem(QStringLiteral("DESCRIPTION"), controller.outline()->itemAtRow(0)),
                 QVariant(QStringLiteral("Tasks")));
        QCOMPARE(delegate->outlineViewObjectValueForTableColumnByItem(QStringLiteral("DESCRIPTION"), controller.outline()->itemAtRow(2)),
                 QVariant(QStringLiteral("Task 2")));
        QVERIFY(!delegate->outlineViewImageForItem(controller.outline()->itemAtRow(1)).isNull());
        QVERIFY(delegate->outlineViewImageForItem(controller.outline()->itemAtRow(0)).isNull());

        // Another contact does not set the slot up again; an empty summary shows the placeholder.
        controller.entries = 0;
        controller.setDisplayedContact(fullContact());
        QCOMPARE(controller.setups, 1);
        QVERIFY(!controller.outline()->isVisible());
        QVERIFY(controller.placeholder()->isVisible());
    }

    // A home page or an address in the card opens as from the main window's card, and a
    // failure is told.
    void cardLinksOpen()
    {
        // Has to exist before the link is followed, so that the address reaches it and can be read
        // back with received().
        StandInXdgOpen xdgOpen(3);
        QABKContactKeyNoteController controller(QString(), false);
        controller.setDisplayedContact(fullContact());
        controller.contactWindow()->show();
        // The signal is emitted directly, so the test does not depend on where the card draws the
        // link.
        emit controller.cardView()->anchorClicked(QUrl(QStringLiteral("https://example.org/home")));
        // Looked up anew on each call, because the box need not exist yet when the link is
        // followed.
        const auto alert = [&controller] { return controller.contactWindow()->findChild<QMessageBox *>(); };
        // QTRY_VERIFY keeps the event loop running while it polls, so a failure that is reported
        // later still gets through.
        QTRY_VERIFY(alert() && alert()->isVisible());
        QCOMPARE(xdgOpen.received(), QStringList{QStringLiteral("https://example.org/home")});
        QCOMPARE(alert()->text(), QStringLiteral("The link cannot be opened."));
        alert()->buttons().first()->click();
    }

    // Checks how the category button is wired: the observer is called as the menu is about to
    // show, the action when an entry is chosen, and the action depends on its target object being
    // alive.
    void categoryButton()
    {
        QABKContactKeyNoteController controller(QString(), false);
        controller.setDisplayedContact(fullContact());
        QStringList calls;
        // Held by pointer, so that the target can be destroyed while the controller lives on.
        auto target = std::make_unique<QObject>();
        controller.setTargetForLabelButton(target.get());
        controller.setActionForLabelButton([&](QAction *chosen) { calls.append(QStringLiteral("chose ") + chosen->text()); });
        controller.setObserverForLabelButton([&](QToolButton *button) {
            QCOMPARE(button, controller.labelButton());
            calls.append(QStringLiteral("opens"));
        });
        // Made without a parent and handed over: setMenuForLabelButton() makes the contact window
        // its parent, which then owns it.
        auto *menu = new QMenu;
        QAction *friends = menu->addAction(QStringLiteral("Friends"));
        controller.setMenuForLabelButton(menu);
        QCOMPARE(menu->parent(), controller.contactWindow());
        // Emitted by hand, so that the observer runs without a menu popping up.
        emit menu->aboutToShow();
        friends->trigger();
        QCOMPARE(calls, (QStringList{QStringLiteral("opens"), QStringLiteral("chose Friends")}));
        controller.changeLabelWithValue(QStringLiteral("Friends"));
        QCOMPARE(controller.labelButton()->text(), QStringLiteral("Friends"));

        // Without its target the action no longer runs; a new menu replaces the old one.
        target.reset();
        // `calls` stays at its 2 entries, "opens" and "chose Friends": the menu entry can still be
        // triggered, but the action must be skipped once its target is gone.
        friends->trigger();
        QCOMPARE(calls.size(), 2);
        QPointer<QMenu> old = menu;
        controller.setMenuForLabelButton(new QMenu);
        // A menu given up with deleteLater() goes when its deferred-delete event is delivered. The
        // test does not return to an event loop here, so it asks for these events by type. The
        // QPointer then turns null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!old);
    }

    // Edit mode alone is no reason to ask: without a change in the fields the window closes at
    // once.
    void closingUneditedWindowAsksNothing()
    {
        QABKContactKeyNoteController controller(QString(), false);
        controller.setDisplayedContact(fullContact());
        controller.contactWindow()->show();
        controller.editContact(nullptr);
        QVERIFY(controller.contactWindow()->close());
        QVERIFY(!controller.contactWindow()->findChild<QMessageBox *>());
    }

    void readOnlyWindowOffersNoEditing()
    {
        QABKContactKeyNoteController controller(QString(), true);
        controller.setDisplayedContact(fullContact());
        // The window has to be visible and active, or the checks for hidden buttons and an ignored
        // shortcut would prove nothing.
        showActive(controller.contactWindow());
        QVERIFY(!controller.editButton()->isVisible());
        QVERIFY(!controller.labelButton()->isVisible());
        QTest::keyClick(controller.contactWindow(), Qt::Key_E, Qt::ControlModifier);
        QVERIFY(!controller.isEditing());
        // The direct call must be refused as well, not just the shortcut.
        controller.editContact(nullptr);
        QVERIFY(!controller.isEditing());
        QVERIFY(controller.cardView()->toPlainText().contains(QStringLiteral("Lee")));
    }

    // The unreadable date stops the save before the delegate is called, so unlike a refused save
    // this one leaves the journal empty and the person unwritten.
    void unreadableDateKeepsTheWindowEditing()
    {
        RecordingDocumentDelegate delegate;
        QABKContactKeyNoteController controller(QString(), false);
        controller.setDocumentDelegate(&delegate);
        const QCKPersonPtr person = fullContact();
        controller.setDisplayedContact(person);
        controller.contactWindow()->show();
        controller.editContact(nullptr);
        QLineEdit *birthday = controller.form()->fieldForProperty(kABBirthdayProperty);
        birthday->selectAll();
        birthday->insert(QStringLiteral("soon"));
        QVERIFY(!controller.saveContact().ok());
        QVERIFY(controller.isEditing());
        QVERIFY(delegate.journal.isEmpty());
        auto *message = controller.contactWindow()->findChild<QMessageBox *>();
        QVERIFY(message);
        QVERIFY(message->informativeText().contains(QStringLiteral("soon")) || message->text().contains(QStringLiteral("soon")));
        QCOMPARE(person->valueForProperty(kABBirthdayProperty), QVariant(*QCKVCard::dateFromText(u"1980-03-22")));
    }

    // Every control of the form, of the bar and of the buttons is met going round with Tab.
    void everyControlTakesTabFocus()
    {
        QABKContactKeyNoteController controller(QString(), false);
        controller.setDisplayedContact(fullContact());
        QWidget *window = controller.contactWindow();
        showActive(window);
        controller.editContact(nullptr);
        QSet<QWidget *> visited;
        // The loop does not notice when it is back at the start, so 400 has to exceed the number
        // of tab stops; in a longer form the last controls would be reported as missed. The note
        // field must let Tab through, or the walk would stay in it.
        for (int i = 0; i < 400; ++i) {
            // Recorded before the key is sent, so that the starting widget counts too.
            visited.insert(QApplication::focusWidget());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QList<QWidget *> controls;
        for (QWidget *widget : window->findChildren<QWidget *>()) {
            if (!widget->isVisible() || !widget->isEnabled())
                continue;
            // A line edit inside a combo box is left out, since the combo box stands for it.
            if (qobject_cast<QComboBox *>(widget) || qobject_cast<QAbstractButton *>(widget)
                || qobject_cast<QPlainTextEdit *>(widget)
                || (qobject_cast<QLineEdit *>(widget) && !qobject_cast<QComboBox *>(widget->parentWidget())))
                controls.append(widget);
        }
        // Keeps the test from passing because few or no controls were found, for instance if the
        // form were hidden.
        QVERIFY(controls.size() > 60);
        for (QWidget *control : std::as_const(controls)) {
            auto *combo = qobject_cast<QComboBox *>(control);
            // In an editable combo box the focus can be on its line edit, so either one counts.
            bool met = visited.contains(control) || (combo && visited.contains(combo->lineEdit()));
            // Tab stops at the chosen radio button of a group; arrows move within the group.
            if (auto *radio = qobject_cast<QRadioButton *>(control); radio && radio->group()) {
                for (QAbstractButton *other : radio->group()->buttons())
                    met = met || visited.contains(other);
            }
            QVERIFY2(met, qPrintable(control->metaObject()->className() + QStringLiteral(" ") + control->accessibleName()));
        }
    }

    // A new contact: a person outside the store, added by the delegate after the save.
    void keyboardOnly()
    {
        // Edits, saves, gives up and closes with keys alone. Many keys go to whichever widget has
        // the focus, so a step that leaves the focus in the wrong place makes a later one fail.
        RecordingDocumentDelegate delegate;
        QABKContactKeyNoteController controller(QString(), false);
        controller.setDocumentDelegate(&delegate);
        const QCKPersonPtr person = QCKPerson::create();
        controller.setDisplayedContact(person);
        QWidget *window = controller.contactWindow();
        showActive(window);

        QTest::keyClick(window, Qt::Key_E, Qt::ControlModifier);
        QVERIFY(controller.isEditing());
        QCOMPARE(QApplication::focusWidget(), controller.form()->fieldForProperty(kABFirstNameProperty));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Zoe"));

        QABKContactMultiValueEditor *phones = controller.form()->editorForProperty(kABPhoneProperty);
        // At most 60 steps, so an add button that cannot be reached fails at the comparison below
        // and does not loop for ever.
        for (int i = 0; i < 60 && QApplication::focusWidget() != phones->addButton(); ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), phones->addButton());
        // Space presses the button, and the focus has to move to the new row's value field, so
        // that the number can be typed at once.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(phones->rowCount(), 1);
        QCOMPARE(QApplication::focusWidget(), phones->valueFieldAtRow(0));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("555 0100"));
        // A second row, added and removed from the keyboard.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // One stop lies between a row's value field and its remove button, so two Tabs are needed.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), phones->removeButtonAtRow(0));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), phones->addButton());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(phones->rowCount(), 2);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), phones->removeButtonAtRow(1));
        // The focused button disappears with its row. The save shortcut below is sent to the focus
        // widget, so removing a row has to leave the focus on another one.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(phones->rowCount(), 1);
        QVERIFY(person->valueForProperty(kABFirstNameProperty).isNull());

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
        QVERIFY(!controller.isEditing());
        QCOMPARE(person->valueForProperty(kABFirstNameProperty).toString(), QStringLiteral("Zoe"));
        const QCKMultiValue stored = person->valueForProperty(kABPhoneProperty).value<QCKMultiValue>();
        QCOMPARE(stored.count(), 1);
        QCOMPARE(stored.valueAtIndex(0).toString(), QStringLiteral("555 0100"));
        QCOMPARE(delegate.journal, QStringList{QStringLiteral("save(Zoe)")});

        // Escape gives up an edit; the standard Close shortcut closes.
        QTest::keyClick(window, Qt::Key_E, Qt::ControlModifier);
        // The "x" makes this a real edit, so that Escape has something to give up.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("x"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!controller.isEditing());
        QCOMPARE(person->valueForProperty(kABFirstNameProperty).toString(), QStringLiteral("Zoe"));
        // The window closes without a question, because Escape has already dropped the edit.
        QTest::keyClick(window, Qt::Key_W, Qt::ControlModifier);
        QVERIFY(!window->isVisible());
    }
};

CW_TEST_MAIN(TestQABKContactWindow)
#include "tst_QABKContactWindow.moc"
