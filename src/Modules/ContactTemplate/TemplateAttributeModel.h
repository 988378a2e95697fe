#pragma once

#include <QAbstractTableModel>

class QABContactTemplateController;

// The Template pane's list: one row per group of card fields, titled with its label and
// checked when the default template in effect holds its key. A check toggles the group.
class TemplateAttributeModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit TemplateAttributeModel(QABContactTemplateController *controller, QObject *parent = nullptr);

    // The default template changed: every check box is drawn again.
    void reloadData();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

private:
    QABContactTemplateController *m_controller;
};
