#pragma once

#include <QPushButton>
#include <QUrl>

// A button drawn as a link: it shows its title and, when clicked, opens its address with the
// user's own program for it (through the desktop's allow-list of schemes).
class QTKURLButton : public QPushButton
{
    Q_OBJECT

public:
    explicit QTKURLButton(QWidget *parent = nullptr);

    void setTitle(const QString &title) { setText(title); }
    QString title() const { return text(); }
    void setButtonURL(const QUrl &url);
    QUrl buttonURL() const { return m_url; }

private:
    void openURL();

    QUrl m_url;
};
