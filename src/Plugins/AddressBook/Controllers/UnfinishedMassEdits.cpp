/*
 * Keeps the pending mass edits in memory and rewrites their whole file when a change has to
 * outlast the program. An entry goes through add, then applied, which numbers it; bookSaved,
 * bookJournaled and linksSaved then note what has reached the disk. applied has to come before
 * those three, since they mark nothing as newly written on an entry still numbered 0. At a start,
 * read returns the entries for adopt with their numbers back at 0, so they go through applied
 * again.
 */
#include "Plugins/AddressBook/Controllers/UnfinishedMassEdits.h"

#include "Contracts/Contacts.h"
#include "Platform/Paths.h"
#include "Platform/PropertyList.h"
#include "Platform/UnfinishedWork.h"

#include <QFile>
#include <QFileInfo>

namespace {

const QString EditsKey = QStringLiteral("Edits");
const QString EntryEditKey = QStringLiteral("Edit");
const QString EntryPersonsKey = QStringLiteral("Persons");
const QString EntryCategoryOnKey = QStringLiteral("CategoryOn");
const QString EntryCategoryKey = QStringLiteral("Category");
const QString EntryBookWrittenKey = QStringLiteral("BookWritten");
const QString EntryLinksWrittenKey = QStringLiteral("LinksWritten"); // absent from older records
const QString EntryBookJournalKey = QStringLiteral("BookJournal");
const QByteArray MassEditsKind = QByteArrayLiteral("MassEditsUnfinished");
constexpr quint32 MassEditsVersion = 1;

UnfinishedWork massEditsRecord()
{
    return UnfinishedWork(UnfinishedMassEdits::path(), MassEditsKind, MassEditsVersion);
}

std::optional<UnfinishedMassEdits::Entry> entryFrom(const QVariant &value)
{
    if (value.metaType().id() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = value.toMap();
    const QVariant edit = map.value(EntryEditKey);
    const QVariant persons = map.value(EntryPersonsKey);
    const QVariant categoryOn = map.value(EntryCategoryOnKey);
    const QVariant category = map.value(EntryCategoryKey);
    const QVariant bookWritten = map.value(EntryBookWrittenKey);
    // These two defaults pass the type checks below, so a record without the keys still reads,
    // with its links owed and no journal named. The other keys are required: a missing one gives
    // an invalid value, which fails its check.
    const QVariant linksWritten = map.value(EntryLinksWrittenKey, false);
    const QVariant bookJournal = map.value(EntryBookJournalKey, QString());
    // Types are checked before converting because QVariant converts silently: the text "no" would
    // become true through toBool.
    if (edit.metaType().id() != QMetaType::QVariantMap || persons.metaType().id() != QMetaType::QVariantList
        || categoryOn.metaType().id() != QMetaType::Bool || category.metaType().id() != QMetaType::QString
        || bookWritten.metaType().id() != QMetaType::Bool || linksWritten.metaType().id() != QMetaType::Bool
        || bookJournal.metaType().id() != QMetaType::QString)
        return std::nullopt;
    std::optional<ContactMassEdit> read = ContactMassEdit::fromPropertyList(edit.toMap());
    if (!read)
        return std::nullopt;
    UnfinishedMassEdits::Entry entry;
    entry.edit = std::move(*read);
    // One id that is not text rejects the entire entry, so an edit is never applied to only part
    // of its persons.
    for (const QVariant &id : persons.toList()) {
        if (id.metaType().id() != QMetaType::QString)
            return std::nullopt;
        entry.personIds.append(id.toString());
    }
    entry.categoryOn = categoryOn.toBool();
    entry.categoryKey = category.toString();
    entry.bookWritten = bookWritten.toBool();
    entry.linksWritten = linksWritten.toBool();
    entry.bookJournal = bookJournal.toString();
    return entry;
}

} // namespace

QString UnfinishedMassEdits::path()
{
    return Paths::dataFile(unfinishedMassEditsFileName());
}

Expected<QList<UnfinishedMassEdits::Entry>> UnfinishedMassEdits::read()
{
    const UnfinishedWork record = massEditsRecord();
    const UnfinishedWork::Read read = record.read();
    const auto unusable = [](const UnfinishedWork::Unusable &kept) {
        return Expected<QList<Entry>>::failure(QStringLiteral("%1. It is kept in \"%2\"").arg(kept.reason, kept.keptAt));
    };
    if (read.unusable)
        return unusable(*read.unusable);
    if (!read.contents)
        return QList<Entry>();
    const Expected<QVariant> file = PropertyList::fromData(read.contents->payload);
    // A payload that cannot be parsed gives an invalid value here and so ends in the same branch
    // as a missing list.
    const QVariant edits = file ? file.value().toMap().value(EditsKey) : QVariant();
    if (edits.metaType().id() != QMetaType::QVariantList)
        return unusable(record.setAside(QStringLiteral("it holds no list of edits")));
    QList<Entry> entries;
    for (const QVariant &value : edits.toList()) {
        std::optional<Entry> entry = entryFrom(value);
        // One bad entry sets the whole record aside, and the entries already read are dropped with
        // it.
        if (!entry)
            return unusable(record.setAside(QStringLiteral("it holds an edit that cannot be read")));
        entries.append(std::move(*entry));
    }
    return entries;
}

Status UnfinishedMassEdits::write() const
{
    // With nothing pending the file is removed, not written with an empty list.
    if (m_entries.isEmpty())
        return massEditsRecord().remove();
    QVariantList edits;
    for (const Entry &entry : m_entries) {
        edits.append(QVariantMap{{EntryEditKey, entry.edit.toPropertyList()},
                                 {EntryPersonsKey, QVariant(entry.personIds)},
                                 {EntryCategoryOnKey, entry.categoryOn},
                                 {EntryCategoryKey, entry.categoryKey},
                                 {EntryBookWrittenKey, entry.bookWritten},
                                 {EntryLinksWrittenKey, entry.linksWritten},
                                 {EntryBookJournalKey, entry.bookJournal}});
    }
    const Expected<QByteArray> payload = PropertyList::toData(QVariantMap{{EditsKey, edits}});
    if (!payload)
        return Status::failure(QStringLiteral("cannot write %1: %2").arg(path(), payload.error()));
    return massEditsRecord().write({}, payload.value());
}

Status UnfinishedMassEdits::add(const Entry &entry)
{
    // The entry stays in the list even when the write fails, so the next write tries it again
    // along with the others.
    m_entries.append(entry);
    return write();
}

void UnfinishedMassEdits::applied(quint64 number)
{
    for (Entry &entry : m_entries) {
        // Entries numbered earlier keep their number; several adopted entries applied together
        // share one.
        if (entry.appliedAs == 0)
            entry.appliedAs = number;
    }
}

Status UnfinishedMassEdits::bookSaved(quint64 upTo, bool linksSaved)
{
    bool changed = false;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        // An entry read back as written counts whatever its number. Otherwise, with entries
        // numbered 3 and 5, an upTo of 4 covers the first and leaves the second alone.
        const bool inBook = it->bookWritten || (it->appliedAs != 0 && it->appliedAs <= upTo);
        // The links may be on the disk through this save or through an earlier linksSaved call;
        // either one lets the entry leave.
        if (inBook && (linksSaved || it->linksWritten)) {
            it = m_entries.erase(it);
            changed = true;
            continue;
        }
        if (inBook && !it->bookWritten) {
            it->bookWritten = true;
            changed = true;
        }
        ++it;
    }
    return changed ? write() : Status::success();
}

Status UnfinishedMassEdits::bookJournaled(quint64 upTo, const QString &journal)
{
    bool changed = false;
    for (Entry &entry : m_entries) {
        // An entry that already names this journal is passed over, so repeated calls with the same
        // journal do not rewrite the file.
        if (!entry.bookWritten && entry.appliedAs != 0 && entry.appliedAs <= upTo && entry.bookJournal != journal) {
            entry.bookJournal = journal;
            changed = true;
        }
    }
    return changed ? write() : Status::success();
}

Status UnfinishedMassEdits::linksSaved()
{
    bool changed = false;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        // A links file written before the edit was applied cannot hold its links, so an entry
        // numbered 0 still owes them.
        if (it->appliedAs == 0 || it->linksWritten) {
            ++it;
            continue;
        }
        changed = true;
        if (it->bookWritten) {
            it = m_entries.erase(it);
            continue;
        }
        it->linksWritten = true;
        ++it;
    }
    return changed ? write() : Status::success();
}

Status UnfinishedMassEdits::forget()
{
    // The list can be empty while a file from an earlier run exists; the write below then removes
    // it.
    if (m_entries.isEmpty() && !QFileInfo::exists(path()))
        return Status::success();
    m_entries.clear();
    return write();
}
