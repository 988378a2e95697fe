/*
 * Builds a chat's summary line and decides from its transcript file whether it can be opened.
 */
#include "QuillComKit/Classes/QCMKChat.h"

#include "Platform/Strings.h"

#include <QFileInfo>

QCMKChat::QCMKChat() = default;

QCMKChat::QCMKChat(const QVariantMap &dictionary)
    : QCMKRecord(dictionary)
{
}

bool QCMKChat::isOpenable() const
{
    const QVariant transcript = valueForProperty(kQCMKChatLogFilesProperty);
    // A stored path is not enough: the file must exist at the moment of asking.
    return transcript.isValid() && QFileInfo::exists(transcript.toString());
}

QVariant QCMKChat::builtSummary() const
{
    const qint64 type = valueForProperty(kQCMKChatTypeProperty).toLongLong();
    // An absent type converts to 0 and so reads as "Text", like other numbers besides 1 and 2.
    const char *typeText = type == 1 ? "Audio" : (type == 2 ? "Video" : "Text");
    return Strings::format(localized(QStringLiteral("%@<!--NB-->%@ - %@")), textOr(kQCMKSubjectProperty, "No Subject"),
                           localized(QString::fromLatin1(typeText)),
                           durationText(storedValue(kQCMKChatDurationProperty), false));
}
