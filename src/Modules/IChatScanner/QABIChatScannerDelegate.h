#pragma once

#include <QString>
#include <QtPlugin>

// Told of the progress of the scans that import several transcripts at once.
class QABIChatScannerDelegate
{
public:
    virtual ~QABIChatScannerDelegate() = default;
    virtual void iChatScannerFilesCount(unsigned count) = 0;
    virtual void iChatScannerDidScanFileIndexFileName(unsigned index, const QString &fileName) = 0;
    virtual void iChatScannerDidFinishScanning() = 0;
};

Q_DECLARE_INTERFACE(QABIChatScannerDelegate, "com.cobaltwren.Cardwell.QABIChatScannerDelegate")
