#pragma once

#include <QIcon>
#include <QString>

// A preference pane's entry in the preferences window: its icon and title, and the category
// it is grouped under. The identifier tells the panes apart.
class QPKIconbarPrefItem
{
public:
    QPKIconbarPrefItem() = default;
    explicit QPKIconbarPrefItem(const QString &identifier);

    QString identifier() const { return m_identifier; }
    QString categoryName() const { return m_categoryName; }
    void setCategoryName(const QString &name) { m_categoryName = name; }
    QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    QIcon image() const { return m_image; }
    void setImage(const QIcon &image) { m_image = image; }

private:
    QString m_identifier;
    QString m_categoryName;
    QString m_title;
    QIcon m_image;
};
