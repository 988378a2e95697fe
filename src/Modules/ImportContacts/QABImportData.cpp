/*
 * Keeps two cards together and merges them from their current contents at each request.
 */
#include "Modules/ImportContacts/QABImportData.h"

QABImportData::QABImportData(QCKPersonPtr oldPerson, QCKPersonPtr newPerson)
    : m_oldPerson(std::move(oldPerson))
    , m_newPerson(std::move(newPerson))
{
}

QCKPersonPtr QABImportData::mergedPerson() const
{
    return m_oldPerson->mergeWithPerson(*m_newPerson);
}
