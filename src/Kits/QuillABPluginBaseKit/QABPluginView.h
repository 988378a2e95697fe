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
    QWidget *view() const { return m_view; }

private:
    QLabel *m_title;
    QWidget *m_view;
};
