#pragma once

#include "Kits/QuillContactKit/QCKPerson.h"

#include <memory>

// One pair of the duplicate review: an imported ("new") card and a stored ("old") card it
// matches, with the user's decision.
class QABImportData
{
public:
    enum MergeStatus { KeepOld = 0, KeepNew = 1, KeepBoth = 2, Update = 3 };

    QABImportData(QCKPersonPtr oldPerson, QCKPersonPtr newPerson);

    QCKPersonPtr oldPerson() const { return m_oldPerson; }
    QCKPersonPtr newPerson() const { return m_newPerson; }
    int mergeStatus() const { return m_mergeStatus; }
    void setMergeStatus(int status) { m_mergeStatus = status; }
    // The old card merged with the new one, made anew at each call.
    QCKPersonPtr mergedPerson() const;

private:
    QCKPersonPtr m_oldPerson;
    QCKPersonPtr m_newPerson;
    int m_mergeStatus = KeepOld;
};

using QABImportDataPtr = std::shared_ptr<QABImportData>;
