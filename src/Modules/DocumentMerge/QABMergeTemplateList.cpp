/*
 * Keeps the list of merge templates in a property list file and puts the default letters and the
 * field guide into the user's templates folder. load() goes through read(), which checks the shape
 * of the entries, and falls back to defaultEntries() when the file is missing or turned down.
 * write() runs the same read() on a file it is about to replace. The default entries point at the
 * copied letters only because both sides build the path from defaultLetterNames(), its localized
 * text and the extension.
 */
#include "Modules/DocumentMerge/QABMergeTemplateList.h"

#include "Platform/DamagedFile.h"
#include "Platform/Log.h"
#include "Platform/Paths.h"
#include "Platform/PropertyList.h"
#include "Platform/Strings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

const QString QABMergeTemplateList::NameKey = QStringLiteral("templateName");
const QString QABMergeTemplateList::FileKey = QStringLiteral("templateFile");
const QString QABMergeTemplateList::DisplayKey = QStringLiteral("templateDisplay");
const QString QABMergeTemplateList::Marker = QStringLiteral("<!--NB-->");
const QString QABMergeTemplateList::DefaultLetterExtension = QStringLiteral(".docx");

QString QABMergeTemplateList::listPath()
{
    return Paths::dataFile(QStringLiteral("mergeTemplatesPath.plist"));
}

QString QABMergeTemplateList::templatesFolder()
{
    return Paths::home() + QStringLiteral("/Documents/")
        + Strings::localized("CW7Strings", QStringLiteral("Cardwell Document Merge Templates"));
}

const QStringList &QABMergeTemplateList::defaultLetterNames()
{
    // Each name is both the file name of a resource and the key of its localized text, so a change
    // here must be matched in both places.
    static const QStringList names{QStringLiteral("Bounced Check letter"), QStringLiteral("Complaint Resolution letter"),
                                   QStringLiteral("Thank you letter"),     QStringLiteral("Apologize letter"),
                                   QStringLiteral("Blank letter"),         QStringLiteral("Backorder letter")};
    return names;
}

namespace {

void copyResource(const QString &resource, const QString &target)
{
    // QFile::copy() does not overwrite and returns false for an existing target, so without this
    // check a letter already there would be logged as a failed copy.
    if (QFileInfo::exists(target))
        return;
    if (!QFile::copy(resource, target)) {
        Log::line(QStringLiteral("QABMergeTemplateList: cannot copy %@ to %@"), resource, target);
        return;
    }
    // Resources are read-only; the user's copy is not.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
}

} // namespace

void QABMergeTemplateList::installDefaultLetters()
{
    const QString folder = templatesFolder();
    if (!QDir().mkpath(folder)) {
        Log::line(QStringLiteral("QABMergeTemplateList: cannot create %@"), folder);
        return;
    }
    for (const QString &name : defaultLetterNames())
        copyResource(QStringLiteral(":/DocumentMerge/%1").arg(name) + DefaultLetterExtension,
                     folder + u'/' + Strings::localized("CW7Strings", name) + DefaultLetterExtension);
}

void QABMergeTemplateList::installFieldGuide()
{
    // The folder is not created here, so the guide is copied only once the folder exists, for
    // instance after installDefaultLetters().
    const QFileInfo folder(templatesFolder());
    if (!folder.isDir())
        return;
    copyResource(QStringLiteral(":/DocumentMerge/MergeKeys.rtf"),
                 folder.filePath() + u'/' + Strings::localized("CW7Strings", QStringLiteral("MergesKeys.rtf")));
}

QVariantMap QABMergeTemplateList::entry(const QString &name, const QString &file)
{
    const QString shown = name.isEmpty() ? Strings::localized("CW7Strings", QStringLiteral("Unnamed template")) : name;
    // For the name "Thanks" and the file "/a/b.docx" the display text is "Thanks", the marker,
    // then "b.docx".
    return {{NameKey, shown}, {FileKey, file}, {DisplayKey, shown + Marker + QFileInfo(file).fileName()}};
}

QVariantList QABMergeTemplateList::defaultEntries()
{
    QVariantList list;
    const QString folder = templatesFolder();
    for (const QString &name : defaultLetterNames()) {
        const QString localized = Strings::localized("CW7Strings", name);
        list.append(entry(localized, folder + u'/' + localized + DefaultLetterExtension));
    }
    return list;
}

Expected<QVariantList> QABMergeTemplateList::read(const QString &path)
{
    Expected<QVariantList> list = PropertyList::readArray(path);
    if (!list)
        return list;
    for (const QVariant &item : list.value()) {
        const QVariantMap entry = item.toMap();
        // A size of three together with the three known keys means exactly these keys, so an extra
        // key fails the entry, and one bad entry fails the whole list. An empty list passes.
        const bool valid = item.typeId() == QMetaType::QVariantMap && entry.size() == 3
            && std::all_of(entry.cbegin(), entry.cend(), [](const QVariant &v) { return v.typeId() == QMetaType::QString; })
            && entry.contains(NameKey) && entry.contains(FileKey) && entry.contains(DisplayKey);
        if (!valid)
            return Expected<QVariantList>::failure(QStringLiteral("%1 holds an entry that is not a template").arg(path));
    }
    return list;
}

QVariantList QABMergeTemplateList::load(const QString &path)
{
    if (!QFileInfo::exists(path))
        return defaultEntries();
    Expected<QVariantList> list = read(path);
    if (list)
        return list.value();
    Log::line(QStringLiteral("QABMergeTemplateList: %@"), list.error());
    // If the move fails too, the file stays in place and the defaults are only returned, not
    // saved; write() then refuses that path while the file stays unreadable.
    if (Expected<QString> aside = DamagedFile::moveAside(path); !aside)
        Log::line(QStringLiteral("QABMergeTemplateList: %@"), aside.error());
    return defaultEntries();
}

Status QABMergeTemplateList::write(const QString &path, const QVariantList &list)
{
    // A file that could not be set aside at load is still the user's: never written over.
    if (QFileInfo::exists(path)) {
        if (Expected<QVariantList> current = read(path); !current)
            return Status::failure(QStringLiteral("%1 cannot be read and is not written over").arg(path));
    }
    // The new list is not checked, so callers must pass entries shaped as entry() makes them, or
    // the next read() turns the whole file down.
    return PropertyList::writeFile(path, list);
}
