/*
 * Drives the contact form and its list editors from load through typing to save, and checks what
 * the person then holds. Text goes into the line fields through type(), which makes the editors
 * report an edit, and the person keeps its old values until the Save button or saveToContact()
 * runs. The round-trip tests then open a second window on the same person, to see that the stored
 * value comes back into the fields. Loading has to come first, because edits and changes are
 * measured from the loaded state.
 */
#include "Kits/QuillAddressBookKit/QABKContactForm.h"
#include "Kits/QuillAddressBookKit/QABKContactKeyNoteController.h"
#include "Kits/QuillAddressBookKit/QABKContactMultiAddress.h"
#include "Kits/QuillAddressBookKit/QABKContactMultiPhone.h"
#include "Kits/QuillAddressBookKit/QABKContactWeb.h"
#include "Kits/QuillAddressBookKit/QABKImagePickerController.h"
#include "Kits/QuillContactKit/QCKMultiValue.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Kits/QuillContactKit/QCKVCardFormat.h"
#include "TestMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QPlainTextEdit>
#include <QRadioButton>

namespace {

// Types into a field as the user would, so that the form sees an edit.
void type(QLineEdit *field, const QString &text)
{
    // A failed check leaves this helper alone: the failure is recorded, but the calling test
    // carries on.
    QVERIFY(field);
    // setText() would emit textChanged without textEdited and so would not count as typing. The
    // old text is deleted first, so an empty `text` leaves the field empty.
    field->selectAll();
    field->del();
    field->insert(text); // emits textEdited
}

// The parse result is dereferenced without a check, so `text` must be a date that dateFromText()
// can read, such as "1980-03-22" or, without a year, "--0322".
QVariant dateOf(const char *text)
{
    return *QCKVCard::dateFromText(QString::fromLatin1(text));
}

QCKMultiValue listOf(const QCKPerson &person, const QString &property)
{
    return person.valueForProperty(property).value<QCKMultiValue>();
}

// The value a list stores for a text typed in its row's first field.
QVariant storedValue(const QString &property, const QString &typed)
{
    if (property == kABOtherDatesProperty)
        return *QCKVCard::dateFromText(typed);
    // The first field of an address row is the street, so one typed text makes a map with that
    // single key.
    if (property == kABAddressProperty)
        return QVariantMap{{kABAddressStreetKey, typed}};
    return typed;
}

// A contact window in edit mode on `person`.
std::unique_ptr<QABKContactKeyNoteController> editingWindow(const QCKPersonPtr &person)
{
    // The second argument, false, allows editing; with true editContact() would do nothing. The
    // contact is set before editing starts, because the form is filled from it.
    auto controller = std::make_unique<QABKContactKeyNoteController>(QString(), false);
    controller->setDisplayedContact(person);
    controller->editContact(nullptr);
    return controller;
}

} // namespace

// Every slot that needs a person creates its own and nothing is kept in members. The image picker
// is shared, however, so its test has to leave it unused.
class TestQABKContactEditors : public QObject
{
    Q_OBJECT

private slots:
    void textFieldRoundTrip_data()
    {
        QTest::addColumn<QString>("property");
        QTest::addColumn<QVariant>("before");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QVariant>("stored"); // invalid: the property is removed

        // One row for each property the form lists as text, so a property added there is tested
        // without a change here. The blanks around the typed text must go: "  Some text " is
        // stored as "Some text".
        for (const QString &property : QABKContactForm::textProperties())
            QTest::newRow(qPrintable(property)) << property << QVariant() << QStringLiteral("  Some text ")
                                                << QVariant(QStringLiteral("Some text"));
        QTest::newRow("line break becomes a blank") << kABLastNameProperty << QVariant() << QStringLiteral("Lee\nSmith")
                                                    << QVariant(QStringLiteral("Lee Smith"));
        QTest::newRow("emptied is removed") << kABJobTitleProperty << QVariant(QStringLiteral("Boss")) << QString() << QVariant();
        QTest::newRow("birthday") << kABBirthdayProperty << QVariant() << QStringLiteral("1980-03-22") << dateOf("1980-03-22");
        // The field takes the hyphenated "--03-22" while the expected value is parsed from
        // "--0322": both spellings have to give the same date.
        QTest::newRow("birthday without year") << kABBirthdayProperty << QVariant() << QStringLiteral("--03-22")
                                               << dateOf("--0322");
        QTest::newRow("birthday emptied") << kABBirthdayProperty << dateOf("1970-01-02") << QString() << QVariant();
    }

    // Loads a person into a window, types one value, saves with the button and reads the text back
    // in a second window. The person is checked before the click as well as after it, so a form
    // that wrote while typing would fail.
    void textFieldRoundTrip()
    {
        QFETCH(QString, property);
        QFETCH(QVariant, before);
        QFETCH(QString, typed);
        QFETCH(QVariant, stored);

        const QCKPersonPtr person = QCKPerson::create();
        // "Ann" moves to the nickname when the first name is under test. Otherwise the first name
        // would already be set, and the comparison with the invalid `before` ahead of the save
        // would fail.
        person->setValueForProperty(QStringLiteral("Ann"), kABFirstNameProperty == property ? kABNicknameProperty : kABFirstNameProperty);
        if (before.isValid())
            QVERIFY(person->setValueForProperty(before, property));
        const auto window = editingWindow(person);
        QABKContactForm &form = *window->form();
        QVERIFY(!form.isEdited());
        type(form.fieldForProperty(property), typed);
        QVERIFY(window->isEdited());
        QCOMPARE(person->valueForProperty(property), before); // nothing before the save
        window->saveButton()->click();
        QVERIFY(!window->isEditing());
        QCOMPARE(person->valueForProperty(property), stored);

        const auto reopened = editingWindow(person);
        // The reopened field shows the cleaned text: "Lee\nSmith" comes back as "Lee Smith", while
        // "--03-22" comes back unchanged.
        QCOMPARE(reopened->form()->fieldForProperty(property)->text(), typed.trimmed().replace(u'\n', u' '));
    }

    void listRoundTrip_data()
    {
        QTest::addColumn<QString>("property");
        QTest::addColumn<QStringList>("texts"); // the two entries before, the edit, the new row

        // The edited text has blanks in front and a line break at its end, which the save has to
        // trim off: "  one edited\n" is stored as "one edited".
        const QStringList plain = {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("  one edited\n"),
                                   QStringLiteral("three")};
        for (const QString &property : QABKContactForm::listProperties()) {
            // Dates need texts of their own, because storedValue() dereferences the parse result
            // and "one" is no date. Dates with and without a year both occur.
            if (property == kABOtherDatesProperty)
                QTest::newRow(qPrintable(property))
                    << property
                    << QStringList{QStringLiteral("2001-01-01"), QStringLiteral("--02-02"), QStringLiteral("2003-03-03"),
                                   QStringLiteral("--04-04")};
            else
                QTest::newRow(qPrintable(property)) << property << plain;
        }
    }

    // Two entries, the first edited, the second left alone and made primary, a row added and
    // an empty row added: identifiers of the entries that stay are kept, the empty row dropped.
    void listRoundTrip()
    {
        QFETCH(QString, property);
        QFETCH(QStringList, texts);

        QCKMultiValue before;
        before.addValue(storedValue(property, texts[0]), kABHomeLabel);
        before.addValue(storedValue(property, texts[1]), QStringLiteral("My own label"));
        const QCKPersonPtr person = QCKPerson::create();
        QVERIFY(person->setValueForProperty(QVariant::fromValue(before), property));
        const QCKMultiValue stored = listOf(*person, property);

        const auto window = editingWindow(person);
        QABKContactMultiValueEditor *editor = window->form()->editorForProperty(property);
        QVERIFY(editor);
        QCOMPARE(editor->rowCount(), 2);
        // No primary was set on the list, so the first entry counts as primary until another row
        // is chosen.
        QVERIFY(editor->primaryButtonAtRow(0)->isChecked());
        type(editor->valueFieldAtRow(0), texts[2]);
        editor->primaryButtonAtRow(1)->setChecked(true);
        editor->addRow();
        type(editor->valueFieldAtRow(2), texts[3]);
        editor->labelBoxAtRow(2)->setEditText(QStringLiteral("Custom\nlabel"));
        editor->addRow(); // left empty
        QCOMPARE(listOf(*person, property), stored);
        window->saveButton()->click();
        QVERIFY(!window->isEditing());

        const QCKMultiValue after = listOf(*person, property);
        QCOMPARE(after.count(), 3);
        // The edited entry has to keep its old identifier; with a new one, anything that refers to
        // the entry by identifier, as the primary does, would lose it.
        QCOMPARE(after.identifierAtIndex(0), stored.identifierAtIndex(0));
        QCOMPARE(after.valueAtIndex(0), storedValue(property, texts[2].trimmed()));
        QCOMPARE(after.labelAtIndex(0), kABHomeLabel);
        QCOMPARE(after.identifierAtIndex(1), stored.identifierAtIndex(1));
        QCOMPARE(after.valueAtIndex(1), stored.valueAtIndex(1));
        QCOMPARE(after.labelAtIndex(1), QStringLiteral("My own label"));
        QCOMPARE(after.valueAtIndex(2), storedValue(property, texts[3]));
        QCOMPARE(after.labelAtIndex(2), QStringLiteral("Custom label"));
        QCOMPARE(after.primaryIdentifier(), stored.identifierAtIndex(1));

        const auto reopened = editingWindow(person);
        QABKContactMultiValueEditor *shown = reopened->form()->editorForProperty(property);
        QCOMPARE(shown->rowCount(), 3);
        QCOMPARE(shown->valueFieldAtRow(2)->text(), texts[3]);
        QVERIFY(shown->primaryButtonAtRow(1)->isChecked());
    }

    void untouchedFormChangesNothing()
    {
        const QCKPersonPtr person = QCKPerson::create();
        // Saving a one-line field turns a line break into a blank, so this name survives only if
        // the save skips fields that were not edited.
        person->setValueForProperty(QStringLiteral("Ann\nMarie"), kABFirstNameProperty);
        person->setValueForProperty(QVariantMap{{kABAddressStreetKey, QStringLiteral("1 Main St\nFlat 2")},
                                                {kABAddressCountryCodeKey, QStringLiteral("fr")}},
                                    kABAddressProperty) ;
        QCKMultiValue addresses;
        addresses.addValue(QVariantMap{{kABAddressStreetKey, QStringLiteral("1 Main St\nFlat 2")},
                                       {kABAddressCountryCodeKey, QStringLiteral("fr")}},
                           kABWorkLabel);
        person->setValueForProperty(QVariant::fromValue(addresses), kABAddressProperty);
        // 0x30 sets bits besides the show-as flag, to tell whether the form leaves them alone.
        person->setValueForProperty(qint64(0x30 | kABShowAsCompany), kABPersonFlags);
        const QDateTime modified = person->modificationDate();

        QABKContactForm form;
        form.loadFromContact(*person);
        QVERIFY(form.companyBox()->isChecked());
        // Field 6 is the country. The address holds the code "fr" and no country name, so the
        // "France" shown is derived from the code. The comparison of the lists below checks that
        // this derived name is not saved.
        QCOMPARE(form.editorForProperty(kABAddressProperty)->valueFieldAtRow(0, 6)->text(), QStringLiteral("France"));
        QVERIFY(form.saveToContact(*person).ok());
        QCOMPARE(person->modificationDate(), modified);
        QCOMPARE(person->valueForProperty(kABFirstNameProperty).toString(), QStringLiteral("Ann\nMarie"));
        QCOMPARE(listOf(*person, kABAddressProperty), addresses);

        // The company flag changes only the show-as bits.
        form.companyBox()->setChecked(false);
        QVERIFY(form.saveToContact(*person).ok());
        QCOMPARE(person->valueForProperty(kABPersonFlags).toLongLong(), qint64(0x30));
    }

    void addressFieldsAndCountry()
    {
        const QCKPersonPtr person = QCKPerson::create();
        QABKContactMultiAddress editor;
        editor.loadFromContact(*person);
        editor.addRow();
        // The order is that of the row's fields, 0 to 6. Field 4 stays empty and must leave no key
        // in the stored map.
        const QStringList typed = {QStringLiteral("1 Rue Haute"), QStringLiteral("Bât. B"), QStringLiteral("BP 12"),
                                   QStringLiteral("Lyon"), QString(), QStringLiteral("69001"), QStringLiteral("France")};
        for (int part = 0; part < typed.size(); ++part)
            type(editor.valueFieldAtRow(0, part), typed[part]);
        QVERIFY(editor.saveToContact(*person).ok());
        const QVariantMap address = listOf(*person, kABAddressProperty).valueAtIndex(0).toMap();
        // The code "fr" was not typed: the save derives it from the country name "France". The
        // whole map is compared, so a surplus key fails as well as a missing one.
        const QVariantMap expected = {
            {kABAddressStreetKey, typed[0]}, {kQCKAddressExtensionKey, typed[1]}, {kQCKAddressPostalBoxKey, typed[2]},
            {kABAddressCityKey, typed[3]},   {kABAddressZIPKey, typed[5]},        {kABAddressCountryKey, typed[6]},
            {kABAddressCountryCodeKey, QStringLiteral("fr")},
        };
        QCOMPARE(address, expected);
    }

    void unreadableDateChangesNothing_data()
    {
        QTest::addColumn<bool>("inList");
        QTest::newRow("birthday") << false;
        QTest::newRow("other date") << true;
    }

    // A save is all or nothing. The first name is edited along with the bad date, so a form that
    // wrote field by field could already have changed "Ann" to "Anna" when it met the date.
    void unreadableDateChangesNothing()
    {
        QFETCH(bool, inList);
        const QCKPersonPtr person = QCKPerson::create();
        person->setValueForProperty(QStringLiteral("Ann"), kABFirstNameProperty);
        const QDateTime modified = person->modificationDate();
        QABKContactForm form;
        form.loadFromContact(*person);
        type(form.fieldForProperty(kABFirstNameProperty), QStringLiteral("Anna"));
        if (inList) {
            QABKContactMultiValueEditor *dates = form.editorForProperty(kABOtherDatesProperty);
            dates->addRow();
            type(dates->valueFieldAtRow(0), QStringLiteral("31/02/1999"));
        } else {
            type(form.fieldForProperty(kABBirthdayProperty), QStringLiteral("next tuesday"));
        }
        const Status saved = form.saveToContact(*person);
        QVERIFY(!saved.ok());
        QVERIFY2(saved.error().contains(inList ? QStringLiteral("31/02/1999") : QStringLiteral("next tuesday")),
                 qPrintable(saved.error()));
        QCOMPARE(person->valueForProperty(kABFirstNameProperty).toString(), QStringLiteral("Ann"));
        QCOMPARE(person->modificationDate(), modified);
    }

    void noteKeepsLineBreaks()
    {
        const QCKPersonPtr person = QCKPerson::create();
        QABKContactForm form;
        form.loadFromContact(*person);
        // The note is trimmed as a whole, so the break between the two lines stays while the
        // blanks and breaks at the ends go.
        form.noteField()->setPlainText(QStringLiteral("\n  first line\nsecond line  \n"));
        QVERIFY(form.isEdited());
        QVERIFY(form.saveToContact(*person).ok());
        QCOMPARE(person->valueForProperty(kABNoteProperty).toString(), QStringLiteral("first line\nsecond line"));
    }

    // The cropped image stays in the form until the save encodes it. The type is then read from
    // the stored bytes, and the size from decoding them.
    void pictureIsStoredAsPngAtSave()
    {
        const QCKPersonPtr person = QCKPerson::create();
        QABKContactForm form;
        form.loadFromContact(*person);
        QImage square(256, 256, QImage::Format_RGB32);
        square.fill(Qt::red);
        form.setCroppedImage(square);
        QVERIFY(form.isEdited());
        QVERIFY(person->imageData().isEmpty());
        QVERIFY(form.saveToContact(*person).ok());
        QCOMPARE(QCKVCard::imageType(person->imageData()), QByteArray("PNG"));
        QCOMPARE(QImage::fromData(person->imageData()).size(), QSize(256, 256));

        form.loadFromContact(*person);
        form.removePicture();
        QVERIFY(form.saveToContact(*person).ok());
        QVERIFY(!person->valueForProperty(kQCKImageDataProperty).isValid());
    }

    // The form's picture goes through the shared picker, which forgets a form that goes away;
    // a file that is no picture never reaches it.
    void pictureThroughThePicker()
    {
        QABKImagePickerController *picker = QABKImagePickerController::sharedInstance();
        auto form = std::make_unique<QABKContactForm>();
        form->loadFromContact(*QCKPerson::create());
        QTemporaryDir folder;
        // The name ends in .jpg but the content is plain text, so the form must judge by the
        // content.
        QFile junk(folder.filePath(QStringLiteral("junk.jpg")));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("not a picture");
        junk.close();
        form->choosePictureFromFile(junk.fileName());
        QVERIFY(!picker->isUsed());
        QVERIFY(form->findChild<QMessageBox *>() || form->window()->findChild<QMessageBox *>());
        QVERIFY(!form->isEdited());

        form->choosePicture();
        QVERIFY(picker->isUsed());
        // The cast gives the address of the base-class part, which can differ from the form's own
        // address because the form has more than one base.
        QCOMPARE(picker->delegate(), static_cast<QABKImagePickerProtocol *>(form.get()));
        // The shared picker outlives the form, so a form that is destroyed has to withdraw as its
        // delegate, or a dangling pointer would stay behind.
        form.reset();
        QVERIFY(!picker->isUsed());
        QVERIFY(!picker->delegate());
    }

    // The three editors of their own, on a person outside the store.
    void namedEditorsLoadAndSave_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("property");
        QTest::newRow("phones") << 0 << kABPhoneProperty;
        QTest::newRow("addresses") << 1 << kABAddressProperty;
        QTest::newRow("web addresses") << 2 << kABURLsProperty;
    }

    // Uses the editors without a form or window. Two entries are loaded and removed one after the
    // other, with a save after each removal.
    void namedEditorsLoadAndSave()
    {
        QFETCH(int, which);
        QFETCH(QString, property);
        std::unique_ptr<QABKContactMultiValueEditor> editor;
        if (which == 0)
            editor = std::make_unique<QABKContactMultiPhone>();
        else if (which == 1)
            editor = std::make_unique<QABKContactMultiAddress>();
        else
            editor = std::make_unique<QABKContactWeb>();
        QCOMPARE(editor->property(), property);

        const QCKPersonPtr person = QCKPerson::create();
        QCKMultiValue list;
        // addValue() returns the identifier of the new entry, which must still be the same after
        // the save.
        const QString kept = list.addValue(storedValue(property, QStringLiteral("kept")), kABWorkLabel);
        list.addValue(storedValue(property, QStringLiteral("removed")), kABHomeLabel);
        QVERIFY(person->setValueForProperty(QVariant::fromValue(list), property));
        editor->loadFromContact(*person);
        QCOMPARE(editor->rowCount(), 2);
        QVERIFY(!editor->isEdited());
        editor->removeRow(1);
        QVERIFY(editor->isEdited());
        QVERIFY(editor->saveToContact(*person).ok());
        QCKMultiValue after = listOf(*person, property);
        QCOMPARE(after.count(), 1);
        QCOMPARE(after.identifierAtIndex(0), kept);
        QVERIFY(!person->addressBook());

        editor->loadFromContact(*person);
        editor->removeRow(0);
        QVERIFY(editor->saveToContact(*person).ok());
        // With the last row gone the property itself is unset; an empty list is not stored.
        QVERIFY(!person->valueForProperty(property).isValid());
    }
};

// The Q_OBJECT class is defined in a source file, so the moc output has to be included below it
// for its meta-object code to be compiled.
CW_TEST_MAIN(TestQABKContactEditors)
#include "tst_QABKContactEditors.moc"
