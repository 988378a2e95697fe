#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

// Stands in for xdg-open while it lives: keeps every address the program opens (documents as
// file: addresses) and answers that it opened, so that no real program is started.
class RecordingUrlOpener : public QObject
{
    Q_OBJECT

public:
    RecordingUrlOpener();
    ~RecordingUrlOpener() override;

    QList<QUrl> opened;
};
