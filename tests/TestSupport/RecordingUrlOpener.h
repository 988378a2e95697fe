#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

// Catches what the program asks the desktop to open (QDesktopServices), for http, https, ftp,
// mailto and file addresses, while it lives, so that no real program is started.
class RecordingUrlOpener : public QObject
{
    Q_OBJECT

public:
    RecordingUrlOpener();
    ~RecordingUrlOpener() override;

    QList<QUrl> opened;

public slots:
    void open(const QUrl &url);
};
