#pragma once

#include "Modules/ImportContacts/QABImportData.h"

#include <QHash>
#include <QList>

// The pairs of the review under way: in the order they were added, and by new card, the new
// cards in the order they first came. Main thread only.
class QABImportModel
{
public:
    static QABImportModel *sharedInstance();

    // A null pair does nothing.
    void addImportData(const QABImportDataPtr &data);
    // Takes the pair out of both lists; a new card left without pairs is no longer listed.
    void removeImportData(const QABImportDataPtr &data);
    void clearModel();

    QList<QABImportDataPtr> importDataArray() const { return m_dataArray; }
    QList<QCKPersonPtr> listOfUniqueNewPerson() const { return m_newPersons; }
    // Empty when the card has no pair.
    QList<QABImportDataPtr> listOfDataWithNewPerson(const QCKPersonPtr &newPerson) const;
    // Null outside the card's pairs.
    QABImportDataPtr dataWithNewPersonAtIndex(const QCKPersonPtr &newPerson, int index) const;
    // Whether one of the card's pairs adds or merges it in some form.
    bool importStatusForNewPerson(const QCKPersonPtr &newPerson) const;

private:
    QList<QABImportDataPtr> m_dataArray;
    QList<QCKPersonPtr> m_newPersons;
    QHash<const QCKPerson *, QList<QABImportDataPtr>> m_importDictionary;
};
