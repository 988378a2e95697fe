#pragma once

#include <QWidget>

// A priority of 0 to 5 stars, drawn as the task list draws them. A click on the n-th star sets
// n stars, a click on the last one set takes it back (so a click on the first of one star
// leaves none); the keyboard moves by a star (arrows, plus and minus), to none or all (Home,
// End) or to a count typed as a digit.
class QTKStarView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int StarCount = 5;

    explicit QTKStarView(QWidget *parent = nullptr);

    int value() const { return m_value; }
    // Clamped to 0 to 5; valueChanged only when it changes.
    void setValue(int stars);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void valueChanged(int stars);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    int m_value = 0;
};
