#pragma once

#include "Contracts/ContractTypes.h"
#include "Kits/QuillContactKit/QCKOrganizationGroup.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QPixmap>
#include <QStringList>

// The rows of the contact table: reads the mode's list of shown persons in place (never a copy)
// and answers each cell the view asks for. The owner resets the model when the list changes and
// asks for a redisplay when only values changed.
class QABContactTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // `rows` must outlive the model.
    explicit QABContactTableModel(const QList<QCKPersonPtr> &rows, QObject *parent = nullptr);

    // The identifiers of the ten columns, in their made order.
    static const QStringList &columnIdentifiers();
    // The identifier of a column of this model: one of the ten, or the role column after them.
    QString identifierOfColumn(int column) const;
    // The column's header title.
    static QString titleForColumn(const QString &identifier);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // The rating column takes a text whose integer value (0 to 5) becomes the person's rating;
    // every other column is read only.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // The type column's image: the own card's, else a company's or a person's, with the dot of
    // the person's category colour; drawn once per image and colour.
    static QPixmap typeIcon(const QCKPerson &person, bool isMe);

    // The value shown in a cell: the category's name, the main e-mail, the main phone (formatted
    // by the phone formats, none while they are absent), the rating as a number, else the
    // person's text for that property; invalid when there is none.
    static QVariant cellValue(const QCKPerson &person, const QString &identifier);

    QCKPersonPtr personAtRow(int row) const;
    // The list changed: the view drops its rows and asks again.
    void reloadData();
    // Only values changed: the view redraws the rows it shows.
    void redisplay();
    // The categories changed: their images are read again.
    void categoriesChanged();
    // The type and presence headers show their images only (their titles stay for the column
    // menu, which takes them when it is switched on).
    void setImageHeadersUntitled();

    // The role column: an item per role of the enterprise group's menu, the first "None".
    struct RoleItem
    {
        QString title;
        QString label; // empty for none
    };
    // Adds the role column after the ten when absent; the cells show each person's role in
    // `group` (null: every cell shows the first item).
    void showRoleColumn(const QCKOrganizationGroupPtr &group, const QList<RoleItem> &items);
    void hideRoleColumn();
    bool hasRoleColumn() const { return m_hasRoleColumn; }
    const QList<RoleItem> &roleItems() const { return m_roleItems; }

signals:
    // A role was chosen in a row (the index of its item, as a number, set with Qt::EditRole).
    void roleChosen(const QCKPersonPtr &person, const QString &label);
    // A rating was stored through the table (a click on the stars or a key).
    void ratingEdited(const QCKPersonPtr &person);

private:
    QPixmap categoryImage(const QString &key) const;
    int roleIndex(const QCKPersonPtr &person) const;

    const QList<QCKPersonPtr> &m_rows;
    // Category images by key, converted once.
    mutable QHash<QString, QPixmap> m_categoryImages;
    bool m_imageHeadersUntitled = false;
    bool m_hasRoleColumn = false;
    QCKOrganizationGroupPtr m_roleGroup;
    QList<RoleItem> m_roleItems;
};
