#pragma once

#include <QAbstractTableModel>
#include <QPointer>
#include <QStringList>

class QABLabelController;
class QCheckBox;
class QComboBox;
class QDialog;
class QLabel;
class QPushButton;
class QTKTableView;
class QToolButton;
class QWidget;

// The widgets of the Categories pane and its add sheet (the interface "Label").
struct LabelPane
{
    QPointer<QWidget> prefView;
    QPointer<QToolButton> addCategoryButton;
    QPointer<QToolButton> removeCategoryButton;
    QPointer<QTKTableView> categoryTableView;
    QPointer<QCheckBox> colorTextSwitch;

    QPointer<QDialog> addView;
    QPointer<QPushButton> addButtonOK;
    QPointer<QPushButton> addButtonCancel;
    QPointer<QCheckBox> addGroupSwitch;
    QPointer<QCheckBox> addContactSwitch;
    QPointer<QCheckBox> addTaskSwitch;
    QPointer<QCheckBox> addRecordSwitch;
    QPointer<QComboBox> addTitleComboBox;
    QPointer<QLabel> addTitlePanel;
    QPointer<QLabel> addImageView;
    QPointer<QPushButton> addColorWell;
};

// The builder of the interface "Label": the pane's view and the add sheet, not yet connected.
LabelPane buildLabelPane();

// The names offered for a category, in order.
QStringList suggestedCategoryNames();

// An image from the icon theme, else the pane's bundled one ("person_header").
QIcon categoriesImage(const QString &themeName, const QString &bundledName);

// The category table: one row per key of the key order, read live from the controller.
class CategoryTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { ColorColumn, TitleColumn, ContactColumn, GroupColumn, TaskColumn, RecordColumn, ColumnCount };

    explicit CategoryTableModel(QABLabelController *controller, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

    void reload();
    QString keyAtRow(int row) const;

signals:
    // A name was changed, which changes the order; told once the editor is closed.
    void categoryRenamed(const QString &key);

private:
    QABLabelController *m_controller;
};
