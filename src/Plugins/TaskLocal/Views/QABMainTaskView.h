#pragma once

#include <QWidget>

// The root view of the tasks mode's page: it fills its bounds with the window background and
// then draws as a plain view.
class QABMainTaskView : public QWidget
{
    Q_OBJECT

public:
    explicit QABMainTaskView(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
