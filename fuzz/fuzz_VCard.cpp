// vCards come from other programs, drops and the pasteboard: any bytes must give persons and
// errors, never a crash. What is read must come back whole through the writer.
#include "Kits/QuillContactKit/QCKMultiValue.h"
#include "Kits/QuillContactKit/QCKRecordCodec.h"
#include "Kits/QuillContactKit/QCKVCardReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Recurses through multi-values to give text that can be compared. The order of the type tests
// matters: the final toString is only for what the three tests above let through.
QString describe(const QVariant &value)
{
    // Entries keep their list order, so a reordering by the writer or the reader counts as a
    // difference.
    if (value.metaType() == QMetaType::fromType<QCKMultiValue>()) {
        const QCKMultiValue list = value.value<QCKMultiValue>();
        QString text;
        // The star carries which entry is primary without printing its identifier, which changes
        // at each read: a primary entry labelled home with the value 12 gives "*home=12|".
        for (int i = 0; i < list.count(); ++i)
            text += (list.identifierAtIndex(i) == list.primaryIdentifier() ? QLatin1String("*") : QLatin1String(""))
                + list.labelAtIndex(i) + u'=' + describe(list.valueAtIndex(i)) + u'|';
        return text;
    }
    // QVariantMap iterates in key order, so two equal maps give the same text however they were
    // filled.
    if (value.metaType().id() == QMetaType::QVariantMap) {
        const QVariantMap map = value.toMap();
        QString text;
        for (auto part = map.cbegin(); part != map.cend(); ++part)
            text += part.key() + u'=' + part.value().toString() + u';';
        return text;
    }
    // Base64 keeps each byte distinct; toString would decode the bytes as UTF-8, where different
    // invalid sequences can become the same replacement character.
    if (value.metaType().id() == QMetaType::QByteArray)
        return QString::fromLatin1(value.toByteArray().toBase64());
    return value.toString();
}

// The properties with their values, entry identifiers aside (each read makes new ones).
QString describe(const QCKPerson &person)
{
    QString text;
    // Only the keys are taken from this map. The values come from valueForProperty, so that a
    // multi-value reaches describe with its labels and primary entry.
    const QVariantMap plain = QCKRecordCodec::plainProperties(person);
    for (auto it = plain.cbegin(); it != plain.cend(); ++it)
        text += it.key() + QLatin1String(": ") + describe(person.valueForProperty(it.key())) + u'\n';
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QCKVCardReadResult read = QCKVCardReader::read(bytes);
    // The first two results are dropped: these calls only have to survive the person.
    for (const QCKPersonPtr &person : read.people) {
        (void)person->flatStringRepresentation();
        (void)person->displayOrgNameWithFullName();
        const QString text = person->vCardRepresentationAsStringWithNote();
        const QCKVCardReadResult again = QCKVCardReader::read(text.toUtf8());
        // The count is tested first because first() must not be called on an empty list.
        if (again.people.size() != 1 || describe(*again.people.first()) != describe(*person)) {
            const QByteArray report = QStringLiteral("written:\n%1\nread back %2 persons:\n%3\nwas:\n%4\n")
                                          .arg(text)
                                          .arg(again.people.size())
                                          .arg(again.people.isEmpty() ? QString() : describe(*again.people.first()), describe(*person))
                                          .toUtf8();
            // Written by length, so a null character inside the vCard text does not cut the report
            // short.
            std::fwrite(report.constData(), 1, size_t(report.size()), stderr);
            std::abort();
        }
    }
    return 0;
}
