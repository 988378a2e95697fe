#pragma once

#include "Platform/Expected.h"
#include "Plugins/AddressBook/Controllers/ContactMassEdit.h"

#include <QList>
#include <QString>
#include <QStringList>

// The mass edits not yet wholly on the disk, in the order made, kept in the data folder
// ("MassEdits.unfinished"). An edit is written there before it changes anything, and leaves once
// the address book and the category links that hold it are written; a start applies again what a
// stop left (an edit applied twice is applied once). So after any stop an edit is whole, or absent
// when the stop came before its record was on the disk. An edit keeps only what is not on the
// disk yet to apply (its links, or its book), so that later changes written since are never
// written over: any write of the links file after the edit holds its links, or what the user
// made of them since.
// Main thread only.
class UnfinishedMassEdits
{
public:
    struct Entry
    {
        ContactMassEdit edit;
        QStringList personIds;
        bool categoryOn = false;
        QString categoryKey;      // empty: "No Category"
        bool bookWritten = false; // only the links are owed
        bool linksWritten = false; // only the book is owed
        // The book's journal that holds the edit's book changes (QCKAddressBook::journalName):
        // a start whose book holds that journal owes the links alone.
        QString bookJournal;
        quint64 appliedAs = 0;    // the book's edit number once applied in memory; not kept
    };

    static QString path();
    // The entries a stop left, in order; none without a file. A file that cannot be used is set
    // aside under a new name, and the error says why and where it is kept.
    static Expected<QList<Entry>> read();

    // The entries read at start, applied again.
    void adopt(QList<Entry> entries) { m_entries = std::move(entries); }
    // Writes the entry after the others, on the disk before anything of it changes.
    Status add(const Entry &entry);
    // The entries not yet applied are applied in memory, as the book's edit `number`.
    void applied(quint64 number);
    // The book on the disk holds every edit numbered up to `upTo`: those entries leave when the
    // links are on the disk too, otherwise they keep only their links to apply. The file follows
    // (removed once empty).
    Status bookSaved(quint64 upTo, bool linksSaved);
    // A save failed and the book's journal `journal` holds every edit numbered up to `upTo`.
    Status bookJournaled(quint64 upTo, const QString &journal);
    // The links file was written whole: the entries applied in memory have their links on the
    // disk; those whose book is written too leave.
    Status linksSaved();
    // A restore replaced the stores the entries were made on.
    Status forget();

    bool isEmpty() const { return m_entries.isEmpty(); }
    const QList<Entry> &entries() const { return m_entries; }

private:
    Status write() const;

    QList<Entry> m_entries;
};
