/*
 * Answers the contact table's requests for cells, headers and edits from a list of persons it
 * refers to but does not own. A column is known by a string identifier: data() turns the index
 * into a person and an identifier, then picks a text, image or colour by role. Categories,
 * ratings, phone formats and presence come from services found through ClassRegistry, and an
 * absent service leaves its cells empty. Edits go to the rating service or out as a signal; the
 * list itself is not changed here. After changing the list, the owner has to call reloadData(),
 * because the row count is read live from it.
 */
#include "Plugins/AddressBook/Views/QABContactTableModel.h"

#include "Contracts/Categories.h"
#include "Contracts/ClassNames.h"
#include "Contracts/Communications.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKMultiValue.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Kits/QuillToolKit/QTKTableView.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Strings.h"
#include "Platform/UserDefaults.h"
#include "Plugins/AddressBook/Views/QABCategoryIconCache.h"

#include <QIcon>

namespace {

// A property that holds no QCKMultiValue is read as a default-made one, because QVariant::value()
// does not fail on a wrong type. Callers test the text for emptiness.
QString primaryText(const QCKPerson &person, const QString &property)
{
    return person.valueForProperty(property).value<QCKMultiValue>().primaryValue().toString();
}

// An image of the mode: the icon theme's when it has one, else the bundled drawing.
QPixmap modeImage(const QString &name, const char *themeName)
{
    // The bundled drawing is loaded on each call, even when the theme has the icon, so callers
    // keep the result in function-local statics. Those are built at first use, when the
    // QGuiApplication that QPixmap needs is running.
    const QPixmap bundled(QStringLiteral(":/AddressBook/%1.png").arg(name));
    return QIcon::fromTheme(QLatin1String(themeName), QIcon(bundled)).pixmap(16, 16);
}

// The status, rating and category texts are spelled out again in columnIdentifiers() and have to
// match it, since columns are told apart by comparing these strings.
const QString RatingColumn = QStringLiteral("Rating");
const QString CategoryColumn = QStringLiteral("Category");
const QString StatusColumn = QStringLiteral("CONTACT_STATUS");
const QString RoleColumn = QStringLiteral("EnterpriseGroupRole");

} // namespace

// m_rows is a reference, so rowCount() follows the owner's list at once, even before a reset has
// been announced to the view.
QABContactTableModel::QABContactTableModel(const QList<QCKPersonPtr> &rows, QObject *parent)
    : QAbstractTableModel(parent)
    , m_rows(rows)
{
}

const QStringList &QABContactTableModel::columnIdentifiers()
{
    // The position in this list is the column number. setImageHeadersUntitled() counts on the two
    // image columns being 0 and 1, and the role column takes the number after the last entry, 10.
    static const QStringList identifiers{kABPersonFlags,          QStringLiteral("CONTACT_STATUS"),
                                         kABFirstNameProperty,    kABLastNameProperty,
                                         kABJobTitleProperty,     kABOrganizationProperty,
                                         QStringLiteral("Rating"), QStringLiteral("Category"),
                                         kABEmailProperty,        kABPhoneProperty};
    return identifiers;
}

QString QABContactTableModel::titleForColumn(const QString &identifier)
{
    static const QHash<QString, const char *> titles{
        {kABPersonFlags, "Type"},
        {QStringLiteral("CONTACT_STATUS"), "iChat Status"},
        {kABFirstNameProperty, "First Name"},
        {kABLastNameProperty, "Last Name"},
        {kABJobTitleProperty, "Job Title"},
        {kABOrganizationProperty, "Organization"},
        {QStringLiteral("Rating"), "Rating"},
        {QStringLiteral("Category"), "Category"},
        {kABEmailProperty, "Main Email"},
        {kABPhoneProperty, "Main Phone"},
        {RoleColumn, "Role in Enterprise"},
    };
    // An identifier that is not in the table gives a null pointer here and then serves as its own
    // title. A listed English title is the key for the localized text.
    const char *title = titles.value(identifier);
    return title ? Strings::localized("ABStrings", QString::fromLatin1(title)) : identifier;
}

int QABContactTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int QABContactTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(columnIdentifiers().size()) + (m_hasRoleColumn ? 1 : 0);
}

QString QABContactTableModel::identifierOfColumn(int column) const
{
    if (column >= 0 && column < columnIdentifiers().size())
        return columnIdentifiers().at(column);
    // With the role column shown, column 10 is RoleColumn; without it, 10 gives a null string, as
    // does any other number out of range.
    return m_hasRoleColumn && column == columnIdentifiers().size() ? RoleColumn : QString();
}

QCKPersonPtr QABContactTableModel::personAtRow(int row) const
{
    // An invalid index has row -1 and ends here as null, so data() and setData() need no separate
    // test for it.
    return row >= 0 && row < m_rows.size() ? m_rows.at(row) : nullptr;
}

QVariant QABContactTableModel::cellValue(const QCKPerson &person, const QString &identifier)
{
    // Category and Rating are answered by services under the person's unique id, not by the
    // person's properties, so both are taken before the general lookup at the end.
    if (identifier == QLatin1String("Category")) {
        auto *categories = ClassRegistry::find<CategoryService>(ClassName::QABLabelController);
        const QString key = categories ? categories->linkForKey(person.uniqueId()) : QString();
        return key.isEmpty() ? QVariant() : QVariant(categories->nameForKey(key));
    }
    if (identifier == QLatin1String("Rating")) {
        auto *ratings = ClassRegistry::find<ContactTemplates>(ClassName::QABContactTemplateController);
        return ratings ? QVariant(ratings->ratingForContactId(person.uniqueId())) : QVariant();
    }
    if (identifier == kABPhoneProperty) {
        auto *formats = ClassRegistry::find<PhoneFormatter>(ClassName::QABPhoneFormatModel);
        const QString number = primaryText(person, kABPhoneProperty);
        return formats && !number.isEmpty() ? QVariant(formats->autoFormatPhoneNumber(number)) : QVariant();
    }
    if (identifier == kABEmailProperty) {
        const QString address = primaryText(person, kABEmailProperty);
        return address.isEmpty() ? QVariant() : QVariant(address);
    }
    const QVariant value = person.valueForProperty(identifier);
    // A value of another type, such as a number or a multi-value, leaves the cell without text
    // instead of being converted by the view.
    return value.typeId() == QMetaType::QString ? value : QVariant();
}

QVariant QABContactTableModel::data(const QModelIndex &index, int role) const
{
    const QCKPersonPtr person = personAtRow(index.row());
    if (!person || index.column() < 0 || index.column() >= columnCount())
        return {};
    const QString identifier = identifierOfColumn(index.column());
    // Every role is settled here for this column, so its cells get neither an image nor a category
    // colour.
    if (identifier == RoleColumn) {
        const int item = roleIndex(person);
        if (role == Qt::EditRole)
            return item;
        // The size test matters when m_roleItems is empty, since roleIndex() answers 0 even then.
        return role == Qt::DisplayRole && item < m_roleItems.size() ? QVariant(m_roleItems.at(item).title) : QVariant();
    }
    if (role == Qt::DisplayRole)
        return cellValue(*person, identifier);
    if (role == Qt::DecorationRole) {
        if (identifier == kABPersonFlags)
            return typeIcon(*person, person == QCKAddressBook::sharedAddressBook()->me());
        if (identifier == StatusColumn) {
            auto *presence = ClassRegistry::find<PresenceService>(ClassName::QABBuddyStatus);
            if (!presence || !presence->isConnected(person))
                return {};
            static const QPixmap online = modeImage(QStringLiteral("OnlineIchatStatus"), "user-available");
            return online;
        }
        if (identifier == CategoryColumn) {
            auto *categories = ClassRegistry::find<CategoryService>(ClassName::QABLabelController);
            const QString key = categories ? categories->linkForKey(person->uniqueId()) : QString();
            return key.isEmpty() ? QVariant() : QVariant(categoryImage(key));
        }
        return {};
    }
    // Category and rating cells fall through to the empty answer, which leaves their colour to
    // whatever draws them.
    if (role == Qt::ForegroundRole && identifier != CategoryColumn && identifier != RatingColumn) {
        auto *categories = ClassRegistry::find<CategoryService>(ClassName::QABLabelController);
        if (!categories)
            return {};
        // The category's colour only while the Categories pane asks for it; black without one.
        if (!UserDefaults::standardUserDefaults()->boolForKey(QStringLiteral("QABLabelControllerColorText")))
            return QColor(Qt::black);
        const QString key = categories->linkForKey(person->uniqueId());
        return key.isEmpty() ? QColor(Qt::black) : categories->textColorForKey(key);
    }
    return {};
}

QVariant QABContactTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    const QString identifier = identifierOfColumn(section);
    if (role == QTKTableView::ColumnIdentifierRole)
        return identifier;
    const bool imageHeader = identifier == kABPersonFlags || identifier == StatusColumn;
    // Only the displayed text is dropped; the tooltip below gives the title in either state.
    if (role == Qt::DisplayRole)
        return imageHeader && m_imageHeadersUntitled ? QString() : titleForColumn(identifier);
    if (role == Qt::ToolTipRole && imageHeader)
        return titleForColumn(identifier);
    if (role == Qt::DecorationRole && imageHeader) {
        static const QPixmap flag(QStringLiteral(":/AddressBook/flagged_header.png"));
        static const QPixmap status(QStringLiteral(":/AddressBook/OnlineStatusListHeader.png"));
        return identifier == kABPersonFlags ? flag : status;
    }
    return {};
}

void QABContactTableModel::setImageHeadersUntitled()
{
    m_imageHeadersUntitled = true;
    emit headerDataChanged(Qt::Horizontal, 0, 1);
}

Qt::ItemFlags QABContactTableModel::flags(const QModelIndex &index) const
{
    // Only the role is edited in place; the stars take their clicks through the rating cell.
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Rows are dragged out by the table's owner (QABContactTableView::setDragWriter).
    const Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    // Without a group there is nothing to set a role in, so the cell stays read only; setData()
    // refuses the same case.
    return identifierOfColumn(index.column()) == RoleColumn && m_roleGroup ? flags | Qt::ItemIsEditable : flags;
}

bool QABContactTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const QCKPersonPtr person = personAtRow(index.row());
    if (role != Qt::EditRole || !person)
        return false;
    if (identifierOfColumn(index.column()) == RoleColumn) {
        bool isNumber = false;
        const int item = value.toInt(&isNumber);
        // With three items, 0 to 2 are accepted, while 3 or a text such as "x" is refused.
        if (!m_roleGroup || !isNumber || item < 0 || item >= m_roleItems.size())
            return false;
        // The model stores no role itself. The signal goes first so that a directly connected
        // receiver can change the group before dataChanged makes the view ask roleIndex() again.
        emit roleChosen(person, m_roleItems.at(item).label);
        emit dataChanged(index, index);
        return true;
    }
    if (identifierOfColumn(index.column()) != RatingColumn || value.typeId() != QMetaType::QString)
        return false;
    auto *ratings = ClassRegistry::find<ContactTemplates>(ClassName::QABContactTemplateController);
    if (!ratings)
        return false;
    ratings->setRatingForContactId(value.toString().toInt(), person->uniqueId());
    // Both signals follow the store, so their receivers read the new rating.
    emit dataChanged(index, index);
    emit ratingEdited(person);
    return true;
}

QPixmap QABContactTableModel::typeIcon(const QCKPerson &person, bool isMe)
{
    static const QPixmap me = modeImage(QStringLiteral("Me16"), "avatar-default");
    static const QPixmap company = modeImage(QStringLiteral("Company16"), "x-office-address-book");
    static const QPixmap single = modeImage(QStringLiteral("Person16"), "stock_person");
    // This name is the icon cache's key for the image chosen on the next line. The cache does not
    // look at the image again once it knows the key, so the two choices must stay in step: own
    // card first, then company, then person.
    const QString name = isMe ? QStringLiteral("Me16") : person.isCompany() ? QStringLiteral("Company16") : QStringLiteral("Person16");
    const QPixmap &image = isMe ? me : person.isCompany() ? company : single;
    auto *categories = ClassRegistry::find<CategoryService>(ClassName::QABLabelController);
    const QString key = categories ? categories->linkForKey(person.uniqueId()) : QString();
    // A key that is not empty can only have come from the service, so `categories` needs no second
    // null test.
    const QColor colour = key.isEmpty() ? QColor() : categories->colorForKey(key);
    return QABCategoryIconCache::shared().labelOnImage(name, image, colour);
}

QPixmap QABContactTableModel::categoryImage(const QString &key) const
{
    auto found = m_categoryImages.constFind(key);
    if (found == m_categoryImages.constEnd()) {
        auto *categories = ClassRegistry::find<CategoryService>(ClassName::QABLabelController);
        found = m_categoryImages.insert(key, categories ? QPixmap::fromImage(categories->imageForKey(key)) : QPixmap());
    }
    return *found;
}

int QABContactTableModel::roleIndex(const QCKPersonPtr &person) const
{
    const QString label = m_roleGroup ? m_roleGroup->roleLabelForMember(person) : QString();
    if (label.isEmpty())
        return 0;
    // Item 0 stands for no group, no label and a label missing from the list. With the labels "",
    // "Boss" and "Staff", "Staff" gives 2 and "Guest" gives 0.
    for (int item = 0; item < m_roleItems.size(); ++item) {
        if (m_roleItems.at(item).label == label)
            return item;
    }
    return 0;
}

void QABContactTableModel::showRoleColumn(const QCKOrganizationGroupPtr &group, const QList<RoleItem> &items)
{
    if (!m_hasRoleColumn) {
        const int column = int(columnIdentifiers().size());
        // Qt needs the column count to change between the begin and end calls, and columnCount()
        // reads m_hasRoleColumn, so the flag is set only after this.
        beginInsertColumns({}, column, column);
        m_hasRoleColumn = true;
        m_roleGroup = group;
        m_roleItems = items;
        endInsertColumns();
        return;
    }
    // The column is already there, so no insertion is announced; the cells are just redrawn with
    // the new group and items.
    m_roleGroup = group;
    m_roleItems = items;
    redisplay();
}

void QABContactTableModel::hideRoleColumn()
{
    if (!m_hasRoleColumn)
        return;
    const int column = int(columnIdentifiers().size());
    beginRemoveColumns({}, column, column);
    m_hasRoleColumn = false;
    m_roleGroup = nullptr;
    m_roleItems.clear();
    endRemoveColumns();
}

void QABContactTableModel::categoriesChanged()
{
    // Emptied before the redisplay, or the view would be given the old images again. The type
    // icons need no such step: their cache is keyed by colour, so a recoloured category gets a new
    // icon.
    m_categoryImages.clear();
    redisplay();
}

void QABContactTableModel::reloadData()
{
    // The owner has already changed the list, so nothing happens between the two calls. A view
    // that asks for a row past the new end before this gets an empty answer through personAtRow().
    beginResetModel();
    endResetModel();
}

void QABContactTableModel::redisplay()
{
    // An empty table has no valid corner cells to announce. Three rows with the role column shown
    // give the range (0, 0) to (2, 10).
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}
