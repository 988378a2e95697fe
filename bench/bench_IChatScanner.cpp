// The chat-log scanner over a folder of 5,000 generated transcripts (keyed archives of ten
// messages between two handles) and an address book of 1,000 contacts: a full scan, which
// must stay under 10 s, and a start that finds all 5,000 names known and nothing new, which
// must stay under 20 ms.
#include "QtBenchmarkMain.h"
#include "Contracts/ClassNames.h"
#include "Contracts/Communications.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKMultiValue.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Modules/IChatScanner/QABIChatScannerModel.h"
#include "Platform/ClassRegistry.h"
#include "Platform/UserDefaults.h"
#include "QuillComKit/Classes/QCMKRecord.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <plist/plist.h>

#include <cstdlib>

namespace {

constexpr int TranscriptCount = 5000;
constexpr int ContactCount = 1000;
constexpr int MessagesPerTranscript = 10;

// Builds one transcript as a flat object table whose entries refer to each other by index. Slot 0
// holds "$null", then each message adds four objects in a fixed order: the message, its sender,
// the sender's handle and its date. Ten messages therefore give 41 objects.
QByteArray transcript(int index)
{
    plist_t objects = plist_new_array();
    plist_array_append_item(objects, plist_new_string("$null"));
    for (int m = 0; m < MessagesPerTranscript; ++m) {
        // The index the message itself is about to get. The UIDs below point at objects not yet
        // appended, so the order of the appends must match them: the first message is 1, its
        // sender 2, the handle 3, the date 4, and the next message starts at 5.
        const uint64_t at = plist_array_get_size(objects);
        plist_t message = plist_new_dict();
        plist_dict_set_item(message, "Sender", plist_new_uid(at + 1));
        plist_dict_set_item(message, "Time", plist_new_uid(at + 3));
        plist_dict_set_item(message, "MessageText", plist_new_string("See you at the station at nine."));
        plist_array_append_item(objects, message);
        plist_t presentity = plist_new_dict();
        plist_dict_set_item(presentity, "ID", plist_new_uid(at + 2));
        plist_array_append_item(objects, presentity);
        // Senders alternate between two neighbouring contacts, and the modulo wraps the last one
        // round: transcript 999 is between buddy999 and buddy0. Transcripts 1,000 apart share the
        // same pair.
        const QByteArray handle = QStringLiteral("buddy%1@chat.example").arg((index + m % 2) % ContactCount).toUtf8();
        plist_array_append_item(objects, plist_new_string(handle.constData()));
        plist_t date = plist_new_dict();
        // Transcripts start 3,600 s apart and the ten messages of each span 270 s, so no two
        // transcripts overlap in time.
        plist_dict_set_item(date, "NS.time", plist_new_real(700000000.0 + index * 3600.0 + m * 30.0));
        plist_array_append_item(objects, date);
    }
    plist_t root = plist_new_dict();
    plist_dict_set_item(root, "$archiver", plist_new_string("NSKeyedArchiver"));
    plist_dict_set_item(root, "$version", plist_new_uint(100000));
    plist_dict_set_item(root, "$objects", objects);
    char *bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &bytes, &length);
    // QByteArray copies the bytes, so libplist's buffer can be freed right after. Freeing the root
    // also frees the object table and everything put in it.
    QByteArray data(bytes, qsizetype(length));
    free(bytes);
    plist_free(root);
    return data;
}

void makeSample()
{
    QDir().mkpath(QABIChatScannerModel::transcriptsFolder());
    for (int i = 0; i < TranscriptCount; ++i) {
        QFile file(QABIChatScannerModel::transcriptsFolder() + QStringLiteral("/Chat %1.ichat").arg(i));
        if (!file.open(QIODevice::WriteOnly) || file.write(transcript(i)) < 0)
            qFatal("cannot write the sample transcripts");
    }
    QCKAddressBook *book = QCKAddressBook::sharedAddressBook();
    for (int i = 0; i < ContactCount; ++i) {
        const QCKPersonPtr person = QCKPerson::create();
        QCKMultiValue handles;
        // Written with a capital B, while the transcripts have "buddy", so the two handles differ
        // in case.
        handles.addValue(QStringLiteral("Buddy%1@chat.example").arg(i), kABHomeLabel);
        person->setValueForProperty(QVariant::fromValue(handles), kABJabberInstantProperty);
        book->addRecord(person);
    }
    UserDefaults::standardUserDefaults()->setBoolForKey(true, QABIChatScannerModel::ScanningKey);
}

RecordKindManager *chats()
{
    return ClassRegistry::find<RecordKindManager>(ClassName::QCMKChatManager);
}

void BM_FullScan(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(QABIChatScannerModel::listFile());
        // Chats imported by an earlier iteration are still counted here, so the check below
        // compares with this count plus 5,000 and not with 5,000 alone.
        const qsizetype before = chats()->recordsForLabelPersonsUID(std::nullopt, std::nullopt).size();
        QABIChatScannerModel model;
        state.ResumeTiming();
        model.applicationIsStarting(); // no list: every transcript is imported
        state.PauseTiming();
        if (chats()->recordsForLabelPersonsUID(std::nullopt, std::nullopt).size() != before + TranscriptCount)
            state.SkipWithError("not every transcript was imported");
        // The timer must run again before the loop asks for its next iteration. The model's
        // destructor therefore falls within the measured time.
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FullScan)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_StartWithNothingNew(benchmark::State &state)
{
    // When the full scan was filtered out of the run, no list exists yet, so one untimed scan
    // writes it first.
    if (!QFile::exists(QABIChatScannerModel::listFile())) {
        QABIChatScannerModel model;
        model.applicationIsStarting();
    }
    for (auto _ : state) {
        QABIChatScannerModel model;
        model.applicationIsStarting();
        if (model.fileNamesSet().size() != TranscriptCount)
            state.SkipWithError("the list was not read");
    }
}
BENCHMARK(BM_StartWithNothingNew)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Everything the scanner touches lives in a home of its own.
    QTemporaryDir home;
    // Set before the application object and the sample, so that paths derived from HOME already
    // lead into the temporary folder.
    qputenv("HOME", home.path().toUtf8());
    QApplication app(argc, argv);
    makeSample();
    return cwRunBenchmarks(argc, argv);
}
