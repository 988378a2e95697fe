#pragma once

#include <QColor>
#include <QImage>
#include <QObject>
#include <QString>
#include <QThreadPool>

class QTKFilePreviewDelegateProtocol;

// Named images of the toolkit. Tables store and compare images by name.
//
// An instance is a picture loader for previews: it draws web pages, local web pages and text
// files on a worker thread and hands each picture to its delegate on the main thread. Pages are
// drawn as rich text with nothing loaded from outside the page; http and https pages are fetched
// (2 MiB at most, 10 s). A loader that goes away first waits for its pictures and drops them.
class QTKImage : public QObject
{
    Q_OBJECT

public:
    explicit QTKImage(QObject *parent = nullptr);
    ~QTKImage() override;

    static constexpr qint64 MaxPageBytes = 2 * 1024 * 1024;
    static constexpr int PageTimeoutMs = 10000;
    static constexpr qint64 MaxTextBytes = 1000000;
    // More text than a picture shows is not laid out.
    static constexpr qsizetype MaxDrawnCharacters = 16 * 1024;
    static constexpr int PictureWidth = 480;

    // A picture of the page at `address` (http, https or file) for imagePreviewForURL.
    void imageFromURLToDelegate(const QString &address, QTKFilePreviewDelegateProtocol *delegate);
    // A picture of the text file for imagePreviewForPath (UTF-8, else Windows-1252).
    void imageFromTextFileToDelegate(const QString &path, QTKFilePreviewDelegateProtocol *delegate);
    // Waits until the pictures asked for are made; they reach the delegates with the next turn
    // of the event loop.
    void waitForDone();

    // What the loader draws, on any thread. Null when there is nothing to draw.
    static QImage pictureOfHtml(const QString &html);
    static QImage pictureOfText(const QString &text);
    static QString decodeText(const QByteArray &bytes);
    // A picture file read at most at `bounds` (kept in proportion); null when it is no picture
    // Qt reads or would need more memory than Qt allows.
    static QImage imageFromFile(const QString &path, const QSize &bounds);

    // The sort indicators of table headers. Only the down arrow's name contains "Descending",
    // which is what tables read back from a stored name.
    static QString arrowUpImage();
    static QString arrowDownImage();

    // Check boxes and swatches in a colour (an invalid colour gives the plain look), drawn as
    // QImage so that any thread may make them. A dim box is the disabled look.
    static QImage emptyImageWithColor(const QColor &color, bool enabled = true);
    static QImage checkedImageWithColor(const QColor &color, bool enabled = true);
    static QImage largeImageWithColor(const QColor &color);

    static constexpr int BoxSize = 14;
    static constexpr int LargeWidth = 24;
    static constexpr int LargeHeight = 16;

private:
    QThreadPool m_pool;
};
