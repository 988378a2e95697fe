#pragma once

#include <QAbstractTableModel>

class CsvContactImportSession;

// The contact mapping table: one row per column of the file, showing the current record's
// cell ("CSV_DATA"), the column's property ("CSV_PROPERTY") and its label or date pattern
// ("CSV_FORMAT"). A view over the session, which the sheet owns; choices made in the table go
// straight into it.
class CsvContactMappingModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { DataColumn, PropertyColumn, FormatColumn, ColumnCount };

    explicit CsvContactMappingModel(CsvContactImportSession &session, QObject *parent = nullptr);

    static QString identifier(int column); // "CSV_DATA", "CSV_PROPERTY", "CSV_FORMAT"

    // Everything shown again: after a file was loaded, or another record became current.
    void reload();
    // The data column shows the cells of the record that became current.
    void showCurrentRecord();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    // Display: the texts; Edit: the position (property) or the label or pattern (format).
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // The format cell is enabled only for labelled and date properties.
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Edit role: a position for the property, a label or pattern for the format.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

private:
    QString formatTitle(int row) const;

    CsvContactImportSession &m_session;
};
