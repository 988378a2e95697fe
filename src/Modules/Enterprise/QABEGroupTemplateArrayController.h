#pragma once

#include <QAbstractListModel>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>

class QTKTableView;

// A list of names of the enterprise group editor (categories or industries) as the one-column
// model of its list panel's table, edited in place. The editor owns the names (each entry a
// dictionary with the single key "title"); the model reads and changes them there. A new empty
// entry is named "<base>", else the first free "<base> #1", "<base> #2"…; a name another entry
// has already is refused.
class QABEGroupTemplateArrayController : public QAbstractListModel
{
    Q_OBJECT

public:
    QABEGroupTemplateArrayController(QList<QVariantMap> *content, QString baseTitle, QObject *parent = nullptr);

    QPointer<QTKTableView> tableView;

    // Adds the entry as it is; an empty entry is named first and its title opened for editing
    // in the table.
    void addObject(QVariantMap entry);
    // True when no entry has that title (case counts).
    bool controlIsValidObject(const QString &title) const;
    // Removes the entries at these rows.
    void removeRows(const QList<int> &rows);
    // The model follows another list (null: none).
    void setContent(QList<QVariantMap> *content);

    // The title a new empty entry gets.
    QString newTitle() const;
    QStringList titles() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<QVariantMap> *m_content;
    const QString m_baseTitle;
};
