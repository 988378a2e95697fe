/*
 * Makes the sample group and company, and recognises a book that holds nothing beyond them. The
 * recognising function is handed to EmptyStores during static initialisation, under the book's
 * file name. It opens a scratch copy of the book and compares the stored records with freshly made
 * ones, so the two makers are both the source of the sample and the measure for it. A change to
 * what they set makes books written before it compare as different.
 */
#include "Plugins/AddressBook/Controllers/SampleCompany.h"

#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKMultiValue.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Kits/QuillContactKit/QCKRecordCodec.h"
#include "Platform/AddressBook/AddressBookDatabase.h"
#include "Platform/EmptyStores.h"
#include "Platform/StringTables.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

QString SampleCompany::name()
{
    return abText("Cobalt Wren Software");
}

QCKGroupPtr SampleCompany::makeGroup()
{
    const QCKGroupPtr group = QCKGroup::create();
    group->setValueForProperty(name(), kABGroupNameProperty);
    return group;
}

QCKPersonPtr SampleCompany::makeCompany()
{
    const QCKPersonPtr company = QCKPerson::create();
    company->setValueForProperty(QVariant(qlonglong(kABShowAsCompany)), kABPersonFlags);
    company->setValueForProperty(name(), kABOrganizationProperty);
    company->setValueForProperty(QStringLiteral("Cobalt Wren"), kABNicknameProperty);
    company->setValueForProperty(QStringLiteral("https://www.cobaltwren.example"), kABHomePageProperty);
    QCKMultiValue emails;
    emails.addValue(QStringLiteral("info@cobaltwren.example"), kABWorkLabel);
    emails.addValue(QStringLiteral("support@cobaltwren.example"), kABWorkLabel);
    company->setValueForProperty(QVariant::fromValue(emails), kABEmailProperty);
    QCKMultiValue addresses;
    addresses.addValue(QVariantMap{{kABAddressStreetKey, QStringLiteral("1 Harbour Street")},
                                   {kABAddressCityKey, QStringLiteral("Portland")},
                                   {kABAddressStateKey, QStringLiteral("OR")},
                                   {kABAddressZIPKey, QStringLiteral("97201")},
                                   {kABAddressCountryKey, QStringLiteral("United States")},
                                   {kABAddressCountryCodeKey, QStringLiteral("us")}},
                       kABWorkLabel);
    company->setValueForProperty(QVariant::fromValue(addresses), kABAddressProperty);
    company->setValueForProperty(abText("Software"), kQCKIndustryProperty);
    return company;
}

namespace {

// A list's labels and values, without the entries' identifiers, which each record makes anew.
QVariant comparable(const QVariant &value)
{
    if (value.metaType() != QMetaType::fromType<QCKMultiValue>())
        return value;
    const QCKMultiValue list = value.value<QCKMultiValue>();
    // The company's two e-mails become two pairs of label and value in list order, so a reordered
    // or relabelled list counts as changed.
    QVariantList entries;
    for (int i = 0; i < list.count(); ++i)
        entries.append(QVariantList{list.labelAtIndex(i), list.valueAtIndex(i)});
    return entries;
}

// Whether the stored record holds exactly the values of the one the start makes.
bool sameValues(const QCKRecord &stored, const QCKRecord &made)
{
    QStringList names = QCKRecordCodec::plainProperties(stored).keys();
    QStringList expected = QCKRecordCodec::plainProperties(made).keys();
    // Records made separately have different unique ids; left in, this property would keep a
    // stored sample from ever matching.
    names.removeAll(kABUIDProperty);
    expected.removeAll(kABUIDProperty);
    // A property added or removed ends the comparison here, so the loop below can walk one list of
    // names for both records.
    if (names != expected)
        return false;
    for (const QString &property : std::as_const(names)) {
        if (comparable(stored.valueForProperty(property)) != comparable(made.valueForProperty(property)))
            return false;
    }
    return true;
}

// A book as a first start wrote it: the sample company in its group and nothing else, or that
// group alone once the user deleted the company (no person, nothing of the user's). Looked at in
// a copy: opening a book writes its journal, and it may be the user's own.
bool holdsOnlyTheSample(const QString &path)
{
    // 1 << 20 is 1,048,576 bytes, counted over the book and its companions. A larger book is taken
    // as the user's without being copied; a companion that does not exist adds 0.
    constexpr qint64 LargestSampleBook = 1 << 20;
    const QStringList companions = {QStringLiteral("-wal"), QStringLiteral("-journal")};
    qint64 size = QFileInfo(path).size();
    for (const QString &companion : companions)
        size += QFileInfo(path + companion).size();
    if (size > LargestSampleBook)
        return false;
    // Declared before the book, so on return the book is destroyed first and the folder with its
    // files afterwards.
    const QTemporaryDir scratch;
    const QString copy = scratch.filePath(AddressBookDatabase::FileName);
    if (!scratch.isValid() || !QFile::copy(path, copy))
        return false;
    // Changes may still sit in a companion and not in the main file. A copy without it could look
    // like the bare sample while the user's contacts are in the journal, so a failed copy answers
    // false.
    for (const QString &companion : companions) {
        if (QFileInfo::exists(path + companion) && !QFile::copy(path + companion, copy + companion))
            return false;
    }
    const QCKAddressBook book(copy);
    // A record that cannot be read may be the user's, and the sample sets no "me" card, so either
    // one rules the book out.
    if (!book.openProblem().isEmpty() || book.unreadablePersons() != 0 || book.unreadableGroups() != 0
        || book.unreadableOthers() != 0 || book.me())
        return false;
    const QList<QCKPersonPtr> people = book.people();
    const QList<QCKGroupPtr> groups = book.groups();
    if (people.size() > 1 || groups.size() != 1 || groups.first()->kind() != QCKRecord::Kind::Group
        || !groups.first()->subgroups().isEmpty() || !sameValues(*groups.first(), *SampleCompany::makeGroup()))
        return false;
    const QList<QCKPersonPtr> members = groups.first()->members();
    if (people.isEmpty())
        return members.isEmpty();
    // The group's one member must be the book's one person; a company taken out of its group no
    // longer counts as the sample.
    return members.size() == 1 && members.first() == people.first() && sameValues(*people.first(), *SampleCompany::makeCompany());
}

// The comma expression calls add for its effect and yields true, which lets a namespace constant
// do the registering.
const bool sampleBookRegistered = (EmptyStores::add(AddressBookDatabase::FileName, &holdsOnlyTheSample,
                                                    {QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")}),
                                   true);

} // namespace
