#pragma once

#include <QImage>
#include <QWidget>

class QLabel;
class QMimeData;
class QTKFilePreviewDelegateProtocol;

// A picture with a title under it, scaled to fit and keeping its proportions. Disabled, it shows
// its disabled title alone. Files dragged on it are handed to the delegate while it says it
// takes them.
class QTKFilePreview : public QWidget
{
    Q_OBJECT

public:
    explicit QTKFilePreview(QWidget *parent = nullptr);

    void setDelegate(QTKFilePreviewDelegateProtocol *delegate) { m_delegate = delegate; } // not owned

    void setImage(const QImage &image);
    QImage image() const { return m_image; }
    void setTitle(const QString &title);
    QString title() const;
    void setDisabledTitle(const QString &title);
    QString disabledTitle() const { return m_disabledTitle; }
    // What is written under the picture now.
    QString shownTitle() const;

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    bool takesDrag(const QMimeData *data) const;
    void updateTitle();

    QTKFilePreviewDelegateProtocol *m_delegate = nullptr;
    QImage m_image;
    QString m_title;
    QString m_disabledTitle;
    QLabel *m_titleLabel;
};
