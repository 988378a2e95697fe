#pragma once

#include "QuillComKit/Classes/QCMKRecord.h"

// A meeting, with a location and a duration. Never opened.
class QCMKMeeting : public QCMKRecord
{
public:
    static constexpr QLatin1String ClassName{"QCMKMeeting"};

    QCMKMeeting();
    explicit QCMKMeeting(const QVariantMap &dictionary);

    QString className() const override { return ClassName; }

protected:
    // "Meeting (location:…, duration:…)"; an absent location or duration shows as empty text.
    QVariant builtSummary() const override;

private:
    static void registerKind();
};
