/*
 * Names, reads and writes the files of a merge run. The template comes in as bytes up to a fixed
 * limit, its content picks the extension, and each copy is created under a name that the file
 * system confirms was free. Problems come back as text: destinationProblem answers an empty string
 * when there is none, while reading and writing answer an Expected with either the result or the
 * reason.
 */
#include "Modules/DocumentMerge/QABMergeCopy.h"

#include "Modules/DocumentMerge/QABMergeRtfFormat.h"
#include "Modules/DocumentMerge/QABMergeTextFormat.h"
#include "Modules/DocumentMerge/QABMergeZipFormat.h"
#include "Platform/PosixIO.h"
#include "Platform/Strings.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Letters are word-processor documents; nothing larger is read whole.
constexpr qint64 MaxTemplateSize = 64 * 1024 * 1024;

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

QString QABMergeCopy::timeStamp(const QDateTime &moment)
{
    const QDateTime local = moment.toLocalTime();
    // Worked out by hand because Qt's hh is 12-hour only when the format also has an AM/PM mark.
    // Hours 0 and 12 both give 12, and 15 gives 03, so 5 March 2024 at 15:07 becomes
    // 03-05-24-03-07, the same as at 03:07; the numbering in writeCopy keeps such letters apart.
    int hour = local.time().hour() % 12;
    if (hour == 0)
        hour = 12;
    return local.toString(QStringLiteral("MM-dd-yy-")) + QStringLiteral("%1").arg(hour, 2, 10, QLatin1Char('0'))
        + local.toString(QStringLiteral("-mm"));
}

QString QABMergeCopy::stemForTimeStamp(const QString &timeStamp)
{
    QString stem = QStringLiteral("merged_Contact-") + timeStamp;
    stem.remove(u' ');
    return stem;
}

QString QABMergeCopy::extensionFor(const QByteArray &document)
{
    if (const auto dialect = QABMergeZipFormat::dialectOf(document))
        return *dialect == QABMergeXmlFormat::Dialect::OpenDocument ? QStringLiteral(".odt") : QStringLiteral(".docx");
    // Asked before plain text, because an RTF file is itself made of plain characters.
    if (QABMergeRtfFormat::isRtf(document))
        return QStringLiteral(".rtf");
    if (QABMergeTextFormat::isText(document))
        return QStringLiteral(".txt");
    return QStringLiteral(".doc");
}

QString QABMergeCopy::destinationProblem(const QString &folder)
{
    const auto cw7 = [](const char *key) { return Strings::localized("CW7Strings", QString::fromUtf8(key)); };
    const QFileInfo info(folder);
    if (folder.isEmpty() || !info.exists())
        return cw7("the folder does not exist");
    if (!info.isDir())
        return cw7("it is not a folder");
    // Adding a file to a folder takes both write and search permission on it. The answer can be
    // outdated by the time a copy is made, so writeCopy still reports its own errors.
    if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0)
        return cw7("the folder cannot be written");
    return {};
}

Expected<QByteArray> QABMergeCopy::readTemplate(const QString &templatePath)
{
    using Result = Expected<QByteArray>;
    QFile source(templatePath);
    if (!source.open(QIODevice::ReadOnly))
        return Result::failure(QStringLiteral("it cannot be read: %1").arg(source.errorString()));
    // Read with the cap, not by the size the file gives: a device or a file still growing has none.
    QByteArray data = source.read(MaxTemplateSize + 1);
    if (source.error() != QFileDevice::NoError)
        return Result::failure(QStringLiteral("it cannot be read: %1").arg(source.errorString()));
    // The read asks for one byte more than the limit, so a file of 67108864 bytes passes and any
    // longer one shows up as 67108865.
    if (data.size() > MaxTemplateSize)
        return Result::failure(QStringLiteral("it is larger than %1 MiB").arg(MaxTemplateSize / (1024 * 1024)));
    return data;
}

Expected<QString> QABMergeCopy::writeCopy(const QByteArray &document, const QString &extension, const QString &folder,
                                          const QString &stem)
{
    using Result = Expected<QString>;
    for (int number = 0;; ++number) {
        const QString name = number == 0 ? stem + extension : QStringLiteral("%1-%2%3").arg(stem).arg(number).arg(extension);
        const QString path = folder + u'/' + name;
        const QByteArray encoded = QFile::encodeName(path);
        // O_EXCL makes the test for a free name and the creation one step, so two writers cannot
        // both take the same name.
        const int fd = ::open(encoded.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return Result::failure(QStringLiteral("cannot write %1: %2").arg(path, systemReason(errno)));
        }
        const bool written = PosixIO::writeAll(fd, document.constData(), document.size());
        // Saved at once, since close may overwrite errno. A failing close counts as a failed write
        // too, because some file systems report write errors only then.
        const int writeError = errno;
        if (::close(fd) != 0 || !written) {
            const int error = written ? errno : writeError;
            ::unlink(encoded.constData());
            return Result::failure(QStringLiteral("cannot write %1: %2").arg(path, systemReason(error)));
        }
        return path;
    }
}
