#pragma once

#include <QImage>
#include <QString>

class QMimeData;

// What a file preview and the picture loader ask of their owner.
class QTKFilePreviewDelegateProtocol
{
public:
    virtual ~QTKFilePreviewDelegateProtocol() = default;

    // Whether the preview takes a drag of files now.
    virtual bool canDragFiles() = 0;
    // Files dropped on the preview.
    virtual void appendFilesFromDraggingInfo(const QMimeData *data) = 0;
    // A picture the loader made, on the main thread. A null picture: none could be made.
    virtual void imagePreviewForPath(const QImage &image, const QString &path) = 0;
    virtual void imagePreviewForURL(const QImage &image, const QString &address) = 0;
};
