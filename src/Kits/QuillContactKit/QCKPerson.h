#pragma once

#include "Kits/QuillContactKit/QCKRecord.h"
#include "Kits/QuillContactKit/QCKSearchElement.h"

#include <QByteArray>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

// A person of the address book.
class QCKPerson : public QCKRecord
{
public:
    // A new empty person, not yet in a store.
    static QCKPersonPtr create();
    // A new person, not yet in a store, with a copy of every property of `other`.
    static QCKPersonPtr createWithQCKPerson(const QCKPerson &other);

    // An element matching persons whose `property` (its `label` entries of a multi-value, the
    // `key` of a dictionary; empty for none) compares with `value` (QCKSearchElement says how).
    static QCKSearchElementPtr searchElementForProperty(const QString &property, const QString &label, const QString &key,
                                                        const QVariant &value, QCKSearchComparison comparison);

    // The unique ids of parentGroups().
    QStringList parentGroupUids() const;

    // One text of all the person's text values, for searches: names, organisation, note, every
    // entry of its lists (e-mails, phones, instant-messaging accounts, related names, web
    // addresses) and every part of its addresses, joined by blanks. No labels, numbers, dates or
    // pictures, and not the vCard lines kept for the writer. Kept until the person changes.
    QString flatStringRepresentation() const;
    // The same text appended to `text`, made without being kept here (for a caller that keeps
    // the texts of many persons together); answers the changeStamp() it was made at.
    quint64 appendFlatStringRepresentation(QString *text) const;

    // Display names. The card stands for a company when the show-as bits of kABPersonFlags say
    // so (isCompany); its name is then its organisation's.
    bool isCompany() const;
    QString displayName() const;             // displayOrganizationName for a company, else displayFullName
    QString displayOrganizationName() const; // kABOrganizationProperty
    // First, middle and last names, those present, joined by blanks (last, middle, first with
    // the order set by fullNameWithFirstAndLast(false)); empty without any of them.
    QString displayFullName() const;
    QString displayFullNameStartingWithFirstName() const;
    QString displayFullNameStartingWithName() const;
    // Both names, the organisation first ("Initech (Ann Lee)") or last ("Ann Lee (Initech)");
    // the one present alone; empty without both.
    QString displayOrgNameWithFullName() const;
    QString displayFullNameWithOrgName() const;
    // For the whole program: full names start with the first name (true, the default) or with
    // the last name.
    static void fullNameWithFirstAndLast(bool firstNameFirst);
    static bool fullNameStartsWithFirstName();
    // Whether the display names are made of that property (the names, the organisation, the
    // show-as bits): a change of it may rename the person.
    static bool isNameProperty(const QString &property);
    // For the whole program: whether cards are shown as pages (the "ContactViewMode" setting).
    // Kept for the card views; nothing here changes with it yet.
    static void setHtmlMode(bool htmlMode);
    static bool htmlMode();

    // An address (a dictionary of kABAddressProperty) as the lines of a letter: street,
    // extension and PO box, then "ZIP City" (or "City, State ZIP" where the country code says
    // so), the state, the country. Empty when it has none of them.
    static QString prettyPrintFormattedAddress(const QVariantMap &address);

    // The person's picture (kQCKImageDataProperty), empty when none.
    QByteArray imageData() const;
    bool setImageData(const QByteArray &data); // empty data removes the picture

    // The person as a vCard 3.0 (QCKVCardWriter), with or without the note.
    QString vCardRepresentationAsString() const;
    QString vCardRepresentationAsStringWithNote() const;
    // The same appended to `out` as UTF-8 bytes, as files and drags hold them.
    void appendVCardRepresentation(QByteArray &out, bool withNote) const;
    // New persons, in no store, for the cards of vCard data (QCKVCardReader); every problem met
    // is logged as one line "QCKPerson: peopleFromVCardData: …".
    static QList<QCKPersonPtr> peopleFromVCardData(const QByteArray &data);

    // Card pages (QCKPersonPage): writes the person's page showing only the listed groups of
    // fields; the read-only page lives at personURLTrashed(), the other at personURL().
    void createHtmlDisplayStringWithSharingWithReadOnlyWithProperties(bool sharing, bool readOnly,
                                                                      const QStringList &properties) const;
    void removeURLs() const; // deletes the person's pages and picture from the page cache
    // The link-less pages of the duplicate review: the person's own (the same page whether it
    // stands as the old or the new card of a pair), and the merge of this (old) card with a new one.
    void createLinklessHtmlDisplayString() const;
    QUrl personURLinklessOld() const;
    QUrl personURLinklessNew() const;
    void createHtmlLinklessDisplayStringWithPerson(const QCKPerson &added) const;
    QUrl mergeURLWithPerson(const QCKPerson &added) const;

    // A new person, in no store: this person's values, completed by the values of `added` that
    // it lacks; the entries of `added`'s lists are added when their value is not there yet.
    QCKPersonPtr mergeWithPerson(const QCKPerson &added) const;
    // Takes every value of `other` (removing the ones it lacks); the unique id stays. A stored
    // person's change is written by the store's next save.
    void replaceWithQCKPerson(const QCKPerson &other);
    QUrl personURL() const;
    QUrl personURLTrashed() const;
    static void createHtmlCache();
    static void cleanHtmlCache();

    // Writes the persons as separated text (QCKContactExport); false when the file could not
    // be written.
    static bool csvExportContactsWithTemplateWithSeparatorToFile(const QList<QCKPersonPtr> &people, const QStringList &keys,
                                                                 const QString &separator, const QString &path);

    ~QCKPerson() override;

protected:
    explicit QCKPerson(QString uniqueId);

private:
    static void appendFlatLocked(const QCKPerson &person, QString *flat);
    // The kept search text's characters, null unless it was made at the current changeStamp().
    char16_t *keptFlatLocked(qsizetype *size) const;
    void keepFlatLocked(QStringView text) const;
    friend class QCKRecordCodec;

    // The search text made last, in one block with the changeStamp() it was made at and its
    // length: few persons are ever asked for it (the contacts mode keeps its own texts), and it
    // is read where a string would have read it.
    mutable QArrayData *m_flat = nullptr;
};

Q_DECLARE_METATYPE(QCKPersonPtr)
