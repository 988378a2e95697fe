#pragma once

#include <QImage>
#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;

// The logo well of the enterprise group editor: the logo (or the example picture and "Drag Logo
// Here"), an add and a remove button. Double click or Return on it adds; a dropped picture file
// or picture data is handed to the owner, which takes or refuses it.
class EGroupLogoView : public QWidget
{
    Q_OBJECT

public:
    explicit EGroupLogoView(QWidget *parent = nullptr);

    void setImage(const QImage &image);
    QImage image() const { return m_image; }
    QToolButton *addButton() const { return m_addButton; }
    QToolButton *removeButton() const { return m_removeButton; }

    // A drop: the picture file's bytes or the picture data.
    std::function<void(const QByteArray &data)> dropped;

signals:
    void addRequested();
    void removeRequested();
    // The picture changed (the QTKImageViewChangedNotification of the editor).
    void changed();

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    QImage m_image;
    QLabel *m_picture;
    QToolButton *m_addButton;
    QToolButton *m_removeButton;
};
