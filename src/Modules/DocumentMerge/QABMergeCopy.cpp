#include "Modules/DocumentMerge/QABMergeCopy.h"

#include "Modules/DocumentMerge/QABMergeRtfFormat.h"
#include "Modules/DocumentMerge/QABMergeTextFormat.h"
#include "Modules/DocumentMerge/QABMergeZipFormat.h"
#include "Platform/Strings.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Writes all of `data` to `fd`; false with errno set when it cannot.
bool writeAll(int fd, const QByteArray &data)
{
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += n;
    }
    return true;
}

} // namespace

QString QABMergeCopy::timeStamp(const QDateTime &moment)
{
    const QDateTime local = moment.toLocalTime();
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
    if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0)
        return cw7("the folder cannot be written");
    return {};
}

QABMergeCopy::Copy QABMergeCopy::copyTemplate(const QString &templatePath, const QString &folder, const QString &stem)
{
    QFile source(templatePath);
    if (!source.open(QIODevice::ReadOnly))
        return {{}, Failure::Template, QStringLiteral("cannot read %1: %2").arg(templatePath, source.errorString())};
    const QByteArray data = source.readAll();
    if (source.error() != QFileDevice::NoError)
        return {{}, Failure::Template, QStringLiteral("cannot read %1: %2").arg(templatePath, source.errorString())};

    const QString extension = extensionFor(data);
    for (int number = 0;; ++number) {
        const QString name = number == 0 ? stem + extension : QStringLiteral("%1-%2%3").arg(stem).arg(number).arg(extension);
        const QString path = folder + u'/' + name;
        const QByteArray encoded = QFile::encodeName(path);
        const int fd = ::open(encoded.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return {{}, Failure::Destination, QStringLiteral("cannot write %1: %2").arg(path, systemReason(errno))};
        }
        const bool written = writeAll(fd, data);
        const int writeError = errno;
        if (::close(fd) != 0 || !written) {
            const int error = written ? errno : writeError;
            ::unlink(encoded.constData());
            return {{}, Failure::Destination, QStringLiteral("cannot write %1: %2").arg(path, systemReason(error))};
        }
        return {path, Failure::Template, {}};
    }
}
