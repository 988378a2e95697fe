#pragma once

#include <QWidget>

// Large type: one text in big letters on a dark rounded panel, in a window of its own that
// deletes itself when closed. A click or any key closes it.
class QTKBigStringStatusWindow : public QWidget
{
    Q_OBJECT

public:
    explicit QTKBigStringStatusWindow(const QString &string, QWidget *parent = nullptr);

    QString string() const { return m_string; }

    // Sizes the window to the text, at most nine tenths of the screen's width, centres it on
    // the screen and brings it to the front.
    void showCentered();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString m_string;
};
