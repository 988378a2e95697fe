/*
 * Sends vCard data through the reader, the writer and the reader again, and compares persons as
 * lists of "property: value" texts that leave entry identifiers out, since each read makes new
 * ones. Most tests are tables: a _data function gives the cards and what is wanted, and the
 * function of the same name runs once for each row. Some compare the written text to the letter,
 * others only ask that two ways to the same person agree: packed or decoded values, plain or
 * encoded text, a date in milliseconds or as an object. A few also pass persons through an address
 * book file, to check values that were stored and read back.
 */
#include "ContactFixtures.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKRecordCodec.h"
#include "Kits/QuillContactKit/QCKVCardFormat.h"
#include "Kits/QuillContactKit/QCKVCardReader.h"
#include "LogCapture.h"
#include "Platform/TextEncoding.h"
#include "TestFiles.h"
#include "TestMain.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>

// vCards in and out: the fixtures (forms real programs write), the writer's own form, damaged
// data, and every file of the shared corpus when it is there.
class TestQCKVCard : public QObject
{
    Q_OBJECT

private:
    // Static, so that the static helpers and the lambdas without captures in the _data functions
    // can call it.
    static QString fixture(const char *name) { return QStringLiteral(QCK_TEST_DATA "/") + QLatin1String(name); }

    // Makes one line of a value. A list becomes its entries with a star before the primary one,
    // such as "Work=+1 555 0100 | *Mobile=+1 555 0101", and calls this again for each entry's
    // value. The expected texts in the tables below are written in this form.
    static QString describe(const QVariant &value)
    {
        // Tested ahead of the switch because the type number of a class registered at run time is
        // no constant that a case label could take.
        if (value.metaType() == QMetaType::fromType<QCKMultiValue>()) {
            const QCKMultiValue list = value.value<QCKMultiValue>();
            QStringList entries;
            // Identifiers serve here only to find the primary entry and are not printed, so two
            // lists with different identifiers but the same primary place give the same text.
            for (int i = 0; i < list.count(); ++i)
                entries.append((list.identifierAtIndex(i) == list.primaryIdentifier() ? QStringLiteral("*") : QString())
                               + list.labelAtIndex(i) + u'=' + describe(list.valueAtIndex(i)));
            return entries.join(QLatin1String(" | "));
        }
        switch (value.metaType().id()) {
        case QMetaType::QVariantMap: {
            // The map is sorted by key, so an address lists City before Country before Street.
            // Members are printed as text without their type: a ZIP stored as the number 75001 and
            // one stored as text look the same here.
            const QVariantMap map = value.toMap();
            QStringList parts;
            for (auto it = map.cbegin(); it != map.cend(); ++it)
                parts.append(it.key() + u':' + it.value().toString());
            return u'{' + parts.join(QLatin1String(", ")) + u'}';
        }
        case QMetaType::QDateTime:
            // Turned to UTC first, so the zone of the date object does not matter. This format
            // leaves out milliseconds.
            return value.toDateTime().toUTC().toString(Qt::ISODate);
        case QMetaType::QByteArray:
            return QStringLiteral("data:") + QString::fromLatin1(value.toByteArray().toBase64());
        default:
            return value.toString();
        }
    }

    // Every property and its value, entry identifiers aside (they are new in every read).
    static QStringList describe(const QCKPerson &person)
    {
        QStringList properties;
        // The plain form gives only the names of the properties. The values are asked of the
        // person, because the plain form of a list holds its identifiers too.
        const QVariantMap plain = QCKRecordCodec::plainProperties(person);
        for (auto it = plain.cbegin(); it != plain.cend(); ++it)
            properties.append(it.key() + QStringLiteral(": ") + describe(person.valueForProperty(it.key())));
        return properties;
    }

    // Gives the persons even when there were errors; a caller that cares about errors passes a
    // list to receive them.
    static QList<QCKPersonPtr> readFile(const QString &path, QStringList *errors = nullptr)
    {
        QCKVCardReadResult result = QCKVCardReader::read(TestFiles::read(path));
        if (errors)
            *errors = result.errors;
        return result.people;
    }

    // The text the writer gives, read back.
    static QCKPersonPtr writtenAndRead(const QCKPerson &person)
    {
        // The variant with the note is used, as the other leaves the note out and the comparison
        // with the first person would fail on it.
        const QCKVCardReadResult again = QCKVCardReader::read(person.vCardRepresentationAsStringWithNote().toUtf8());
        // Only warns, so that the comparison in the caller decides. With no card read, the result
        // below is a null pointer, which value(0) gives for an empty list.
        if (!again.errors.isEmpty() || again.people.size() != 1)
            qWarning() << again.errors;
        return again.people.value(0);
    }

private slots:
    // What each form of the fixtures maps to: a few facts per form, the rest is kept by the
    // round trip below.
    void readsWhatProgramsWrite_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("card");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QString>("expected");
        // Puts the folder before the file name. The card is counted from 0, so card 1 is the
        // second one in the file.
        const auto row = [](const char *name, const char *file, int card, const QString &property, const QString &expected) {
            QTest::newRow(name) << fixture(file) << card << property << expected;
        };
        const char *v21 = "phone-v21-quoted-printable.vcf";
        const char *v30 = "addressbook-v30-itemgroups.vcf";
        const char *v40 = "contacts-v40.vcf";
        row("2.1 quoted-printable ISO-8859-1", v21, 0, kABFirstNameProperty, QStringLiteral("Renée"));
        row("2.1 prefix", v21, 0, kABTitleProperty, QStringLiteral("Mme"));
        row("2.1 raw 8-bit in its charset", v21, 0, kABOrganizationProperty, QStringLiteral("Café du Coin"));
        // The members stand in the order of their keys and not in that of the card, and the line
        // break in the street is part of the value.
        row("2.1 soft break inside a part", v21, 0, kABAddressProperty,
            QStringLiteral("*Home={City:Besançon, Country:France, Street:12 rue de l'Église\nBâtiment B, ZIP:25000}"));
        row("2.1 soft break before a lone dot", v21, 0, kABNoteProperty, QStringLiteral("Rencontrée au salon.\nRappeler en mai."));
        // The order of the entries is that of the card, and the star shows which one carries PREF.
        // The next row has the star on the second entry, so "the first is primary" alone would not
        // pass.
        row("2.1 bare types and PREF", v21, 0, kABPhoneProperty,
            QStringLiteral("*Mobile=+33 6 12 34 56 78 | Work=+33 1 23 45 67 89 | HomeFAX=+33 1 98 76 54 32"));
        row("2.1 PREF on a later entry", v21, 0, kABEmailProperty,
            QStringLiteral("Home=renee.lefevre@example.org | *Other=renee@example.fr"));
        // A date without a time is read as noon UTC, which this row and the other date rows show.
        row("2.1 basic date", v21, 0, kABBirthdayProperty, QStringLiteral("1975-03-14T12:00:00Z"));
        // A line with no property of its own is kept in a list, its name as the label and the
        // whole line, name included, as the value. The writer can then put it back.
        row("2.1 unknown line kept", v21, 0, kQCKVCardExtrasProperty, QStringLiteral("*X-IRMC-LUID=X-IRMC-LUID:000200000042"));
        row("2.1 no charset: Windows-1252", v21, 1, kABLastNameProperty, QStringLiteral("Müller"));
        row("2.1 quoted-printable in Windows-1252", v21, 1, kABNoteProperty, QStringLiteral("Grüße an die Familie, € 5 Trinkgeld"));
        row("2.1 quoted-printable escape ending the value", v21, 2, kABFirstNameProperty, QStringLiteral("André"));
        // This card marks no entry, and the star must still be there: the first entry takes it.
        row("2.1 no PREF: the first phone is primary", v21, 2, kABPhoneProperty, QStringLiteral("*Work=01 23 45 67 89 | Mobile=06 12 34 56 78"));
        row("2.1 no PREF: the first e-mail is primary", v21, 2, kABEmailProperty,
            QStringLiteral("*Home=andre@example.org | Work=a.lefevre@example.com"));
        row("3.0 escaped comma in a part", v30, 0, kABOrganizationProperty, QStringLiteral("Initech, Inc."));
        row("3.0 further units", v30, 0, kQCKUnitTwoProperty, QStringLiteral("Lab 3"));
        row("3.0 custom and type labels", v30, 0, kABEmailProperty,
            QStringLiteral("*Work=ann.lee@initech.example | Home=ann@home.example | Chess Club=ann@club.example"));
        row("3.0 pref on the second", v30, 0, kABPhoneProperty, QStringLiteral("Work=+1 555 0100 | *Mobile=+1 555 0101 | lab bench=+1 555 0102"));
        // The country code comes from a line of its own and lands in the same address as the
        // fields. The second address has no such line and so no CountryCode member.
        row("3.0 X-ABADR country code", v30, 0, kABAddressProperty,
            QStringLiteral("*Work={City:Cupertino, Country:USA, CountryCode:us, QCKExtension:Building 4, State:CA, "
                           "Street:1 Infinite Loop\nSuite 200, ZIP:95014} | Home={City:Springfield, Country:USA, "
                           "Street:22 Acacia Avenue, ZIP:12345}"));
        row("3.0 X-AIM", v30, 0, kABAIMInstantProperty, QStringLiteral("*Home=annlee"));
        row("3.0 IMPP by service type", v30, 0, kABICQInstantProperty, QStringLiteral("*Home=123456789"));
        row("3.0 related names by label", v30, 0, kABRelatedNamesProperty,
            QStringLiteral("*Spouse=Bob Lee | Assistant=Carol | mentor=Dave"));
        row("3.0 other dates", v30, 0, kABOtherDatesProperty, QStringLiteral("*Anniversary=1995-06-17T12:00:00Z"));
        // The home page is not among these entries; it goes to a property of its own, which the
        // next row checks.
        row("3.0 home page and other web pages", v30, 0, kABURLsProperty, QStringLiteral("*blog=http://ann.example/blog"));
        row("3.0 escaped colon", v30, 0, kABHomePageProperty, QStringLiteral("http://ann.example"));
        row("3.0 folded note with escapes", v30, 0, kABNoteProperty,
            QStringLiteral("Line one\nLine two, with a comma; a semicolon and a backslash \\ — folded past seventy-five octets."));
        row("3.0 phonetic name", v30, 0, kABLastNamePhoneticProperty, QStringLiteral("Li"));
        row("3.0 maiden name", v30, 0, kABMaidenNameProperty, QStringLiteral("Smith"));
        // The empty text is not compared: the test looks at the bytes of a picture instead.
        row("3.0 picture", v30, 0, kQCKImageDataProperty, QString());
        row("3.0 other program's id left out", v30, 0, kQCKVCardExtrasProperty, QStringLiteral("*CATEGORIES=CATEGORIES:work,research"));
        row("3.0 company flag", v30, 1, kABPersonFlags, QStringLiteral("1"));
        row("3.0 home page by label", v30, 1, kABHomePageProperty, QStringLiteral("http://initech.example"));
        row("3.0 capital N escape is a line break", v30, 1, kABNoteProperty, QStringLiteral("Reception\nBuilding 4"));
        // The star is on the second entry: in version 4.0 the number after PREF ranks the entries,
        // and 1 is the highest rank.
        row("4.0 PREF=1 wins", v40, 0, kABEmailProperty, QStringLiteral("Work=j.gross@firma.example | *Home=juergen@privat.example"));
        row("4.0 tel: addresses and quoted types", v40, 0, kABPhoneProperty,
            QStringLiteral("Work=+49-30-1234567 | *Mobile=+49-170-1234567"));
        // Year 1604 stands for "no year". It is a leap year, so a birthday on 29 February fits
        // too; writerForm() checks the way back to a date without a year.
        row("4.0 birthday without a year", v40, 0, kABBirthdayProperty, QStringLiteral("1604-04-12T12:00:00Z"));
        row("4.0 anniversary", v40, 0, kABOtherDatesProperty, QStringLiteral("*Anniversary=2010-06-19T12:00:00Z"));
        row("4.0 xmpp account", v40, 0, kABJabberInstantProperty, QStringLiteral("*Other=juergen@jabber.example"));
        row("4.0 related name as text", v40, 0, kABRelatedNamesProperty, QStringLiteral("*Spouse=Anna Groß"));
        row("4.0 capital N escape is a line break", v40, 0, kABNoteProperty, QStringLiteral("Ruhezeit\nab 22 Uhr"));
        // Kept lines stay in the order of the card. IMPP and RELATED appear here though other
        // lines of those names became properties in the rows above: what counts is whether the
        // value could be mapped.
        row("4.0 what has no property is kept", v40, 0, kQCKVCardExtrasProperty,
            QStringLiteral("*KIND=KIND:individual | GENDER=GENDER:M | IMPP=IMPP:skype:juergen.gross | "
                           "RELATED=RELATED;TYPE=contact:urn:uuid:f81d4fae-7dec-11d0-a765-00a0c91e6bf6 | LANG=LANG;PREF=1:de"));
    }

    void readsWhatProgramsWrite()
    {
        QFETCH(QString, file);
        QFETCH(int, card);
        QFETCH(QString, property);
        QFETCH(QString, expected);
        QStringList errors;
        const QList<QCKPersonPtr> people = readFile(file, &errors);
        // The fixtures are sound cards, so any message from the reader is a failure, and the
        // messages are shown.
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
        QVERIFY(card < people.size());
        const QVariant value = people[card]->valueForProperty(property);
        // Without this check a missing property would be described as empty text, and the
        // comparison could not tell it from an empty value.
        QVERIFY2(value.isValid(), qPrintable(property));
        // A picture is checked by its first two and last two bytes, enough to see that neither end
        // was lost in decoding.
        if (property == kQCKImageDataProperty)
            QVERIFY(value.toByteArray().startsWith("\xFF\xD8") && value.toByteArray().endsWith("\xFF\xD9"));
        else
            QCOMPARE(describe(value), expected);
    }

    // Read, written, read again: every property keeps its value, its labels and its primary
    // entry; the written text is the writer's own form.
    void roundTripKeepsEveryProperty_data()
    {
        QTest::addColumn<QString>("file");
        // The number of cards is given so that a card the reader dropped is noticed; the loop over
        // the persons would simply run one time less.
        QTest::addColumn<int>("cards");
        QTest::newRow("2.1 from a phone") << fixture("phone-v21-quoted-printable.vcf") << 3;
        QTest::newRow("3.0 from an address book") << fixture("addressbook-v30-itemgroups.vcf") << 2;
        QTest::newRow("4.0") << fixture("contacts-v40.vcf") << 1;
    }

    void roundTripKeepsEveryProperty()
    {
        QFETCH(QString, file);
        QFETCH(int, cards);
        const QList<QCKPersonPtr> people = readFile(file);
        QCOMPARE(people.size(), cards);
        for (const QCKPersonPtr &person : people) {
            const QString text = person->vCardRepresentationAsStringWithNote();
            // Whatever version was read, the writer gives 3.0.
            QVERIFY(text.startsWith(QLatin1String("BEGIN:VCARD\r\nVERSION:3.0\r\n")));
            QVERIFY(text.endsWith(QLatin1String("END:VCARD\r\n")));
            // After the split at CR LF no line may hold a CR or LF of its own, so one that stands
            // alone anywhere in the card is caught below.
            const QStringList lines = text.split(QStringLiteral("\r\n"));
            for (const QString &line : lines) {
                // The limit counts octets of UTF-8 without the line break, not characters: 75
                // letters "é" would be 150 octets.
                QVERIFY2(line.toUtf8().size() <= 75, qPrintable(line));
                QVERIFY(!line.contains(u'\n') && !line.contains(u'\r'));
            }
            const QCKPersonPtr again = writtenAndRead(*person);
            QVERIFY(again);
            QCOMPARE(describe(*again), describe(*person));
            // The card carries a UID line with the first person's identifier, yet reading it gives
            // a person with a new one, so a card read twice does not give two persons with the
            // same identifier.
            QVERIFY(again->uniqueId() != person->uniqueId());
        }
    }

    // A person just read is written from its packed values: the same text as once its values are
    // decoded (a first read of a stored value decodes them all).
    void packedAndDecodedWriteAlike_data()
    {
        QTest::addColumn<QByteArray>("cards");
        for (const char *name : {"phone-v21-quoted-printable.vcf", "addressbook-v30-itemgroups.vcf", "contacts-v40.vcf"}) {
            QFile file(fixture(name));
            // In a _data function this check only leaves the function; the rows made before it
            // stay.
            QVERIFY(file.open(QIODevice::ReadOnly));
            QTest::newRow(name) << file.readAll();
        }
        // Lines of 75 and 76 octets, and lines whose 75th octet falls inside a character of two,
        // three and four octets, in each kind of value.
        const QByteArray e = "\xC3\xA9", euro = "\xE2\x82\xAC", clef = "\xF0\x9D\x84\x9E";
        // Counted in octets: "TITLE:" and 69 letters make 75, "NICKNAME:" and 67 make 76. "NOTE:"
        // and 69 make 74, so the two octets of "é" would be the 75th and 76th. E-mail, label and
        // X-ODD reach 74 in the same way before a character of three or four octets. In the
        // address, 16 and 56 make 72: the first euro sign ends exactly at 75 and the second has to
        // move to the next line.
        QTest::newRow("folds") << "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lee;Ann\r\nTITLE:" + QByteArray(69, 't')
                                      + "\r\nNICKNAME:" + QByteArray(67, 'n') + "\r\nNOTE:" + QByteArray(69, 'a') + e + "z\r\n"
                                      + "item1.EMAIL;TYPE=INTERNET:" + QByteArray(48, 'm') + euro + "@x.example\r\n"
                                      + "item1.X-ABLabel:" + QByteArray(58, 'l') + clef + "\r\n"
                                      + "ADR;TYPE=HOME:;;" + QByteArray(56, 's') + euro + euro + ";City;;;\r\n"
                                      + "X-ODD:" + QByteArray(68, 'o') + clef + "\r\nEND:VCARD\r\n";
    }

    void packedAndDecodedWriteAlike()
    {
        QFETCH(QByteArray, cards);
        // Messages of the reader do not matter here, only that there are persons to write.
        const QList<QCKPersonPtr> people = QCKVCardReader::read(cards).people;
        QVERIFY(!people.isEmpty());
        for (const QCKPersonPtr &person : people) {
            // Must come before any value is asked for, or the person would already be decoded and
            // the comparison would set one way against itself.
            const QString packed = person->vCardRepresentationAsStringWithNote();
            // The result is dropped on purpose: the call is made because asking for a stored value
            // decodes the person's values.
            person->valueForProperty(kABNoteProperty);
            QCOMPARE(person->vCardRepresentationAsStringWithNote(), packed);
            for (const QString &line : packed.split(QStringLiteral("\r\n"))) {
                QVERIFY2(line.toUtf8().size() <= 75, qPrintable(line));
                // A character cut in two by a fold could not be decoded and would turn into
                // U+FFFD, so this finds cuts that the count of octets does not.
                QVERIFY2(!line.contains(QChar::ReplacementCharacter), qPrintable(line));
            }
        }
        // The exact places of the folds are known only for the row made for them.
        if (QByteArrayView(QTest::currentDataTag()) != "folds")
            return;
        const QString text = people.first()->vCardRepresentationAsStringWithNote();
        // A line of exactly 75 octets is left in one piece.
        QVERIFY(text.contains(QStringLiteral("\r\nTITLE:") + QString(69, u't') + QStringLiteral("\r\n")));
        // One octet too many: 9 and 66 make 75, and the last letter goes to the next line after
        // the blank that marks a continuation.
        QVERIFY(text.contains(QStringLiteral("\r\nNICKNAME:") + QString(66, u'n') + QStringLiteral("\r\n n\r\n")));
        // The first line stops at 74 octets, because "é" does not fit in the one that is left. It
        // moves over whole, with the z after it.
        QVERIFY(text.contains(QStringLiteral("\r\nNOTE:") + QString(69, u'a') + QStringLiteral("\r\n \u00E9z\r\n")));
    }

    // Cards the fuzz target found that did not come back the same through the writer.
    void oddCardsComeBackWhole_data()
    {
        QTest::addColumn<QByteArray>("card");
        // Adds the first and last lines of a version 2.1 card. The lines given must each end in CR
        // LF, or END:VCARD would run into the last of them.
        const auto row = [](const char *name, const QByteArray &lines) {
            QTest::newRow(name) << QByteArray("BEGIN:VCARD\r\nVERSION:2.1\r\n") + lines + "END:VCARD\r\n";
        };
        row("bare type list kept", "N:Lee\r\nLOGO;ENCODING=BASE64;J,PEG:/9j/\r\n");
        row("parameter that has no name left out", "N:Lee\r\nX-ODD;\xFF\x9CNAME=1;A\"B,C;D\"=1:x\r\n");
        // The first line has no VALUE=uri, so its "tel:" belongs to the number and must still be
        // there after writing; the second is an address, and its prefix goes.
        row("tel: only stripped from addresses", "N:Lee\r\nTEL:tel:tel:123\r\nTEL;VALUE=uri:tel:456\r\n");
        // Both lines have the type WORK, and only the second has a label that names the home page,
        // so the label must win over the type.
        row("home page label beats a work type", "N:Lee\r\nURL;TYPE=WORK:http://w\r\nitem1.URL;TYPE=WORK:http://h\r\nitem1.X-ABLabel:_$!<HomePage>!$_\r\n");
        // The empty lines come first and must not take the place of the name and the organisation
        // that follow.
        row("empty name and organisation leave their place", "N:;;;;\r\nORG:;\r\nN:Lee;Ann\r\nORG:Initech\r\n");
        row("line breaks inside base64 text", "N;ENCODING=BASE64:TGVlDQpBbm4NQm9i\r\nNOTE;ENCODING=B:YQ1i\r\n");
        row("blanks inside what is trimmed", "FN:Ann \tLee\r\nTEL;VALUE=uri:tel: 12\r\nIMPP:xmpp: a@b\r\n"
                                             "item1.X-ABRELATEDNAMES:Bob\r\nitem1.X-ABLabel:_$!< x >!$_\r\n"
                                             "X-ODD;C=\" c \":v\r\n");
        // The octets of U+FEFF stand inside the value, not at the start of the data, so they are
        // part of the text.
        row("value starting with U+FEFF", "N:Lee\r\nX-JABBER:\xEF\xBB\xBF\xC3\xA9\r\n");
        // Joined at its fold, the first pair of lines reads BEGIN:VCARD; the other two are card
        // edges with parameters. The test asks for exactly one person, so none of them may give a
        // second.
        row("card edges in other forms", "N:Lee\r\nBEGI\r\n N:VCARD\r\nBEGIN;ENCODING=QUOTED-PRINTABLE:VCARD\r\nEND;X=1:VCARD\r\n");
        // The second picture cannot be decoded and is left out, so its label in group item2
        // belongs to no line any more.
        row("label of a line left out", "N:Lee\r\nPHOTO;ENCODING=BASE64:AAAA\r\nitem2.PHOTO;ENCODING=BASE64:*\r\nitem2.X-ABLabel:x\r\n");
        row("empty units past the fourth", "N:Lee\r\nORG:Initech;;;Lab;;\r\nTITLE:Chemist\r\n");
        // The name has 83 octets, X-, 80 digits and the L, so a fold at 75 falls inside the name
        // itself. The picture before it brings a line of another kind next to the fold.
        row("picture before a long name that folds", "N:Lee\r\nPHOTO;ENCODING=BASE64:AAAA\r\nX-" + QByteArray(80, '9') + "L:v\r\n");
        // The marks that enclose a built-in label stand here inside a label that has them already,
        // and in a type, so taking them off and putting them on must not change the text.
        row("labels in the other form inside it", "N:Lee\r\nitem1.X-ABRELATEDNAMES:Bob\r\nitem1.X-ABLabel:_$!<_$!<x>!$_>!$_\r\n"
                                                  "RELATED;TYPE=_$!<y>!$_:Carol\r\n");
    }

    // Compares the person as read with the person read from what the writer gave. The reader's
    // messages are not checked, as odd lines may well be reported; what was understood must come
    // back the same.
    void oddCardsComeBackWhole()
    {
        QFETCH(QByteArray, card);
        const QList<QCKPersonPtr> people = QCKVCardReader::read(card).people;
        // Also guards the calls to first() below, which need a list that is not empty.
        QCOMPARE(people.size(), 1);
        QCOMPARE(describe(*writtenAndRead(*people.first())), describe(*people.first()));
    }

    // Checks the writer's text line by line for one person made in memory. Each text searched for
    // starts and ends with a line break, so a match is a whole line and not a part of one.
    void writerForm()
    {
        // The last name holds a comma, a semicolon and a backslash, the characters that must be
        // escaped inside a name.
        const QCKPersonPtr person = personNamed(QStringLiteral("Zoé"), QStringLiteral("Ébène, de;la\\Tour"));
        person->setValueForProperty(QStringLiteral("first line\nsecond line"), kABNoteProperty);
        // After "TITLE:" there is room for 34 of them: 6 and 68 make 74, and the next would need
        // octets 75 and 76. The other 6 go to a second line.
        person->setValueForProperty(QString(40, QChar(0xE9)), kABJobTitleProperty); // 80 octets of "é"
        person->setValueForProperty(multiValue({{kABWorkLabel, QStringLiteral("w@example.com")},
                                                {QStringLiteral("club"), QStringLiteral("c@example.com")}}),
                                    kABEmailProperty);
        QCKMultiValue phones = multiValue({{kABPhoneMobileLabel, QStringLiteral("1")}, {kQCKPhoneMainWorkLabel, QStringLiteral("2")}})
                                   .value<QCKMultiValue>();
        // Moves the mark from the first phone to the second, so that PREF is seen to follow the
        // primary entry and not the first place.
        phones.setPrimaryIdentifier(phones.identifierAtIndex(1));
        person->setValueForProperty(QVariant::fromValue(phones), kABPhoneProperty);
        person->setValueForProperty(multiValue({{kABSpouseLabel, QStringLiteral("Max")}}), kABRelatedNamesProperty);
        // 1604 is the year that stands for none, and 29 February exists in it; the card must show
        // the date as --02-29.
        person->setValueForProperty(QDateTime(QDate(1604, 2, 29), QTime(12, 0), QTimeZone::utc()), kABBirthdayProperty);
        person->setImageData(QByteArray::fromBase64("iVBORw0KGgo="));
        person->setValueForProperty(kABShowAsCompany, kABPersonFlags);
        // The person is marked as a company, so the FN line must give the organisation although a
        // first and a last name are set.
        person->setValueForProperty(QStringLiteral("Acme"), kABOrganizationProperty);

        // Both variants are made from the same person, so the note is what is expected to differ.
        const QString without = person->vCardRepresentationAsString();
        const QString with = person->vCardRepresentationAsStringWithNote();
        QVERIFY(!without.contains(QLatin1String("NOTE")));
        QVERIFY(with.contains(QLatin1String("\r\nNOTE:first line\\nsecond line\r\n")));
        // The last name comes first in N, and the escaped characters keep it one field: only the
        // bare semicolons part the fields.
        QVERIFY(with.contains(QStringLiteral("\r\nN:Ébène\\, de\\;la\\\\Tour;Zoé;;;\r\n")));
        QVERIFY(with.contains(QLatin1String("\r\nFN:Acme\r\n")));
        // 75 octets, then a blank and the rest, never inside a character.
        QVERIFY(with.contains(QStringLiteral("\r\nTITLE:") + QString(34, QChar(0xE9)) + QStringLiteral("\r\n ") + QString(6, QChar(0xE9))
                              + QStringLiteral("\r\n")));
        QVERIFY(with.contains(QLatin1String("\r\nEMAIL;TYPE=INTERNET,WORK,PREF:w@example.com\r\n")));
        // A label of the user's own does not fit in TYPE, so the line gets a group and the label
        // follows in an X-ABLabel line of the same group.
        QVERIFY(with.contains(QLatin1String("\r\nitem1.EMAIL;TYPE=INTERNET:c@example.com\r\nitem1.X-ABLabel:club\r\n")));
        QVERIFY(with.contains(QLatin1String("\r\nTEL;TYPE=CELL:1\r\nTEL;TYPE=MAIN,WORK,PREF:2\r\n")));
        // The groups are counted through the whole card: the e-mail took item1, so the related
        // name gets item2. A built-in label is written inside its marks, unlike "club" above.
        QVERIFY(with.contains(QLatin1String("\r\nitem2.X-ABRELATEDNAMES:Max\r\nitem2.X-ABLabel:_$!<Spouse>!$_\r\n")));
        QVERIFY(with.contains(QLatin1String("\r\nBDAY:--02-29\r\n")));
        QVERIFY(with.contains(QLatin1String("\r\nPHOTO;ENCODING=b;TYPE=PNG:iVBORw0KGgo=\r\n")));
        QVERIFY(with.contains(QLatin1String("\r\nX-ABShowAs:COMPANY\r\n")));
        QVERIFY(with.contains(QStringLiteral("\r\nUID:") + person->uniqueId() + QStringLiteral("\r\n")));
        // The same person must also come back through the reader, birthday, picture and company
        // mark included.
        QCOMPARE(describe(*writtenAndRead(*person)), describe(*person));

        // A kept line holding a line break, whoever stored it, stays one line of this card.
        person->setValueForProperty(multiValue({{QStringLiteral("X-ODD"), QStringLiteral("X-ODD:one\nEND:VCARD\nN:Other")}}),
                                    kQCKVCardExtrasProperty);
        const QString kept = person->vCardRepresentationAsStringWithNote();
        // Each line break in the stored value is written as a backslash and an n, so the words
        // END:VCARD after it do not start a line.
        QVERIFY(kept.contains(QLatin1String("\r\nX-ODD:one\\nEND:VCARD\\nN:Other\r\n")));
        // Finds a line feed without a carriage return before it, the trace that a raw line break
        // from the value would leave.
        QVERIFY(!kept.contains(QRegularExpression(QStringLiteral("[^\r]\n"))));
        // Were the inner END:VCARD taken for the end of the card, the rest of the data would be
        // read as something else.
        QCOMPARE(QCKVCardReader::read(kept.toUtf8()).people.size(), 1);
    }

    // Addresses take numbers, dates and data from callers and plug-ins beside texts: each is
    // stored and written as its text (a date in ISO 8601, data as UTF-8), a country code in its
    // group's X-ABADR line, by a person just read from a book as by one made in memory.
    void valuesOfEveryTypeAreWritten_data()
    {
        QTest::addColumn<QString>("property");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QStringList>("lines"); // between FN and UID; every person also has a spouse
        // Gives the two lines of the spouse in the given group. The number shows how many groups
        // the tested value used up: 1 if it took none, 2 after one, 3 after two.
        const auto spouse = [](int group) {
            return QStringList{QStringLiteral("item%1.X-ABRELATEDNAMES:Max").arg(group),
                               QStringLiteral("item%1.X-ABLabel:_$!<Spouse>!$_").arg(group)};
        };
        // A list with one address, so the ADR line has no PREF; the row with two addresses below
        // does have it.
        const auto work = [](const QVariantMap &fields) { return multiValue({{kABWorkLabel, fields}}); };
        // Has milliseconds that are not zero, so a text that dropped them would be noticed.
        const QDateTime date = QDateTime::fromMSecsSinceEpoch(1709287200123, QTimeZone::utc()); // 2024-03-01 10:00:00.123
        // A country code needs a line of its own, X-ABADR, and ties it to the address by a shared
        // group; that is why ADR starts with item1 and the spouse moves to item2.
        QTest::newRow("texts") << kABAddressProperty
                               << work({{kABAddressStreetKey, QStringLiteral("1 Main St")}, {kABAddressZIPKey, QStringLiteral("75001")},
                                        {kABAddressCountryCodeKey, QStringLiteral("fr")}})
                               << QStringList{QStringLiteral("item1.ADR;TYPE=WORK:;;1 Main St;;;75001;"), QStringLiteral("item1.X-ABADR:fr")}
                                      + spouse(2);
        // The same address with numbers: its ADR line is the same to the letter as that of the row
        // above.
        QTest::newRow("integers") << kABAddressProperty
                                  << work({{kABAddressStreetKey, QStringLiteral("1 Main St")}, {kABAddressZIPKey, qint64(75001)},
                                           {kABAddressCountryCodeKey, qint64(33)}})
                                  << QStringList{QStringLiteral("item1.ADR;TYPE=WORK:;;1 Main St;;;75001;"), QStringLiteral("item1.X-ABADR:33")}
                                         + spouse(2);
        // Plain ints, as most callers give numbers.
        QTest::newRow("ints, negative, country code zero")
            << kABAddressProperty << work({{kABAddressStreetKey, 12}, {kABAddressZIPKey, -5}, {kABAddressCountryCodeKey, 0}})
            << QStringList{QStringLiteral("item1.ADR;TYPE=WORK:;;12;;;-5;"), QStringLiteral("item1.X-ABADR:0")} + spouse(2);
        // Without a country code the address needs no group, so the spouse has item1. A real
        // without a fraction is written without a point, 75001.0 as 75001, and a very large one
        // with an exponent.
        QTest::newRow("reals") << kABAddressProperty
                               << work({{kABAddressCityKey, 1.5}, {kABAddressStateKey, 1e20}, {kABAddressZIPKey, 0.1}, {kABAddressCountryKey, 75001.0}})
                               << QStringList{QStringLiteral("ADR;TYPE=WORK:;;;1.5;1e+20;0.1;75001")} + spouse(1);
        // The same date is used as a field and as the country code, so both ways of writing must
        // give the same text.
        QTest::newRow("dates") << kABAddressProperty << work({{kABAddressCityKey, date}, {kABAddressCountryCodeKey, date}})
                               << QStringList{QStringLiteral("item1.ADR;TYPE=WORK:;;;2024-03-01T10:00:00.123Z;;;"),
                                              QStringLiteral("item1.X-ABADR:2024-03-01T10:00:00.123Z")}
                                      + spouse(2);
        // The semicolon in the data is escaped like one in a text. The octet FF is not valid UTF-8
        // and is written as U+FFFD.
        QTest::newRow("data") << kABAddressProperty
                              << work({{kABAddressStreetKey, QByteArray("Rue; 5")}, {kQCKAddressPostalBoxKey, QByteArray("\xff")}})
                              << QStringList{QStringLiteral("ADR;TYPE=WORK:\uFFFD;;Rue\\; 5;;;;")} + spouse(1);
        // Both addresses hold nothing but a country code, a number first and then a text. Each
        // still gets its ADR line with empty fields, and the second must take item2, the spouse
        // item3.
        QTest::newRow("the groups after a number's") << kABAddressProperty
                                                     << multiValue({{kABWorkLabel, QVariantMap{{kABAddressCountryCodeKey, qint64(33)}}},
                                                                    {kABHomeLabel, QVariantMap{{kABAddressCountryCodeKey, QStringLiteral("us")}}}})
                                                     << QStringList{QStringLiteral("item1.ADR;TYPE=WORK,PREF:;;;;;;"), QStringLiteral("item1.X-ABADR:33"),
                                                                    QStringLiteral("item2.ADR;TYPE=HOME:;;;;;;"), QStringLiteral("item2.X-ABADR:us")}
                                                            + spouse(3);
        // The birthday comes after the related names in the writer's order, so the spouse's lines
        // stand first here.
        QTest::newRow("birthday") << kABBirthdayProperty << QVariant(QDateTime(QDate(1975, 3, 14), QTime(12, 0), QTimeZone::utc()))
                                  << spouse(1) + QStringList{QStringLiteral("BDAY:1975-03-14")};
        // The label of the date needs a group as well, which is the second one because the related
        // name has taken the first.
        QTest::newRow("other dates") << kABOtherDatesProperty
                                     << multiValue({{kABAnniversaryLabel, QDateTime(QDate(1995, 6, 17), QTime(12, 0), QTimeZone::utc())}})
                                     << spouse(1)
                                            + QStringList{QStringLiteral("item2.X-ABDATE:1995-06-17"), QStringLiteral("item2.X-ABLabel:_$!<Anniversary>!$_")};
    }

    // Compares the whole card, line by line, so an additional or misplaced line fails too. The
    // person is written twice: as made in memory, and after a save, from a second book object that
    // read it from the file.
    void valuesOfEveryTypeAreWritten()
    {
        QFETCH(QString, property);
        QFETCH(QVariant, value);
        QFETCH(QStringList, lines);
        // With an empty last name, N starts with an empty field.
        const QCKPersonPtr made = personNamed(QStringLiteral("Ann"), QString());
        // Given to every person so that the card has a grouped line besides the tested value,
        // which shows whether the count of groups went on correctly.
        QVERIFY(made->setValueForProperty(multiValue({{kABSpouseLabel, QStringLiteral("Max")}}), kABRelatedNamesProperty));
        QVERIFY(made->setValueForProperty(value, property));
        // The empty text at the end is what the split leaves after the last CR LF, so a card that
        // did not end in a line break would fail.
        const QStringList wanted = QStringList{QStringLiteral("BEGIN:VCARD"), QStringLiteral("VERSION:3.0"), QStringLiteral("N:;Ann;;;"),
                                               QStringLiteral("FN:Ann")}
                                   + lines
                                   + QStringList{QStringLiteral("UID:") + made->uniqueId(), QStringLiteral("END:VCARD"), QString()};
        QCOMPARE(made->vCardRepresentationAsString().split(QStringLiteral("\r\n")), wanted);

        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("book.sqlite"));
        {
            // The block closes this book, so the one opened next has to read the person from the
            // file.
            QCKAddressBook book(file);
            QVERIFY(book.addRecord(made));
            QVERIFY(book.save());
        }
        QCKAddressBook book(file);
        // The book gives records by their base type; the cast gives a null pointer if the record
        // is missing or is no person, and the next line checks for that.
        const auto read = std::dynamic_pointer_cast<QCKPerson>(book.recordForUniqueId(made->uniqueId()));
        QVERIFY(read);
        // The person is written without any value being asked for first, so the text is made from
        // what the book read.
        QCOMPARE(read->vCardRepresentationAsString().split(QStringLiteral("\r\n")), wanted);
    }

    // A value as it stands in the data and the same value quoted-printable in a named UTF-8 are
    // read alike: the first takes the reader's short way, the second the general one.
    void plainAndEncodedValuesReadAlike_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("ASCII") << QStringLiteral("Ann Lee");
        QTest::newRow("accents") << QStringLiteral("Élodie Lefèvre");
        QTest::newRow("blanks around") << QStringLiteral(" \tAnn Lee\t ");
        QTest::newRow("no-break spaces around") << QStringLiteral("\u00A0Ann Lee\u3000");
        QTest::newRow("byte-order mark first") << QStringLiteral("\uFEFFAnn");
        QTest::newRow("byte-order mark inside") << QStringLiteral("An\uFEFFn");
        QTest::newRow("outside the BMP") << QStringLiteral("Ann \U0001F600 \u4E2D\u6587");
        // These are backslashes within the value, as a card would carry them: an escaped comma, a
        // line break and an escaped backslash. Both ways must resolve them alike.
        QTest::newRow("escapes") << QStringLiteral("Lee\\, Ann\\nSecond line\\\\");
        // With no value at all the encoded form is empty as well; the N line still makes a person
        // of the card.
        QTest::newRow("empty") << QString();
    }

    void plainAndEncodedValuesReadAlike()
    {
        QFETCH(QString, value);
        const QByteArray utf8 = value.toUtf8();
        QByteArray encoded;
        // Every octet is encoded, also those that need not be: "A" becomes =41 and "é" becomes
        // =C3=A9. The value therefore has no plain character left, and blanks at its ends are
        // hidden until it is decoded.
        for (const char c : utf8)
            encoded += '=' + QByteArray(1, c).toHex().toUpper();
        const QByteArray lines[] = {"FN", "NOTE", "TITLE", "EMAIL;TYPE=WORK", "ORG"};
        QByteArray plain = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Lee;Ann\r\n";
        QByteArray quoted = plain;
        // The parameters are added after the name, so "EMAIL;TYPE=WORK" keeps its type and gets
        // the character set and the encoding behind it.
        for (const QByteArray &name : lines) {
            plain += name + ':' + utf8 + "\r\n";
            quoted += name + ";CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:" + encoded + "\r\n";
        }
        plain += "END:VCARD\r\n";
        quoted += "END:VCARD\r\n";
        const QCKVCardReadResult fromPlain = QCKVCardReader::read(plain);
        const QCKVCardReadResult fromQuoted = QCKVCardReader::read(quoted);
        // Messages name the line they are about. The encoded value is put on one line, however
        // long, so both cards have the same number of lines and the messages can be compared as
        // they are.
        QCOMPARE(fromPlain.errors, fromQuoted.errors);
        QCOMPARE(fromPlain.people.size(), 1);
        QCOMPARE(fromQuoted.people.size(), 1);
        QCOMPARE(describe(*fromPlain.people.first()), describe(*fromQuoted.people.first()));
    }

    // Dates kept in ms are those of the dates made as QDateTime.
    void dateTextsInMsAndAsDates_data()
    {
        QTest::addColumn<QString>("text");
        // The table does not say which texts are dates: the test asks only that both functions
        // agree. It has full, basic and yearless forms, the first and last years of four digits,
        // days on both sides of 1970, where the count changes its sign, and texts with an
        // impossible day or month, a short month, letters or nothing.
        for (const char *text : {"1980-03-22", "19800322", "1980-03-22T10:00:00Z", "--0322", "--03-22", "1604-02-29", "0001-01-01",
                                 "9999-12-31", "1969-12-31", "1970-01-01", " 2024-02-29 ", "1980-02-30", "--1332", "1980-3-22",
                                 "abcd-ef-gh", "", "-0001-01-01"})
            QTest::newRow(text) << QString::fromLatin1(text);
    }

    void dateTextsInMsAndAsDates()
    {
        QFETCH(QString, text);
        const std::optional<QDateTime> date = QCKVCard::dateFromText(text);
        const std::optional<qint64> ms = QCKVCard::msecsFromDateText(text);
        // Both must accept the text or both must refuse it. A mismatch ends the test here, so the
        // count read below is known to be there.
        QCOMPARE(ms.has_value(), date.has_value());
        if (date)
            QCOMPARE(*ms, date->toMSecsSinceEpoch());
    }

    // The same cards as UTF-8 with and without its mark and as UTF-16 with and without one.
    void unicodeForms_data()
    {
        QTest::addColumn<QByteArray>("data");
        // Decoded to text once, so that every row encodes the same characters.
        const QString text = QString::fromUtf8(TestFiles::read(fixture("addressbook-v30-itemgroups.vcf")));
        // The mark is three octets put before the text; the reader must not take it for a part of
        // the first line.
        QTest::newRow("UTF-8 with its mark") << QByteArray("\xEF\xBB\xBF") + text.toUtf8();
        QTest::newRow("UTF-16 little-endian with its mark") << TextEncoding::encode(text, TextEncoding::UTF16).value();
        // Without a mark the reader has to find the byte order from the data itself, so both
        // orders have a row.
        QTest::newRow("UTF-16 big-endian without a mark") << TextEncoding::encode(text, TextEncoding::UTF16BigEndian).value();
        QTest::newRow("UTF-16 little-endian without a mark") << TextEncoding::encode(text, TextEncoding::UTF16LittleEndian).value();
    }

    void unicodeForms()
    {
        QFETCH(QByteArray, data);
        // The wanted persons come from the file as it stands, plain UTF-8, read by the same
        // reader; the other test of this fixture checks that this reading is right.
        const QList<QCKPersonPtr> expected = readFile(fixture("addressbook-v30-itemgroups.vcf"));
        const QCKVCardReadResult read = QCKVCardReader::read(data);
        QVERIFY2(read.errors.isEmpty(), qPrintable(read.errors.join(u'\n')));
        // Checked before the loop, which uses one index for both lists.
        QCOMPARE(read.people.size(), expected.size());
        for (qsizetype i = 0; i < expected.size(); ++i)
            QCOMPARE(describe(*read.people[i]), describe(*expected[i]));
    }

    // Damaged data gives the cards that could be read and names what could not, never a crash.
    void damagedData_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QStringList>("lastNames");
        // Each text is the start of a message, not all of it; "card 2" alone means that some
        // message about the second card is wanted.
        QTest::addColumn<QStringList>("errors");
        // Ann's card is whole and has four lines. Bob's, also of four lines, lacks its END on
        // purpose, so the rows that end with it expect a message about that as well.
        const QByteArray ann = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lee;Ann\r\nEND:VCARD\r\n";
        const QByteArray bob = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Ray;Bob\r\nEMAIL:bob@example.com\r\n";
        QTest::newRow("missing END at the end") << ann + bob << QStringList{"Lee", "Ray"}
                                                << QStringList{"card 2, line 5: the card has no END:VCARD and ends with the data"};
        // The BEGIN of the second card ends the first, and both are kept.
        QTest::newRow("missing END before the next card")
            << bob + ann << QStringList{"Ray", "Lee"}
            << QStringList{"card 1, line 1: the card has no END:VCARD and ends where the next begins"};
        // The star in the middle is no base64 character. Only the picture is lost, not the person,
        // and Bob behind it is read too.
        QTest::newRow("broken base64 picture")
            << QByteArray("BEGIN:VCARD\nVERSION:3.0\nN:Lee;Ann\nPHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJ*RgAB\nEND:VCARD\n") + bob
            << QStringList{"Lee", "Ray"}
            << QStringList{"card 1, line 4: the picture is not valid base64 and is left out", "card 2"};
        QTest::newRow("truncated base64 picture")
            << QByteArray("BEGIN:VCARD\nVERSION:2.1\nN:Lee;Ann\nPHOTO;ENCODING=BASE64;JPEG:/9j/4AAQS\n\nEND:VCARD\n")
            << QStringList{"Lee"} << QStringList{"card 1, line 4: the picture is not valid base64"};
        // The "=" at the end of the note asks for a further line, but the next one is END:VCARD.
        // The card must end there all the same: Ann's card after it is read as a second Lee.
        QTest::newRow("unterminated quoted-printable")
            << QByteArray("BEGIN:VCARD\r\nVERSION:2.1\r\nN:Lee;Ann\r\nNOTE;ENCODING=QUOTED-PRINTABLE:caf=C3=A9=\r\nEND:VCARD\r\n") + ann
            << QStringList{"Lee", "Lee"}
            << QStringList{"card 1, line 4: the quoted-printable value goes on past the end of the card"};
        // The length is given because the data holds a zero byte, at which a plain C string would
        // end.
        QTest::newRow("binary junk") << QByteArray("\x01\x02\xFF\xFE\x80garbage\x00\r\n\x1B[2J", 19) << QStringList()
                                     << QStringList{"lines 1 to 2 are outside any card and are skipped", "the data holds no vCard"};
        QTest::newRow("junk around a card") << QByteArray("\x89PNG\r\n\x1A\n") + ann + "trailing words\r\n"
                                            << QStringList{"Lee"}
                                            << QStringList{"lines 1 to 2 are outside any card and are skipped",
                                                           "line 7 is outside any card and is skipped"};
        QTest::newRow("a line that is no property")
            << QByteArray("BEGIN:VCARD\nVERSION:3.0\nblablabla\nN:Lee;Ann\nEND:VCARD\n") << QStringList{"Lee"}
            << QStringList{"card 1, line 3: the line is not a vCard property and is skipped"};
        // The card is well formed but has nothing in it: no person is given, and the message says
        // why.
        QTest::newRow("empty card") << QByteArray("BEGIN:VCARD\nVERSION:3.0\nEND:VCARD\n") << QStringList()
                                    << QStringList{"card 1, line 1: the card holds no contact details and is skipped"};
        QTest::newRow("nothing") << QByteArray() << QStringList() << QStringList{"the data holds no vCard"};
        // The octet 80 cannot stand alone in UTF-8. It becomes U+FFFD and the rest of the name is
        // kept.
        QTest::newRow("broken UTF-8 in a UTF-8 value")
            << QByteArray("BEGIN:VCARD\nVERSION:2.1\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Lee=80;Ann\nEND:VCARD\n")
            << QStringList{QStringLiteral("Lee\uFFFD")} << QStringList{"card 1, line 3: the text is not valid UTF-8"};
        // Octet E9 is "é" in Latin-1, so the name shows that the text was read that way. The
        // message repeats the unknown name in quotes.
        QTest::newRow("unknown character set")
            << QByteArray("BEGIN:VCARD\nVERSION:2.1\nN;CHARSET=X-NONE//TRANSLIT:L\xe9;Ann\nEND:VCARD\n") << QStringList{"Lé"}
            << QStringList{"card 1, line 3: \"X-NONE//TRANSLIT\" is not the name of a character set; the text is read as Latin-1"};
        QTest::newRow("UTF-16 cut in a character")
            << QByteArray("\xFF\xFE") + TextEncoding::encode(QStringLiteral("BEGIN:VCARD\nN:Lee\nEND:VCARD\n"), TextEncoding::UTF16LittleEndian).value() + "\xD8"
            << QStringList{"Lee"}
            << QStringList{"the data is UTF-16 but cannot be read whole (UTF-16 little-endian text ends in the middle of a character)",
                           "line 4 is outside any card and is skipped"};
    }

    void damagedData()
    {
        QFETCH(QByteArray, data);
        QFETCH(QStringList, lastNames);
        QFETCH(QStringList, errors);
        const QCKVCardReadResult read = QCKVCardReader::read(data);
        QStringList names;
        for (const QCKPersonPtr &person : read.people)
            names.append(person->valueForProperty(kABLastNameProperty).toString());
        QCOMPARE(names, lastNames);
        // The count is compared first, so that an unexpected message fails and the index below
        // stays within the list.
        QCOMPARE(read.errors.size(), errors.size());
        for (qsizetype i = 0; i < errors.size(); ++i)
            QVERIFY2(read.errors[i].startsWith(errors[i]), qPrintable(read.errors[i]));
    }

    void problemsAreLogged()
    {
        // Has to exist before the data is read, as the messages are logged during the call.
        LogCapture log;
        const QList<QCKPersonPtr> people =
            QCKPerson::peopleFromVCardData("BEGIN:VCARD\nN:Lee;Ann\nPHOTO;ENCODING=b:***\nEND:VCARD\n");
        QCOMPARE(people.size(), 1);
        // Persons read from data belong to no book until one takes them.
        QVERIFY(!people.first()->addressBook());
        QCOMPARE(log.lines(), QStringList{"QCKPerson: peopleFromVCardData: card 1, line 3: the picture is not valid base64 and is left out"});
    }

    // Read persons hold their values in stored form until asked: taken into a book, changed,
    // saved and read again, every value stays, and each list keeps its entries' identifiers.
    void readPersonsGoIntoABook()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("book.sqlite"));
        QList<QCKPersonPtr> people;
        for (const char *name : {"phone-v21-quoted-printable.vcf", "addressbook-v30-itemgroups.vcf", "contacts-v40.vcf"})
            people += readFile(fixture(name));
        // Three, two and one cards; a file that gave fewer would leave some forms untested.
        QCOMPARE(people.size(), 6);
        // Both maps are keyed by the person's identifier, so the order in which the second book
        // gives its persons does not matter.
        QMap<QString, QStringList> expected;
        QMap<QString, QString> identifiers;
        {
            QCKAddressBook book(path);
            for (const QCKPersonPtr &person : std::as_const(people))
                QVERIFY(book.addRecord(person));
            // A change to a person whose values were never asked for.
            QVERIFY(people[1]->setValueForProperty(QStringLiteral("Changed"), kABJobTitleProperty));
            QVERIFY(book.save());
            // The descriptions are taken after the save, because asking for the values decodes
            // them: done earlier, the persons would no longer go into the file from their stored
            // form.
            for (const QCKPersonPtr &person : std::as_const(people)) {
                expected.insert(person->uniqueId(), describe(*person));
                // describe() leaves identifiers out, so the one of the first e-mail is kept apart.
                // It must be the same after the save, unlike after a trip through a vCard.
                identifiers.insert(person->uniqueId(), person->valueForProperty(kABEmailProperty).value<QCKMultiValue>().identifierAtIndex(0));
            }
        }
        QCKAddressBook again(path);
        QCOMPARE(again.people().size(), people.size());
        for (const QCKPersonPtr &person : again.people()) {
            QCOMPARE(describe(*person), expected.value(person->uniqueId()));
            QCOMPARE(person->valueForProperty(kABEmailProperty).value<QCKMultiValue>().identifierAtIndex(0), identifiers.value(person->uniqueId()));
        }
        // Makes sure that the change is in the expected text. Had it been lost before the
        // descriptions were taken, both sides would agree without it.
        QVERIFY(expected.value(people[1]->uniqueId()).contains(QStringLiteral("%1: Changed").arg(kABJobTitleProperty)));
    }

    // What other programs wrote: no crash, sensible values, a clear error for what cannot be
    // read, and what is read survives the writer.
    void everyCorpusFileReads_data()
    {
        QTest::addColumn<QString>("path");
        // An environment variable can name another folder; otherwise the shared one is used.
        const QString corpus = qEnvironmentVariable("CARDWELL_CORPUS", QStringLiteral("/work/shared/corpus")) + QStringLiteral("/vcard");
        QDirIterator files(corpus, {QStringLiteral("*.vcf")}, QDir::Files, QDirIterator::Subdirectories);
        QStringList paths;
        while (files.hasNext())
            paths.append(files.next());
        // The iterator gives files in no fixed order; sorted, the rows come in the same order in
        // every run.
        paths.sort();
        // A row with an empty path stands for a missing corpus, so that the test runs once and
        // reports that it was skipped, and why.
        if (paths.isEmpty())
            QTest::newRow("no corpus") << QString();
        // Named by the path below the corpus folder, which is short and differs for each file,
        // also where two folders hold files of the same name.
        for (const QString &path : std::as_const(paths))
            QTest::newRow(qPrintable(QDir(corpus).relativeFilePath(path))) << path;
    }

    void everyCorpusFileReads()
    {
        QFETCH(QString, path);
        if (path.isEmpty())
            QSKIP("the shared corpus is not here");
        QStringList errors;
        const QList<QCKPersonPtr> people = readFile(path, &errors);
        // Nothing read and nothing said is the one outcome that is not accepted: a file gives
        // persons, messages or both.
        QVERIFY(!people.isEmpty() || !errors.isEmpty());
        // Files in a folder named malformed must give a message, except those with "whitespace" or
        // "incomplete" in their path, for which none is asked.
        if (path.contains(QLatin1String("/malformed/")) && !path.contains(QLatin1String("whitespace")) && !path.contains(QLatin1String("incomplete")))
            QVERIFY(!errors.isEmpty());
        // A message must be a single line that says something, as it may go into a log or a list
        // of messages.
        for (const QString &error : std::as_const(errors))
            QVERIFY(!error.isEmpty() && !error.contains(u'\n'));
        for (const QCKPersonPtr &person : people) {
            // A card without contact details is reported and gives no person, so a person without
            // any property must not appear here.
            QVERIFY(!QCKRecordCodec::plainProperties(*person).isEmpty());
            for (const QString &date : {kABBirthdayProperty}) {
                // A missing birthday is fine. One that is there must lie in the years 1600 to
                // 2099, a range that has room for 1604, used when the year is not known.
                const QVariant value = person->valueForProperty(date);
                QVERIFY(!value.isValid() || (value.toDateTime().date().year() >= 1600 && value.toDateTime().date().year() < 2100));
            }
            for (const QString &list : {kABEmailProperty, kABPhoneProperty, kABAddressProperty, kABRelatedNamesProperty}) {
                // A property that is not set gives an empty list here, and the loop below then
                // does nothing.
                const QCKMultiValue entries = person->valueForProperty(list).value<QCKMultiValue>();
                for (int i = 0; i < entries.count(); ++i) {
                    // Every entry needs a label and a value with some text, whatever the card left
                    // out.
                    QVERIFY(!entries.labelAtIndex(i).isEmpty());
                    QVERIFY(!describe(entries.valueAtIndex(i)).isEmpty());
                }
            }
            // Holds each person of the corpus to the same rule as the fixtures: written and read
            // again, it must describe itself in the same words.
            const QCKPersonPtr again = writtenAndRead(*person);
            QVERIFY(again);
            QCOMPARE(describe(*again), describe(*person));
        }
    }
};

// As the class is declared in this source file, its moc output is included after it.
CW_TEST_MAIN(TestQCKVCard)
#include "tst_QCKVCard.moc"
