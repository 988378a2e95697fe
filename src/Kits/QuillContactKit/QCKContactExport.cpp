/*
 * Turns persons into separated text, with a header row of localised property names and then one
 * row per person, the columns following the order of the keys. Each value is flattened to plain
 * text by its type and then escaped for the same separator that joins the fields. The whole text
 * is built in memory before the file is written, and null persons get no row.
 */
#include "Kits/QuillContactKit/QCKContactExport.h"

#include "Kits/QuillContactKit/QCKMultiValue.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Kits/QuillContactKit/QCKVCardFormat.h"
#include "Platform/AtomicFile.h"
#include "Platform/Log.h"
#include "Platform/TextEscaping.h"

#include <QVariantMap>

namespace {

QString cellText(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::LongLong:
    case QMetaType::Double:
        return value.toString();
    case QMetaType::QDateTime:
        return QCKVCard::textForDate(value.toDateTime());
    case QMetaType::QVariantMap:
        // List entries are parted by line breaks, so an address within a list must not bring its
        // own.
        return QCKPerson::prettyPrintFormattedAddress(value.toMap()).replace(u'\n', QLatin1String(", "));
    default:
        break;
    }
    // This type's id is known only at run time, so it cannot be a case label above.
    if (value.metaType() == QMetaType::fromType<QCKMultiValue>()) {
        const QCKMultiValue list = value.value<QCKMultiValue>();
        QStringList entries;
        for (int i = 0; i < list.count(); ++i)
            entries.append(cellText(list.valueAtIndex(i)));
        return entries.join(u'\n');
    }
    // Other types and invalid values give an empty field, not a missing one, which keeps later
    // columns in place.
    return {};
}

} // namespace

QString QCKContactExport::separatedText(const QList<QCKPersonPtr> &people, const QStringList &keys, const QString &separator)
{
    const QString rowEnd = QStringLiteral("\r\n");
    QStringList fields;
    for (const QString &key : keys)
        fields.append(TextEscaping::separatedField(QCKLocalizedPropertyOrLabel(key), separator));
    QString text = fields.join(separator) + rowEnd;
    for (const QCKPersonPtr &person : people) {
        if (!person)
            continue;
        fields.clear();
        for (const QString &key : keys)
            fields.append(TextEscaping::separatedField(cellText(person->valueForProperty(key)), separator));
        text += fields.join(separator) + rowEnd;
    }
    return text;
}

bool QCKContactExport::writeSeparatedText(const QList<QCKPersonPtr> &people, const QStringList &keys, const QString &separator,
                                          const QString &path)
{
    const Status written = AtomicFile::write(path, separatedText(people, keys, separator).toUtf8(), AtomicFile::Access::Shared);
    if (!written)
        Log::line(QStringLiteral("QCKPerson: csvExportContacts: %@"), written.error());
    return written.ok();
}
