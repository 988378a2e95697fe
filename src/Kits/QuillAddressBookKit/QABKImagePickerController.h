#pragma once

#include "Contracts/Contacts.h"
#include "Platform/Expected.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>

class QABKImagePickerProtocol;
class QABKImageCropView;
class QLabel;
class QPushButton;
class QSlider;
class QWidget;

// The picture picker: one window that takes a picture file or a dropped picture, lets the user
// frame a square of it and hands that square, scaled to PictureSize, to its delegate.
class QABKImagePickerController : public QObject, public ContactImagePicker
{
    Q_OBJECT

public:
    static QABKImagePickerController *sharedInstance();

    // Pictures over this size are refused.
    static constexpr qint64 MaxFileSize = 20 * 1024 * 1024;
    // The side of the square handed to the delegate.
    static constexpr int PictureSize = 256;

    bool isUsed() override;
    void displayWithABPersonDelegate(const QCKPersonPtr &person, QABKImagePickerProtocol *delegate) override;
    void displayWithOriginalImageDelegate(const QImage &image, QABKImagePickerProtocol *delegate) override;
    void closePicker() override;

    QABKImagePickerProtocol *delegate() const { return m_delegate; }
    // Takes the picture of a file (as "Choose…" and a drop do); a refused file leaves the
    // picture as it was and tells the user why. False when refused.
    bool takeImageFile(const QString &path);
    // Hands the framed square to the delegate and closes.
    void setImage();
    QWidget *window() const { return m_window; }
    QRect cropSquare() const;

    // A picture file as an image, or why it is refused (too large, not a picture).
    static Expected<QImage> imageFromFile(const QString &path);
    static Expected<QImage> imageFromData(const QByteArray &data);
    // The largest square at the middle of a picture of that size.
    static QRect centredSquare(const QSize &size);
    // The square of the picture (clamped to it), scaled to PictureSize.
    static QImage croppedImage(const QImage &image, const QRect &square);

private:
    QABKImagePickerController();
    void buildWindow();
    void display(const QImage &image, QABKImagePickerProtocol *delegate);
    void refuse(const QString &why);

    QPointer<QWidget> m_window;
    QABKImageCropView *m_cropView = nullptr;
    QSlider *m_zoom = nullptr;
    QPushButton *m_setButton = nullptr;
    QABKImagePickerProtocol *m_delegate = nullptr;
};
