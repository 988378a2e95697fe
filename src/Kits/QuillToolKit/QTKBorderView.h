#pragma once

#include <QWidget>

// A plain view that draws lines along some of its edges and keeps a layout put on it inside
// them. The border mode is a sum of edges: 1 top, 2 bottom, 4 left, 8 right (3 is a bar ruled
// above and below, 15 a full frame, 0 no line).
class QTKBorderView : public QWidget
{
    Q_OBJECT

public:
    enum Edge { TopEdge = 1, BottomEdge = 2, LeftEdge = 4, RightEdge = 8 };

    explicit QTKBorderView(QWidget *parent = nullptr);

    void setBorderMode(int mode);
    int borderMode() const { return m_borderMode; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_borderMode = 0;
};
