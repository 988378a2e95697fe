#pragma once

#include <QColor>
#include <QWidget>

// A small alert window kept above the other windows, drawn in a colour of its own (its alpha
// laid over the usual window colour). The program finds such windows again by their class among
// its top-level windows. Escape closes it.
class QTKInfoWindow : public QWidget
{
    Q_OBJECT

public:
    explicit QTKInfoWindow(QWidget *parent = nullptr);

    QColor windowColor() const { return m_color; }
    void setWindowColor(const QColor &color);

    // The open info windows of the program, in no particular order.
    static QList<QTKInfoWindow *> openWindows();

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QColor m_color;
};
