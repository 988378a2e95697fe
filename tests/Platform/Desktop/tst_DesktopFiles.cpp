/*
 * Installs the build's desktop component into a temporary prefix and checks it the way a desktop
 * would use it: the application entry must pass the validator, and file names must resolve to the
 * expected MIME types. initTestCase does the installation and points XDG_DATA_DIRS at it, so the
 * other slots depend on it having run. The type checks read two installed sources, the MIME
 * database and the entry's MimeType list, which must agree.
 */
#include "TestMain.h"

#include <QMimeDatabase>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

namespace {

// Runs a program to its end; answers its output, or fails the test.
QByteArray run(const QString &program, const QStringList &arguments, bool *ok)
{
    QProcess process;
    // Error output joins the normal output, so the text that callers pass to QVERIFY2 also holds
    // what the program complained about.
    process.setProcessChannelMode(QProcess::MergedChannels);
    // A program that cannot start, or still runs after 60 seconds, makes waitForFinished answer
    // false, so ok becomes false; failing the test is left to the caller.
    process.start(program, arguments);
    *ok = process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return process.readAll();
}

QStringList desktopMimeTypes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray &line : file.readAll().split('\n')) {
        // Nine is the length of the key with its equals sign: "MimeType=text/vcard;text/calendar;"
        // gives two types, as the empty part after the last semicolon is skipped. The first such
        // line ends the search.
        if (line.startsWith("MimeType="))
            return QString::fromUtf8(line.mid(9)).split(u';', Qt::SkipEmptyParts);
    }
    return {};
}

} // namespace

// The application entry and the document types, as `cmake --install` puts them in place.
class TestDesktopFiles : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_prefix;

    QString installed(const QString &relative) const { return m_prefix.filePath(relative); }

private slots:
    void initTestCase()
    {
        bool ok = false;
        const QByteArray output = run(QStringLiteral(CMAKE_COMMAND),
                                      {QStringLiteral("--install"), QStringLiteral(BUILD_DIR), QStringLiteral("--component"),
                                       QStringLiteral("desktop"), QStringLiteral("--prefix"), m_prefix.path()},
                                      &ok);
        // A failure here makes Qt Test skip the other slots, which would find nothing installed.
        QVERIFY2(ok, output.constData());
        // Before the first look-up, so that the database reads the installed types.
        qputenv("XDG_DATA_DIRS", QFile::encodeName(installed(QStringLiteral("share"))) + ":/usr/share");
    }

    void entryIsValid()
    {
        const QString entry = installed(QStringLiteral("share/applications/com.cobaltwren.Cardwell.desktop"));
        bool ok = false;
        const QByteArray output = run(QStringLiteral("desktop-file-validate"), {entry}, &ok);
        // Any message fails the entry, even when the validator exits with 0.
        QVERIFY2(ok && output.trimmed().isEmpty(), output.constData());
        QSettings settings(entry, QSettings::IniFormat);
        QCOMPARE(settings.value(QStringLiteral("Desktop Entry/Exec")).toString(), QStringLiteral("cardwell %F"));
        QVERIFY(QFile::exists(installed(QStringLiteral("share/mime/packages/com.cobaltwren.Cardwell.xml"))));
        QVERIFY(QFile::exists(installed(QStringLiteral("share/mime/mime.cache"))));
    }

    void documentsOpenWithCardwell_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("type");
        QTest::newRow("vcf") << "vcf" << "text/vcard";
        QTest::newRow("vcs") << "vcs" << "text/calendar";
        QTest::newRow("ics") << "ics" << "text/calendar";
        QTest::newRow("cw7task") << "cw7task" << "application/x-cardwell-task";
        QTest::newRow("cw7email") << "cw7email" << "application/x-cardwell-email-template";
        QTest::newRow("cw7call") << "cw7call" << "application/x-cardwell-call";
        QTest::newRow("cw7chat") << "cw7chat" << "application/x-cardwell-chat";
        QTest::newRow("cw7document") << "cw7document" << "application/x-cardwell-document";
        QTest::newRow("cw7fax") << "cw7fax" << "application/x-cardwell-fax";
        QTest::newRow("cw7backup") << "cw7backup" << "application/x-cardwell-backup";
    }

    void documentsOpenWithCardwell()
    {
        QFETCH(QString, extension);
        QFETCH(QString, type);
        // MatchExtension goes by the name alone, so Document.vcf need not exist.
        const QMimeType found = QMimeDatabase().mimeTypeForFile(QStringLiteral("Document.") + extension,
                                                                QMimeDatabase::MatchExtension);
        QCOMPARE(found.name(), type);
        // The capitals check further down matters for the cw7 rows: CW7TASK must not give
        // application/x-cardwell-task, whereas text/vcard does not have that prefix anyway.
        QVERIFY(desktopMimeTypes(installed(QStringLiteral("share/applications/com.cobaltwren.Cardwell.desktop")))
                    .contains(type));
        // Extensions are compared as written: capitals name no type of ours.
        QVERIFY(!QMimeDatabase()
                     .mimeTypeForFile(QStringLiteral("Document.") + extension.toUpper(), QMimeDatabase::MatchExtension)
                     .name()
                     .startsWith(QLatin1String("application/x-cardwell")));
    }
};

CW_TEST_MAIN(TestDesktopFiles)
#include "tst_DesktopFiles.moc"
