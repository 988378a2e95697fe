#pragma once

#include "QuillComKit/Classes/QCMKRecord.h"

#include <memory>

// An e-mail, also the form of e-mail templates. Its main date is the sending date when outgoing
// and the reception date when incoming (none when that one is absent); its related people are
// its recipients when outgoing and its sender when incoming, and cannot be set. Two e-mail
// objects are never equal by unique id.
class QCMKEmail : public QCMKRecord
{
public:
    static constexpr QLatin1String ClassName{"QCMKEmail"};
    static constexpr qint64 InitialFormat = 4;

    // A new e-mail with both format numbers ("EMAIL-FORMAT-HTML", "EMAIL-FORMAT-TEXT") 4.
    QCMKEmail();
    explicit QCMKEmail(const QVariantMap &dictionary);
    // An e-mail that mirrors a message of a mail program, without the format numbers; no record
    // without a unique id.
    static std::unique_ptr<QCMKEmail> asMailAppEmail(const QString &uniqueId);

    QString className() const override { return ClassName; }
    QVariant valueForProperty(const QString &key) const override;
    // "RELATED-PEOPLE" is refused (the modification date is stamped all the same).
    Status setValueForProperty(const QVariant &value, const QString &key) override;
    bool isOpenable() const override { return true; }
    bool isEditable() const override { return false; }
    bool isEqualToRecord(const QCMKRecord &other) const override { return &other == this; }

    // Sets "EMAIL-EDITION" to 1 and writes the dictionary to exactly `path` (no extension added).
    Status saveAsTemplateToPath(const QString &path);

protected:
    // The subject, else the text of "No Subject".
    QVariant builtSummary() const override;

private:
    struct MailAppTag
    {
    };
    QCMKEmail(MailAppTag, const QString &uniqueId);
    static void registerKind();
};

// The text of an e-mail property key or label in the table "QCMKStrings" (the key when absent).
QString QCMKEmailLocalizedPropertyOrLabel(const QString &key);
