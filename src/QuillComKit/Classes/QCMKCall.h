#pragma once

#include "QuillComKit/Classes/QCMKRecord.h"

// A phone call. Keeps the generic duration under "CALL-DURATION"; can be opened when it stands
// for a file.
class QCMKCall : public QCMKRecord
{
public:
    static constexpr QLatin1String ClassName{"QCMKCall"};

    QCMKCall();
    explicit QCMKCall(const QVariantMap &dictionary);

    QString className() const override { return ClassName; }
    bool isOpenable() const override;

protected:
    // Subject, the marker, the formatted number, " - " and the duration as hh:mm:ss.
    QVariant builtSummary() const override;
    QString durationKey() const override { return kQCMKCallDurationProperty; }

private:
    static void registerKind();
};
