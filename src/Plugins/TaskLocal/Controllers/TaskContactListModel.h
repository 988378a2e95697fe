#pragma once

#include "Contracts/ContractTypes.h"

#include <QAbstractTableModel>
#include <QIcon>

#include <functional>

// One list of the task sheet's contacts panel as a one-column table, read in place: each row
// shows the person's name (organisation first for a company card) cut to 300 points, with the
// image of the user's own card, of a company or of a person.
class TaskContactListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // The drag type of persons moved between the two lists of one sheet.
    static const QString DragType; // "QABTaskInternal"
    static constexpr double NameWidth = 300;

    using People = QList<QCKPersonPtr>;
    explicit TaskContactListModel(const People *people, QObject *parent = nullptr);

    // The list changed: every row is read again.
    void reload();
    QCKPersonPtr personAt(int row) const;

    static QString rowName(const QCKPerson &person);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    const People *m_people;
    QString m_meId; // read at each reload
};
