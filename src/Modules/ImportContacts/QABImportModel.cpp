/*
 * Keeps the pairs of a review in three containers that change together: all pairs in order, the
 * new cards without repeats, and a hash from each card to its pairs. The lookups read only the
 * hash. A card is known by its address, not its contents, so two equal cards held as separate
 * objects count as two.
 */
#include "Modules/ImportContacts/QABImportModel.h"

QABImportModel *QABImportModel::sharedInstance()
{
    static QABImportModel model;
    return &model;
}

void QABImportModel::addImportData(const QABImportDataPtr &data)
{
    if (!data)
        return;
    m_dataArray.append(data);
    const QCKPerson *key = data->newPerson().get();
    // Tested before the subscript below creates the entry, so a card is listed once: pairs for the
    // cards A, B, A give the list A, B.
    if (!m_importDictionary.contains(key))
        m_newPersons.append(data->newPerson());
    m_importDictionary[key].append(data);
}

void QABImportModel::removeImportData(const QABImportDataPtr &data)
{
    if (!data)
        return;
    m_dataArray.removeAll(data);
    const QCKPerson *key = data->newPerson().get();
    auto pairs = m_importDictionary.find(key);
    if (pairs == m_importDictionary.end())
        return;
    pairs->removeAll(data);
    if (pairs->isEmpty()) {
        // With its last pair gone the card leaves the hash and the list together; an entry left
        // here would keep addImportData from listing the card again.
        m_importDictionary.erase(pairs);
        m_newPersons.removeIf([key](const QCKPersonPtr &person) { return person.get() == key; });
    }
}

void QABImportModel::clearModel()
{
    m_dataArray.clear();
    m_newPersons.clear();
    m_importDictionary.clear();
}

QList<QABImportDataPtr> QABImportModel::listOfDataWithNewPerson(const QCKPersonPtr &newPerson) const
{
    return m_importDictionary.value(newPerson.get());
}

QABImportDataPtr QABImportModel::dataWithNewPersonAtIndex(const QCKPersonPtr &newPerson, int index) const
{
    return m_importDictionary.value(newPerson.get()).value(index);
}

bool QABImportModel::importStatusForNewPerson(const QCKPersonPtr &newPerson) const
{
    const QList<QABImportDataPtr> pairs = m_importDictionary.value(newPerson.get());
    return std::any_of(pairs.cbegin(), pairs.cend(), [](const QABImportDataPtr &data) { return data->mergeStatus() > 0; });
}
