#pragma once

#include <QAbstractListModel>

class QABAddressBookMailTemplates;

// The template list: one row per displayed template, read live from the service. A row reads
// "<subject><!--NB--><file name>" for the image-and-text cell, with the icon of its text mode,
// or in red with the alert icon when its file is missing.
class TemplateListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    // The name of the row's image ("Email_Doc_plain", "Email_Doc_rtf", "Email_Doc_html", "Alert16").
    static constexpr int ImageNameRole = Qt::UserRole + 1;

    explicit TemplateListModel(QABAddressBookMailTemplates *templates, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    // Rows follow the service's displayed templates again.
    void reload();

private:
    QABAddressBookMailTemplates *m_templates;
};
