#pragma once

#include "Contracts/Shell.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <utility>

class QDialog;
class QProgressBar;

// Makes the search-metadata files that are missing: asks each keeper (the record managers of
// calls, chats, documents and faxes, then the task store of "QABTaskLocalModel") how many files
// it lacks, and has every keeper that lacks some write them, in that order, each once the one
// before is done. The task store checks its files on a worker thread, so the window goes on
// meanwhile. From 200 missing files on, a small panel with a busy indicator shows over the main
// window until the last keeper is done, once the writing has lasted a second: a shorter one
// shows nothing. The keepers write one at a turn of the event loop. Made for one check; the
// check goes on when the object is let go.
class QABMetadataCheckerController : public QObject, public MetadataChecker
{
    Q_OBJECT

public:
    // One keeper as the check sees it. A task store's count is signed: a negative one is neither
    // counted nor acted on.
    struct Keeper
    {
        QString name;
        bool signedCount = false;
        std::function<qint64()> checkMetadataFiles;
        // Calls `done` once its files are written (or scheduled), on the main thread.
        std::function<void(std::function<void()> done)> createLackingMetadataFiles;
    };

    static constexpr qint64 PanelThreshold = 200;
    // How long the writing runs before the panel shows.
    static constexpr qint64 PanelDelayMsecs = 1000;

    QABMetadataCheckerController();
    ~QABMetadataCheckerController() override;

    void startCheckingMetadataFiles() override;
    // The check over those keepers, in order.
    void startCheckingKeepers(const QList<Keeper> &keepers);
    // The keepers present now, in the order asked.
    static QList<Keeper> presentKeepers();

    // Outlets of the interface file "QABMetadataChecker", made only when the panel shows while
    // this object lives; the panel closes and goes once the check is done.
    QPointer<QDialog> metadataCheckerPanel;
    QPointer<QProgressBar> metadataCheckerProgress;

private:
    static std::pair<QDialog *, QProgressBar *> makePanel();
};
