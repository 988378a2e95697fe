#pragma once

#include <QWidget>

class QLabel;

// A titled view: a small title bar over one content view, which takes the rest.
class QABPluginView : public QWidget
{
    Q_OBJECT

public:
    QABPluginView(const QString &title, QWidget *view, QWidget *parent = nullptr);

    QString title() const;
    void setTitle(const QString &title);
    // A second title at the right of the bar (such as a column's title); empty hides it.
    QString secondTitle() const;
    void setSecondTitle(const QString &title);
    QWidget *view() const { return m_view; }

private:
    QLabel *m_title;
    QLabel *m_secondTitle;
    QWidget *m_view;
};
