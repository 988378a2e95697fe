#include "Plugins/AddressBook/Views/QABContactTableModel.h"

#include "Contracts/Categories.h"
#include "Contracts/ClassNames.h"
#include "Kits/QuillContactKit/QCKMultiValue.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Kits/QuillToolKit/QTKTableView.h"
#include "Platform/ClassRegistry.h"
#include "Platform/Strings.h"
#include "Platform/UserDefaults.h"

namespace {

QString primaryText(const QCKPerson &person, const QString &property)
{
    return person.valueForProperty(property).value<QCKMultiValue>().primaryValue().toString();
}

} // namespace

QABContactTableModel::QABContactTableModel(const QList<QCKPersonPtr> &rows, QObject *parent)
    : QAbstractTableModel(parent)
    , m_rows(rows)
{
}

const QStringList &QABContactTableModel::columnIdentifiers()
{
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
    };
    const char *title = titles.value(identifier);
    return title ? Strings::localized("ABStrings", QString::fromLatin1(title)) : identifier;
}

int QABContactTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int QABContactTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(columnIdentifiers().size());
}

QCKPersonPtr QABContactTableModel::personAtRow(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row) : nullptr;
}

QVariant QABContactTableModel::cellValue(const QCKPerson &person, const QString &identifier)
{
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
    return value.typeId() == QMetaType::QString ? value : QVariant();
}

QVariant QABContactTableModel::data(const QModelIndex &index, int role) const
{
    const QCKPersonPtr person = personAtRow(index.row());
    if (!person || index.column() < 0 || index.column() >= columnCount())
        return {};
    const QString &identifier = columnIdentifiers().at(index.column());
    if (role == Qt::DisplayRole) {
        if (identifier == QLatin1String("Rating")) {
            const int rating = cellValue(*person, identifier).toInt();
            return rating > 0 ? QString(rating, QChar(0x2605)) : QString();
        }
        return cellValue(*person, identifier);
    }
    if (role == Qt::ForegroundRole && identifier != QLatin1String("Category")) {
        auto *categories = ClassRegistry::find<CategoryService>(ClassName::QABLabelController);
        if (!categories)
            return {};
        // The category's colour only while the Categories pane asks for it.
        if (!UserDefaults::standardUserDefaults()->boolForKey(QStringLiteral("QABLabelControllerColorText")))
            return {};
        const QString key = categories->linkForKey(person->uniqueId());
        return key.isEmpty() ? QVariant() : QVariant(categories->textColorForKey(key));
    }
    return {};
}

QVariant QABContactTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    const QString &identifier = columnIdentifiers().at(section);
    if (role == QTKTableView::ColumnIdentifierRole)
        return identifier;
    if (role == Qt::DisplayRole)
        return titleForColumn(identifier);
    return {};
}

void QABContactTableModel::reloadData()
{
    beginResetModel();
    endResetModel();
}

void QABContactTableModel::redisplay()
{
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}
