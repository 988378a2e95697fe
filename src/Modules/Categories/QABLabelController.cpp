/*
 * Holds the categories and the link from each object to its one category, in memory as maps by key
 * and on disk as two property lists. Link changes are written at once and announced; changes to
 * the categories themselves stay in memory until savePreferences() writes them. A write that fails
 * leaves its pending flag set, so the next change or the quit tries again. The check box images
 * are first built on a thread and later rebuilt in place, with a mutex and a generation number
 * deciding which set counts. Backup copies the two files, and restore replaces them before it
 * touches memory.
 */
#include "Modules/Categories/QABLabelController.h"

#include "Contracts/ClassNames.h"
#include "Contracts/Shell.h"
#include "Contracts/Tasks.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "QuillFoundationKit/QFKString.h"
#include "Kits/QuillToolKit/QTKImage.h"
#include "Kits/QuillToolKit/QTKImageTextCell.h"
#include "Modules/Categories/LabelPane.h"
#include "Platform/AtomicFile.h"
#include "Platform/ClassRegistry.h"
#include "Platform/DamagedFile.h"
#include "Platform/EmptyStores.h"
#include "Platform/Gui/Alert.h"
#include "Platform/Log.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Paths.h"
#include "Platform/PropertyList.h"
#include "Platform/Strings.h"
#include "Platform/UserDefaults.h"
#include "QuillVCalKit/Classes/QVKCalendarTodoManager.h"
#include "Widgets/QABMainWindow.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <optional>
#include <mutex>

CW_REGISTER_SHARED_CLASS(QABLabelController, CategoryService, ApplicationLifecycle, QABPreferencesProtocol, UnsavedAtQuit);

const QString QABLabelController::ChangedNotification = QStringLiteral("QABLabelChangedNotification");
const QString QABLabelController::LinkAddedNotification = QStringLiteral("QABLabelLinkAddedNotification");
const QString QABLabelController::LinksWrittenNotification = categoryLinksWrittenNotification();
const QString QABLabelController::LinkRemovedNotification = QStringLiteral("QABLabelLinkRemovedNotification");
const QString QABLabelController::ColorTextKey = QStringLiteral("QABLabelControllerColorText");

namespace {

// These four name the entries of labels.plist and also the keys looked up in the user defaults, so
// a changed spelling would lose what is already stored.
const QString LabelColors = QStringLiteral("LabelColors");
const QString LabelNames = QStringLiteral("LabelNames");
const QString LabelKeysOrder = QStringLiteral("LabelKeysOrder");
const QString LabelRepresents = QStringLiteral("LabelRepresents");
// These two name the lists a link notification carries: the category keys and the object ids.
const QString LabelUids = QStringLiteral("LabelUids");
const QString ObjectUids = QStringLiteral("ObjectUids");

QString labelsPath()
{
    return Paths::dataFile(QStringLiteral("labels.plist"));
}

struct BuiltInCategory
{
    const char *key, *name;
    // Red, green, blue and alpha as decimal text from 0 to 1, the same form the file holds, so
    // that the two can be compared as they are.
    QStringList color;
};

const QList<BuiltInCategory> &builtInCategories()
{
    static const QList<BuiltInCategory> categories = {
        {"1", "Work", {"0.0", "0.0", "1.0", "1.0"}},
        {"2", "Private", {"1.0", "0.0", "0.0", "1.0"}},
        {"3", "Customers", {"0.011", "0.819", "0.125", "1.0"}},
        {"4", "Suppliers", {"1.0", "0.95", "0.29", "1.0"}},
        {"5", "Family", {"0.906", "0.682", "0.0", "1.0"}},
        {"6", "Friends", {"0.682", "0.117", "0.843", "1.0"}},
    };
    return categories;
}

// Text and not a number, because takeLabelsDictionary() skips a mask of any other type.
const QString BuiltInRepresents = QStringLiteral("15");

// The categories a start writes when it finds none: the built-in ones, unchanged.
bool holdsTheBuiltInCategories(const QString &path)
{
    const Expected<QVariantMap> read = PropertyList::readDictionary(path);
    if (!read)
        return false;
    const QVariantMap names = read.value().value(LabelNames).toMap();
    const QVariantMap colors = read.value().value(LabelColors).toMap();
    const QVariantMap represents = read.value().value(LabelRepresents).toMap();
    // With equal counts, finding every built-in key in the loop below also proves that there is no
    // further category.
    if (names.size() != builtInCategories().size() || colors.size() != names.size() || represents.size() != names.size())
        return false;
    for (const BuiltInCategory &category : builtInCategories()) {
        const QString key = QString::fromLatin1(category.key);
        // The name is compared in the current language, so a file written under another language
        // does not count as unchanged.
        if (names.value(key).toString() != Strings::localized("CW7Strings", QString::fromLatin1(category.name))
            || colors.value(key).toStringList() != category.color || represents.value(key).toString() != BuiltInRepresents)
            return false;
    }
    return true;
}

// The comma expression exists to run add() while the program's static objects are set up, before
// anything asks about empty stores; the constant itself only holds true.
const bool emptyCategoriesRegistered = (EmptyStores::add(QStringLiteral("labels.plist"), &holdsTheBuiltInCategories), true);

QString linksPath()
{
    return Paths::dataFile(QStringLiteral("labelsProperties.plist"));
}

// Images made once for the whole run: the blank boxes of both looks and the grey star.
struct DefaultImages
{
    QImage switched, checked, switchedDisabled, checkedDisabled, star;
};

const DefaultImages &defaultImages()
{
    // A static's initialiser runs once, even with several threads asking. The constructor asks
    // first, so the images exist before its worker thread starts.
    static const DefaultImages images = [] {
        DefaultImages made;
        made.switched = QTKImage::emptyImageWithColor(QColor());
        made.checked = QTKImage::checkedImageWithColor(QColor());
        made.switchedDisabled = QTKImage::emptyImageWithColor(QColor(), false);
        made.checkedDisabled = QTKImage::checkedImageWithColor(QColor(), false);
        made.star = QTKImageTextCell::bundleImage(QStringLiteral("graystar"));
        return made;
    }();
    return images;
}

// Guards the hook and is held while the hook runs: setImageBuildHook() waits for a running hook,
// and a hook that called it would lock itself out.
std::mutex hookMutex;
std::function<void()> imageBuildHook;

// The leading decimal number of a text, 0 when none ("0.5", " .25x", "1e-1").
double floatValue(const QString &text)
{
    // The match stops at the first character that does not fit: "12.5abc" gives 12.5, "1e-1" gives
    // 0.1, and "0,5" gives 0 because a comma is no decimal point here.
    static const QRegularExpression number(QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?"));
    const QRegularExpressionMatch match = number.match(text);
    return match.hasMatch() ? match.captured(0).trimmed().toDouble() : 0.0;
}

QStringList colorStrings(const QColor &color)
{
    // A colour may be held in another model such as HSV, so it is converted first. Opaque red
    // becomes "1.000000", "0.000000", "0.000000", "1.000000".
    const QColor rgb = color.toRgb();
    // The C library's "%f" would follow a comma locale; files keep the dot.
    return {QString::number(rgb.redF(), 'f', 6), QString::number(rgb.greenF(), 'f', 6),
            QString::number(rgb.blueF(), 'f', 6), QString::number(rgb.alphaF(), 'f', 6)};
}

QStringList toStringList(const QSet<QString> &set)
{
    // A set has no order, so the receivers of these lists must not rely on one.
    return QStringList(set.cbegin(), set.cend());
}

// Reads a file that must be a dictionary. A missing file answers nothing; one that exists but is
// not a sound dictionary is set aside (logged) and answers nothing. `blocked` tells the caller
// that it is still in place and must not be written over.
std::optional<QVariantMap> readStore(const QString &path, bool *blocked)
{
    *blocked = false;
    // A link to nothing fails exists() but still occupies the name, so it goes on to be read and
    // treated as damaged rather than as missing.
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return std::nullopt;
    Expected<QVariantMap> read = PropertyList::readDictionary(path);
    if (read)
        return read.value();
    // Moving the bad file away frees its name for the next write and keeps its content for the
    // user. Only when the move fails does `blocked` stop the writes.
    const Expected<QString> aside = DamagedFile::moveAside(path);
    if (aside) {
        Log::line(QStringLiteral("QABLabelController: %1; moved aside to %2").arg(read.error(), aside.value()));
    } else {
        *blocked = true;
        Log::line(QStringLiteral("QABLabelController: %1; left in place, not written: %2").arg(read.error(), aside.error()));
    }
    return std::nullopt;
}

// A package's file must be a regular file that reads as a dictionary.
Expected<QVariantMap> readPackageFile(const QString &path)
{
    const QFileInfo info(path);
    // isFile() follows links, so a link needs a test of its own; otherwise a package could bring
    // in a file from elsewhere.
    if (info.isSymLink() || !info.isFile())
        return Expected<QVariantMap>::failure(QStringLiteral("%1 is not a regular file").arg(path));
    return PropertyList::readDictionary(path);
}

} // namespace

int categorySort(const QString &a, const QString &b, const QMap<QString, QString> &names)
{
    // A key without a name compares as an empty text and comes first. Names that differ only in
    // case, such as "work" and "Work", are equal here.
    return names.value(a).compare(names.value(b), Qt::CaseInsensitive);
}

int QCKPersonCompareCategory(const QCKPerson &a, const QCKPerson &b, void *)
{
    return QABLabelController::sharedInstance()->comparePersonsByCategory(a, b);
}

QABLabelController *QABLabelController::sharedInstance()
{
    // The lambda handed to qAddPostRoutine() is only stored now and run at the end. Calling
    // sharedInstance() directly in here would enter a static that is still being made.
    static QABLabelController *instance = [] {
        auto *made = new QABLabelController;
        // Kept to the end, so nothing joins its image build: it must be done before the
        // application object takes Qt Gui down under its painters, whether an event loop ran or not.
        qAddPostRoutine([] { sharedInstance()->waitForImageBuild(); });
        return made;
    }();
    return instance;
}

QABLabelController::QABLabelController()
{
    // Made here so that the fallback images are ready before any view asks and before the build
    // thread starts.
    defaultImages();

    // The links come before the categories because loadFromDefaultsOrBuiltIn() drops links whose
    // category it does not know, and it needs them loaded for that.
    const std::optional<QVariantMap> links = readStore(linksPath(), &m_linksFileBlocked);
    if (links)
        takeLinksDictionary(*links, linksPath());

    bool fromFile = false;
    const std::optional<QVariantMap> labels = readStore(labelsPath(), &m_labelsFileBlocked);
    if (labels)
        fromFile = takeLabelsDictionary(labels.value(), labelsPath());
    // Reached when the file is missing or unsound. A file that reads as a dictionary counts even
    // if some of its entries were skipped.
    if (!fromFile)
        loadFromDefaultsOrBuiltIn();

    // Last, because the thread starts from copies of the keys and colours as they stand now.
    startImageBuild();
}

QABLabelController::~QABLabelController()
{
    // Destroying a std::thread that is still joinable ends the program, and the thread uses this
    // object's members.
    if (m_imageBuild.joinable())
        m_imageBuild.join();
    delete m_colorPanel.data();
    // A pane no window has taken goes with its controller.
    if (m_pane && m_pane->prefView && !m_pane->prefView->parent())
        delete m_pane->prefView.data();
}

// Replaces all four category maps with what the dictionary holds. An entry or value of the wrong
// type is logged and skipped on its own, so one bad name does not cost the others. The maps are
// not checked against each other: a key may have a name and no colour, and the readers allow for
// that. The answer is always true, and `origin` serves only the log.
bool QABLabelController::takeLabelsDictionary(const QVariantMap &labels, const QString &origin)
{
    auto logSkipped = [&origin](const QString &what, const QString &key, const QVariant &value) {
        Log::line(QStringLiteral("QABLabelController: %1: %2 \"%3\" is %4, skipped")
                      .arg(origin, what, key, PropertyList::typeName(value)));
    };
    auto dictionary = [&](const QString &entry) {
        const QVariant value = labels.value(entry);
        // A missing entry is accepted in silence; one of the wrong type is logged, and toMap()
        // then gives an empty map for it.
        if (value.isValid() && value.typeId() != QMetaType::QVariantMap)
            logSkipped(QStringLiteral("entry"), entry, value);
        return value.toMap();
    };

    m_names.clear();
    m_represents.clear();
    m_colors.clear();
    m_keys.clear();
    const QVariantMap names = dictionary(LabelNames);
    for (auto it = names.cbegin(); it != names.cend(); ++it) {
        if (it.value().typeId() == QMetaType::QString)
            m_names.insert(it.key(), it.value().toString());
        else
            logSkipped(QStringLiteral("name of"), it.key(), it.value());
    }
    const QVariantMap represents = dictionary(LabelRepresents);
    for (auto it = represents.cbegin(); it != represents.cend(); ++it) {
        if (it.value().typeId() == QMetaType::QString)
            m_represents.insert(it.key(), it.value().toString());
        else
            logSkipped(QStringLiteral("kinds of"), it.key(), it.value());
    }
    const QVariantMap colors = dictionary(LabelColors);
    for (auto it = colors.cbegin(); it != colors.cend(); ++it) {
        const QVariantList parts = it.value().toList();
        // The number of parts is not checked, since colorOf() reads an absent part as 0. A list of
        // three therefore gives a colour with alpha 0, fully transparent.
        const bool strings = it.value().typeId() == QMetaType::QVariantList
            && std::all_of(parts.cbegin(), parts.cend(), [](const QVariant &part) { return part.typeId() == QMetaType::QString; });
        if (strings)
            m_colors.insert(it.key(), it.value().toStringList());
        else
            logSkipped(QStringLiteral("colour of"), it.key(), it.value());
    }
    const QVariant order = labels.value(LabelKeysOrder);
    if (order.isValid() && order.typeId() != QMetaType::QVariantList)
        logSkipped(QStringLiteral("entry"), LabelKeysOrder, order);
    for (const QVariant &key : order.toList()) {
        if (key.typeId() == QMetaType::QString)
            m_keys.append(key.toString());
        else
            logSkipped(QStringLiteral("key in"), LabelKeysOrder, key);
    }
    return true;
}

void QABLabelController::takeLinksDictionary(const QVariantMap &links, const QString &origin)
{
    // The map goes from object id to category key, so an object can have one category at most.
    m_links.clear();
    for (auto it = links.cbegin(); it != links.cend(); ++it) {
        if (it.value().typeId() == QMetaType::QString)
            m_links.insert(it.key(), it.value().toString());
        else
            Log::line(QStringLiteral("QABLabelController: %1: link of \"%2\" is %3, skipped")
                          .arg(origin, it.key(), PropertyList::typeName(it.value())));
    }
}

// Supplies the categories when labels.plist gave none. Colours and names in the user defaults are
// taken over if both are dictionaries, completed where parts are lacking, and written to the file;
// otherwise the built-in set is used and stays in memory for now.
void QABLabelController::loadFromDefaultsOrBuiltIn()
{
    UserDefaults *defaults = UserDefaults::standardUserDefaults();
    const QVariant colors = defaults->objectForKey(LabelColors);
    const QVariant names = defaults->objectForKey(LabelNames);
    if (colors.typeId() == QMetaType::QVariantMap && names.typeId() == QMetaType::QVariantMap) {
        QVariantMap labels{{LabelColors, colors}, {LabelNames, names}};
        const QVariant order = defaults->objectForKey(LabelKeysOrder);
        if (order.typeId() == QMetaType::QVariantList)
            labels.insert(LabelKeysOrder, order);
        const QVariant represents = defaults->objectForKey(LabelRepresents);
        if (represents.typeId() == QMetaType::QVariantMap)
            labels.insert(LabelRepresents, represents);
        takeLabelsDictionary(labels, QStringLiteral("the user defaults"));
        // A category may have a colour but no place in the stored order. It would never be listed,
        // as the lists go by m_keys, so it is added at the end before the sort.
        for (auto it = m_colors.cbegin(); it != m_colors.cend(); ++it) {
            if (!m_keys.contains(it.key()))
                m_keys.append(it.key());
        }
        // Only when the masks are absent altogether does every named category get this default; a
        // partly filled dictionary is left as it is.
        if (!labels.contains(LabelRepresents)) {
            for (auto it = m_names.cbegin(); it != m_names.cend(); ++it)
                m_represents.insert(it.key(), QStringLiteral("7"));
        }
        sortKeys();
        if (!writeLabelsFile())
            Log::line(QStringLiteral("QABLabelController: init: can't write categories to file: %1").arg(labelsPath()));
        return;
    }

    setupLabelsWithDefault();
    // Links to keys outside the built-in set would point at nothing. They go from memory here, and
    // the file follows when the links are next written.
    for (auto it = m_links.begin(); it != m_links.end();) {
        if (m_names.contains(it.value()))
            ++it;
        else
            it = m_links.erase(it);
    }
}

void QABLabelController::setupLabelsWithDefault()
{
    m_names.clear();
    m_represents.clear();
    m_colors.clear();
    m_keys.clear();
    for (const BuiltInCategory &category : builtInCategories()) {
        const QString key = QString::fromLatin1(category.key);
        m_names.insert(key, Strings::localized("CW7Strings", QString::fromLatin1(category.name)));
        m_colors.insert(key, category.color);
        m_represents.insert(key, BuiltInRepresents);
        m_keys.append(key);
    }
    // The order goes by the localized names. In English the keys 1 to 6 end up as 3, 5, 6, 2, 4,
    // 1: Customers, Family, Friends, Private, Suppliers, Work.
    sortKeys();
}

void QABLabelController::sortKeys()
{
    // Stable, so that categories with equal names keep their places from one sort to the next.
    std::stable_sort(m_keys.begin(), m_keys.end(),
                     [this](const QString &a, const QString &b) { return categorySort(a, b, m_names) < 0; });
}

QStringList QABLabelController::keysWithBit(int bit) const
{
    QStringList keys;
    for (const QString &key : m_keys) {
        const auto mask = m_represents.constFind(key);
        // A category without a mask is left out, and a mask that is not a number reads as 0 and
        // matches nothing. If `bit` combines several bits, one in common is enough.
        if (mask != m_represents.cend() && (mask->toInt() & bit))
            keys.append(key);
    }
    return keys;
}

QString QABLabelController::keyForName(const QString &name)
{
    // The comparison is exact, case included. Should two categories share a name, the one with the
    // lower key is found, as the map is walked in key order.
    for (auto it = m_names.cbegin(); it != m_names.cend(); ++it) {
        if (it.value() == name)
            return it.key();
    }
    return {};
}

QColor QABLabelController::colorForKey(const QString &key)
{
    return colorOf(key);
}

QColor QABLabelController::colorOf(const QString &key) const
{
    const auto found = m_colors.constFind(key);
    // The invalid colour tells callers that there is none; textColorForKey() turns it into black.
    if (found == m_colors.cend())
        return {};
    auto component = [&found](int index) {
        // fromRgbF() wants values from 0 to 1, so a stored "1.5" is read as 1 and "-0.2" as 0.
        return std::clamp(floatValue(found->value(index)), 0.0, 1.0);
    };
    return QColor::fromRgbF(float(component(0)), float(component(1)), float(component(2)), float(component(3)));
}

QColor QABLabelController::textColorForKey(const QString &key)
{
    const QColor color = colorForKey(key);
    return color.isValid() ? color : QColor(Qt::black);
}

QImage QABLabelController::imageForKey(const QString &key)
{
    return QTKImage::largeImageWithColor(colorForKey(key));
}

// Links

Status QABLabelController::writeLinksFile()
{
    // The damaged file could not be moved away at the start. Writing now would destroy what the
    // user might still rescue, so the change stays pending.
    if (m_linksFileBlocked)
        return Status::failure(QStringLiteral("a damaged %1 is still in place").arg(linksPath()));
    // Sorted first, so that the map is filled at its end.
    QStringList ids = m_links.keys();
    std::sort(ids.begin(), ids.end());
    QVariantMap links;
    // The hint cend() is right only because the ids come in ascending order; it spares a search
    // for each insertion.
    for (const QString &id : std::as_const(ids))
        links.insert(links.cend(), id, m_links.value(id));
    return PropertyList::writeFile(linksPath(), links);
}

Status QABLabelController::writeLabelsFile()
{
    if (m_labelsFileBlocked)
        return Status::failure(QStringLiteral("a damaged %1 is still in place").arg(labelsPath()));
    return PropertyList::writeFile(labelsPath(), labelsDictionary());
}

QVariantMap QABLabelController::labelsDictionary() const
{
    // Builds the same shape that takeLabelsDictionary() reads, so a change to one must be made in
    // the other.
    QVariantMap names, represents, colors;
    for (auto it = m_names.cbegin(); it != m_names.cend(); ++it)
        names.insert(it.key(), it.value());
    for (auto it = m_represents.cbegin(); it != m_represents.cend(); ++it)
        represents.insert(it.key(), it.value());
    for (auto it = m_colors.cbegin(); it != m_colors.cend(); ++it)
        colors.insert(it.key(), it.value());
    return {{LabelColors, colors}, {LabelNames, names}, {LabelKeysOrder, m_keys}, {LabelRepresents, represents}};
}

void QABLabelController::addLinkForKey(const QString &key, const QString &objectId)
{
    const auto found = m_links.constFind(objectId);
    // Copied out before the insert below overwrites the value the iterator points at.
    const std::optional<QString> previous = found == m_links.cend() ? std::nullopt : std::optional<QString>(*found);
    m_links.insert(objectId, key);
    m_linksPending = true;
    writePendingFiles();
    NotificationCenter *center = NotificationCenter::defaultCenter();
    // The removal is told before the addition. Moving object A from category 2 to 5 posts removed
    // (2, A) and then added (5, A). By then the map already holds 5 for both.
    if (previous)
        center->postNotification(LinkRemovedNotification, this,
                                 {{LabelUids, QStringList{*previous}}, {ObjectUids, QStringList{objectId}}});
    center->postNotification(LinkAddedNotification, this, {{LabelUids, QStringList{key}}, {ObjectUids, QStringList{objectId}}});
}

// Links many objects with one write and at most two notifications, where a loop over
// addLinkForKey() would write the file for each object.
void QABLabelController::addLinkForKeys(const QString &key, const QStringList &objectIds)
{
    QSet<QString> previousKeys, relinked;
    for (const QString &objectId : objectIds) {
        const auto found = m_links.constFind(objectId);
        if (found != m_links.cend()) {
            previousKeys.insert(*found);
            relinked.insert(objectId);
        }
        m_links.insert(objectId, key);
    }
    NotificationCenter *center = NotificationCenter::defaultCenter();
    // The two lists are not pairs: they hold the former categories and the objects that had one.
    // With A from 2 and B from 3 they are 2, 3 and A, B in any order.
    if (!previousKeys.isEmpty())
        center->postNotification(LinkRemovedNotification, this,
                                 {{LabelUids, toStringList(previousKeys)}, {ObjectUids, toStringList(relinked)}});
    m_linksPending = true;
    writePendingFiles();
    center->postNotification(LinkAddedNotification, this, {{LabelUids, QStringList{key}}, {ObjectUids, objectIds}});
}

void QABLabelController::removeLink(const QString &objectId)
{
    const auto found = m_links.constFind(objectId);
    // An object without a link is still announced, with an empty list of keys.
    const QStringList keys = found == m_links.cend() ? QStringList{} : QStringList{*found};
    m_links.remove(objectId);
    m_linksPending = true;
    writePendingFiles();
    NotificationCenter::defaultCenter()->postNotification(LinkRemovedNotification, this,
                                                          {{LabelUids, keys}, {ObjectUids, QStringList{objectId}}});
}

void QABLabelController::removeLinks(const QStringList &objectIds)
{
    QSet<QString> keys;
    for (const QString &objectId : objectIds) {
        const auto found = m_links.constFind(objectId);
        // Ids without a link add no key, but the notification below still names every id that was
        // asked for.
        if (found != m_links.cend()) {
            keys.insert(*found);
            m_links.erase(found);
        }
    }
    m_linksPending = true;
    writePendingFiles();
    NotificationCenter::defaultCenter()->postNotification(LinkRemovedNotification, this,
                                                          {{LabelUids, toStringList(keys)}, {ObjectUids, objectIds}});
}

// Saving

void QABLabelController::pruneLinks()
{
    // The task store answers only once the tasks mode has read it.
    QVKCalendarTodoManager *tasks = nullptr;
    // Without the task store `tasks` stays null, and the loop below cannot tell a task from a
    // record.
    if (TaskModel *model = ClassRegistry::find<TaskModel>(ClassName::QABTaskLocalModel))
        tasks = model->todoManager();
    for (auto it = m_links.begin(); it != m_links.end();) {
        const QString objectId = it.key();
        // A link to a category that no longer exists gives an empty mask, so 0, and is dropped by
        // every branch below.
        const int mask = m_represents.value(it.value()).toInt();
        bool keep;
        if (objectId.endsWith(QLatin1String(":ABPerson")))
            keep = mask & Contact;
        else if (objectId.endsWith(QLatin1String(":ABGroup")))
            keep = mask & Group;
        else if (tasks)
            keep = mask & (tasks->findTodoWithId(objectId) ? Task : Record);
        else
            // A task or a record: without the store, drop it only when it fits neither.
            keep = mask & (Task | Record);
        // erase() already returns the next element, so the iterator must not be moved again after
        // it.
        it = keep ? std::next(it) : m_links.erase(it);
    }
}

// Makes the edits of the categories take effect. The images and links are brought up to date
// first, so that the files hold the pruned links and whoever hears the notification finds the new
// images. The notification goes out even when the write failed, since memory is what the views
// show.
void QABLabelController::savePreferences()
{
    buildImages();
    pruneLinks();
    m_labelsPending = true;
    m_linksPending = true;
    writePendingFiles();
    NotificationCenter::defaultCenter()->postNotification(ChangedNotification, this);
}

// Writes whichever of the two files has changes waiting and answers whether nothing failed; with
// nothing pending it answers true. A flag is cleared only by a successful write, which is what
// makes a later call try again.
bool QABLabelController::writePendingFiles()
{
    Status result = Status::success();
    if (m_labelsPending) {
        result = writeLabelsFile();
        m_labelsPending = !result;
    }
    // The links are tried even when the categories failed, as the two files do not depend on each
    // other.
    if (m_linksPending) {
        const Status written = writeLinksFile();
        m_linksPending = !written;
        // Keeps the first failure as the one to report; the links' error is used only if the
        // categories went well.
        if (result && !written)
            result = written;
        if (written)
            NotificationCenter::defaultCenter()->postNotification(LinksWrittenNotification, this);
    }
    if (result) {
        // Logs the recovery once, after a run of failures, and not at every ordinary write.
        if (m_writeFailing)
            Log::line(QStringLiteral("QABLabelController: the categories are saved again"));
        m_writeFailing = false;
        return true;
    }
    // One line for a run of failures: a full disk would fail every change the same way.
    if (!m_writeFailing)
        Log::line(QStringLiteral("QABLabelController: %1; the changes are kept and written at the next change or at quit")
                      .arg(result.error()));
    m_writeFailing = true;
    tellWriteFailure(result.error());
    return false;
}

void QABLabelController::tellWriteFailure(const QString &reason)
{
    // Nothing here clears the flag, so the user is told once and further failures go to the log.
    // It is set before the alert begins, so a failure during the alert cannot open a second one.
    if (m_toldWriteFailure)
        return;
    m_toldWriteFailure = true;
    Alert alert;
    alert.title = Strings::localized("CW7Strings", QStringLiteral("Your categories cannot be saved."));
    alert.message = Strings::format(
        Strings::localized("CW7Strings",
                           QStringLiteral("%@. Your changes are kept and saved again at your next change and when you quit.")),
        reason);
    const auto *shell = ClassRegistry::find<MainWindowController>(ClassName::QABController);
    alert.begin(shell ? shell->mainWindow() : nullptr);
}

QString QABLabelController::changesNotSavedAtQuit()
{
    return changesLostAtQuit() ? Strings::localized("CW7Strings", QStringLiteral("The categories could not be saved: your changes to "
                                                                                 "them are lost if you quit now."))
                               : QString();
}

void QABLabelController::saveAgainAtQuit()
{
    if (changesLostAtQuit())
        applicationIsTerminating();
}

void QABLabelController::applicationIsTerminating()
{
    // The thread works on this object's members and must have ended before the application goes
    // down.
    if (m_imageBuild.joinable())
        m_imageBuild.join();
    // The categories are written whether or not they are marked pending, because the editing
    // methods change them without setting the flag. The links mark every change themselves, so
    // they are written only when pending.
    if (!writeLabelsFile())
        Log::line(QStringLiteral("QABLabelController: applicationIsTerminating : can not save categories dictionary to file: %1")
                      .arg(labelsPath()));
    else
        m_labelsPending = false;
    if (m_linksPending) {
        if (const Status written = writeLinksFile(); !written)
            Log::line(QStringLiteral("QABLabelController: applicationIsTerminating: the category links are lost: %1")
                          .arg(written.error()));
        else
            m_linksPending = false;
    }
}

// Editing

void QABLabelController::removeCategory(const QString &key)
{
    // Takes the category out of all maps and drops its links, in memory only; the files follow
    // with savePreferences().
    m_represents.remove(key);
    m_colors.remove(key);
    m_names.remove(key);
    m_keys.removeAll(key);
    for (auto it = m_links.begin(); it != m_links.end();)
        it = it.value() == key ? m_links.erase(it) : std::next(it);
}

void QABLabelController::toggleKind(const QString &key, Kind kind)
{
    int mask = maskForKey(key);
    // For a single-bit kind this sets or clears the bit. With a kind worth 4, a mask of 15 becomes
    // 11, and the next call makes it 15 again.
    mask = (mask & kind) ? mask - kind : mask + kind;
    m_represents.insert(key, QString::number(mask));
}

void QABLabelController::renameCategory(const QString &key, const QString &name)
{
    QString unique = name;
    // The category's own name does not count as taken, so renaming it to what it is already called
    // adds no suffix.
    auto takenByOther = [this, &key](const QString &candidate) {
        for (auto it = m_names.cbegin(); it != m_names.cend(); ++it) {
            if (it.key() != key && it.value() == candidate)
                return true;
        }
        return false;
    };
    // The suffix is added until the name is free: if "Work" and "Work copy" both belong to others,
    // the result is "Work copy copy".
    while (takenByOther(unique))
        unique += Strings::localized("CW7Strings", QStringLiteral(" copy"));
    m_names.insert(key, unique);
    // The new name can move the category, so row numbers taken before the call no longer hold.
    sortKeys();
}

QString QABLabelController::addCategory(const QString &name, const QColor &color, int mask)
{
    // The key is independent of the name, so a later rename leaves the links valid. The name is
    // taken as given, without the check for duplicates that renameCategory() makes.
    const QString key = QFK::uniqueString();
    m_keys.append(key);
    m_names.insert(key, name);
    m_colors.insert(key, colorStrings(color));
    m_represents.insert(key, QString::number(mask));
    sortKeys();
    return key;
}

void QABLabelController::setColorForKey(const QString &key, const QColor &color)
{
    // imageForKey() shows the new colour at once, while the check box images keep the old one
    // until savePreferences() rebuilds them.
    m_colors.insert(key, colorStrings(color));
}

void QABLabelController::createNewCategory(QObject *)
{
    if (PreferencesOpener *shell = ClassRegistry::find<PreferencesOpener>(ClassName::QABController))
        shell->openPrefWithClient(this);
}

void QABLabelController::colorText(bool on)
{
    UserDefaults::standardUserDefaults()->setBoolForKey(on, ColorTextKey);
    if (MainWindowController *shell = ClassRegistry::find<MainWindowController>(ClassName::QABController))
        shell->reloadMainWindow();
}

// Images

void QABLabelController::setImageBuildHook(std::function<void()> hook)
{
    std::lock_guard lock(hookMutex);
    imageBuildHook = std::move(hook);
}

QHash<QString, QColor> QABLabelController::colorsOfKeys() const
{
    // Colours are resolved here, on the calling thread, so that the image build needs no access to
    // m_colors.
    QHash<QString, QColor> colors;
    for (const QString &key : m_keys)
        colors.insert(key, colorOf(key));
    return colors;
}

QABLabelController::ImageTables QABLabelController::buildImageTables(const QStringList &keys,
                                                                     const QHash<QString, QColor> &colors)
{
    // Works from its arguments alone, which is what lets it run on the build thread while the maps
    // are being edited. A key without a colour gets images made from an invalid colour.
    ImageTables tables;
    for (const QString &key : keys) {
        const QColor color = colors.value(key);
        tables.switched.insert(key, QTKImage::emptyImageWithColor(color));
        tables.checked.insert(key, QTKImage::checkedImageWithColor(color));
        tables.switchedDisabled.insert(key, QTKImage::emptyImageWithColor(color, false));
        tables.checkedDisabled.insert(key, QTKImage::checkedImageWithColor(color, false));
    }
    return tables;
}

void QABLabelController::handOver(ImageTables tables, quint64 generation)
{
    // Both builds deliver here. If the thread has generation 1 and buildImages() has meanwhile
    // delivered 2, then 1 is below 2 and the late tables are dropped.
    QMutexLocker lock(&m_imagesMutex);
    // A build that finishes after a newer one keeps its stale tables to itself.
    if (generation < m_imagesGeneration)
        return;
    m_images = std::move(tables);
    m_imagesGeneration = generation;
}

void QABLabelController::startImageBuild()
{
    // The number is drawn before the thread starts, so a later buildImages() is sure to get a
    // higher one. Only the constructor calls this: assigning to m_imageBuild while an earlier
    // thread is still joinable would end the program.
    const quint64 generation = ++m_nextGeneration;
    // Keys and colours are captured as copies, so edits made during the build do not disturb it.
    m_imageBuild = std::thread([this, keys = m_keys, colors = colorsOfKeys(), generation] {
        ImageTables tables = buildImageTables(keys, colors);
        {
            // The hook runs between the build and the hand-over, so a hook that waits keeps the
            // views on the blank images for that long.
            std::lock_guard lock(hookMutex);
            if (imageBuildHook)
                imageBuildHook();
        }
        handOver(std::move(tables), generation);
    });
}

void QABLabelController::buildImages()
{
    // Builds on the calling thread, so the new images are in place on return. The higher
    // generation also outdates a thread that is still at work.
    handOver(buildImageTables(m_keys, colorsOfKeys()), ++m_nextGeneration);
}

void QABLabelController::waitForImageBuild()
{
    // A thread can be joined once; after that joinable() is false and further calls return at
    // once.
    if (m_imageBuild.joinable())
        m_imageBuild.join();
}

QImage QABLabelController::switchImageForKey(const QString &key, bool enabled)
{
    // The image is returned as a copy that shares its data, so it stays valid when handOver()
    // replaces the tables after the lock is released.
    QMutexLocker lock(&m_imagesMutex);
    const QHash<QString, QImage> &table = enabled ? m_images.switched : m_images.switchedDisabled;
    const auto found = table.constFind(key);
    if (found != table.cend())
        return *found;
    // Reached for an unknown key and also while the first build is still running.
    return enabled ? defaultImages().switched : defaultImages().switchedDisabled;
}

QImage QABLabelController::checkedImageForKey(const QString &key, bool enabled)
{
    QMutexLocker lock(&m_imagesMutex);
    const QHash<QString, QImage> &table = enabled ? m_images.checked : m_images.checkedDisabled;
    const auto found = table.constFind(key);
    if (found != table.cend())
        return *found;
    return enabled ? defaultImages().checked : defaultImages().checkedDisabled;
}

QImage QABLabelController::starImageForKey(const QString &)
{
    return defaultImages().star;
}

QImage QABLabelController::starDefaultImage()
{
    return defaultImages().star;
}

// Sorting

int QABLabelController::comparePersonsByCategory(const QCKPerson &a, const QCKPerson &b)
{
    const QString idA = a.uniqueId();
    const QString idB = b.uniqueId();
    // Answers null for a person without a link and for one whose category has no name, so both
    // sort alike. The pointer leads into m_names and holds only while the map is unchanged, as it
    // is during this call.
    const auto nameOf = [this](const QString &id) -> const QString * {
        const auto link = m_links.constFind(id);
        if (link == m_links.cend())
            return nullptr;
        const auto name = m_names.constFind(*link);
        return name == m_names.cend() ? nullptr : &*name;
    };
    const QString *nameA = nameOf(idA);
    const QString *nameB = nameOf(idB);
    // Persons with a category come before those without, ordered by its name regardless of case.
    // With A in "Work", B in "family" and C in none, the order is B, A, C.
    if (nameA && nameB) {
        const int order = nameA->compare(*nameB, Qt::CaseInsensitive);
        if (order != 0)
            return order;
    } else if (nameA) {
        return -1;
    } else if (nameB) {
        return 1;
    }
    // Decides between persons of the same category, or of none, by id, so that the order comes out
    // the same each time.
    return idA.compare(idB);
}

// Backup and restore

bool QABLabelController::backupDBToPath(const QString &folder)
{
    // A profile that never wrote its files, or whose last changes are pending, backs up what it
    // holds.
    m_labelsPending = m_labelsPending || !QFileInfo::exists(labelsPath());
    // A file that does not exist is marked pending so that the write below creates it; the copies
    // need a source.
    m_linksPending = m_linksPending || !QFileInfo::exists(linksPath());
    if (!writePendingFiles())
        return false;
    // QFile::copy() does not overwrite, so the folder must not hold files of these names yet.
    if (!QFile::copy(labelsPath(), folder + QStringLiteral("/labels.plist")))
        return false;
    return QFile::copy(linksPath(), folder + QStringLiteral("/labelsProperties.plist"));
}

// Takes the categories and links from a package folder. Everything is read and checked first, then
// both files are replaced, and only then does memory change. A refusal on the way therefore leaves
// the loaded categories as they were.
bool QABLabelController::restoreDBFromPath(const QString &folder)
{
    const QString packageLabels = folder + QStringLiteral("/labels.plist");
    const QString packageLinks = folder + QStringLiteral("/labelsProperties.plist");

    // A link to nothing also fails exists(). Testing for a link first sends it to
    // readPackageFile(), which refuses it, instead of taking the package for an empty one and
    // resetting the categories.
    if (!QFileInfo(packageLabels).isSymLink() && !QFileInfo::exists(packageLabels)) {
        // Nothing to restore: start over as a first start would, and write both files.
        m_links.clear();
        // Must be cleared before savePreferences(), or the write methods would go on refusing.
        m_labelsFileBlocked = false;
        m_linksFileBlocked = false;
        QFile::remove(labelsPath());
        QFile::remove(linksPath());
        loadFromDefaultsOrBuiltIn();
        savePreferences();
        reloadTable();
        // savePreferences() returns nothing, so the pending flags tell whether both files were
        // written.
        return !m_labelsPending && !m_linksPending;
    }

    Expected<QVariantMap> labels = readPackageFile(packageLabels);
    if (!labels) {
        Log::line(QStringLiteral("QABLabelController: restore: %1").arg(labels.error()));
        return false;
    }
    QVariantMap links;
    // A package may lack the links. The map then stays empty, and the restore leaves no object
    // linked.
    const bool hasLinks = QFileInfo(packageLinks).isSymLink() || QFileInfo::exists(packageLinks);
    if (hasLinks) {
        Expected<QVariantMap> read = readPackageFile(packageLinks);
        if (!read) {
            Log::line(QStringLiteral("QABLabelController: restore: %1").arg(read.error()));
            return false;
        }
        links = read.value();
    }

    // Replace our files, putting the first back when the second cannot be written.
    QFile oldLabels(labelsPath());
    // The old bytes are read before the first write, while they still exist, and kept for the case
    // that the links cannot be written.
    const bool hadLabels = oldLabels.open(QIODevice::ReadOnly);
    const QByteArray oldLabelsBytes = hadLabels ? oldLabels.readAll() : QByteArray();
    oldLabels.close();
    const Status wroteLabels = PropertyList::writeFile(labelsPath(), labels.value());
    if (!wroteLabels) {
        Log::line(QStringLiteral("QABLabelController: restore: %1").arg(wroteLabels.error()));
        return false;
    }
    const Status wroteLinks = PropertyList::writeFile(linksPath(), links);
    if (!wroteLinks) {
        Log::line(QStringLiteral("QABLabelController: restore: %1").arg(wroteLinks.error()));
        // Labels and links refer to each other by key, so new labels must not stay beside old
        // links. Where there was no file before, putting back means removing the new one.
        if (hadLabels) {
            if (const Status putBack = AtomicFile::write(labelsPath(), oldLabelsBytes); !putBack)
                Log::line(QStringLiteral("QABLabelController: restore: the categories cannot be put back: %1").arg(putBack.error()));
        } else {
            QFile::remove(labelsPath());
        }
        return false;
    }
    // Sound files now stand in both places, so later writes are allowed again.
    m_labelsFileBlocked = false;
    m_linksFileBlocked = false;

    takeLabelsDictionary(labels.value(), packageLabels);
    takeLinksDictionary(links, packageLinks);
    // Drops links that no longer fit the restored masks, rebuilds the images, writes the result
    // and tells the listeners; the table comes last so that it shows the finished state.
    savePreferences();
    reloadTable();
    return true;
}
