#pragma once

#include "Contracts/ContractTypes.h"

#include <QAbstractTableModel>
#include <QList>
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
    // The column's header title.
    static QString titleForColumn(const QString &identifier);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The value shown in a cell: the category's name, the main e-mail, the main phone (formatted
    // by the phone formats, none while they are absent), the rating as a number, else the
    // person's text for that property; invalid when there is none.
    static QVariant cellValue(const QCKPerson &person, const QString &identifier);

    QCKPersonPtr personAtRow(int row) const;
    // The list changed: the view drops its rows and asks again.
    void reloadData();
    // Only values changed: the view redraws the rows it shows.
    void redisplay();

private:
    const QList<QCKPersonPtr> &m_rows;
};
