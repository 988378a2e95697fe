#pragma once

#include <QString>
#include <QtPlugin>

// Told of the progress of the scans that import several transcripts at once.
class QABIChatScannerDelegate
{
public:
    virtual ~QABIChatScannerDelegate() = default;
    // True when a panel went up for the scan: the scan then reads the files from the next turn of
    // the event loop on, so that the panel reaches the screen first.
    virtual bool iChatScannerFilesCount(unsigned count) = 0;
    virtual void iChatScannerDidScanFileIndexFileName(unsigned index, const QString &fileName) = 0;
    virtual void iChatScannerDidFinishScanning() = 0;
};

Q_DECLARE_INTERFACE(QABIChatScannerDelegate, "com.cobaltwren.Cardwell.QABIChatScannerDelegate")
