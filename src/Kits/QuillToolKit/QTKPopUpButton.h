#pragma once

#include <QToolButton>

class QMenu;

// A button that opens its menu when pressed. A pull-down's first menu item is its title and is
// never shown, so a menu keeps that item first.
class QTKPopUpButton : public QToolButton
{
    Q_OBJECT

public:
    explicit QTKPopUpButton(bool pullsDown, QWidget *parent = nullptr);

    bool pullsDown() const { return m_pullsDown; }
    void setPopUpMenu(QMenu *menu); // owned by the caller
    // The image drawn normally and the one while pressed.
    void setImages(const QIcon &normal, const QIcon &pressed);

private:
    bool m_pullsDown;
};
