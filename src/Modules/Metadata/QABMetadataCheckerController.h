#pragma once

#include "Contracts/Shell.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class QDialog;
class QProgressBar;

// Makes the search-metadata files that are missing: asks each keeper (the record managers of
// calls, chats, documents and faxes, then the task store of "QABTaskLocalModel") how many files
// it lacks, and has every keeper that lacks some write them, in that order. From 200 missing
// files on, a small panel with a busy indicator shows meanwhile. Made for one check.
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
        std::function<void()> createLackingMetadataFiles;
    };

    static constexpr qint64 PanelThreshold = 200;

    QABMetadataCheckerController();
    ~QABMetadataCheckerController() override;

    void startCheckingMetadataFiles() override;
    // The check over those keepers, in order.
    void startCheckingKeepers(const QList<Keeper> &keepers);
    // The keepers present now, in the order asked.
    static QList<Keeper> presentKeepers();

    // Outlets of the interface file "QABMetadataChecker", made only when the panel is needed.
    QDialog *metadataCheckerPanel = nullptr;
    QProgressBar *metadataCheckerProgress = nullptr;

private:
    void loadPanel();
};
