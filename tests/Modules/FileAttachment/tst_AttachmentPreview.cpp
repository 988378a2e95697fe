/*
 * Checks which image and title the preview shows for a selected attachment, by file name, size and
 * kind of pane. Some attachments are drawn by a loader and show "Loading preview..." until its
 * picture is delivered; the others get their image at once and no loader is created. select puts
 * one attachment in a pane and selects it, and deliverPictures then waits for the loader and hands
 * over its result. Between those two calls a test can look at the waiting state or change the
 * selection.
 */
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillToolKit/QTKFilePreview.h"
#include "Kits/QuillToolKit/QTKImage.h"
#include "Kits/QuillToolKit/QTKSLOutlineView.h"
#include "LoopbackServer.h"
#include "Modules/FileAttachment/QABContactAttachmentController.h"
#include "Modules/FileAttachment/QABTaskAttachmentController.h"
#include "QuillVCalKit/Classes/QVKCalendarTodo.h"
#include "TestFiles.h"
#include "TestMain.h"

#include <QTemporaryDir>

// What the preview shows for the selected attachment.
class tst_AttachmentPreview : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Writes at most 64 bytes and then stretches the file to its full size, so a huge file needs
    // little writing. Returns an empty string on failure; a size of 0 counts as one, because write
    // then returns 0.
    QString sizedFile(const QString &name, qint64 size)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || !file.write(QByteArray(qMin<qint64>(size, 64), 'a')) || !file.resize(size))
            return {};
        return path;
    }

    // The format is fixed as PNG, whatever extension the name has. Returns an empty string if
    // saving fails.
    QString pictureFile(const QString &name, const QColor &color)
    {
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(color);
        const QString path = m_dir.filePath(name);
        return picture.save(path, "PNG") ? path : QString();
    }

    // Shows `file` alone in a pane and selects it.
    static void select(QABAttachmentPane &pane, const QString &file, bool task = false)
    {
        pane.filesAttachmentView()->resize(500, 300);
        if (task)
            pane.setOwner(std::make_shared<QVKCalendarTodo>());
        else
            pane.setOwner(QCKPerson::create());
        // This adds the file without going through the panel, so the list has to be reloaded and
        // expanded before its row can be selected.
        pane.addAttachedFile(file);
        pane.reloadData();
        pane.filesOutlineView()->expandAll();
        // The last row is the attachment just added; row 0 is the header.
        pane.filesOutlineView()->selectRow(pane.filesOutlineView()->numberOfRows() - 1);
    }

    // The loader's pictures reach the pane with the next turn of the event loop.
    static void deliverPictures(QABAttachmentPane &pane)
    {
        // There is no loader when the attachment needed none, hence the check. Waiting for its
        // work is not enough: the result is a posted event, which reaches the pane only when sent
        // below.
        if (pane.imagePreview())
            pane.imagePreview()->waitForDone();
        QCoreApplication::sendPostedEvents();
    }

    static int redPixels(const QImage &image)
    {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += image.pixelColor(x, y) == QColor(Qt::red);
        return count;
    }

private slots:
    void rules_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("size"); // -1: a picture
        QTest::addColumn<bool>("task");
        QTest::addColumn<bool>("rendered"); // drawn by the loader after "Loading preview..."
        QTest::addColumn<QString>("title");  // its start, once shown
        QTest::newRow("text of 999,999 bytes") << "small.txt" << qint64(999999) << false << true << "";
        QTest::newRow("style sheet") << "look.css" << qint64(200) << false << true << "";
        // The limit lies between this row and the first: a text of 999,999 bytes is rendered, one
        // of 1,000,000 is not.
        QTest::newRow("text of 1,000,000 bytes") << "large.txt" << qint64(1000000) << false << false << "Modified: ";
        // The size is 4,294,967,306 bytes. Cut to 32 bits it would be 10 and pass for a small
        // text, so the row fails if the size is ever narrowed.
        QTest::newRow("sparse text above 4 GiB") << "huge.txt" << (qint64(4) << 30) + 10 << false << false << "Modified: ";
        // The same file that gets a "Modified: " title in the contact pane gets an empty title in
        // the task pane.
        QTest::newRow("large text, task pane") << "large.txt" << qint64(1000000) << true << false << "";
        QTest::newRow("rtf, no reader") << "letter.rtf" << qint64(100) << false << false << "Modified: ";
        // The upper-case extension keeps the file from being rendered as a page, so it gets the
        // dates instead.
        QTest::newRow("X.HTML is no page") << "X.HTML" << qint64(100) << false << false << "Created: ";
        QTest::newRow("local page") << "page.html" << qint64(100) << false << true << "";
        QTest::newRow("a picture") << "photo.png" << qint64(-1) << false << false << "Created: ";
    }

    void rules()
    {
        QFETCH(QString, name);
        QFETCH(qint64, size);
        QFETCH(bool, task);
        QFETCH(bool, rendered);
        QFETCH(QString, title);
        const QString file = size < 0 ? pictureFile(name, Qt::blue) : sizedFile(name, size);
        QVERIFY(!file.isEmpty());
        std::unique_ptr<QABAttachmentPane> pane;
        if (task)
            pane = std::make_unique<QABTaskAttachmentController>();
        else
            pane = std::make_unique<QABContactAttachmentController>();
        select(*pane, file, task);
        QTKFilePreview *preview = pane->previewView();
        if (rendered) {
            // The waiting title must stand right after the selection, before any event is
            // processed.
            QCOMPARE(preview->title(), QStringLiteral("Loading preview..."));
            deliverPictures(*pane);
            QVERIFY(preview->title().isEmpty());
        } else {
            // No loader may exist here: the image and title were set during the selection itself.
            QVERIFY(!pane->imagePreview());
            if (title.isEmpty())
                QCOMPARE(preview->title(), QString());
            else
                QVERIFY2(preview->title().startsWith(title) && preview->title().size() > title.size(),
                         qPrintable(preview->title()));
            if (title.startsWith(u"Created"))
                QVERIFY(preview->title().contains(QStringLiteral("\nModified: ")));
        }
        QVERIFY(!preview->image().isNull());
        if (size < 0)
            QCOMPARE(preview->image().pixelColor(10, 10), QColor(Qt::blue));
    }

    // A page draws nothing from outside it.
    void pagesLoadNothingFromOutside()
    {
        const QString red = pictureFile("red.png", Qt::red);
        // The same red picture is referenced by absolute file URL and by relative name; if either
        // were loaded, red pixels would show up.
        const QImage picture = QTKImage::pictureOfHtml(
            QStringLiteral("<p>Hello</p><img src=\"%1\" width=200 height=200><img src=\"red.png\">")
                .arg(QUrl::fromLocalFile(red).toString()));
        QVERIFY(!picture.isNull());
        QCOMPARE(redPixels(picture), 0);
        // The byte E9 alone is not valid UTF-8 and is read as Latin-1, while C3 A9 is the UTF-8
        // form of the same letter. Both must give "café".
        QCOMPARE(QTKImage::decodeText("caf\xe9"), QStringLiteral("café"));
        QCOMPARE(QTKImage::decodeText("caf\xc3\xa9"), QStringLiteral("café"));
    }

    void pageFromLoopbackServer()
    {
        QTemporaryDir root;
        QVERIFY(TestFiles::write(root.filePath("index.html"), "<h1>Served</h1><p>page</p>"));
        LoopbackServer server;
        QString error;
        QVERIFY2(server.start({QStringLiteral("http"), QStringLiteral("--root"), root.path()}, &error), qPrintable(error));
        QABContactAttachmentController pane;
        select(pane, QStringLiteral("http://%1/index.html").arg(server.address()));
        QCOMPARE(pane.previewView()->title(), QStringLiteral("Loading preview..."));
        // Kept for comparison: the page's picture has to replace this one, not merely clear the
        // title.
        const QImage waiting = pane.previewView()->image();
        deliverPictures(pane);
        QVERIFY(pane.previewView()->title().isEmpty());
        QVERIFY(pane.previewView()->image() != waiting);
        QCOMPARE(pane.previewView()->image().width(), QTKImage::PictureWidth);
    }

    // A picture that arrives once another row is selected is dropped.
    void lateArrivalIsDropped()
    {
        const QString text = sizedFile("late.txt", 100);
        const QString photo = pictureFile("now.png", Qt::green);
        QABContactAttachmentController pane;
        select(pane, text);
        QCOMPARE(pane.previewView()->title(), QStringLiteral("Loading preview..."));
        // The text's picture is still on its way when the photo is added and selected in row 2, so
        // it arrives for a row no longer selected.
        pane.addAttachedFile(photo);
        pane.reloadData();
        pane.filesOutlineView()->expandAll();
        pane.filesOutlineView()->selectRow(2);
        const QString shownTitle = pane.previewView()->title();
        deliverPictures(pane);
        QCOMPARE(pane.previewView()->title(), shownTitle);
        QCOMPARE(pane.previewView()->image().pixelColor(10, 10), QColor(Qt::green));
        // Hands over a picture for the unselected text directly, without relying on the loader's
        // timing. It is 4 by 4 and has no pixel at 10, 10, so the green check fails if it replaces
        // the photo.
        pane.imagePreviewForURL(QImage(4, 4, QImage::Format_RGB32), QStringLiteral("file://") + text);
        QCOMPARE(pane.previewView()->image().pixelColor(10, 10), QColor(Qt::green));
    }
};

CW_TEST_MAIN(tst_AttachmentPreview)
#include "tst_AttachmentPreview.moc"
