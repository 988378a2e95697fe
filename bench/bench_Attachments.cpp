// The attachment store rewritten after a change of one owner's list, as the panes do at every
// change: 10,000 contacts of 5 attachments each are stored. Must stay under 150 ms.
#include "QtBenchmarkMain.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Modules/FileAttachment/QABAttachmentModel.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int OwnerCount = 10000;
constexpr int FilesPerOwner = 5;

QString attachment(int owner, int file)
{
    return QStringLiteral("/home/user/Documents/Projects/%1/attachment-%2.pdf").arg(owner).arg(file);
}

void BM_SaveAfterOneOwnerChanged(benchmark::State &state)
{
    QTemporaryDir folder;
    QABAttachmentModel store(folder.filePath(QStringLiteral("AttachedPathes.plist")));
    std::vector<QCKPersonPtr> people;
    for (int owner = 0; owner < OwnerCount; ++owner) {
        people.push_back(QCKPerson::create());
        for (int file = 0; file < FilesPerOwner; ++file)
            store.addAttachedFileToContact(attachment(owner, file), people.back());
    }
    int round = 0;
    for (auto _ : state) {
        const QCKPersonPtr &person = people[size_t(round++ % OwnerCount)];
        store.clearAttachedFilesForContact(person);
        for (int file = 0; file < FilesPerOwner; ++file)
            store.addAttachedFileToContact(attachment(round, file), person);
        if (!store.save().ok())
            state.SkipWithError("the store could not be written");
    }
}
BENCHMARK(BM_SaveAfterOneOwnerChanged)->Unit(benchmark::kMillisecond);

} // namespace

CW_BENCHMARK_MAIN()
