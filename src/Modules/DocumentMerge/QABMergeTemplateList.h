#pragma once

#include "Platform/Expected.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>

// The merge templates' list: entries of "templateName", "templateFile" and "templateDisplay"
// (the name and the file's last path component joined by "<!--NB-->"), kept in
// "mergeTemplatesPath.plist" of the data folder.
class QABMergeTemplateList
{
public:
    static const QString NameKey;    // "templateName"
    static const QString FileKey;    // "templateFile"
    static const QString DisplayKey; // "templateDisplay"
    static const QString Marker;     // "<!--NB-->"
    // The default letters are DOCX documents, named so that the desktop opens them as such.
    static const QString DefaultLetterExtension; // ".docx"

    static QString listPath();
    // "~/Documents/<localized "Cardwell Document Merge Templates">".
    static QString templatesFolder();
    // The six default letters' names, untranslated, in list order.
    static const QStringList &defaultLetterNames();

    // Creates the templates folder and copies the six default letters into it under their
    // localized names; a letter already there is kept. Failures are logged, not reported.
    static void installDefaultLetters();
    // Copies the field guide into the templates folder as the localized "MergesKeys.rtf" when
    // the folder exists and has none.
    static void installFieldGuide();

    // An entry; an empty name becomes the localized "Unnamed template".
    static QVariantMap entry(const QString &name, const QString &file);
    // The six default entries, their files in the templates folder.
    static QVariantList defaultEntries();

    // The list in the file; an error when there is none or it is not a list of entries of three
    // texts.
    static Expected<QVariantList> read(const QString &path);
    // The list at start: the file's, else the defaults. An unreadable file is set aside first,
    // never written over.
    static QVariantList load(const QString &path);
    // Writes the whole list atomically; refused over a file that cannot be read.
    static Status write(const QString &path, const QVariantList &list);
};
