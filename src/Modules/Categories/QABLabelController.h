#pragma once

#include "Contracts/Categories.h"
#include "Contracts/Shell.h"
#include "Kits/QuillPrefKit/QABPreferencesProtocol.h"
#include "Platform/Expected.h"

#include <QHash>
#include <QImage>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <thread>

class CategoryTableModel;
class QColorDialog;
struct LabelPane;

// The categories service and the Categories pane. Categories live in "labels.plist" (names,
// colours, kinds, key order) and the links of objects to categories in "labelsProperties.plist",
// both in the data folder. Everything runs on the main thread except the first build of the
// check-box images, which hands its tables over under a lock.
class QABLabelController : public QObject, public CategoryService, public QABPreferencesProtocol, public UnsavedAtQuit
{
    Q_OBJECT

public:
    static const QString ChangedNotification;     // "QABLabelChangedNotification"
    static const QString LinkAddedNotification;   // "QABLabelLinkAddedNotification"
    static const QString LinkRemovedNotification; // "QABLabelLinkRemovedNotification"
    static const QString LinksWrittenNotification; // categoryLinksWrittenNotification()
    static const QString ColorTextKey;            // "QABLabelControllerColorText"

    enum Kind { Task = 1, Group = 2, Contact = 4, Record = 8 };

    // The program's one instance, made on first use and kept for the whole run.
    static QABLabelController *sharedInstance();

    // Reads both files (or the defaults' list, or the built-in set) and starts the image build.
    QABLabelController();
    ~QABLabelController() override;

    // CategoryService
    QStringList getContactKeys() override { return keysWithBit(Contact); }
    QStringList getGroupKeys() override { return keysWithBit(Group); }
    QStringList getTaskKeys() override { return keysWithBit(Task); }
    QStringList getRecordKeys() override { return keysWithBit(Record); }
    QString nameForKey(const QString &key) override { return m_names.value(key); }
    QString keyForName(const QString &name) override;
    QColor colorForKey(const QString &key) override;
    QColor textColorForKey(const QString &key) override;
    QImage imageForKey(const QString &key) override;
    QString linkForKey(const QString &objectId) override { return m_links.value(objectId); }
    void addLinkForKey(const QString &key, const QString &objectId) override;
    void addLinkForKeys(const QString &key, const QStringList &objectIds) override;
    void removeLink(const QString &objectId) override;
    void removeLinks(const QStringList &objectIds) override;
    bool hasUnsavedChanges() override { return m_labelsPending || m_linksPending; }
    void createNewCategory(QObject *sender) override;
    QImage switchImageForKey(const QString &key, bool enabled) override;
    QImage checkedImageForKey(const QString &key, bool enabled) override;
    QImage starImageForKey(const QString &key) override;
    QImage starDefaultImage() override;
    int comparePersonsByCategory(const QCKPerson &a, const QCKPerson &b) override;
    bool backupDBToPath(const QString &folder) override;
    bool restoreDBFromPath(const QString &folder) override;
    void applicationIsTerminating() override;
    // UnsavedAtQuit: the categories and links the quit's writes could not save are lost.
    QString changesNotSavedAtQuit() override;
    bool changesLostAtQuit() override { return hasUnsavedChanges(); }
    void saveAgainAtQuit() override;

    // QABPreferencesProtocol: the Categories pane.
    void setupPreferences() override;
    void loadPreferences() override;
    // Writes both files, drops the links that no longer fit and announces the change.
    void savePreferences() override;
    void defaultsActivated(QObject *sender) override;
    QWidget *preferencesClientView() override;
    QPKIconbarPrefItem iconbarPrefItem() const override { return m_prefIconbarItem; }

    // Category editing, shared by the pane's table and its actions.
    QStringList categoryKeys() const { return m_keys; }
    int maskForKey(const QString &key) const { return m_represents.value(key).toInt(); }
    void toggleKind(const QString &key, Kind kind);
    void renameCategory(const QString &key, const QString &name);
    QString addCategory(const QString &name, const QColor &color, int mask);
    void removeCategory(const QString &key);
    void setColorForKey(const QString &key, const QColor &color);
    // The built-in six categories; links are left to the next save.
    void setupLabelsWithDefault();

    // Pane actions.
    void addCategoryButtonActivated();
    void addButtonOKActivated();
    void addButtonCancelActivated();
    void removeCategoryButtonActivated();
    void startColorEditing(int row);
    void colorText(bool on);

    // The pane's parts, for tests; null before setupPreferences.
    LabelPane *pane() const { return m_pane.get(); }
    // The shared colour panel, non-modal, made on first use.
    QColorDialog *colorPanel();

    // Waits for the image build started at creation.
    void waitForImageBuild();
    // Runs on the build's thread once its tables are made, before they are handed over.
    static void setImageBuildHook(std::function<void()> hook);

private:
    struct ImageTables
    {
        QHash<QString, QImage> switched, checked, switchedDisabled, checkedDisabled;
    };

    QStringList keysWithBit(int bit) const;
    void sortKeys();
    QVariantMap labelsDictionary() const;
    bool takeLabelsDictionary(const QVariantMap &labels, const QString &origin);
    void takeLinksDictionary(const QVariantMap &links, const QString &origin);
    void loadFromDefaultsOrBuiltIn();
    Status writeLabelsFile();
    Status writeLinksFile();
    // Writes the files marked pending. A file that cannot be written stays pending for the next
    // change or the quit; the failure is logged and the user hears of it once per run.
    bool writePendingFiles();
    void tellWriteFailure(const QString &reason);
    void startImageBuild();
    void buildImages();
    void handOver(ImageTables tables, quint64 generation);
    static ImageTables buildImageTables(const QStringList &keys, const QHash<QString, QColor> &colors);
    QHash<QString, QColor> colorsOfKeys() const;
    QColor colorOf(const QString &key) const;
    void pruneLinks();
    void reloadTable();
    void colorChanged(const QColor &color);
    void selectKey(const QString &key);
    QWidget *paneWindow() const;

    QMap<QString, QString> m_names;
    QMap<QString, QString> m_represents;
    QMap<QString, QStringList> m_colors;
    QHash<QString, QString> m_links; // object id to category key
    QStringList m_keys;  // every category key once, sorted by name

    // A file found damaged that could not be set aside is never written over.
    bool m_labelsFileBlocked = false;
    bool m_linksFileBlocked = false;
    // Changes not on the disk yet, and whether the user was told that they could not be written.
    bool m_labelsPending = false;
    bool m_linksPending = false;
    bool m_writeFailing = false;
    bool m_toldWriteFailure = false;

    mutable QMutex m_imagesMutex;
    ImageTables m_images;
    quint64 m_imagesGeneration = 0;
    quint64 m_nextGeneration = 0;
    std::thread m_imageBuild;

    std::unique_ptr<LabelPane> m_pane;
    CategoryTableModel *m_model = nullptr;
    QPointer<QColorDialog> m_colorPanel;
    QPKIconbarPrefItem m_prefIconbarItem;
    QString m_idForColorChange;
    bool m_colorForWell = false;
};

// Orders persons by the names of their categories (case ignored), linked ones first; equal
// names and unlinked persons by unique id. The context is not used.
int QCKPersonCompareCategory(const QCKPerson &a, const QCKPerson &b, void *context);

// The key order's comparison: the names (a key to name table) of the two keys, case ignored.
int categorySort(const QString &a, const QString &b, const QMap<QString, QString> &names);
