/*
 * Drives an item window controller through a small subclass, NoteWindow, that edits one text kept
 * in a member. The Edit button starts editing and typing sets the edited mark; saving, Escape,
 * Cancel or closing the window must then settle what becomes of the edits. The store can be told
 * to refuse, so the tests can check the text, the mark and the buttons after a failed save as
 * well. The question asked on closing is a message box found among the window's children and
 * answered by the text of its button.
 */
#include "Kits/QuillToolKit/QTKItemWindowController.h"
#include "TestMain.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// An item window over one text kept in a store that can refuse it.
class NoteWindow : public QTKItemWindowController
{
public:
    explicit NoteWindow(bool escapeKeepsEdits) : QTKItemWindowController(false)
    {
        buildFrame({.question = {QStringLiteral("Save the note?"), QString(), QStringLiteral("Save"),
                                 QStringLiteral("Cancel"), QStringLiteral("Don't Save")},
                    .objectName = QStringLiteral("NoteWindow"),
                    .categoryToolTip = QStringLiteral("Category"),
                    .editText = QStringLiteral("Edit"),
                    .editToolTip = QStringLiteral("Edit"),
                    .editAccessibleName = QStringLiteral("Edit"),
                    .editFallbackIcon = QIcon(),
                    .editToggles = true,
                    .escapeKeepsEdits = escapeKeepsEdits});
        auto *layout = new QVBoxLayout(itemWindow());
        layout->addLayout(originBar({}, {labelButton()}));
        field = new QLineEdit(itemWindow());
        // textEdited is sent for the user's typing but not for setText(), so filling the field in
        // editItem() or revertItem() does not set the mark.
        connect(field, &QLineEdit::textEdited, this, [this] { setDocumentEdited(true); });
        layout->addWidget(field);
        layout->addLayout(saveBar(QStringLiteral("Cancel"), QStringLiteral("Save")));
        setWindowTitleText(QStringLiteral("Note"));
        // Comes last, when the buttons exist; with editing still false it must leave Save hidden,
        // as savingFromTheWindow() expects.
        updateEditButtons();
    }

    // Acts as if the user had typed: setText() does not send textEdited, so it is emitted by hand
    // to set the edited mark.
    void type(const QString &text)
    {
        field->setText(text);
        emit field->textEdited(text);
    }

    QLineEdit *field = nullptr;
    QString stored = QStringLiteral("first");
    bool storeAccepts = true;
    bool editing = false;

protected:
    bool isEditingItem() const override { return editing; }
    void editItem() override
    {
        editing = true;
        field->setText(stored);
        updateEditButtons();
    }
    // A refusal returns before anything changes, so the typed text, the editing flag and the mark
    // survive it. On success the text is stored first, then editing and the mark are cleared, and
    // the buttons are updated last, with the new state in place.
    bool saveItem() override
    {
        if (!storeAccepts) {
            tellProblem(QStringLiteral("The note cannot be saved."), QStringLiteral("The disk is full."));
            return false;
        }
        stored = field->text();
        editing = false;
        setDocumentEdited(false);
        updateEditButtons();
        return true;
    }
    // Editing ends without a save: the stored text overwrites what was typed.
    void revertItem() override
    {
        editing = false;
        setDocumentEdited(false);
        field->setText(stored);
        updateEditButtons();
    }
};

// An answered box may remain a child of the window for a while, so hidden ones are passed over;
// null means that no box is open.
QMessageBox *openAlert(QWidget *window)
{
    for (QMessageBox *box : window->findChildren<QMessageBox *>()) {
        if (box->isVisible())
            return box;
    }
    return nullptr;
}

void answer(QWidget *window, const QString &button)
{
    QMessageBox *question = openAlert(window);
    // In a helper these macros record the failure and return from the helper alone; the calling
    // test goes on.
    QVERIFY(question);
    for (QAbstractButton *candidate : question->buttons()) {
        // The whole text is compared, because "Save" is also part of "Don't Save".
        if (candidate->text() == button) {
            candidate->click();
            // The answer is taken once the click has returned.
            QCoreApplication::sendPostedEvents();
            // Boxes handed to deleteLater() are removed here, so that they are gone before the
            // caller searches again.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return;
        }
    }
    QFAIL("no such button");
}

} // namespace

class TestQTKItemWindowController : public QObject
{
    Q_OBJECT

private slots:
    // The question asked when an edited window closes, for each answer and a store that keeps
    // or refuses the edits.
    void closingAnEditedWindow_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("storeAccepts");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("cancelled");
        QTest::newRow("save") << QStringLiteral("Save") << true << true << QStringLiteral("second") << 0;
        // A refusal is not a cancellation: the window stays open with its edits, yet
        // closeCancelled is not sent.
        QTest::newRow("save refused") << QStringLiteral("Save") << false << false << QStringLiteral("first") << 0;
        QTest::newRow("cancel") << QStringLiteral("Cancel") << true << false << QStringLiteral("first") << 1;
        QTest::newRow("don't save") << QStringLiteral("Don't Save") << true << true << QStringLiteral("first") << 0;
    }

    void closingAnEditedWindow()
    {
        // This local hides the helper function of the same name, hence the :: in the call below.
        QFETCH(QString, answer);
        QFETCH(bool, storeAccepts);
        QFETCH(bool, closes);
        QFETCH(QString, stored);
        QFETCH(int, cancelled);
        NoteWindow note(false);
        note.storeAccepts = storeAccepts;
        QSignalSpy closing(&note, &QTKItemWindowController::windowWillClose);
        QSignalSpy kept(&note, &QTKItemWindowController::closeCancelled);
        note.itemWindow()->show();
        note.editButton()->click();
        note.type(QStringLiteral("second"));
        QVERIFY(note.itemWindow()->isWindowModified());

        // close() must return while the question is open, or answer() could not be reached to
        // press a button.
        note.itemWindow()->close();
        ::answer(note.itemWindow(), answer);
        QCOMPARE(closing.size(), closes ? 1 : 0);
        QCOMPARE(note.itemWindow()->isVisible(), !closes);
        QCOMPARE(note.stored, stored);
        QCOMPARE(kept.size(), cancelled);
        // Edits the window still holds keep their mark; a refused save is told.
        QCOMPARE(note.isDocumentEdited(), !closes);
        QCOMPARE(note.itemWindow()->isWindowModified(), !closes);
        QMessageBox *told = openAlert(note.itemWindow());
        // With no alert open told is null and gives an empty string; after a refusal the alert
        // from tellProblem() must be showing in place of the question.
        QCOMPARE(told ? told->text() : QString(), storeAccepts ? QString() : QStringLiteral("The note cannot be saved."));
    }

    // The Edit button's second click, the Save button and the Save key save; a refused save
    // leaves the window editing with its mark and Save and Cancel shown.
    void savingFromTheWindow_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("storeAccepts");
        for (const char *how : {"edit button", "save button", "save key"}) {
            QTest::addRow("%s", how) << QString::fromLatin1(how) << true;
            QTest::addRow("%s refused", how) << QString::fromLatin1(how) << false;
        }
    }

    void savingFromTheWindow()
    {
        QFETCH(QString, how);
        QFETCH(bool, storeAccepts);
        NoteWindow note(false);
        note.storeAccepts = storeAccepts;
        note.itemWindow()->show();
        // Qt matches shortcuts in the active window, so the Save key is tried once the window has
        // become active.
        QVERIFY(note.itemWindow()->isActiveWindow() || QTest::qWaitForWindowActive(note.itemWindow()));
        QVERIFY(note.saveButton()->isHidden());
        note.editButton()->click();
        QVERIFY(note.editButton()->isChecked());
        QVERIFY(!note.saveButton()->isHidden() && !note.cancelButton()->isHidden());
        note.type(QStringLiteral("second"));

        if (how == QLatin1String("edit button"))
            note.editButton()->click();
        else if (how == QLatin1String("save button"))
            note.saveButton()->click();
        else
            QTest::keySequence(note.itemWindow(), QKeySequence::Save);

        QCOMPARE(note.stored, storeAccepts ? QStringLiteral("second") : QStringLiteral("first"));
        QCOMPARE(note.editing, !storeAccepts);
        // A click unchecks a checkable button by itself, so after a refusal by way of the Edit
        // button the check has to be put back.
        QCOMPARE(note.editButton()->isChecked(), !storeAccepts);
        QCOMPARE(note.saveButton()->isHidden(), storeAccepts);
        QCOMPARE(note.isDocumentEdited(), !storeAccepts);
        QCOMPARE(note.itemWindow()->isWindowModified(), !storeAccepts);
    }

    // Escape leaves edit mode; a window that keeps edits from Escape leaves only an unchanged
    // editor. Cancel always reverts.
    void escapeAndCancel_data()
    {
        QTest::addColumn<bool>("escapeKeepsEdits");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<bool>("stillEditing");
        QTest::newRow("unchanged") << false << false << false;
        QTest::newRow("changed") << false << true << false;
        QTest::newRow("keeps edits, unchanged") << true << false << false;
        // Both flags are needed to stay in the editor: this is the one row in which Escape is held
        // off.
        QTest::newRow("keeps edits, changed") << true << true << true;
    }

    void escapeAndCancel()
    {
        QFETCH(bool, escapeKeepsEdits);
        QFETCH(bool, changed);
        QFETCH(bool, stillEditing);
        NoteWindow note(escapeKeepsEdits);
        note.itemWindow()->show();
        QVERIFY(note.itemWindow()->isActiveWindow() || QTest::qWaitForWindowActive(note.itemWindow()));
        note.editButton()->click();
        if (changed)
            note.type(QStringLiteral("second"));
        QTest::keyClick(note.itemWindow(), Qt::Key_Escape);
        QCOMPARE(note.editing, stillEditing);
        // The same flag serves for the mark, since an editor that stays open here does so because
        // of its edits.
        QCOMPARE(note.isDocumentEdited(), stillEditing);
        if (stillEditing) {
            note.cancelButton()->click();
            QVERIFY(!note.editing && !note.isDocumentEdited());
        }
        QCOMPARE(note.field->text(), QStringLiteral("first"));
        QCOMPARE(note.stored, QStringLiteral("first"));
    }
};

CW_TEST_MAIN(TestQTKItemWindowController)
#include "tst_QTKItemWindowController.moc"
