/*
 * Keeps categories in memory: a benchmark fills the public key lists and links directly, and the
 * code under test reads them through the CategoryService interface. The link methods all work on
 * one hash, so a lookup sees what was added or removed before it. Colours, images, comparisons and
 * backup results are constants that cost next to nothing.
 */
#pragma once

// The category service as the benchmarks need it: names for the keys, and the links they set.
#include "Contracts/Categories.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QStringList>

class BenchCategories : public QObject, public CategoryService
{
public:
    QStringList keys; // the tasks'
    QStringList contactKeys;
    // From object id to category key, so an object has at most one category: linking "a" to "cat3"
    // and then to "cat4" leaves "cat4".
    QHash<QString, QString> links;

    QStringList getContactKeys() override { return contactKeys; }
    QStringList getGroupKeys() override { return {}; }
    QStringList getTaskKeys() override { return keys; }
    QStringList getRecordKeys() override { return {}; }
    // The key "cat3" gives "Category cat3"; keyForName() does not reverse this.
    QString nameForKey(const QString &key) override { return QStringLiteral("Category ") + key; }
    QString keyForName(const QString &) override { return {}; }
    QColor colorForKey(const QString &) override { return Qt::darkGreen; }
    QColor textColorForKey(const QString &) override { return Qt::black; }
    QImage imageForKey(const QString &) override { return {}; }
    // An id without a link gives a null string.
    QString linkForKey(const QString &objectId) override { return links.value(objectId); }
    void addLinkForKey(const QString &key, const QString &id) override { links.insert(id, key); }
    void addLinkForKeys(const QString &key, const QStringList &ids) override
    {
        for (const QString &id : ids)
            links.insert(id, key);
    }
    void removeLink(const QString &id) override { links.remove(id); }
    void removeLinks(const QStringList &ids) override
    {
        for (const QString &id : ids)
            links.remove(id);
    }
    void createNewCategory(QObject *) override {}
    QImage switchImageForKey(const QString &, bool) override { return {}; }
    QImage checkedImageForKey(const QString &, bool) override { return {}; }
    QImage starImageForKey(const QString &) override { return {}; }
    QImage starDefaultImage() override { return {}; }
    int comparePersonsByCategory(const QCKPerson &, const QCKPerson &) override { return 0; }
    bool backupDBToPath(const QString &) override { return true; }
    bool restoreDBFromPath(const QString &) override { return true; }
};
