#pragma once

#include "Contracts/Contacts.h"

#include <QHash>
#include <QObject>
#include <QString>

// The enterprise groups: for each address-book group that stands for a company, its card and
// logo, kept in "EnterpriseGroup.data" of the data folder (an archive of kind "EnterpriseGroup":
// one dictionary, group id to card dictionary, and "<id>-Image" to the logo's bytes). The file is
// read at first use and by suicideReload, and written whole and atomically by save(). Entries of
// groups no longer in the address book are dropped when read. A file that cannot be read is kept
// as it is and never written over until a later read of it succeeds: an empty store saved over it
// would lose every company card.
class QABEnterpriseGroupController : public QObject, public EnterpriseGroupStore, public EnterpriseGroups
{
    Q_OBJECT

public:
    static QABEnterpriseGroupController *sharedInstance();
    // A store over another file (tests, benchmarks); reads it at once.
    explicit QABEnterpriseGroupController(const QString &path, QObject *parent = nullptr);

    bool addEnterpriseGroup(const QCKOrganizationGroupPtr &group) override;
    void newEnterpriseGroup() override;
    void removeEnterpriseGroupWithUIDGroup(const QString &groupUid) override;
    bool containsGroup(const QCKGroupPtr &group) override;
    bool containsGroupUID(const QString &groupUid) override;
    QCKOrganizationGroupPtr entGroupWithGroup(const QCKGroupPtr &group) override;
    QCKOrganizationGroupPtr entGroupWithGroupUid(const QString &groupUid) override;
    QList<QCKOrganizationGroupPtr> allEnterpriseGroups() override;
    [[nodiscard]] bool save() override;
    void suicideReload() override;
    RoleLabelComparison roleLabelComparison() override;

    QString path() const { return m_path; }
    // True while the file could not be read: saves are refused.
    bool isFileUnreadable() const { return m_unreadable; }

private:
    void load();

    QString m_path;
    QHash<QString, QCKOrganizationGroupPtr> groupsDictionary;
    QStringList m_order; // ids in the order they came, so that saves are repeatable
    bool m_unreadable = false;
};
