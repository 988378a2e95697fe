#pragma once

#include <QWidget>

// A row of views, left to right, each at its own size, in a bar of a fixed height.
class QABHBox : public QWidget
{
    Q_OBJECT

public:
    explicit QABHBox(int height, QWidget *parent = nullptr);

    void addSubview(QWidget *view);
};
