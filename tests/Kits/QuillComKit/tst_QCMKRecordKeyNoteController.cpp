/*
 * Drives a record window the way a user would, through its fields, shortcuts, close question and
 * category menu, and compares what the window shows with what the record holds. The tests share
 * one person added to the shared address book at the start, and most build a fresh chat that
 * refers to her. Edits live in the window's fields until a save copies them to the record, so
 * several checks read the record and the window separately.
 */
#include "TestMain.h"

#include "Kits/QuillComKit/QCMKKindManager.h"
#include "Kits/QuillComKit/QCMKRecordKeyNoteController.h"
#include "Kits/QuillComKit/QCMKRecordManager.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Platform/NotificationCenter.h"
#include "QuillComKit/Classes/QCMKCall.h"
#include "QuillComKit/Classes/QCMKChat.h"
#include "QuillComKit/Classes/QCMKDocument.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QToolButton>

namespace {

// Matches the whole button text exactly and returns null when no button has it.
QAbstractButton *buttonTitled(QMessageBox *box, const QString &title)
{
    for (QAbstractButton *button : box->buttons()) {
        if (button->text() == title)
            return button;
    }
    return nullptr;
}

// The values are distinct and none is a default, so a field left unfilled by the window shows up
// as a mismatch.
QCMKRecordPtr chatWith(const QString &personId)
{
    auto chat = std::make_shared<QCMKChat>();
    (void)chat->setValueForProperty(QStringLiteral("Lunch plans"), kQCMKSubjectProperty);
    (void)chat->setValueForProperty(qint64(1), kQCMKDirectionProperty);
    (void)chat->setValueForProperty(qint64(125), kQCMKDurationProperty);
    (void)chat->setValueForProperty(QDateTime(QDate(2026, 3, 4), QTime(10, 20, 30), Qt::UTC), kQCMKDateProperty);
    (void)chat->setValueForProperty(QStringLiteral("/home/someone/Documents/iChats/Ann.ichat"), kQCMKChatLogFilesProperty);
    (void)chat->setValueForProperty(QVariantList{personId}, kQCMKRelatedPeopleProperty);
    return chat;
}

} // namespace

// Each test makes its own controller; the person and the shared address book are what carries over
// between them.
class tst_QCMKRecordKeyNoteController : public QObject
{
    Q_OBJECT

private:
    QString m_annId;

    // Kept out of the slots so that the test runner does not take it for a test. A failed check
    // returns before the id is set, leaving it empty.
    void addAnn()
    {
        QCKAddressBook *book = QCKAddressBook::sharedAddressBook();
        const QCKPersonPtr ann = QCKPerson::create();
        ann->setValueForProperty(QStringLiteral("Ann"), kABFirstNameProperty);
        ann->setValueForProperty(QStringLiteral("Lee"), kABLastNameProperty);
        QVERIFY(book->addRecord(ann));
        m_annId = ann->uniqueId();
    }

private slots:
    void initTestCase() { addAnn(); }

    // Each kind shows its own fields; the duration only where the kind has one.
    void fieldsPerKind()
    {
        QCMKRecordKeyNoteController controller(false);
        controller.setDisplayedRecord(chatWith(m_annId));
        QCOMPARE(controller.subjectField()->text(), QStringLiteral("Lunch plans"));
        QCOMPARE(controller.directionField()->currentIndex(), 1);
        QCOMPARE(controller.durationField()->value(), 125);
        // isHidden is used because the window is never shown here; isVisible would be false for
        // every field.
        QVERIFY(!controller.durationField()->isHidden());
        QCOMPARE(controller.dateField()->dateTime().toUTC(), QDateTime(QDate(2026, 3, 4), QTime(10, 20, 30), Qt::UTC));
        // The chat holds just the person's id; the name has to be looked up in the shared address
        // book.
        QCOMPARE(controller.contactsField()->text(), QStringLiteral("Ann Lee"));
        QCOMPARE(controller.filesField()->count(), 1);
        QVERIFY(controller.subjectField()->isReadOnly());

        auto document = std::make_shared<QCMKDocument>();
        (void)document->setValueForProperty(QVariantList{QStringLiteral("/tmp/a.pdf"), QStringLiteral("/tmp/b.pdf")},
                                            kQCMKDocumentFilePathesProperty);
        // Reusing the controller checks that nothing of the chat stays behind: the duration row
        // goes away and the contacts are emptied.
        controller.setDisplayedRecord(document);
        QVERIFY(controller.durationField()->isHidden());
        QCOMPARE(controller.filesField()->count(), 2);
        QCOMPARE(controller.contactsField()->text(), QString());
    }

    // Ctrl+S writes only the changed fields, stores the record and tells the lists.
    void saveStoresAndPosts()
    {
        QCMKRecordKeyNoteController controller(false);
        const QCMKRecordPtr chat = chatWith(m_annId);
        controller.setDisplayedRecord(chat);
        QWidget *window = controller.recordWindow();
        window->show();
        // Shortcuts and the focus checks below need an active window, so the test waits for
        // activation before sending keys.
        QApplication::setActiveWindow(window);
        QVERIFY(QTest::qWaitForWindowActive(window));

        QTest::keyClick(window, Qt::Key_E, Qt::ControlModifier);
        QVERIFY(controller.isEditing());
        // Entering edit mode alone does not count as a change.
        QVERIFY(!controller.isEdited());
        QVERIFY(controller.subjectField()->hasFocus());
        // End moves the cursor behind the existing text, so the typed words are appended instead
        // of replacing a selection.
        QTest::keyClick(controller.subjectField(), Qt::Key_End);
        QTest::keyClicks(controller.subjectField(), QStringLiteral(" at noon"));
        QVERIFY(controller.isEdited());
        QVERIFY(window->isWindowModified());
        QTest::keyClick(controller.subjectField(), Qt::Key_Tab);
        QVERIFY(controller.directionField()->hasFocus());

        QList<QObject *> senders;
        QObject observer;
        // Registered just before saving, so the list holds what the save posts. It is compared
        // without running the event loop in between, so the notification has to arrive while the
        // key press is handled.
        NotificationCenter::defaultCenter()->addObserver(&observer, QStringLiteral("AsynchronousNewRecords"), nullptr,
                                                         [&](const Notification &n) { senders.append(n.object); });
        const QVariant created = chat->valueForProperty(kQCMKCreationDateProperty);
        QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);

        QVERIFY(!controller.isEditing());
        QVERIFY(!controller.isEdited());
        QCOMPARE(chat->valueForProperty(kQCMKSubjectProperty).toString(), QStringLiteral("Lunch plans at noon"));
        QCOMPARE(chat->valueForProperty(kQCMKDurationProperty).toLongLong(), 125);
        // The creation date must survive a save, and the comment that was never touched must stay
        // unset instead of becoming an empty text.
        QCOMPARE(chat->valueForProperty(kQCMKCreationDateProperty), created);
        QCOMPARE(chat->valueForProperty(kQCMKCommentProperty), QVariant());
        QCMKKindManager *chats = QCMKRecordManager::manager(QStringLiteral("QCMKChat"));
        // Exactly one post is expected, sent by the manager of the chat kind.
        QCOMPARE(senders, QList<QObject *>{chats});
        bool stored = false;
        // The record is looked up by its id among those the manager returns with neither filter
        // given.
        for (const QCMKRecordPtr &record : chats->recordsForLabelPersonsUID(std::nullopt, std::nullopt))
            stored = stored || record->uniqueId() == chat->uniqueId();
        QVERIFY(stored);
    }

    void closeWithUnsavedEdits_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<int>("cancelled");
        QTest::newRow("save") << "Save" << true << "Changed" << 0;
        QTest::newRow("discard") << "Don't Save" << true << "Lunch plans" << 0;
        // Cancel leaves the window open with the edit still in its field, so the record keeps
        // "Lunch plans" and one cancellation is reported.
        QTest::newRow("keep editing") << "Cancel" << false << "Lunch plans" << 1;
    }

    // Asks to close with a pending edit, answers the question and checks the window, its signals
    // and the record.
    void closeWithUnsavedEdits()
    {
        QFETCH(QString, answer);
        QFETCH(bool, closed);
        QFETCH(QString, subject);
        QFETCH(int, cancelled);
        QCMKRecordKeyNoteController controller(false);
        const QCMKRecordPtr chat = chatWith(m_annId);
        controller.setDisplayedRecord(chat);
        int willClose = 0;
        int closeCancelled = 0;
        connect(&controller, &QCMKRecordKeyNoteController::windowWillClose, this, [&] { ++willClose; });
        connect(&controller, &QCMKRecordKeyNoteController::closeCancelled, this, [&] { ++closeCancelled; });
        controller.recordWindow()->show();
        controller.editRecord(nullptr);
        controller.subjectField()->setText(QStringLiteral("Changed"));
        // setText does not emit textEdited, so the signal is sent by hand to make the change count
        // as typing.
        emit controller.subjectField()->textEdited(QStringLiteral("Changed"));

        // The first close is refused whatever the answer will be; the question stays open without
        // blocking, and the window closes only once Save or Don't Save has been taken.
        QVERIFY(!controller.recordWindow()->close());
        auto *question = controller.recordWindow()->findChild<QMessageBox *>();
        QVERIFY(question);
        QCOMPARE(question->windowModality(), Qt::WindowModal);
        QAbstractButton *button = buttonTitled(question, answer);
        QVERIFY(button);
        button->click();
        QCoreApplication::sendPostedEvents(); // the answer is taken once the click has returned
        QCOMPARE(controller.recordWindow()->isVisible(), !closed);
        QCOMPARE(willClose, closed ? 1 : 0);
        QCOMPARE(closeCancelled, cancelled);
        QCOMPARE(chat->valueForProperty(kQCMKSubjectProperty).toString(), subject);
        // The edited flag is cleared by saving and by discarding alike, and stays set after
        // Cancel.
        QCOMPARE(controller.isEdited(), !closed);
    }

    // A read-only window never edits, and an unedited window closes without asking.
    void readOnlyWindow()
    {
        QCMKRecordKeyNoteController controller(true);
        controller.setDisplayedRecord(chatWith(m_annId));
        controller.recordWindow()->show();
        QVERIFY(controller.editButton()->isHidden());
        // Calling the edit action directly gets past the hidden button, so the controller itself
        // has to refuse.
        controller.editRecord(nullptr);
        QVERIFY(!controller.isEditing());
        QVERIFY(controller.subjectField()->isReadOnly());
        // With nothing edited, close succeeds at once, unlike the refused first close of an edited
        // window.
        QVERIFY(controller.recordWindow()->close());
    }

    // The category button's menu runs the action while its target lives, and its observer is
    // told before the menu opens.
    void categoryButton()
    {
        QCMKRecordKeyNoteController controller(false);
        controller.setDisplayedRecord(chatWith(m_annId));
        auto *menu = new QMenu;
        QAction *work = menu->addAction(QStringLiteral("Work"));
        QStringList journal;
        // Held by a pointer so that the target can be destroyed in the middle of the test.
        auto target = std::make_unique<QObject>();
        controller.setTargetForLabelButton(target.get());
        controller.setActionForLabelButton([&](QAction *chosen) { journal.append(chosen->text()); });
        controller.setObserverForLabelButton([&](QToolButton *) { journal.append(QStringLiteral("observed")); });
        controller.setMenuForLabelButton(menu);
        // The menu was created without a parent; handing it over makes it a child of the window,
        // which then deletes it.
        QCOMPARE(menu->parent(), controller.recordWindow());
        // Stands in for opening the menu, so no popup has to appear on screen.
        emit menu->aboutToShow();
        work->trigger();
        // The second trigger comes after the target is gone and must add nothing, which leaves
        // "observed" and a single "Work" in the journal.
        target.reset();
        work->trigger();
        QCOMPARE(journal, QStringList({"observed", "Work"}));
        controller.changeLabelWithValue(QStringLiteral("Work"));
        QCOMPARE(controller.labelButton()->text(), QStringLiteral("Work"));
    }

    // Saves a picture of the window in edit mode; the check covers the saving, not what the
    // picture looks like.
    void screenshotInEditMode()
    {
        QCMKRecordKeyNoteController controller(false);
        controller.setDisplayedRecord(chatWith(m_annId));
        controller.setOriginWithStringWithPicture(QStringLiteral("local"), QStringLiteral("Local Communications"), QImage());
        controller.changeLabelWithValue(QStringLiteral("No Category"));
        controller.recordWindow()->show();
        controller.editRecord(nullptr);
        // Waits until the window is on screen, so that its layout is settled before it is grabbed.
        QVERIFY(QTest::qWaitForWindowExposed(controller.recordWindow()));
        // Saving an image does not create folders, so the target folder is made first. SCREENSHOTS
        // must be a string literal, as it is joined to the file name at compile time.
        QDir().mkpath(QStringLiteral(SCREENSHOTS));
        QVERIFY(controller.recordWindow()->grab().toImage().save(QStringLiteral(SCREENSHOTS "/record-window-edit.png")));
    }
};

CW_TEST_MAIN(tst_QCMKRecordKeyNoteController)
#include "tst_QCMKRecordKeyNoteController.moc"
