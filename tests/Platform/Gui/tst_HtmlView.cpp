/*
 * Tests an HTML view's loading of pages, images and style sheets, and its passing on of clicked
 * links. Pages are given either as text with an optional base URL or as a file, and the results
 * are read from the view's plain text, its document and its loadResource(). Files are written to
 * temporary folders that go away with each test. Link handlers are registered by scheme and
 * reached by emitting anchorClicked, with no mouse involved.
 */
#include "Platform/Gui/HtmlView.h"
#include "TestMain.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>

namespace {

// Replaces what the file held, and closes it on return, so a view reading it next sees the whole
// contents. A failed QVERIFY here marks the test as failed but leaves this helper only; the caller
// runs on.
void writeFile(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

void writeImage(const QString &path)
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QVERIFY(image.save(path));
}

} // namespace

class TestHtmlView : public QObject
{
    Q_OBJECT

private slots:
    void generatedPageTakesImagesAndStyleSheetFromItsFolder()
    {
        QTemporaryDir folder;
        writeImage(folder.filePath(QStringLiteral("task.png")));
        writeFile(folder.filePath(QStringLiteral("todo.css")), "p { color: #00ff00; }");
        HtmlView view;
        // The base URL ends in a slash because relative addresses replace what follows the last
        // one: without it, task.png would be looked for beside the folder instead of inside it.
        view.showHtml(QStringLiteral("<html><head><link href='todo.css' rel='stylesheet' type='text/css'></head>"
                                     "<body><p>Task</p><img src='task.png'></body></html>"),
                      QUrl::fromLocalFile(folder.path() + u'/'));
        QVERIFY(view.toPlainText().contains(QStringLiteral("Task")));
        QTextDocument *document = view.document();
        QVERIFY(document->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("task.png"))).isValid());
        QCOMPARE(document->firstBlock().begin().fragment().charFormat().foreground().color(), QColor(0, 255, 0));
    }

    void absolutePathsOfImagesWork()
    {
        QTemporaryDir folder;
        const QString image = folder.filePath(QStringLiteral("with space.png"));
        writeImage(image);
        HtmlView view;
        // toString() leaves the space undecorated by percent-encoding, so the page holds a file
        // URL with a plain space in it. No base URL is given, so the address must do by itself.
        view.showHtml(QStringLiteral("<img src='%1'>").arg(QUrl::fromLocalFile(image).toString()));
        QVERIFY(view.loadResource(QTextDocument::ImageResource, QUrl::fromLocalFile(image)).isValid());
    }

    void nothingComesFromTheNetwork_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("http") << "http://127.0.0.1:9/x.png";
        QTest::newRow("https") << "https://example.com/style.css";
        QTest::newRow("ftp") << "ftp://example.com/x.png";
        // Has no scheme of its own and takes that of the base URL.
        QTest::newRow("protocol-relative") << "//example.com/x.png";
    }

    void nothingComesFromTheNetwork()
    {
        QFETCH(QString, address);
        HtmlView view;
        view.showHtml(QStringLiteral("<p>page</p>"), QUrl(QStringLiteral("http://example.com/")));
        QVERIFY(!view.loadResource(QTextDocument::ImageResource, QUrl(address)).isValid());
        QVERIFY(!view.loadResource(QTextDocument::StyleSheetResource, QUrl(address)).isValid());
    }

    void linksGoToTheHandlerOfTheirSchemeOnly()
    {
        HtmlView view;
        QList<QUrl> contacts;
        QList<QUrl> web;
        view.setLinkHandler(QStringLiteral("contact"), [&contacts](const QUrl &url) { contacts.append(url); });
        // QUrl keeps schemes in lower case, so a handler registered as HTTP must still get the
        // http link below.
        view.setLinkHandler(QStringLiteral("HTTP"), [&web](const QUrl &url) { web.append(url); });
        view.showHtml(QStringLiteral("<a href='contact:ABC:ABPerson'>x</a>"));

        emit view.anchorClicked(QUrl(QStringLiteral("contact:ABC:ABPerson")));
        emit view.anchorClicked(QUrl(QStringLiteral("http://www.example.com/")));
        // Ends in "contact" but is another scheme: schemes are matched whole.
        emit view.anchorClicked(QUrl(QStringLiteral("mcontact:XYZ")));          // no handler: nothing
        emit view.anchorClicked(QUrl(QStringLiteral("file:///etc/passwd")));    // no handler: nothing
        QCOMPARE(contacts, QList<QUrl>{QUrl(QStringLiteral("contact:ABC:ABPerson"))});
        QCOMPARE(web, QList<QUrl>{QUrl(QStringLiteral("http://www.example.com/"))});
        QVERIFY(view.toPlainText().contains(u'x')); // the page never navigated
    }

    void fileShownAgainIsReadAgain()
    {
        QTemporaryDir folder;
        const QString page = folder.filePath(QStringLiteral("QVKCalendarTodo/page 1.html"));
        // QFile creates no folders, so the page's own must exist before the page is written.
        QVERIFY(QDir().mkpath(QFileInfo(page).path()));
        writeFile(page, "<html><body>first</body></html>");
        HtmlView view;
        QVERIFY(view.showFile(page));
        QCOMPARE(view.toPlainText(), QStringLiteral("first"));
        // Same path, new contents: a view that skips an address already shown would still say
        // "first". The bytes c3 a9 are é in UTF-8, so the text read back also proves the decoding.
        writeFile(page, "<html><head><meta charset='utf-8'></head><body>second \xc3\xa9t\xc3\xa9</body></html>");
        QVERIFY(view.showFile(page));
        QCOMPARE(view.toPlainText(), QStringLiteral("second été"));
    }

    void unreadableFileEmptiesTheView()
    {
        HtmlView view;
        view.showHtml(QStringLiteral("<p>old</p>"));
        // Failure is reported by the result, and the old page must not stay on show as if it were
        // the one asked for.
        QVERIFY(!view.showFile(QStringLiteral("/nonexistent/page.html")));
        QVERIFY(view.toPlainText().isEmpty());
    }
};

CW_TEST_MAIN(TestHtmlView)
#include "tst_HtmlView.moc"
