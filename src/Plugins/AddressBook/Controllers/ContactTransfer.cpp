/*
 * Reads persons, vCard bytes and local file paths out of mime data, and offers persons as mime
 * data in the other direction. A person type carries just the name of the drag source's class; the
 * receiver looks that object up in the registry and asks it for the persons. DragData builds each
 * format when it is requested, and the URL list is the one that writes to disk, once per object.
 * File names come from display names, cleaned, cut to a byte length and numbered until they differ
 * within the drag.
 */
#include "Plugins/AddressBook/Controllers/ContactTransfer.h"

#include "Contracts/SourceProviders.h"
#include "Kits/QuillContactKit/QCKMultiValue.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Platform/AtomicFile.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Log.h"
#include "Platform/PropertyList.h"

#include <QDir>
#include <QSet>

namespace ContactTransfer {

namespace {

const QString UriListType = QStringLiteral("text/uri-list");
const QString SingleFileName = QStringLiteral("vcards.vcf");
const QString Suffix = QStringLiteral(".vcf");
// Counted in UTF-8 bytes, not characters, and covers the whole name with its number and suffix.
constexpr int MaxFileNameBytes = 255;

// The longest start of `text` whose UTF-8 form holds in `bytes`, cut between characters.
QString cutToUtf8(const QString &text, qsizetype bytes)
{
    qsizetype used = 0;
    qsizetype end = 0;
    while (end < text.size()) {
        // A surrogate pair is read as one character, so the cut can't leave half of it behind. A
        // lone surrogate counts as three bytes, the size of the replacement character it is
        // encoded as.
        const char32_t c = text.at(end).isHighSurrogate() && end + 1 < text.size() && text.at(end + 1).isLowSurrogate()
                               ? QChar::surrogateToUcs4(text.at(end), text.at(end + 1))
                               : char32_t(text.at(end).unicode());
        const qsizetype size = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        // With 249 of 251 bytes used, a four-byte character no longer fits and is left out whole.
        if (used + size > bytes)
            break;
        used += size;
        end += c >= 0x10000 ? 2 : 1;
    }
    return text.left(end);
}

QString cleanedName(const QString &displayName)
{
    // Lower case makes "Ann" and "ANN" the same name here, so dragFileNames numbers the second
    // rather than relying on the file system to tell them apart.
    QString name = displayName.toLower();
    for (QChar &c : name) {
        // "A&B/C" becomes "a b-c": a slash left in would be taken as a folder separator when the
        // path is built.
        if (c == u'&')
            c = u' ';
        else if (c == u'/' || c.category() == QChar::Other_Control)
            c = u'-';
    }
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("vcard");
    return name;
}

} // namespace

const QStringList &personTypes()
{
    static const QStringList types{PersonType, LDAPPersonType, RDVPersonType, PJPersonType, IpodPersonType};
    return types;
}

QString offeredPersonType(const QMimeData *data)
{
    if (!data)
        return {};
    // When several person types are offered, the earliest in personTypes() wins.
    for (const QString &type : personTypes()) {
        if (data->hasFormat(type))
            return type;
    }
    return {};
}

QList<QCKPersonPtr> draggedPersons(const QMimeData *data, const QString &type)
{
    if (!data || type.isEmpty())
        return {};
    // The bytes under the type are a class name in UTF-8, as DragData::retrieveData writes them. A
    // name that finds no registered source gives an empty list.
    auto *source = ClassRegistry::find<QABPluginProtocol>(QString::fromUtf8(data->data(type)));
    return source ? source->draggedContacts() : QList<QCKPersonPtr>();
}

QStringList localFiles(const QMimeData *data)
{
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    return paths;
}

QStringList pathsEndingWith(const QStringList &paths, const QStringList &suffixes)
{
    QStringList chosen;
    for (const QString &path : paths) {
        // A path matching several suffixes is still taken once, and the order of the paths is
        // kept.
        if (std::any_of(suffixes.cbegin(), suffixes.cend(), [&path](const QString &s) { return path.endsWith(s); }))
            chosen.append(path);
    }
    return chosen;
}

bool hasVCard(const QMimeData *data)
{
    return data && (data->hasFormat(VCardType) || data->hasFormat(OldVCardType));
}

QByteArray vCardData(const QMimeData *data)
{
    if (!data)
        return {};
    // The current type is preferred when both are present; with neither, the result is empty.
    return data->hasFormat(VCardType) ? data->data(VCardType) : data->data(OldVCardType);
}

QByteArray vCardText(const QList<QCKPersonPtr> &persons, bool notes)
{
    QByteArray text;
    for (const QCKPersonPtr &person : persons)
        person->appendVCardRepresentation(text, notes);
    return text;
}

QString plainText(const QList<QCKPersonPtr> &persons)
{
    QString text;
    for (const QCKPersonPtr &person : persons) {
        text += (person->isCompany() ? person->displayOrgNameWithFullName() : person->displayFullName()) + u'\n';
        // Without a valid primary address the person's entry is just the name and the blank line
        // that closes it.
        const QVariant address = person->valueForProperty(kABAddressProperty).value<QCKMultiValue>().primaryValue();
        const QString lines = address.isValid() ? QCKPerson::prettyPrintFormattedAddress(address.toMap()) : QString();
        if (!lines.isEmpty())
            text += lines + u'\n';
        text += u'\n';
    }
    return text;
}

QByteArray uniqueIdList(const QList<QCKPersonPtr> &persons)
{
    QStringList ids;
    ids.reserve(persons.size());
    for (const QCKPersonPtr &person : persons)
        ids.append(person->uniqueId());
    const Expected<QByteArray> data = PropertyList::toData(ids);
    return data ? data.value() : QByteArray();
}

QString dragFileName(const QString &displayName, int repeat)
{
    const QString number = repeat > 0 ? QStringLiteral("_%1").arg(repeat) : QString();
    const QString name = cleanedName(displayName);
    // The number and suffix are ASCII, so their lengths equal their bytes. The name gets 251 bytes
    // alone and 249 before "_1"; shortening it first keeps the number from being cut off a long
    // name.
    return cutToUtf8(name, MaxFileNameBytes - Suffix.size() - number.size()) + number + Suffix;
}

QStringList dragFileNames(const QList<QCKPersonPtr> &persons, bool singleFile)
{
    if (singleFile)
        return {SingleFileName};
    QStringList names;
    names.reserve(persons.size());
    QSet<QString> used;
    used.reserve(persons.size());
    for (const QCKPersonPtr &person : persons) {
        const QString display = person->isCompany() ? person->displayOrganizationName() : person->displayFullName();
        QString name = dragFileName(display, 0);
        // Three persons named "Ann Lee" give "ann lee.vcf", "ann lee_1.vcf" and "ann lee_2.vcf".
        // The check is against names already given, so a person really called "Ann Lee_1" is
        // stepped over too.
        for (int repeat = 1; used.contains(name); ++repeat)
            name = dragFileName(display, repeat);
        used.insert(name);
        names.append(name);
    }
    return names;
}

// Drag data ---------------------------------------------------------------------------------------

DragData::DragData(const QString &sourceClass, const QList<QCKPersonPtr> &persons, const QString &folder,
                   bool singleFile, bool notes)
    : m_sourceClass(sourceClass)
    , m_persons(persons)
    , m_folder(folder)
    , m_singleFile(singleFile)
    , m_notes(notes)
{
}

QStringList DragData::formats() const
{
    return {PersonType, UniqueIdsType, UriListType, VCardType};
}

bool DragData::hasFormat(const QString &mimeType) const
{
    return formats().contains(mimeType);
}

QVariant DragData::retrieveData(const QString &mimeType, QMetaType) const
{
    if (mimeType == PersonType)
        return m_sourceClass.toUtf8();
    if (mimeType == UniqueIdsType)
        return uniqueIdList(m_persons);
    if (mimeType == VCardType)
        return vCardText(m_persons, m_notes);
    if (mimeType == UriListType) {
        // Files are made at the first request for URLs, so a drop that takes another format leaves
        // the folder untouched.
        writeFiles();
        QList<QVariant> urls;
        urls.reserve(m_files.size());
        for (const QString &path : std::as_const(m_files))
            urls.append(QUrl::fromLocalFile(path));
        return urls;
    }
    return {};
}

void DragData::writeFiles() const
{
    if (m_written)
        return;
    // Set before the writing and kept whatever its outcome: later requests answer with the same
    // list and write nothing again.
    m_written = true;
    const QStringList names = dragFileNames(m_persons, m_singleFile);
    const QDir folder(m_folder);
    QStringList failed;
    // A failed file doesn't stop the others; its path stays out of m_files, so the URLs name just
    // the files that were written.
    const auto write = [&](const QString &name, const QByteArray &data) {
        const QString path = folder.filePath(name);
        // Files of a drag are rebuilt by the next one: not waited for on the disk.
        const Status written = AtomicFile::write(path, data, AtomicFile::Access::Shared, AtomicFile::Durability::Cache);
        if (written)
            m_files.append(path);
        else
            failed.append(written.error());
    };
    if (m_singleFile) {
        write(names.first(), vCardText(m_persons, m_notes));
    } else {
        m_files.reserve(m_persons.size());
        // dragFileNames gives one name per person in the same order, which lets one index serve
        // both lists.
        for (qsizetype i = 0; i < m_persons.size(); ++i)
            write(names.at(i), vCardText({m_persons.at(i)}, m_notes));
    }
    // One log line stands for the whole drag, with the number of failures and the first error.
    if (!failed.isEmpty()) {
        Log::line(QStringLiteral("QABAddressBookController: %d dragged vCard file(s) not written: %@"),
                  int(failed.size()), failed.first());
    }
}

} // namespace ContactTransfer
