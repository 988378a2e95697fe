/*
 * Drives the shared picture picker the way its users do: a picture arrives from a file, a drop or
 * a person, the controller lays a centred square over it, and setImage hands the scaled square to
 * a delegate. The controller is one object for the whole run, so tests that open it bring their
 * own delegate, and cleanup closes it after each test. Centring, cropping and file reading are
 * also checked as static calls that need no open picker. Files go into one temporary folder shared
 * by the tests, under names that do not clash.
 */
#include "Contracts/ClassNames.h"
#include "Contracts/Contacts.h"
#include "Kits/QuillAddressBookKit/QABKImageCropView.h"
#include "Kits/QuillAddressBookKit/QABKImagePickerController.h"
#include "Kits/QuillAddressBookKit/QABKImagePickerProtocol.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Platform/ClassRegistry.h"
#include "TestMain.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QApplication>
#include <QMessageBox>
#include <QMimeData>
#include <QTemporaryDir>

namespace {

// Keeps each picture it is handed, so a test can tell one delivery from none and look at the
// pixels.
class RecordingPickerDelegate : public QABKImagePickerProtocol
{
public:
    void setCroppedImage(const QImage &image) override { images.append(image); }
    QList<QImage> images;
};

// A picture wider than high: its left half red, its right half blue.
QImage halves(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    for (int y = 0; y < height; ++y) {
        // An odd width gives the extra column to blue: width 5 starts at x 2, so two columns are
        // red and three blue.
        for (int x = width / 2; x < width; ++x)
            image.setPixel(x, y, qRgb(0, 0, 255));
    }
    return image;
}

} // namespace

class TestQABKImagePicker : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_folder;

    // Returns the full path, or an empty string if opening or writing in full fails. The local
    // QFile closes on return, so the data is on file before the caller uses the path.
    QString write(const QString &name, const QByteArray &data)
    {
        QFile file(m_folder.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
            return {};
        return file.fileName();
    }

private slots:
    // Runs after the test's local delegate is gone, so closing must not call the delegate.
    void cleanup() { QABKImagePickerController::sharedInstance()->closePicker(); }

    void registeredByName()
    {
        ContactImagePicker *picker = ClassRegistry::find<ContactImagePicker>(ClassName::QABKImagePickerController);
        QVERIFY(picker);
        QVERIFY(!picker->isUsed());
    }

    void squareOfAPng()
    {
        const QString path = m_folder.filePath(QStringLiteral("wide.png"));
        QVERIFY(halves(400, 200).save(path, "PNG"));
        RecordingPickerDelegate delegate;
        QABKImagePickerController *picker = QABKImagePickerController::sharedInstance();
        // A null picture opens the picker empty; the picture comes from takeImageFile below.
        picker->displayWithOriginalImageDelegate(QImage(), &delegate);
        QVERIFY(picker->isUsed());
        QVERIFY(picker->takeImageFile(path));
        // The side is the shorter edge, 200, and the square starts at (400 - 200) / 2 = 100.
        QCOMPARE(picker->cropSquare(), QRect(100, 0, 200, 200));
        // Saving a picture does not create folders, so the folder has to exist first.
        QDir().mkpath(QStringLiteral(SCREENSHOTS));
        QVERIFY(picker->window()->grab().toImage().save(QStringLiteral(SCREENSHOTS "/QABKImagePicker.png")));
        picker->setImage();
        QVERIFY(!picker->isUsed());
        QCOMPARE(delegate.images.size(), 1);
        const QImage square = delegate.images.constFirst();
        QCOMPARE(square.size(), QSize(QABKImagePickerController::PictureSize, QABKImagePickerController::PictureSize));
        // The middle of the picture: red on the left, blue on the right.
        QCOMPARE(QColor(square.pixel(10, 128)), QColor(Qt::red));
        // The crop covers x 100 to 299 and the colour changes at 200, which is column 128 of 256.
        // Column 245 comes from about x 291, well away from the blended edge.
        QCOMPARE(QColor(square.pixel(245, 128)), QColor(Qt::blue));
    }

    // A picture file or a picture dropped on the view replaces the picture; a dropped file that
    // is no picture is refused.
    void takesDroppedPictures()
    {
        QABKImagePickerController *picker = QABKImagePickerController::sharedInstance();
        RecordingPickerDelegate delegate;
        picker->displayWithOriginalImageDelegate(QImage(), &delegate);
        auto *view = picker->window()->findChild<QABKImageCropView *>();
        QVERIFY(view);
        // Sends the two events of a drag straight to the view. The events only point at the data,
        // so each QMimeData has to outlive its call.
        const auto drop = [view](QMimeData *data) {
            QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(view, &enter);
            // This holds for junk.gif too: a file is accepted while dragged and refused only once
            // it is dropped and read.
            QVERIFY(enter.isAccepted());
            QDropEvent event(QPointF(10, 10), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(view, &event);
        };
        const QString path = m_folder.filePath(QStringLiteral("tall.png"));
        QVERIFY(halves(60, 90).save(path, "PNG"));
        QMimeData file;
        file.setUrls({QUrl::fromLocalFile(path)});
        drop(&file);
        QCOMPARE(picker->cropSquare(), QRect(0, 15, 60, 60));

        QMimeData image;
        image.setImageData(halves(30, 10));
        drop(&image);
        // Raw image data works without a file: (30 - 10) / 2 = 10 from the left.
        QCOMPARE(picker->cropSquare(), QRect(10, 0, 10, 10));

        QMimeData junk;
        junk.setUrls({QUrl::fromLocalFile(write(QStringLiteral("junk.gif"), "GIF? no"))});
        drop(&junk);
        QCOMPARE(picker->cropSquare(), QRect(10, 0, 10, 10));
        // The alert is looked for after the drop has returned, so it must not block in a nested
        // event loop.
        QVERIFY(picker->window()->findChild<QMessageBox *>());
        picker->setImage();
        QCOMPARE(delegate.images.size(), 1);
    }

    void croppedImageStaysInsideThePicture()
    {
        const QImage image = halves(100, 60);
        QCOMPARE(QABKImagePickerController::centredSquare(image.size()), QRect(20, 0, 60, 60));
        // The square reaches x 130 and y 90 on a 100 by 60 picture, yet the result keeps the full
        // output size.
        QCOMPARE(QABKImagePickerController::croppedImage(image, QRect(80, 40, 50, 50)).size(), QSize(256, 256));
        QVERIFY(QABKImagePickerController::croppedImage(QImage(), QRect(0, 0, 10, 10)).isNull());
    }

    void personPictureIsTheOriginal()
    {
        const QCKPersonPtr person = QCKPerson::create();
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(halves(50, 80).save(&buffer, "PNG"));
        QVERIFY(person->setImageData(png));
        RecordingPickerDelegate delegate;
        QABKImagePickerController *picker = QABKImagePickerController::sharedInstance();
        picker->displayWithABPersonDelegate(person, &delegate);
        QCOMPARE(picker->cropSquare(), QRect(0, 15, 50, 50));
        // Closing without setImage delivers nothing to the delegate.
        picker->closePicker();
        QVERIFY(delegate.images.isEmpty());
    }

    void refusesJunkAndHugeFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("size"); // 0: junk text
        QTest::addColumn<QString>("reason");
        // Values must have exactly the column's type, hence the qint64 casts. A size of -1 means
        // that no file is made.
        QTest::newRow("junk") << QStringLiteral("junk.png") << qint64(0) << QStringLiteral("is not a picture");
        QTest::newRow("over 20 MB") << QStringLiteral("huge.png") << QABKImagePickerController::MaxFileSize + 1
                                    << QStringLiteral("larger than 20 MB");
        QTest::newRow("missing") << QStringLiteral("missing.png") << qint64(-1) << QStringLiteral("cannot be read");
    }

    void refusesJunkAndHugeFiles()
    {
        QFETCH(QString, name);
        QFETCH(qint64, size);
        QFETCH(QString, reason);
        QString path = m_folder.filePath(name);
        if (size == 0) {
            path = write(name, "this is no picture at all");
        } else if (size > 0) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Gives the file its length without building 20 MB of data in memory.
            QVERIFY(file.resize(size));
        }
        const Expected<QImage> read = QABKImagePickerController::imageFromFile(path);
        QVERIFY(!read.ok());
        QVERIFY2(read.error().contains(reason), qPrintable(read.error()));

        // The picker keeps the picture it had and tells the user.
        const QString good = m_folder.filePath(QStringLiteral("good.png"));
        QVERIFY(halves(40, 40).save(good, "PNG"));
        RecordingPickerDelegate delegate;
        QABKImagePickerController *picker = QABKImagePickerController::sharedInstance();
        picker->displayWithOriginalImageDelegate(QImage(), &delegate);
        QVERIFY(picker->takeImageFile(good));
        QVERIFY(!picker->takeImageFile(path));
        QCOMPARE(picker->cropSquare(), QRect(0, 0, 40, 40));
        QVERIFY(picker->window()->findChild<QMessageBox *>());
        QVERIFY(delegate.images.isEmpty());
    }
};

CW_TEST_MAIN(TestQABKImagePicker)
#include "tst_QABKImagePicker.moc"
