/*
 * Serves a list of persons owned elsewhere to Qt's item views, building name, icon and font on
 * request instead of keeping copies. Whoever changes the list has to call reload, which resets the
 * attached views and looks up the user's own card again; data then compares each person with that
 * remembered id. The list must outlive the model.
 */
#include "Plugins/TaskLocal/Controllers/TaskContactListModel.h"

#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "QuillFoundationKit/QFKString.h"
#include "Plugins/TaskLocal/TaskLocalServices.h"

#include <QFont>

const QString TaskContactListModel::DragType = QStringLiteral("QABTaskInternal");

namespace {

constexpr double FontSize = 11;

} // namespace

TaskContactListModel::TaskContactListModel(const People *people, QObject *parent)
    : QAbstractTableModel(parent), m_people(people)
{
}

void TaskContactListModel::reload()
{
    beginResetModel();
    QCKAddressBook *book = QCKAddressBook::sharedAddressBook();
    const QCKPersonPtr me = book ? book->me() : nullptr;
    // Without an address book or an own card the id stays empty, and no row gets the own-card
    // icon.
    m_meId = me ? me->uniqueId() : QString();
    endResetModel();
}

QCKPersonPtr TaskContactListModel::personAt(int row) const
{
    // An invalid index has row -1, so data can pass its row straight in and gets null back.
    return row >= 0 && row < m_people->size() ? m_people->at(row) : nullptr;
}

QString TaskContactListModel::rowName(const QCKPerson &person)
{
    const QString name = person.isCompany() ? person.displayOrgNameWithFullName() : person.displayFullNameWithOrgName();
    return QFK::truncatedStringWithStringIndicatorStringFittingLengthFontSize(name, QStringLiteral("…"), NameWidth,
                                                                             FontSize);
}

int TaskContactListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_people->size());
}

int TaskContactListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant TaskContactListModel::data(const QModelIndex &index, int role) const
{
    const QCKPersonPtr person = personAt(index.row());
    if (!person)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return rowName(*person);
    case Qt::DecorationRole:
        // The emptiness test keeps a person with an empty id from passing as the user when no own
        // card is known. This case comes before the company test, so an own card marked as a
        // company still shows the user's icon.
        if (!m_meId.isEmpty() && person->uniqueId() == m_meId)
            return bundledIcon("user-home", "Me16");
        return person->isCompany() ? bundledIcon("x-office-address-book", "Company16")
                                   : bundledIcon("avatar-default", "Person16");
    case Qt::FontRole: {
        QFont font;
        font.setPointSizeF(FontSize);
        return font;
    }
    default:
        return {};
    }
}

Qt::ItemFlags TaskContactListModel::flags(const QModelIndex &index) const
{
    // The invalid index stands for the area outside the rows, so a drop stays possible there and
    // on an empty list.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}
