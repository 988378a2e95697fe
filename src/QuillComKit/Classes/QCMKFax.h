#pragma once

#include "QuillComKit/Classes/QCMKDocument.h"

// A fax: a document with the two phone numbers of its sides. "FAX-MAIN-PHONE-NUMBER" reads as
// the other side's number (the reception number when outgoing, else the sending number); setting
// it also files the value under the side the direction names at that moment.
class QCMKFax : public QCMKDocument
{
public:
    static constexpr QLatin1String ClassName{"QCMKFax"};

    QCMKFax();
    explicit QCMKFax(const QVariantMap &dictionary);

    QString className() const override { return ClassName; }
    QVariant valueForProperty(const QString &key) const override;
    Status setValueForProperty(const QVariant &value, const QString &key) override;

protected:
    // Main number, " - ", subject, the marker and the document title.
    QVariant builtSummary() const override;

private:
    static void registerKind();
};
