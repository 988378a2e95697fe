#pragma once

#include "Contracts/Categories.h"
#include "Contracts/ClassNames.h"
#include "Contracts/Communications.h"
#include "Contracts/Shell.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "QuillFoundationKit/QFKNode.h"
#include "QuillComKit/Classes/QCMKRecord.h"

#include <QLineEdit>
#include <QObject>
#include <QStringList>

#include <functional>

// A record store answering fixed records and persons, journalling every query.
class FakeRecordStore : public QObject, public RecordStore
{
    Q_OBJECT

public:
    QStringList labels{QStringLiteral("ALL"), QStringLiteral("INCOMING"), QStringLiteral("OUTGOING")};
    QHash<QString, QList<QCKPersonPtr>> personsByLabel;
    QList<QCMKRecordPtr> records; // ascending by date
    QStringList queries;
    // Called while a query runs, and while the persons of a category are read.
    std::function<void()> duringQuery;
    std::function<void()> duringPersons;

    static QString describe(const std::optional<QStringList> &list)
    {
        return list ? QStringLiteral("[%1]").arg(list->join(QLatin1Char(','))) : QStringLiteral("nil");
    }

    QHash<QString, QList<QCMKRecordPtr>> recordsForClassLabelsPersonsUID(const QString &recordClass,
                                                                          const std::optional<QStringList> &labelKeys,
                                                                          const std::optional<QStringList> &personIds) override
    {
        queries.append(QStringLiteral("%1 %2 %3").arg(recordClass, describe(labelKeys), describe(personIds)));
        if (duringQuery)
            duringQuery();
        return {{recordClass, records}};
    }
    QStringList labelsForSource(const QString &) override { return labels; }
    QList<QCKPersonPtr> personsForSourceForLabels(const QString &, const std::optional<QStringList> &labelKeys) override
    {
        if (duringPersons)
            duringPersons();
        return labelKeys && !labelKeys->isEmpty() ? personsByLabel.value(labelKeys->first()) : QList<QCKPersonPtr>();
    }
    QString nicerLabelForSourceForLabel(const QString &, const QString &label) override { return label.toLower(); }
    QImage imageForSourceForLabel(const QString &, const QString &) override { return {}; }
    void cleanHtmlCache() override {}
};

// The communication source list with one selected node.
class FakeComSourceList : public QObject, public SourceList
{
    Q_OBJECT

public:
    QFKNodePtr selected = std::make_shared<QFKNode>(
        QVariantMap{{QStringLiteral("Class"), QStringLiteral("QCMKRecord")}, {QStringLiteral("Name"), QStringLiteral("All Communications")}});
    QFKNodePtr selectedNode() override { return selected; }
    QWidget *pluginView() override { return nullptr; }
    void loadOutlineViewWithLocalPluginNode() override {}
};

// The shell's search field. Without a `window`, the communications mode is all the main
// window shows.
class FakeShell : public QObject, public MainWindowController
{
    Q_OBJECT

public:
    QLineEdit field;
    QABMainWindow *window = nullptr;
    QABMainWindow *mainWindow() const override { return window; }
    QLineEdit *searchTextField() const override { return const_cast<QLineEdit *>(&field); }
    void tintin(const QString &text) override { field.setText(text); }
    void resetSearch() override {}
    void enableSearchTextField() override {}
    void findActivated(QObject *) override {}
    void disableSearchTextField() override {}
    void reloadMainWindow() override {}
    void displayBadgeWithNumber(const QString &) override {}
};

// The record windows, journalled.
class FakeComWindows : public QObject, public ComWindowManager
{
    Q_OBJECT

public:
    QStringList journal;
    static QString ids(const QList<QCMKRecordPtr> &records)
    {
        QStringList out;
        for (const QCMKRecordPtr &r : records)
            out.append(r->valueForProperty(kQCMKSubjectProperty).toString());
        return out.join(QLatin1Char(','));
    }
    void openInSeparateWindow(const QList<QCMKRecordPtr> &records) override { journal.append("open " + ids(records)); }
    void editInSeparateWindow(const QList<QCMKRecordPtr> &records) override { journal.append("edit " + ids(records)); }
    void editInSeparateWindowIsEdited(const QCMKRecordPtr &record, bool edited) override
    {
        journal.append(QStringLiteral("new %1 %2").arg(record->className()).arg(edited));
    }
    void forceClosingWindowsForRecords(const QList<QCMKRecordPtr> &records) override { journal.append("close " + ids(records)); }
    void reloadRecordLabel(const QCMKRecordPtr &record) override { journal.append("label " + ids({record})); }
    bool closeAllWindows() override { return true; }
    void closeAllEditedWindows() override {}
};

// Categories "work" and "home"; links kept in memory.
class FakeRecordCategories : public QObject, public CategoryService
{
    Q_OBJECT

public:
    QHash<QString, QString> links;
    QStringList getContactKeys() override { return {}; }
    QStringList getGroupKeys() override { return {}; }
    QStringList getTaskKeys() override { return {}; }
    QStringList getRecordKeys() override { return {QStringLiteral("work"), QStringLiteral("home")}; }
    QString nameForKey(const QString &key) override { return key == QLatin1String("work") ? "Work" : "Home"; }
    QString keyForName(const QString &) override { return {}; }
    QColor colorForKey(const QString &key) override { return key.isEmpty() ? QColor() : QColor(Qt::red); }
    QColor textColorForKey(const QString &key) override { return key.isEmpty() ? QColor(Qt::black) : QColor(Qt::darkRed); }
    QImage imageForKey(const QString &) override
    {
        QImage swatch(8, 8, QImage::Format_ARGB32);
        swatch.fill(Qt::red);
        return swatch;
    }
    QString linkForKey(const QString &objectId) override { return links.value(objectId); }
    void addLinkForKey(const QString &key, const QString &objectId) override { links.insert(objectId, key); }
    void addLinkForKeys(const QString &key, const QStringList &ids) override
    {
        for (const QString &id : ids)
            links.insert(id, key);
    }
    void removeLink(const QString &objectId) override { links.remove(objectId); }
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
