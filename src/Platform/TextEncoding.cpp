/*
 * Converts between bytes and QString, with UTF-16LE as the form in the middle. Reading hands the
 * bytes to convert(), which runs iconv, and decoded() turns the outcome into a QString or an error
 * text; UTF-8 goes through Qt's decoder first. Writing lays the QString out as UTF-16LE bytes and
 * has convert() turn them into the target encoding. Byte-order marks are taken off and put on
 * here, outside iconv. Each conversion opens and closes its own iconv descriptor, and nothing is
 * kept between calls.
 */
#include "Platform/TextEncoding.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QtEndian>

#include <cerrno>
#include <variant>
#include <iconv.h>

namespace {

// UTF16 shares the big-endian name because that is how it is read without a mark; decode() and
// encode() switch to UTF16LittleEndian before they ask when that order is wanted. Naming the byte
// order keeps iconv from writing a mark of its own.
const char *iconvName(TextEncoding::Encoding encoding)
{
    switch (encoding) {
    case TextEncoding::MacOSRoman:
        return "MACINTOSH";
    case TextEncoding::WindowsLatin1:
        return "CP1252";
    case TextEncoding::ISOLatin1:
        return "ISO-8859-1";
    case TextEncoding::UTF8:
        return "UTF-8";
    case TextEncoding::UTF16:
    case TextEncoding::UTF16BigEndian:
        return "UTF-16BE";
    case TextEncoding::UTF16LittleEndian:
        return "UTF-16LE";
    }
    return "";
}

const QByteArray Utf8Mark("\xEF\xBB\xBF");
const QByteArray BigEndianMark("\xFE\xFF");
const QByteArray LittleEndianMark("\xFF\xFE");

struct Failure
{
    qsizetype offset = -1; // where the input stopped, in bytes; -1 when iconv cannot convert at all
    // The errno of the failed call: EINVAL for a character cut off by the end of the input, EILSEQ
    // for an invalid one.
    int error = 0;
};

// One whole conversion: the output, or where and why the input stopped it.
std::variant<QByteArray, Failure> convert(const QByteArray &input, const char *from, const char *to)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1))
        return Failure{-1, errno};
    QByteArray output;
    // Emptied into `output` on each round, so its size does not limit the text. 10000 Latin-1
    // characters become 20000 bytes: four rounds fill the buffer and end with E2BIG, the fifth
    // writes the remaining 3616, and one more call flushes.
    char buffer[4096];
    char *in = const_cast<char *>(input.constData());
    size_t inLeft = size_t(input.size());
    bool flushing = false;
    std::variant<QByteArray, Failure> result;
    for (;;) {
        char *out = buffer;
        size_t outLeft = sizeof buffer;
        // After the input, one more call writes out any pending shift state.
        const size_t done = flushing ? iconv(cd, nullptr, nullptr, &out, &outLeft) : iconv(cd, &in, &inLeft, &out, &outLeft);
        // Saved before append(), which may allocate memory and change errno.
        const int error = errno;
        // Done before the result is looked at: a call that ends with E2BIG has still written
        // output.
        output.append(buffer, out - buffer);
        if (done != size_t(-1)) {
            if (flushing) {
                result = output;
                break;
            }
            flushing = true;
        } else if (error != E2BIG) {
            // iconv leaves `in` at the start of the sequence it could not convert, so the distance
            // from the beginning is the offset of the fault.
            result = Failure{qsizetype(in - input.constData()), error};
            break;
        }
    }
    iconv_close(cd);
    return result;
}

// The text of a conversion to UTF-16LE, or the reason: `skipped` bytes of `bytes` (a mark) were
// not handed to iconv; `unknown` is the reason when iconv cannot convert at all.
Expected<QString> decoded(const QByteArray &bytes, qsizetype skipped, const std::variant<QByteArray, Failure> &converted,
                          const QString &encodingName, const QString &unknown)
{
    if (const Failure *f = std::get_if<Failure>(&converted)) {
        if (f->offset < 0)
            return Expected<QString>::failure(unknown);
        // Counted from the start of the caller's bytes, mark included. For EF BB BF 41 FF read as
        // UTF-8, iconv stops at offset 1 of what it was given; with the 3 skipped bytes the
        // message names offset 4.
        const qsizetype at = f->offset + skipped;
        if (f->error == EINVAL)
            return Expected<QString>::failure(QStringLiteral("%1 text ends in the middle of a character").arg(encodingName));
        return Expected<QString>::failure(QStringLiteral("byte 0x%1 at offset %2 is not valid %3")
                                              .arg(quint8(bytes.at(at)), 2, 16, QLatin1Char('0'))
                                              .arg(at)
                                              .arg(encodingName));
    }
    const QByteArray &units = std::get<QByteArray>(converted);
    QString text(units.size() / 2, Qt::Uninitialized);
    // Brings the units into the byte order of the machine, which is what QString holds.
    qFromLittleEndian<char16_t>(units.constData(), text.size(), text.data());
    return text;
}

} // namespace

Expected<QString> TextEncoding::decode(const QByteArray &bytes, Encoding encoding)
{
    QByteArray input = bytes;
    // From here on the text counts as little-endian, for iconv, for the mark to remove and for the
    // name in an error. Without this mark UTF16 stays as it is and is read as big-endian.
    if (encoding == UTF16 && input.startsWith(LittleEndianMark))
        encoding = UTF16LittleEndian;
    const bool unicode = encoding == UTF8 || encoding == UTF16 || encoding == UTF16BigEndian || encoding == UTF16LittleEndian;
    if (unicode) {
        const QByteArray &mark = encoding == UTF8 ? Utf8Mark : encoding == UTF16LittleEndian ? LittleEndianMark : BigEndianMark;
        // Removes one mark at most, and just the one that fits the encoding.
        if (input.startsWith(mark))
            input.remove(0, mark.size());
    }
    if (encoding == UTF8) {
        // Qt's decoder at once; iconv names the fault of bytes it refuses. A second mark stays.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        QString text = decoder.decode(input);
        if (!decoder.hasError())
            return text;
    }
    // The difference in size is the length of the removed mark, or 0; decoded() needs the original
    // bytes and this length to name the faulty byte.
    return decoded(bytes, bytes.size() - input.size(), convert(input, iconvName(encoding), "UTF-16LE"), name(encoding),
                   QStringLiteral("%1 text cannot be read here").arg(name(encoding)));
}

Expected<QString> TextEncoding::decodeCharset(const QByteArray &bytes, const QString &charset)
{
    // Only letters, digits and . _ : + - (iconv's own names): no "//TRANSLIT" or other suffix.
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._:+-]{0,39}$"));
    if (!plainName.match(charset).hasMatch())
        return Expected<QString>::failure(QStringLiteral("\"%1\" is not the name of a character set").arg(charset.left(40)));
    // The pattern lets only ASCII through, so toLatin1() loses nothing.
    const QByteArray name = charset.toUpper().toLatin1();
    return decoded(bytes, 0, convert(bytes, name.constData(), "UTF-16LE"), charset,
                   QStringLiteral("the character set %1 is not known here").arg(charset));
}

Expected<QByteArray> TextEncoding::encode(const QString &text, Encoding encoding)
{
    QByteArray units(text.size() * 2, Qt::Uninitialized);
    qToLittleEndian<char16_t>(text.constData(), text.size(), units.data());
    // Plain UTF16 is converted as little-endian and gets its mark in the last line; the two
    // encodings with a fixed byte order get none.
    const Encoding target = encoding == UTF16 ? UTF16LittleEndian : encoding;
    const auto converted = convert(units, "UTF-16LE", iconvName(target));
    if (const Failure *f = std::get_if<Failure>(&converted)) {
        if (f->offset < 0)
            return Expected<QByteArray>::failure(QStringLiteral("%1 text cannot be written here").arg(name(encoding)));
        // Two bytes make one UTF-16 unit. For "a€" written as ISO Latin-1, iconv stops at byte 2,
        // so the message names U+20AC at position 1.
        const qsizetype at = f->offset / 2;
        // A character beyond U+FFFF takes two units, and both are needed to show it and its code.
        // A lone surrogate is reported by its own value.
        const bool pair = at + 1 < text.size() && text[at].isHighSurrogate() && text[at + 1].isLowSurrogate();
        const uint character = pair ? QChar::surrogateToUcs4(text[at], text[at + 1]) : text[at].unicode();
        return Expected<QByteArray>::failure(
            QStringLiteral("the character \"%1\" (U+%2) at position %3 cannot be written in %4")
                .arg(QStringView(text).mid(at, pair ? 2 : 1),
                     QStringLiteral("%1").arg(character, 4, 16, QLatin1Char('0')).toUpper())
                .arg(at)
                .arg(name(encoding)));
    }
    const QByteArray &out = std::get<QByteArray>(converted);
    return encoding == UTF16 ? LittleEndianMark + out : out;
}

// None of the three marks is the beginning of another, so the order of the tests does not matter.
std::optional<TextEncoding::Encoding> TextEncoding::encodingFromByteOrderMark(const QByteArray &bytes)
{
    if (bytes.startsWith(Utf8Mark))
        return UTF8;
    if (bytes.startsWith(BigEndianMark))
        return UTF16BigEndian;
    if (bytes.startsWith(LittleEndianMark))
        return UTF16LittleEndian;
    return std::nullopt;
}

QString TextEncoding::name(Encoding encoding)
{
    switch (encoding) {
    case MacOSRoman:
        return QStringLiteral("Mac OS Roman");
    case WindowsLatin1:
        return QStringLiteral("Windows-1252");
    case ISOLatin1:
        return QStringLiteral("ISO Latin-1");
    case UTF8:
        return QStringLiteral("UTF-8");
    case UTF16:
        return QStringLiteral("UTF-16");
    case UTF16BigEndian:
        return QStringLiteral("UTF-16 big-endian");
    case UTF16LittleEndian:
        return QStringLiteral("UTF-16 little-endian");
    }
    return {};
}
