/*
 * Looks up the fixed choices and texts the kit shows: entry labels by kind, country names, icons
 * and localized strings. The only state kept here is the country table, which is loaded from a
 * bundled property list on first use and then shared by reference.
 */
#include "Kits/QuillAddressBookKit/QABKLabels.h"

#include "Kits/QuillContactKit/QCKProperties.h"
#include "Platform/Log.h"
#include "Platform/PropertyList.h"
#include "Platform/Strings.h"

#include <QFile>

QList<QString> QABKLabels::labelsForKind(Kind kind)
{
    switch (kind) {
    case Kind::Phone:
        return {kABPhoneWorkLabel,    kABPhoneHomeLabel,      kABPhoneMobileLabel,     kABPhoneMainLabel,
                kABPhoneHomeFAXLabel, kABPhoneWorkFAXLabel,   kABPhonePagerLabel,      kQCKPhoneMainWorkLabel,
                kQCKPhoneMobileWorkLabel, kQCKPhonePagerWorkLabel, kABOtherLabel};
    case Kind::Email:
    case Kind::Address:
    case Kind::Instant:
    case Kind::Url:
        return {kABWorkLabel, kABHomeLabel, kABOtherLabel};
    case Kind::Date:
        return {kABAnniversaryLabel, kABOtherLabel};
    case Kind::RelatedName:
        return {kABSpouseLabel, kABPartnerLabel, kABChildLabel, kABFatherLabel, kABMotherLabel, kABBrotherLabel,
                kABSisterLabel, kABFriendLabel,  kABAssistantLabel, kABManagerLabel, kABOtherLabel};
    }
    // Reached only by a value outside the enum; with no default above, a compiler can warn about a
    // kind that was not added.
    return {kABOtherLabel};
}

const QMap<QString, QString> &QABKLabels::countryCodes()
{
    // The function runs once, and a failure is kept too: the empty map then stays until the
    // program ends.
    static const QMap<QString, QString> table = [] {
        QMap<QString, QString> codes;
        QFile file(QStringLiteral(":/QuillAddressBookKit/QABKCountryCodes.plist"));
        if (!file.open(QIODevice::ReadOnly)) {
            Log::line(QStringLiteral("QABKLabels: cannot read the country table: %1").arg(file.errorString()));
            return codes;
        }
        const Expected<QVariant> read = PropertyList::fromData(file.readAll());
        // The read is tested first, since value() is only meaningful after a success.
        if (!read || read.value().typeId() != QMetaType::QVariantMap) {
            Log::line(QStringLiteral("QABKLabels: the country table is not a dictionary"));
            return codes;
        }
        const QVariantMap map = read.value().toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            codes.insert(it.key(), it.value().toString());
        return codes;
    }();
    return table;
}

QIcon QABKLabels::icon(const QString &themeName)
{
    return QIcon::fromTheme(themeName, QIcon(QStringLiteral(":/QuillAddressBookKit/%1.png").arg(themeName)));
}

QString QABKLabels::text(const char *key)
{
    // UTF-8 keeps keys such as "Choose…" whole.
    return Strings::localized("QABKStrings", QString::fromUtf8(key));
}
