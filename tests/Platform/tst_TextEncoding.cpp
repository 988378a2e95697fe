/*
 * Checks the conversion of bytes to text and back for a fixed set of encodings, and decoding by a
 * character set's name. Each conversion gives either a value or an error text, and the tests
 * compare the exact wording, with the offending byte or character and its offset. Tables of rows
 * feed the slots of the same name, successes and failures mostly in separate tables. Successful
 * encodings are also decoded again, so the two directions have to agree.
 */
#include "Platform/TextEncoding.h"
#include "TestMain.h"

// Qt Test keeps table cells as meta-type values, so the enumeration must be declared before it can
// be a column.
Q_DECLARE_METATYPE(TextEncoding::Encoding)

class TestTextEncoding : public QObject
{
    Q_OBJECT

private slots:
    void decode_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<TextEncoding::Encoding>("encoding");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Mac OS Roman") << QByteArray("caf\x8E \xDB 5 \xA5") << TextEncoding::MacOSRoman << QString::fromUtf8("café € 5 •");
        QTest::newRow("Windows-1252") << QByteArray("\x80 \x9C\x93x\x94") << TextEncoding::WindowsLatin1 << QString::fromUtf8("€ œ“x”");
        // In ISO Latin-1 the byte 0x80 is the control character U+0080, whereas the Windows-1252
        // row above reads the same byte as the euro sign.
        QTest::newRow("ISO Latin-1") << QByteArray("caf\xE9 \x80") << TextEncoding::ISOLatin1 << QString::fromUtf8("café \u0080");
        QTest::newRow("UTF-8") << QByteArray("caf\xC3\xA9 \xF0\x9F\x98\x80") << TextEncoding::UTF8 << QString::fromUtf8("café 😀");
        QTest::newRow("UTF-8, mark dropped") << QByteArray("\xEF\xBB\xBFok") << TextEncoding::UTF8 << "ok";
        // One mark at the start is taken as a signature; a second one is text and stays as U+FEFF.
        QTest::newRow("UTF-8, a second mark kept") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBFok") << TextEncoding::UTF8 << QStringLiteral("\uFEFFok");
        // The length is given because the literal holds zero bytes; without it the array would end
        // at the first of them. The same goes for the other UTF-16 rows.
        QTest::newRow("UTF-16, little-endian mark") << QByteArray("\xFF\xFEo\0k\0", 6) << TextEncoding::UTF16 << "ok";
        QTest::newRow("UTF-16, big-endian mark") << QByteArray("\xFE\xFF\0o\0k", 6) << TextEncoding::UTF16 << "ok";
        QTest::newRow("UTF-16 without mark is big-endian") << QByteArray("\0o\0k", 4) << TextEncoding::UTF16 << "ok";
        // The "=" is the byte 0x3D, so the units read low byte first are D83D and DE00, the
        // surrogate pair for U+1F600.
        QTest::newRow("UTF-16 little-endian") << QByteArray("=\xD8\0\xDE", 4) << TextEncoding::UTF16LittleEndian << QString::fromUtf8("😀");
        QTest::newRow("UTF-16 big-endian, mark dropped") << QByteArray("\xFE\xFF\0\xE9", 4) << TextEncoding::UTF16BigEndian << QString::fromUtf8("é");
        // Empty input is a success with empty text, not an error.
        QTest::newRow("empty") << QByteArray() << TextEncoding::MacOSRoman << "";
    }

    void decode()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(TextEncoding::Encoding, encoding);
        QFETCH(QString, expected);
        const Expected<QString> text = TextEncoding::decode(bytes, encoding);
        QVERIFY2(text.ok(), qPrintable(text.error()));
        QCOMPARE(text.value(), expected);
    }

    // Character sets named by the data itself.
    void decodeCharset_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("charset");
        QTest::addColumn<QString>("expected"); // or the error
        QTest::addColumn<bool>("ok");
        QTest::newRow("ISO-8859-2") << QByteArray("Krak\xF3w, ma\xB3opolskie") << "iso-8859-2" << QString::fromUtf8("Kraków, małopolskie") << true;
        QTest::newRow("Shift_JIS") << QByteArray("\x93\xfa\x96\x7b") << "Shift_JIS" << QString::fromUtf8("日本") << true;
        QTest::newRow("UTF-8 by name") << QByteArray("caf\xC3\xA9") << "utf-8" << QString::fromUtf8("café") << true;
        // With false in the last column, the third one holds the error text instead of the decoded
        // text.
        QTest::newRow("bad bytes") << QByteArray("ab\xFF") << "UTF-8" << "byte 0xff at offset 2 is not valid UTF-8" << false;
        QTest::newRow("unknown set") << QByteArray("x") << "X-NO-SUCH-SET" << "the character set X-NO-SUCH-SET is not known here" << false;
        // The name carries a conversion option in the style of iconv. It is refused as a name,
        // with another message than a well-formed name that is merely unknown.
        QTest::newRow("suffix refused") << QByteArray("x") << "UTF-8//TRANSLIT"
                                        << "\"UTF-8//TRANSLIT\" is not the name of a character set" << false;
        QTest::newRow("empty name") << QByteArray("x") << "" << "\"\" is not the name of a character set" << false;
    }

    void decodeCharset()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, charset);
        QFETCH(QString, expected);
        QFETCH(bool, ok);
        const Expected<QString> text = TextEncoding::decodeCharset(bytes, charset);
        // The outcome is compared first because the next line picks the value or the error by the
        // expected outcome; a mismatch ends the test here.
        QCOMPARE(text.ok(), ok);
        QCOMPARE(ok ? text.value() : text.error(), expected);
    }

    void badBytesAreAnError_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<TextEncoding::Encoding>("encoding");
        QTest::addColumn<QString>("error");
        QTest::newRow("byte Windows-1252 lacks") << QByteArray("ab\x81") << TextEncoding::WindowsLatin1
                                                 << "byte 0x81 at offset 2 is not valid Windows-1252";
        // The offset counts from the first byte of the input, dropped mark included: three bytes
        // of mark and two of "ok" make 5.
        QTest::newRow("invalid UTF-8") << QByteArray("\xEF\xBB\xBFok\xFF") << TextEncoding::UTF8 << "byte 0xff at offset 5 is not valid UTF-8";
        // ED A0 80 would spell U+D800, a surrogate, which UTF-8 may not carry. The error points at
        // the lead byte of the sequence, not at the byte that makes it wrong.
        QTest::newRow("UTF-8 surrogate") << QByteArray("ok\xED\xA0\x80") << TextEncoding::UTF8 << "byte 0xed at offset 2 is not valid UTF-8";
        // C0 AF would be a two-byte spelling of "/", which has a one-byte form; such longer
        // spellings are invalid.
        QTest::newRow("UTF-8 overlong") << QByteArray("ok\xC0\xAF") << TextEncoding::UTF8 << "byte 0xc0 at offset 2 is not valid UTF-8";
        // F4 90 80 80 would be U+110000, the first value past the end of Unicode.
        QTest::newRow("UTF-8 past U+10FFFF") << QByteArray("ok\xF4\x90\x80\x80") << TextEncoding::UTF8 << "byte 0xf4 at offset 2 is not valid UTF-8";
        // C3 opens a two-byte character whose second byte never comes. Input that stops too early
        // gets its own message, without byte or offset.
        QTest::newRow("UTF-8 cut short") << QByteArray("caf\xC3") << TextEncoding::UTF8 << "UTF-8 text ends in the middle of a character";
        QTest::newRow("odd UTF-16") << QByteArray("\0o\0", 3) << TextEncoding::UTF16 << "UTF-16 text ends in the middle of a character";
        // 00 61 is "a"; DC00 is the second half of a surrogate pair with no first half before it.
        // The error names the first byte of that unit, at offset 2.
        QTest::newRow("lone surrogate") << QByteArray("\0a\xDC\0", 4) << TextEncoding::UTF16BigEndian
                                        << "byte 0xdc at offset 2 is not valid UTF-16 big-endian";
    }

    void badBytesAreAnError()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(TextEncoding::Encoding, encoding);
        QFETCH(QString, error);
        const Expected<QString> text = TextEncoding::decode(bytes, encoding);
        QVERIFY(!text.ok());
        QCOMPARE(text.error(), error);
    }

    void encode_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<TextEncoding::Encoding>("encoding");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("Mac OS Roman") << QString::fromUtf8("café €") << TextEncoding::MacOSRoman << QByteArray("caf\x8E \xDB");
        QTest::newRow("Windows-1252") << QString::fromUtf8("œ€") << TextEncoding::WindowsLatin1 << QByteArray("\x9C\x80");
        QTest::newRow("ISO Latin-1") << QString::fromUtf8("café") << TextEncoding::ISOLatin1 << QByteArray("caf\xE9");
        QTest::newRow("UTF-8 has no mark") << QString::fromUtf8("é") << TextEncoding::UTF8 << QByteArray("\xC3\xA9");
        // This form is written little-endian, yet the decoder takes unmarked UTF-16 as big-endian.
        // The mark is therefore what lets these bytes be read back correctly.
        QTest::newRow("UTF-16 has a mark") << QStringLiteral("ok") << TextEncoding::UTF16 << QByteArray("\xFF\xFEo\0k\0", 6);
        // An encoding that names its byte order gets no mark: only D83D DE00, high byte first.
        QTest::newRow("UTF-16 big-endian") << QString::fromUtf8("😀") << TextEncoding::UTF16BigEndian << QByteArray("\xD8=\xDE\0", 4);
    }

    void encode()
    {
        QFETCH(QString, text);
        QFETCH(TextEncoding::Encoding, encoding);
        QFETCH(QByteArray, expected);
        const Expected<QByteArray> bytes = TextEncoding::encode(text, encoding);
        QVERIFY2(bytes.ok(), qPrintable(bytes.error()));
        QCOMPARE(bytes.value(), expected);
        // Reading the bytes back also shows that a mark added by the encoder does not turn up in
        // the text.
        QCOMPARE(TextEncoding::decode(bytes.value(), encoding).value(), text);
    }

    void characterThatDoesNotFitIsAnError_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<TextEncoding::Encoding>("encoding");
        QTest::addColumn<QString>("error");
        // Positions count from 0, so after "5" and a space the euro sign is at 2.
        QTest::newRow("euro in Latin-1") << QString::fromUtf8("5 €") << TextEncoding::ISOLatin1
                                         << QString::fromUtf8("the character \"€\" (U+20AC) at position 2 cannot be written in ISO Latin-1");
        // The emoji is two units in a QString, but the error shows it as one character with its
        // full code point.
        QTest::newRow("emoji in Mac OS Roman") << QString::fromUtf8("a😀") << TextEncoding::MacOSRoman
                                               << QString::fromUtf8("the character \"😀\" (U+1F600) at position 1 cannot be written in Mac OS Roman");
        QTest::newRow("Welsh w in Windows-1252") << QString::fromUtf8("ŵ") << TextEncoding::WindowsLatin1
                                                 << QString::fromUtf8("the character \"ŵ\" (U+0175) at position 0 cannot be written in Windows-1252");
        // Half a surrogate pair is no character and has no UTF-8 form, so the expected message is
        // put together from a QChar instead of being decoded from a literal.
        QTest::newRow("lone surrogate in UTF-8") << QString(QChar(0xD800)) << TextEncoding::UTF8
                                                 << QString("the character \"") + QChar(0xD800) + "\" (U+D800) at position 0 cannot be written in UTF-8";
    }

    void characterThatDoesNotFitIsAnError()
    {
        QFETCH(QString, text);
        QFETCH(TextEncoding::Encoding, encoding);
        QFETCH(QString, error);
        const Expected<QByteArray> bytes = TextEncoding::encode(text, encoding);
        QVERIFY(!bytes.ok());
        QCOMPARE(bytes.error(), error);
    }

    void longTextRoundTrip()
    {
        QString text;
        // Each repeat is 2 + 1 + 3 bytes in UTF-8, 120,000 in all. Characters therefore straddle
        // many offsets at which a converter working in blocks might stop: 4096, for one, falls
        // inside a euro sign.
        for (int i = 0; i < 20000; ++i)
            text += QString::fromUtf8("éa€");
        // ISO Latin-1 cannot join this list, since it has no euro sign and the encoding would
        // fail.
        for (TextEncoding::Encoding e : {TextEncoding::MacOSRoman, TextEncoding::WindowsLatin1, TextEncoding::UTF8, TextEncoding::UTF16}) {
            const Expected<QByteArray> bytes = TextEncoding::encode(text, e);
            QVERIFY(bytes.ok());
            QCOMPARE(TextEncoding::decode(bytes.value(), e).value(), text);
        }
    }

    void byteOrderMarks()
    {
        QCOMPARE(TextEncoding::encodingFromByteOrderMark("\xEF\xBB\xBFx"), TextEncoding::UTF8);
        // A UTF-16 mark yields the encoding with that byte order, not the general UTF16 one.
        QCOMPARE(TextEncoding::encodingFromByteOrderMark("\xFE\xFF"), TextEncoding::UTF16BigEndian);
        QCOMPARE(TextEncoding::encodingFromByteOrderMark("\xFF\xFEx\0"), TextEncoding::UTF16LittleEndian);
        QVERIFY(!TextEncoding::encodingFromByteOrderMark("BEGIN:VCALENDAR"));
        // Two of the three bytes of the UTF-8 mark do not count as a mark.
        QVERIFY(!TextEncoding::encodingFromByteOrderMark("\xEF\xBB"));
        QVERIFY(!TextEncoding::encodingFromByteOrderMark(QByteArray()));
    }
};

CW_TEST_MAIN(TestTextEncoding)
#include "tst_TextEncoding.moc"
