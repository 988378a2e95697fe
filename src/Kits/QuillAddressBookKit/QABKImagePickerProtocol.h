#pragma once

class QImage;

// What the picture picker tells its delegate: the square picture the user chose.
class QABKImagePickerProtocol
{
public:
    virtual ~QABKImagePickerProtocol() = default;

    virtual void setCroppedImage(const QImage &image) = 0;
};
