#pragma once

#include <QAbstractTableModel>

class CsvTaskImportSession;

// The task mapping table: one row per column of the file, showing the current record's cell
// ("CSV_DATA"), the column's task property ("CSV_PROPERTY") and its date format ("CSV_FORMAT",
// enabled for dates only). A view over the session, which the sheet owns.
class CsvTaskMappingModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { DataColumn, PropertyColumn, FormatColumn, ColumnCount };

    explicit CsvTaskMappingModel(CsvTaskImportSession &session, QObject *parent = nullptr);

    void reload();
    void showCurrentRecord();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    // Display: the texts; Edit: the property position or the format index.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

private:
    CsvTaskImportSession &m_session;
};
