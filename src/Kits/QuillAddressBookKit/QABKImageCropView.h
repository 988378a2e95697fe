#pragma once

#include <QImage>
#include <QRect>
#include <QWidget>

// Shows a picture with the square that will be kept; the square moves with the mouse or the
// arrow keys and takes a picture dropped on the view.
class QABKImageCropView : public QWidget
{
    Q_OBJECT

public:
    explicit QABKImageCropView(QWidget *parent = nullptr);

    void setImage(const QImage &image); // the square becomes the largest centred one
    QImage image() const { return m_image; }
    // The square, in the picture's pixels.
    QRect square() const { return m_square; }
    // 100: the largest square; smaller values frame a smaller square around the same centre.
    void setZoom(int percent);

    QSize sizeHint() const override { return {320, 320}; }

signals:
    void fileDropped(const QString &path);
    void imageDropped(const QImage &image);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    QRectF imageRect() const; // where the picture is drawn
    void moveSquareBy(const QPoint &delta);

    QImage m_image;
    QRect m_square;
    QPoint m_lastMouse;
};
