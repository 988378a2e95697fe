#pragma once

#include "Contracts/Categories.h"

#include <QMutex>
#include <QObject>
#include <QVariantMap>

// Which files, folders and web addresses the user attached to contacts and tasks, for the whole
// program, kept in "AttachedPathes.plist" of the data folder. The file is read once, on first
// use; only save() writes it, whole and atomically. A file that cannot be read leaves the store
// empty and is never written over.
class QABAttachmentModel : public QObject, public AttachmentModel
{
    Q_OBJECT

public:
    static QABAttachmentModel *sharedInstance();
    // A store over another file (tests); reads it now.
    explicit QABAttachmentModel(const QString &path, QObject *parent = nullptr);

    static QString defaultPath();
    // The key of an owner's list in the file: "All Attachments" in the program's language.
    static QString categoryKey();

    QStringList attachedFilesForContact(const QCKPersonPtr &person) override;
    QStringList attachedFilesForTask(const QVKCalendarTodoPtr &task) override;
    void addAttachedFileToContact(const QString &file, const QCKPersonPtr &person) override;
    void addAttachedFileToTask(const QString &file, const QVKCalendarTodoPtr &task) override;
    void removeAttachedFileFromContact(const QString &file, const QCKPersonPtr &person) override;
    void removeAttachedFileFromTask(const QString &file, const QVKCalendarTodoPtr &task) override;
    void clearAttachedFilesForContact(const QCKPersonPtr &person) override;
    void clearAttachedFilesForTask(const QVKCalendarTodoPtr &task) override;
    Status save() override;

    QString path() const { return m_path; }

private:
    QStringList attachedFiles(const QString &kind, const QString &owner) const;
    void addAttachedFile(const QString &file, const QString &kind, const QString &owner);
    void removeAttachedFile(const QString &file, const QString &kind, const QString &owner);
    void clearAttachedFiles(const QString &kind, const QString &owner);

    QString m_path;
    QVariantMap m_uidsToFilesPathes;
    bool m_readable = true;
};
