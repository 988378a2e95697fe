#include "Platform/Paths.h"
#include "LogCapture.h"
#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QString nominalTemporaryFolder()
{
    return QStringLiteral("/tmp/%1-%2").arg(Paths::userName(), Paths::processName());
}

void touch(const QString &path)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("x");
}

mode_t modeOf(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Removes whatever stands at the nominal temporary path, so each case starts clean.
void clearNominal()
{
    const QByteArray path = QFile::encodeName(nominalTemporaryFolder());
    struct stat st;
    if (::lstat(path.constData(), &st) != 0)
        return;
    if (S_ISDIR(st.st_mode)) {
        ::chown(path.constData(), ::geteuid(), ::getegid());
        QDir(nominalTemporaryFolder()).removeRecursively();
    } else {
        ::unlink(path.constData());
    }
}

} // namespace

class TestPaths : public QObject
{
    Q_OBJECT

private:
    QStringList m_freshFolders;

    QString prepareExpectingRefusal(const QString &reason)
    {
        LogCapture log;
        const Expected<QString> folder = Paths::prepareTemporaryFolder();
        if (!folder.ok())
            return {};
        m_freshFolders << folder.value();
        if (folder.value() == nominalTemporaryFolder() || !log.contains(reason) || log.lines().size() != 1)
            return {};
        return folder.value();
    }

private slots:
    void cleanupTestCase()
    {
        for (const QString &folder : std::as_const(m_freshFolders))
            QDir(folder).removeRecursively();
        clearNominal();
    }

    void everyPathLivesUnderHome()
    {
        const QString home = Paths::home();
        QVERIFY(home.startsWith(QDir::tempPath()));
        QCOMPARE(Paths::dataFolder(), home + QStringLiteral("/Library/Application Support/Cardwell"));
        QCOMPARE(Paths::communicationsFolder(), home + QStringLiteral("/Library/Application Support/Cardwell/Communications"));
        QCOMPARE(Paths::dataFile(QStringLiteral("labels.plist")), home + QStringLiteral("/Library/Application Support/Cardwell/labels.plist"));
        QCOMPARE(Paths::taskMetadataFolder(), home + QStringLiteral("/Library/Caches/Metadata/Cardwell/Tasks"));
        QCOMPARE(Paths::communicationsMetadataFolder(), home + QStringLiteral("/Library/Caches/Metadata/Cardwell/Communications"));
        QCOMPARE(Paths::preferencesFile(QStringLiteral("com.apple.mail")), home + QStringLiteral("/Library/Preferences/com.apple.mail.plist"));
        QCOMPARE(Paths::addressBookFolder(), home + QStringLiteral("/Library/Application Support/AddressBook"));
        QVERIFY(Paths::pluginsFolder().endsWith(QStringLiteral("/lib/cardwell/plugins")));
    }

    void temporaryFolderIsPrivateAndEmptiedWithoutFollowingLinks()
    {
        clearNominal();
        const Expected<QString> folder = Paths::prepareTemporaryFolder();
        QVERIFY2(folder.ok(), qPrintable(folder.error()));
        QCOMPARE(folder.value(), nominalTemporaryFolder());
        QCOMPARE(modeOf(folder.value()), mode_t(0700));
        QCOMPARE(Paths::temporaryFolder(), folder.value());

        QTemporaryDir outside;
        touch(outside.filePath(QStringLiteral("precious")));
        QVERIFY(QDir(folder.value()).mkpath(QStringLiteral("QVKCalendarTodo/deeper")));
        touch(folder.value() + QStringLiteral("/QVKCalendarTodo/deeper/page.html"));
        touch(folder.value() + QStringLiteral("/stale.txt"));
        QVERIFY(QFile::link(outside.path(), folder.value() + QStringLiteral("/link-to-folder")));
        QVERIFY(QFile::link(outside.filePath(QStringLiteral("precious")), folder.value() + QStringLiteral("/link-to-file")));
        ::chmod(QFile::encodeName(folder.value()).constData(), 0755);

        QCOMPARE(Paths::prepareTemporaryFolder().value(), folder.value());
        QVERIFY(QDir(folder.value()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
        QCOMPARE(modeOf(folder.value()), mode_t(0700));
        QVERIFY(QFile::exists(outside.filePath(QStringLiteral("precious"))));
    }

    void symbolicLinkIsRefused()
    {
        clearNominal();
        QTemporaryDir target;
        touch(target.filePath(QStringLiteral("victim")));
        QVERIFY(QFile::link(target.path(), nominalTemporaryFolder()));
        const QString fresh = prepareExpectingRefusal(QStringLiteral("is a symbolic link"));
        QVERIFY(!fresh.isEmpty());
        QCOMPARE(modeOf(fresh), mode_t(0700));
        QCOMPARE(Paths::temporaryFolder(), fresh);
        QVERIFY(QFile::exists(target.filePath(QStringLiteral("victim"))));
    }

    void fileIsRefused()
    {
        clearNominal();
        touch(nominalTemporaryFolder());
        QVERIFY(!prepareExpectingRefusal(QStringLiteral("is not a folder")).isEmpty());
        QVERIFY(QFileInfo(nominalTemporaryFolder()).isFile());
    }

    void folderOfAnotherUserIsRefused()
    {
        if (::geteuid() != 0)
            QSKIP("giving a folder to another user needs root");
        clearNominal();
        QVERIFY(QDir().mkpath(nominalTemporaryFolder()));
        touch(nominalTemporaryFolder() + QStringLiteral("/theirs"));
        QCOMPARE(::chown(QFile::encodeName(nominalTemporaryFolder()).constData(), 65534, 65534), 0);
        QVERIFY(!prepareExpectingRefusal(QStringLiteral("belongs to another user")).isEmpty());
        QVERIFY(QFile::exists(nominalTemporaryFolder() + QStringLiteral("/theirs")));
    }

    void emptyFolderReportsWhatItCannotOpen()
    {
        QVERIFY(!Paths::emptyFolder(QStringLiteral("/nonexistent/folder")).ok());
    }
};

CW_TEST_MAIN(TestPaths)
#include "tst_Paths.moc"
