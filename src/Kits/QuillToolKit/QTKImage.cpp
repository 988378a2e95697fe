/*
 * Draws check boxes and colour swatches, and turns web pages and text files into preview pictures.
 * A request becomes a job on the loader's own pool: it reads the bytes, decodes them, lays them
 * out in a document that loads nothing, and queues the picture back to the loader's thread, where
 * the delegate is called. The job keeps a plain pointer to the delegate, which must not be null
 * and must live until the picture is delivered or the loader is gone.
 */
#include "Kits/QuillToolKit/QTKImage.h"

#include "Kits/QuillToolKit/QTKFilePreviewDelegateProtocol.h"
#include "Platform/Log.h"
#include "Platform/Network/HttpClient.h"
#include "Platform/TextEncoding.h"

#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QStringDecoder>
#include <QTextDocument>
#include <QUrl>

namespace {

QImage transparentImage(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it must be filled before anything is drawn on it.
    image.fill(Qt::transparent);
    return image;
}

QImage box(const QColor &color, bool enabled, bool checked)
{
    QImage image = transparentImage(QTKImage::BoxSize, QTKImage::BoxSize);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!enabled)
        painter.setOpacity(0.45);
    const QColor frame = color.isValid() ? color.darker(140) : QColor(0x80, 0x80, 0x80);
    QColor fill = color.isValid() ? color : QColor(Qt::white);
    // Multiplied with the colour's own alpha, so a translucent colour stays lighter than a solid
    // one: alpha 1.0 becomes 0.35 and 0.5 becomes 0.175.
    if (color.isValid())
        fill.setAlphaF(0.35 * fill.alphaF());
    // Runs from 1.5 to 12.5 in a box of 14, which keeps the 1.2 wide frame inside the image.
    const QRectF rect(1.5, 1.5, QTKImage::BoxSize - 3, QTKImage::BoxSize - 3);
    painter.setPen(QPen(frame, 1.2));
    painter.setBrush(fill);
    painter.drawRoundedRect(rect, 2.5, 2.5);
    if (checked) {
        // The points are fixed for a box of 14 pixels and do not follow BoxSize.
        QPainterPath tick;
        tick.moveTo(3.8, 7.2);
        tick.lineTo(6.0, 9.8);
        tick.lineTo(10.4, 3.6);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(color.isValid() ? color.darker(170) : QColor(Qt::black), 1.8, Qt::SolidLine, Qt::RoundCap,
                            Qt::RoundJoin));
        painter.drawPath(tick);
    }
    return image;
}

} // namespace

QString QTKImage::arrowUpImage()
{
    return QStringLiteral("QTKAscendingSortIndicator");
}

QString QTKImage::arrowDownImage()
{
    return QStringLiteral("QTKDescendingSortIndicator");
}

QImage QTKImage::emptyImageWithColor(const QColor &color, bool enabled)
{
    return box(color, enabled, false);
}

QImage QTKImage::checkedImageWithColor(const QColor &color, bool enabled)
{
    return box(color, enabled, true);
}

QImage QTKImage::largeImageWithColor(const QColor &color)
{
    QImage image = transparentImage(LargeWidth, LargeHeight);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // An invalid colour gives a grey frame around an empty swatch.
    painter.setPen(QPen(color.isValid() ? color.darker(140) : QColor(0x80, 0x80, 0x80), 1.0));
    painter.setBrush(color.isValid() ? color : QColor(Qt::transparent));
    painter.drawRoundedRect(QRectF(1.5, 2.5, LargeWidth - 3, LargeHeight - 5), 3, 3);
    return image;
}

namespace {

// A document that loads nothing: pictures, style sheets and frames from outside stay out.
class ClosedTextDocument : public QTextDocument
{
public:
    using QTextDocument::QTextDocument;

protected:
    QVariant loadResource(int, const QUrl &) override { return {}; }
};

QImage pictureOf(QTextDocument &document)
{
    // The width must be set before the size is read, since the height depends on where lines wrap.
    document.setTextWidth(QTKImage::PictureWidth);
    const QSizeF size = document.size();
    // Between 1 and 720 (480 * 3 / 2). The lower bound avoids a null image for a document without
    // height; content below the upper one is cut off.
    const int height = qBound(1, int(size.height()), QTKImage::PictureWidth * 3 / 2);
    QImage image(QTKImage::PictureWidth, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    document.drawContents(&painter, QRectF(0, 0, QTKImage::PictureWidth, height));
    return image;
}

} // namespace

QTKImage::QTKImage(QObject *parent)
    : QObject(parent)
{
    // With one thread the jobs run one after another.
    m_pool.setMaxThreadCount(1);
}

QTKImage::~QTKImage()
{
    // Running jobs use this object, so they must finish before it goes. Deliveries still queued to
    // it are then discarded by Qt.
    m_pool.waitForDone();
}

void QTKImage::waitForDone()
{
    m_pool.waitForDone();
}

QString QTKImage::decodeText(const QByteArray &bytes)
{
    // Stateless makes an unfinished sequence at the end count as an error, where a decoder with
    // state would wait for more bytes.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    // Text that is not valid UTF-8 is read as Windows-1252: a lone byte 0xE9 becomes é. Latin-1,
    // which accepts each byte value, is the last resort.
    return TextEncoding::decode(bytes, TextEncoding::WindowsLatin1).valueOr(QString::fromLatin1(bytes));
}

QImage QTKImage::pictureOfHtml(const QString &html)
{
    ClosedTextDocument document;
    document.setHtml(html);
    return pictureOf(document);
}

QImage QTKImage::pictureOfText(const QString &text)
{
    ClosedTextDocument document;
    document.setPlainText(text);
    return pictureOf(document);
}

QImage QTKImage::imageFromFile(const QString &path, const QSize &bounds)
{
    QImageReader reader(path);
    // Asks for the size without decoding the picture. If the format cannot tell, the size is
    // invalid and the picture is read unscaled.
    const QSize size = reader.size();
    // The scaling is set before the read, so the result already has the small size: 4000 x 3000
    // within 400 x 400 is read as 400 x 300. Smaller pictures keep their size.
    if (size.isValid() && bounds.isValid() && (size.width() > bounds.width() || size.height() > bounds.height()))
        reader.setScaledSize(size.scaled(bounds, Qt::KeepAspectRatio));
    return reader.read();
}

void QTKImage::imageFromURLToDelegate(const QString &address, QTKFilePreviewDelegateProtocol *delegate)
{
    m_pool.start([this, address, delegate] {
        const QUrl url(address);
        QImage picture;
        if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) {
            HttpOptions options;
            options.maxBytes = MaxPageBytes;
            options.timeoutMs = PageTimeoutMs;
            options.connectTimeoutMs = PageTimeoutMs;
            const Expected<HttpResponse> page = HttpClient::get(url, options);
            if (page)
                picture = pictureOfHtml(decodeText(page.value().body));
        } else if (url.isLocalFile()) {
            QFile file(url.toLocalFile());
            // The size is checked before the read, so a page over the limit is not loaded and
            // counts as unreadable.
            if (file.open(QIODevice::ReadOnly) && file.size() <= MaxPageBytes)
                picture = pictureOfHtml(decodeText(file.readAll()));
            else
                Log::line(QStringLiteral("QTKImage: cannot read the page %@"), address);
        }
        // Reached on failure and for other schemes too, with a null picture, so that the delegate
        // gets an answer to each request. The queued call runs in the thread of this object, not
        // on the worker.
        QMetaObject::invokeMethod(this, [delegate, picture, address] { delegate->imagePreviewForURL(picture, address); },
                                  Qt::QueuedConnection);
    });
}

void QTKImage::imageFromTextFileToDelegate(const QString &path, QTKFilePreviewDelegateProtocol *delegate)
{
    m_pool.start([this, path, delegate] {
        QImage picture;
        QFile file(path);
        // Unlike a page, a long text file is not refused: its beginning is read and drawn.
        if (file.open(QIODevice::ReadOnly))
            picture = pictureOfText(decodeText(file.read(MaxTextBytes)).left(MaxDrawnCharacters));
        else
            Log::line(QStringLiteral("QTKImage: cannot read the text file %@"), path);
        QMetaObject::invokeMethod(this, [delegate, picture, path] { delegate->imagePreviewForPath(picture, path); },
                                  Qt::QueuedConnection);
    });
}
