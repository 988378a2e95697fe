#include "TestMain.h"
#include "Kits/QuillContactKit/QCKMultiValue.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Plugins/AddressBook/Controllers/ContactSearch.h"
#include "Plugins/AddressBook/Controllers/ContactSearchTexts.h"
#include "Plugins/AddressBook/Controllers/ContactStatusText.h"
#include "Platform/MemoryRelease.h"

#include <QTest>

#include <atomic>

#include <dlfcn.h>
#include <lz4.h>

namespace {

std::atomic<int> unpackings = 0;

} // namespace

// Counts the unpackings of the packed texts, and unpacks as the library does.
extern "C" int LZ4_decompress_safe(const char *source, char *destination, int compressedSize, int destinationCapacity)
{
    ++unpackings;
    using Unpack = int (*)(const char *, char *, int, int);
    static const auto next = reinterpret_cast<Unpack>(dlsym(RTLD_NEXT, "LZ4_decompress_safe"));
    return next(source, destination, compressedSize, destinationCapacity);
}

namespace {

QCKPersonPtr person(const QString &first, const QString &last, const QString &email = QString())
{
    QCKPersonPtr p = QCKPerson::create();
    p->setValueForProperty(first, kABFirstNameProperty);
    p->setValueForProperty(last, kABLastNameProperty);
    if (!email.isEmpty()) {
        QCKMultiValue emails;
        emails.addValue(email, kABWorkLabel);
        p->setValueForProperty(QVariant::fromValue(emails), kABEmailProperty);
    }
    return p;
}

// A person whose text fills about a kilobyte, of letters of every width.
QCKPersonPtr longPerson(const QString &first, int i)
{
    const QCKPersonPtr p = person(first, QStringLiteral("Smith"));
    QString note = QStringLiteral("note %1 ").arg(i);
    while (note.size() < 900)
        note += QStringLiteral("Straße %1 北京 😀 ").arg(i);
    p->setValueForProperty(note, kABNoteProperty);
    return p;
}

qsizetype utf8Size(const QList<QCKPersonPtr> &persons)
{
    qsizetype size = 0;
    for (const QCKPersonPtr &p : persons)
        size += p->flatStringRepresentation().toUtf8().size();
    return size;
}

// The persons whose own text the search matches, one by one.
QList<QCKPersonPtr> matchingOneByOne(const QList<QCKPersonPtr> &persons, const QString &text)
{
    const ContactSearch search(text);
    QList<QCKPersonPtr> found;
    for (const QCKPersonPtr &p : persons) {
        if (search.matches(p->flatStringRepresentation()))
            found.append(p);
    }
    return found;
}

QList<QCKPersonPtr> matchingTogether(ContactSearchTexts &texts, const QList<QCKPersonPtr> &persons, const QString &text)
{
    ContactSearchTexts::Walk walk;
    walk.candidates = persons;
    return texts.advance(walk, ContactSearch(text), [] { return true; }) ? ContactSearchTexts::found(walk)
                                                                        : QList<QCKPersonPtr>{};
}

// The same, the walk stopped at each of its questions and taken up again.
QList<QCKPersonPtr> matchingInSlices(ContactSearchTexts &texts, const QList<QCKPersonPtr> &persons, const QString &text)
{
    const ContactSearch search(text);
    ContactSearchTexts::Walk walk;
    walk.candidates = persons;
    while (!texts.advance(walk, search, [] { return false; })) {
    }
    return ContactSearchTexts::found(walk);
}

} // namespace

class tst_ContactSearch : public QObject
{
    Q_OBJECT

private slots:
    void search_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("flat");
        QTest::addColumn<bool>("found");
        const QString helene = QStringLiteral("Hélène Dupré hd@example.org");
        const QString john = QStringLiteral("John Smith Initech");
        QTest::newRow("plain accents") << "helene" << helene << true;
        QTest::newRow("capitals") << "HELENE" << helene << true;
        QTest::newRow("accent typed") << "DUPRÉ" << helene << true;
        QTest::newRow("other accent of the letter") << "hèlêne" << helene << true;
        QTest::newRow("word order") << "smi jo" << john << true;
        QTest::newRow("every word needed") << "smi ann" << john << false;
        QTest::newRow("two blanks") << "jo  smi" << john << true;
        QTest::newRow("blanks at the ends") << "  jo smi  " << john << true;
        QTest::newRow("invalid word dropped") << "( smith" << john << true;
        QTest::newRow("invalid word alone") << "(" << john << true;
        QTest::newRow("blanks only") << "   " << john << true;
        QTest::newRow("empty") << "" << john << true;
        QTest::newRow("a dot is any character") << "j.hn" << john << true;
        QTest::newRow("not there") << "zeta" << john << false;
    }
    void search()
    {
        QFETCH(QString, text);
        QFETCH(QString, flat);
        QFETCH(bool, found);
        QCOMPARE(ContactSearch(text).matches(flat), found);
    }

    // The texts kept together are searched as UTF-8: every word means the same there.
    void utf8AsUtf16_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("flat");
        const QString helene = QStringLiteral("Hélène Dupré hd@example.org");
        const QString far = QStringLiteral("Zoë 😀 Łódź 北京 ﬀ straße");
        const QStringList words = {QStringLiteral("helene"), QStringLiteral("DUPRÉ"), QStringLiteral("h.l"),
                                   QStringLiteral("^h"), QStringLiteral("org$"), QStringLiteral("(?<=é)l"),
                                   QStringLiteral("\\w+@"), QStringLiteral("Zo."), QStringLiteral("😀"),
                                   QStringLiteral(". ł"), QStringLiteral("^.{4} "), QStringLiteral("\\x{1F600}"),
                                   QStringLiteral("北."), QStringLiteral("STRASSE"), QStringLiteral("FF"),
                                   QStringLiteral("h\\Cl"), QStringLiteral("é\\C"), QStringLiteral("(a|aa)*c"),
                                   QStringLiteral("[^a-z]{3}"), QStringLiteral("\\bd")};
        for (const QString &word : words) {
            QTest::addRow("%s in Hélène", qPrintable(word)) << word << helene;
            QTest::addRow("%s in far letters", qPrintable(word)) << word << far;
        }
        QTest::newRow("runaway") << "(a|aa)*c" << QString(60, u'a') + QStringLiteral(" c");
    }
    void utf8AsUtf16()
    {
        QFETCH(QString, text);
        QFETCH(QString, flat);
        const ContactSearch search(text);
        QCOMPARE(search.matchesUtf8(flat.toUtf8()), search.matches(flat));
    }

    void textsKeptTogetherMatchAsEachPersons()
    {
        QList<QCKPersonPtr> persons = {person(QStringLiteral("Hélène"), QStringLiteral("Dupré"), QStringLiteral("hd@example.org")),
                                       person(QStringLiteral("John"), QStringLiteral("Smith")),
                                       person(QStringLiteral("Marc"), QStringLiteral("Paris"), QStringLiteral("marc@paris.fr")),
                                       person(QStringLiteral("Anne"), QStringLiteral("Marchand"))};
        // A name that is no valid UTF-16 (a lone surrogate) matches no word, as on its own.
        persons.append(person(QString(QChar(0xD800)) + QStringLiteral("marc"), QStringLiteral("Lone")));
        ContactSearchTexts texts;
        for (const QString &text : {QStringLiteral("marc"), QStringLiteral("helene"), QStringLiteral("m par"),
                                    QStringLiteral("zzz"), QStringLiteral("   "), QStringLiteral("smi\\C"),
                                    QStringLiteral("^john$"), QStringLiteral("n s")}) {
            QCOMPARE(matchingTogether(texts, persons, text), matchingOneByOne(persons, text));
            // Candidates in another order keep it.
            const QList<QCKPersonPtr> reversed(persons.crbegin(), persons.crend());
            QCOMPARE(matchingTogether(texts, reversed, text), matchingOneByOne(reversed, text));
        }
        QCOMPARE(texts.textCount(), persons.size());
    }

    void aChangedPersonIsSearchedByItsNewText()
    {
        const QList<QCKPersonPtr> persons = {person(QStringLiteral("Ann"), QStringLiteral("Lee")),
                                             person(QStringLiteral("Bob"), QStringLiteral("Stone"))};
        ContactSearchTexts texts;
        QCOMPARE(matchingTogether(texts, persons, QStringLiteral("lee")), QList<QCKPersonPtr>{persons.at(0)});
        persons.at(1)->setValueForProperty(QStringLiteral("Leeds"), kABLastNameProperty);
        persons.at(0)->setValueForProperty(QStringLiteral("Hill"), kABLastNameProperty);
        QCOMPARE(matchingTogether(texts, persons, QStringLiteral("lee")), QList<QCKPersonPtr>{persons.at(1)});
        // Asked for its text meanwhile, the person answers the same.
        QCOMPARE(persons.at(1)->flatStringRepresentation(), QStringLiteral("Bob Leeds"));
        QCOMPARE(matchingTogether(texts, persons, QStringLiteral("bob")), QList<QCKPersonPtr>{persons.at(1)});
        QCOMPARE(texts.textCount(), 2);
    }

    void textsMadeInTheBackground()
    {
        QList<QCKPersonPtr> persons;
        for (int i = 0; i < 3000; ++i)
            persons.append(person(QStringLiteral("First%1").arg(i), QStringLiteral("Last%1").arg(i % 7)));
        ContactSearchTexts texts;
        const int handedBack = MemoryRelease::handedBackCount();
        texts.prepareInBackground(persons);
        texts.waitForPreparation();
        QCOMPARE(texts.textCount(), persons.size());
        // The memory freed while making them goes back to the system once they are all made.
        QTRY_COMPARE(MemoryRelease::handedBackCount(), handedBack + 1);
        QCOMPARE(matchingTogether(texts, persons, QStringLiteral("last3 first1")),
                 matchingOneByOne(persons, QStringLiteral("last3 first1")));
        // Stopped before the end, the rest is made at the search.
        const QCKPersonPtr late = person(QStringLiteral("Late"), QStringLiteral("Comer"));
        texts.prepareInBackground(QList<QCKPersonPtr>{late} + persons);
        texts.stopPreparation();
        QCOMPARE(matchingTogether(texts, persons + QList<QCKPersonPtr>{late}, QStringLiteral("comer")),
                 QList<QCKPersonPtr>{late});
        QCOMPARE(texts.textCount(), persons.size() + 1);
        // Texts of persons gone are dropped once they outnumber those asked for.
        const QList<QCKPersonPtr> few = persons.mid(0, 10);
        texts.prepareInBackground(few);
        texts.waitForPreparation();
        QCOMPARE(texts.textCount(), few.size());
    }

    // A walk stopped by its question goes on later from where it stopped, with the texts as they
    // are then: a person changed meanwhile is read anew, a person read before keeps its answer.
    void aStoppedWalkGoesOnWhereItStopped()
    {
        QList<QCKPersonPtr> persons;
        for (int i = 0; i < 2500; ++i)
            persons.append(person(QStringLiteral("P%1").arg(i), QStringLiteral("Q")));
        ContactSearchTexts texts;
        const ContactSearch search(QStringLiteral("p1"));
        ContactSearchTexts::Walk walk;
        walk.candidates = persons;
        int asked = 0;
        // Stopped while learning where the texts lie, then while reading them.
        QVERIFY(!texts.advance(walk, search, [&] { return ++asked < 2; }));
        QCOMPARE(asked, 2);
        QCOMPARE(walk.placed, 2048);
        persons.at(2100)->setValueForProperty(QStringLiteral("P1x"), kABFirstNameProperty); // not yet placed
        persons.at(10)->setValueForProperty(QStringLiteral("R"), kABFirstNameProperty);    // placed, not read
        QVERIFY(!texts.advance(walk, search, [] { return false; }));
        QCOMPARE(walk.next, 1024);
        persons.at(11)->setValueForProperty(QStringLiteral("R"), kABFirstNameProperty);   // read already
        persons.at(2000)->setValueForProperty(QStringLiteral("P1y"), kABFirstNameProperty); // not read yet
        QVERIFY(texts.advance(walk, search, [] { return true; }));
        QList<QCKPersonPtr> expected = matchingOneByOne(persons, QStringLiteral("p1"));
        expected.insert(1, persons.at(11)); // found before it changed
        QCOMPARE(ContactSearchTexts::found(walk), expected);
    }

    // Full blocks of texts, and the last one once all are made, are held packed: a search reads
    // them as they were made, also after edits (the texts made again, then the blocks compacted),
    // a person added or left out, a text longer than a block.
    void packedTexts_data()
    {
        QTest::addColumn<QString>("change");
        for (const char *change : {"none", "one edited", "every one edited", "added", "left out"})
            QTest::newRow(change) << QString::fromLatin1(change);
    }
    void packedTexts()
    {
        QFETCH(QString, change);
        const QStringList lasts = {QStringLiteral("Élodie"), QStringLiteral("Zoë"), QStringLiteral("Müller"),
                                   QStringLiteral("Smith")};
        QList<QCKPersonPtr> persons;
        qsizetype unpackedBytes = 0;
        for (int i = 0; i < 2400; ++i) {
            const QCKPersonPtr p = person(QStringLiteral("P%1").arg(i), lasts.at(i % lasts.size()));
            QString note = QStringLiteral("note %1 ").arg(i);
            while (note.size() < 900)
                note += QStringLiteral("Straße %1 北京 😀 ").arg(i);
            p->setValueForProperty(note + QStringLiteral(" fin"), kABNoteProperty);
            persons.append(p);
        }
        for (const QCKPersonPtr &p : std::as_const(persons))
            unpackedBytes += p->flatStringRepresentation().toUtf8().size();
        // A text longer than a block.
        persons.insert(1000, person(QStringLiteral("Long"), QString(3 << 20, u'é')));
        ContactSearchTexts texts;
        texts.prepareInBackground(persons);
        texts.waitForPreparation();
        QVERIFY2(texts.byteSize() < unpackedBytes / 3, qPrintable(QString::number(texts.byteSize())));
        if (change == u"one edited") {
            persons.at(3)->setValueForProperty(QStringLiteral("Edited"), kABLastNameProperty);
        } else if (change == u"every one edited") {
            for (int i = 0; i < persons.size(); ++i)
                persons.at(i)->setValueForProperty(QStringLiteral("Edited %1").arg(i), kABLastNameProperty);
            // Made again, then compacted at the next search.
            QCOMPARE(matchingTogether(texts, persons, QStringLiteral("edited")),
                     matchingOneByOne(persons, QStringLiteral("edited")));
        } else if (change == u"added") {
            persons.insert(5, person(QStringLiteral("Added"), QStringLiteral("Zoë")));
        } else if (change == u"left out") {
            persons.removeAt(3);
            persons.removeAt(1000);
        }
        for (const QString &text : {QStringLiteral("note 17 "), QStringLiteral("ÉLODIE p3"), QStringLiteral("zoë"),
                                    QStringLiteral("straße 2399"), QStringLiteral("^p0 "), QStringLiteral("fin$"),
                                    QStringLiteral("北京 😀 p12"), QStringLiteral("edited"), QStringLiteral("added"),
                                    QStringLiteral("long"), QStringLiteral("p23 muller")}) {
            const QList<QCKPersonPtr> expected = matchingOneByOne(persons, text);
            QCOMPARE(matchingTogether(texts, persons, text), expected);
            QCOMPARE(matchingInSlices(texts, persons, text), expected);
        }
    }

    // Texts made again while a walk is stopped: the texts are compacted as it goes on, and those
    // it has still to read lie elsewhere. It answers as a walk of its own would, and unpacks each
    // block it reads once, not a block per person.
    void aWalkGoesOnAfterACompaction()
    {
        QList<QCKPersonPtr> persons;
        for (int i = 0; i < 2400; ++i)
            persons.append(longPerson((i % 2 ? QStringLiteral("Odd%1") : QStringLiteral("Even%1")).arg(i), i));
        QList<QCKPersonPtr> others;
        for (int i = 0; i < 3600; ++i)
            others.append(longPerson(QStringLiteral("O%1").arg(i), i));
        ContactSearchTexts texts;
        texts.prepareInBackground(persons + others);
        texts.waitForPreparation();
        qsizetype madeBytes = utf8Size(persons) + utf8Size(others);

        // Every other one, from the start of the text: one read in the wrong place answers wrong.
        const ContactSearch search(QStringLiteral("^even"));
        ContactSearchTexts::Walk walk;
        walk.candidates = persons;
        int asked = 0;
        QVERIFY(!texts.advance(walk, search, [&] { return ++asked < 3; })); // placed, then some read
        QCOMPARE(walk.next, 1024);
        // Some it has read already are searched again elsewhere (a name the search does not look
        // at edited): their texts are made again, so that those after them move in the compaction.
        const QList<QCKPersonPtr> first = persons.mid(0, 5);
        for (const QCKPersonPtr &p : first)
            p->setValueForProperty(QStringLiteral("Smyth"), kABLastNameProperty);
        QCOMPARE(matchingTogether(texts, first, QStringLiteral("smyth")), first);
        madeBytes += utf8Size(first);
        for (int round = 0; round < 2; ++round) {
            for (int i = 0; i < others.size(); ++i)
                others.at(i)->setValueForProperty(QStringLiteral("Edited%1 %2").arg(round).arg(i), kABLastNameProperty);
            QCOMPARE(matchingTogether(texts, others, QStringLiteral("edited%1").arg(round)), others);
            madeBytes += utf8Size(others);
        }
        const qsizetype beforeCompaction = texts.byteSize();
        const int unpackedBefore = unpackings.load();
        QVERIFY(texts.advance(walk, search, [] { return true; }));
        QVERIFY2(texts.byteSize() < beforeCompaction, "the texts were not compacted");
        QCOMPARE(ContactSearchTexts::found(walk), matchingOneByOne(persons, QStringLiteral("^even")));
        // The blocks of the texts as they were, once each for the compaction, and as they are
        // now, once each for the walk: fewer than the persons it read.
        const qsizetype blocks = madeBytes / (200 * 1024) + 2;
        const int unpacked = unpackings.load() - unpackedBefore;
        QVERIFY2(unpacked > 0, "the unpackings were not counted");
        QVERIFY2(unpacked <= 2 * blocks, qPrintable(QStringLiteral("%1 unpackings, %2 blocks").arg(unpacked).arg(blocks)));
    }

    void foldingAndBlanks()
    {
        QCOMPARE(ContactSearch::foldAccents(QStringLiteral("É")), QStringLiteral("[eéèêë]"));
        QCOMPARE(ContactSearch::foldAccents(QStringLiteral("Ñx")), QStringLiteral("[nñ]x"));
        QCOMPARE(ContactSearch::normalizeBlanks(QStringLiteral(" a   b  c ")), QStringLiteral("a b c"));
        QCOMPARE(ContactSearch::normalizeBlanks(QStringLiteral("a    b")), QStringLiteral("a b"));
        // A run of five leaves an empty word, which matches everything.
        QCOMPARE(ContactSearch::normalizeBlanks(QStringLiteral("a     b")), QStringLiteral("a  b"));
        QVERIFY(ContactSearch(QStringLiteral("zz     qq")).matches(QStringLiteral("zz qq")));
        QCOMPARE(ContactSearch(QStringLiteral("( smith")).wordCount(), 1);
    }

    void aRunawayWordCountsAsNotFound()
    {
        // From the start of the run of a's the alternation tries every way to split it before it
        // would reach the "c": the step limit ends the word for this text, which then counts as
        // not matching, instead of holding the window for hours.
        const QString text = QString(60, u'a') + QStringLiteral(" Smith c");
        QVERIFY(!ContactSearch(QStringLiteral("(a|aa)*c")).matches(text));
        QVERIFY(!ContactSearch(QStringLiteral("smith (a|aa)*c")).matches(text));
        // The same word on a short text, and a plain word on the long one, still match.
        QVERIFY(ContactSearch(QStringLiteral("(a|aa)*c")).matches(QStringLiteral("aaac")));
        QVERIFY(ContactSearch(QStringLiteral("smith")).matches(text));
    }

    void typingOn_data()
    {
        QTest::addColumn<QString>("previous");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("extends");
        QTest::newRow("typed on") << "s" << "sm" << true;
        QTest::newRow("case") << "S" << "sm" << true;
        QTest::newRow("same") << "sm" << "sm" << true;
        QTest::newRow("deleted back") << "sm" << "s" << false;
        QTest::newRow("changed") << "sm" << "sa" << false;
        QTest::newRow("no previous") << "" << "sm" << true;
        QTest::newRow("wildcard in previous") << "s?i" << "smit" << true;
        QTest::newRow("brackets are plain") << "[a" << "[ab" << true;
    }
    void typingOn()
    {
        QFETCH(QString, previous);
        QFETCH(QString, text);
        QFETCH(bool, extends);
        QCOMPARE(ContactSearch::extendsPreviousSearch(text, previous), extends);
    }

    void statusTexts_data()
    {
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("shown");
        QTest::addColumn<bool>("searchOn");
        QTest::addColumn<QString>("text");
        QTest::newRow("none, no search") << 0 << 9 << false << "";
        QTest::newRow("none, search") << 0 << 5 << true << "5 contact(s) found";
        QTest::newRow("one, no search") << 1 << 9 << false << "1 contact selected";
        QTest::newRow("one, search") << 1 << 5 << true << "5 contact(s) found - 1 contact selected";
        QTest::newRow("two, no search") << 2 << 9 << false << "2 contacts selected";
        QTest::newRow("two, search") << 2 << 5 << true << "5 contact(s) found - 2 contacts selected";
    }
    void statusTexts()
    {
        QFETCH(int, selected);
        QFETCH(int, shown);
        QFETCH(bool, searchOn);
        QFETCH(QString, text);
        QCOMPARE(ContactStatusText::forSelection(selected, shown, searchOn), text);
    }
};

CW_TEST_MAIN(tst_ContactSearch)
#include "tst_ContactSearch.moc"
