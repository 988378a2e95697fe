#pragma once

#include <QColor>
#include <QComboBox>
#include <QPushButton>
#include <QWidget>

#include <functional>

class QButtonGroup;
class QCheckBox;

// A button showing a colour; it opens a colour dialog (with opacity) and takes what the user
// accepts.
class ReminderColorButton : public QPushButton
{
    Q_OBJECT

public:
    explicit ReminderColorButton(QWidget *parent = nullptr);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
};

// The screen-corner picker: four choices laid out as the corners of a screen.
class ReminderCornerPicker : public QWidget
{
    Q_OBJECT

public:
    explicit ReminderCornerPicker(QWidget *parent = nullptr);
    // 0 top left, 1 top right, 2 bottom left, 3 bottom right.
    int windowMode() const;
    void setWindowMode(int mode);

private:
    QButtonGroup *m_group;
};

// A pop-up that asks to be refilled each time it opens.
class ReminderTemplatePopUp : public QComboBox
{
    Q_OBJECT

public:
    using QComboBox::QComboBox;
    std::function<void()> aboutToShow;
    void showPopup() override;
};

// The Reminders pane, built in code: the outlets by their names.
struct ReminderPane
{
    QWidget *prefView = nullptr;
    ReminderColorButton *windowColorWell = nullptr;
    QCheckBox *bounceIconButton = nullptr;
    ReminderCornerPicker *windowPositionScreenView = nullptr;
    ReminderTemplatePopUp *emailTemplatePopUpButton = nullptr;
    QCheckBox *emailTemplateSwitchButton = nullptr;
    QPushButton *testButton = nullptr;

    // Builds the pane (owned by the caller through prefView).
    static ReminderPane build();
};
