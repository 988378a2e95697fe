#pragma once

#include "QuillComKit/Classes/QCMKRecord.h"

// A document (a mailing or merged letter). Its main date is the sending date when outgoing and
// the reception date when incoming, else the stored main date; it can be opened when it lists
// file paths.
class QCMKDocument : public QCMKRecord
{
public:
    static constexpr QLatin1String ClassName{"QCMKDocument"};

    QCMKDocument();
    explicit QCMKDocument(const QVariantMap &dictionary);

    QString className() const override { return ClassName; }
    QVariant valueForProperty(const QString &key) const override;
    bool isOpenable() const override;

protected:
    // Subject, the marker and the document title.
    QVariant builtSummary() const override;

private:
    static void registerKind();
};
