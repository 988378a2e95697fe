#pragma once

#include "Contracts/ContractTypes.h"

#include <QByteArray>
#include <QList>
#include <QMimeData>
#include <QString>
#include <QStringList>
#include <QUrl>

// The formats contacts travel in (drags, drops, the clipboard) and what is made of them, apart
// from any widget.
namespace ContactTransfer {

// Class-name formats: the data is the name of the class whose shared instance holds the
// dragged contacts (QABPluginProtocol::draggedContacts).
inline const QString PersonType = QStringLiteral("QABUIDPerson");
inline const QString LDAPPersonType = QStringLiteral("QABLDAPUIDPerson");
inline const QString RDVPersonType = QStringLiteral("QABRDVUIDPerson");
inline const QString PJPersonType = QStringLiteral("QABPJUIDPerson");
inline const QString IpodPersonType = QStringLiteral("QABIPODUIDPerson");
// The unique ids of the persons, as a property list of strings.
inline const QString UniqueIdsType = QStringLiteral("ABPeopleUIDsPboardType");
// The copied persons as vCard text with their notes.
inline const QString CopiedPersonsType = QStringLiteral("QCKPersonPboardType");
inline const QString VCardType = QStringLiteral("text/vcard");
inline const QString OldVCardType = QStringLiteral("text/x-vcard");
inline const QString GroupType = QStringLiteral("QABUIDGroup");
inline const QString IpodAutomatismType = QStringLiteral("QCIPODAUTOMATISM");

// The class-name formats in the order a drop takes the first offered.
const QStringList &personTypes();
// The first class-name format `data` offers; empty when none.
QString offeredPersonType(const QMimeData *data);
// The persons of the class `data` names under `type`; none when the class is absent.
QList<QCKPersonPtr> draggedPersons(const QMimeData *data, const QString &type);

// The local files of the data's URLs, in order; other URLs are passed over.
QStringList localFiles(const QMimeData *data);
// The paths ending with one of the suffixes, compared exactly, in order.
QStringList pathsEndingWith(const QStringList &paths, const QStringList &suffixes);
// The vCard text of the data (text/vcard, else text/x-vcard); empty when none.
QByteArray vCardData(const QMimeData *data);
bool hasVCard(const QMimeData *data);

// The vCard text of the persons, one after the other.
QByteArray vCardText(const QList<QCKPersonPtr> &persons, bool notes);
// Name lines and primary addresses, each person followed by an empty line.
QString plainText(const QList<QCKPersonPtr> &persons);
QByteArray uniqueIdList(const QList<QCKPersonPtr> &persons);

// The name of a person's file in the drag folder, ".vcf" included: the display name lower-cased,
// "&" made a blank, "/" and control characters made "-", "vcard" for an empty name, "." or "..",
// "_<n>" added for the n-th repeat, cut to 255 bytes of UTF-8.
QString dragFileName(const QString &displayName, int repeat);
// The files of a drag: one "vcards.vcf" for all, or one per person named as above, the first
// free name taken for each repeat.
QStringList dragFileNames(const QList<QCKPersonPtr> &persons, bool singleFile);

// The data of contacts dragged out of the contact table: the class that holds them, their ids,
// and, made only when a drop target asks, their vCard files in the drag folder and their vCard
// text. A file that cannot be written is left out of the list, with one log line.
class DragData : public QMimeData
{
    Q_OBJECT

public:
    DragData(const QString &sourceClass, const QList<QCKPersonPtr> &persons, const QString &folder, bool singleFile,
             bool notes);

    QStringList formats() const override;
    bool hasFormat(const QString &mimeType) const override;
    // The files once written (none before the first request).
    QStringList writtenFiles() const { return m_files; }

protected:
    QVariant retrieveData(const QString &mimeType, QMetaType type) const override;

private:
    void writeFiles() const;

    QString m_sourceClass;
    QList<QCKPersonPtr> m_persons;
    QString m_folder;
    bool m_singleFile;
    bool m_notes;
    mutable bool m_written = false;
    mutable QStringList m_files;
};

} // namespace ContactTransfer
