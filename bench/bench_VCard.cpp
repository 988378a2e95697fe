// vCards at size: reading 10,000 cards of the three versions (2.1 quoted-printable in a named
// character set, 3.0 with itemN labels and a picture, 4.0 with PREF and data: pictures), and
// the generated export of the bench-data folder (the shapes address books and phones write), read
// with TZ unset and set, and its persons written as vCard 3.0; KContacts reading and writing the
// same export beside them.
#include "BenchData.h"
#include "KContactsPeer/KContactsPeer.h"
#include "Kits/QuillContactKit/QCKVCardReader.h"
#include "QtBenchmarkMain.h"

#include <dlfcn.h>

namespace {

// The peer's library, opened once; null when it cannot be, `why` then says why.
struct Peer
{
    decltype(&kcontactsPeerRead) read = nullptr;
    decltype(&kcontactsPeerWrite) write = nullptr;
    decltype(&kcontactsPeerFree) free = nullptr;
    std::string why;

    static const Peer &get()
    {
        static const Peer peer = [] {
            Peer peer;
#if defined(__SANITIZE_ADDRESS__) || !defined(KCONTACTS_PEER) // the sanitized builds leave the peer out
            peer.why = "the address sanitizer refuses the scope of its own KContacts needs: run the Release build";
#else
            void *library = dlopen(KCONTACTS_PEER, RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND);
            if (!library) {
                peer.why = dlerror();
                return peer;
            }
            peer.read = reinterpret_cast<decltype(&kcontactsPeerRead)>(dlsym(library, "kcontactsPeerRead"));
            peer.write = reinterpret_cast<decltype(&kcontactsPeerWrite)>(dlsym(library, "kcontactsPeerWrite"));
            peer.free = reinterpret_cast<decltype(&kcontactsPeerFree)>(dlsym(library, "kcontactsPeerFree"));
            if (!peer.read || !peer.write || !peer.free)
                peer.why = "the peer's library lacks its functions";
#endif
            return peer;
        }();
        return peer;
    }
    bool ok() const { return why.empty(); }
};

// A small JPEG, as phones attach them.
const char Picture[] = "/9j/4AAQSkZJRgABAQEAYABgAAD/2wBDAAYEBQYFBAYGBQYHBwYIChAKCgkJChQODwwQFxQYGBcUFhYaHSUfGhsjHBYWICwgIyYnKSopGR8tMC0o"
                       "MCUoKSj/wAALCAAIAAgBAREA/8QAFQABAQAAAAAAAAAAAAAAAAAAAAf/xAAUEAEAAAAAAAAAAAAAAAAAAAAA/9oACAEBAAA/AKp//9k=";

QByteArray card21(int i)
{
    return QStringLiteral("BEGIN:VCARD\r\nVERSION:2.1\r\n"
                          "N;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:Lef=E8vre %1;Ren=E9e;;Mme;\r\n"
                          "TEL;CELL;PREF:+33 6 12 %1\r\nTEL;WORK;VOICE:+33 1 23 %1\r\nEMAIL;INTERNET:renee.%1@example.fr\r\n"
                          "ADR;HOME;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:;;%1 rue de l'=C3=89glise;Besan=\r\n=C3=A7on;;25000;France\r\n"
                          "NOTE;ENCODING=QUOTED-PRINTABLE:Rappeler en mai=0D=0Aapr=E8s le salon.\r\nX-IRMC-LUID:%1\r\nEND:VCARD\r\n")
        .arg(i)
        .toLatin1();
}

QByteArray card30(int i)
{
    return (QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lee %1;Ann;Marie;;\r\nFN:Ann Marie Lee\r\nORG:Initech\\, Inc.;Research\r\n"
                           "EMAIL;type=INTERNET;type=WORK;type=pref:ann.%1@initech.example\r\n"
                           "item1.EMAIL;type=INTERNET:ann.%1@club.example\r\nitem1.X-ABLabel:Chess Club\r\n"
                           "TEL;type=CELL:+1 555 %1\r\nitem2.ADR;type=WORK:;;1 Infinite Loop;Cupertino;CA;95014;USA\r\n"
                           "item2.X-ABADR:us\r\nX-AIM;type=HOME:ann%1\r\nitem3.X-ABRELATEDNAMES:Bob\r\n"
                           "item3.X-ABLabel:_$!<Spouse>!$_\r\nBDAY:1970-05-12\r\nPHOTO;ENCODING=b;TYPE=JPEG:")
                .arg(i)
            + QString::fromLatin1(Picture) + QStringLiteral("\r\nEND:VCARD\r\n"))
        .toUtf8();
}

QByteArray card40(int i)
{
    return QStringLiteral("BEGIN:VCARD\nVERSION:4.0\nFN:Jürgen Groß\nN:Groß %1;Jürgen;;;\nBDAY:--0412\n"
                          "EMAIL;TYPE=work;PREF=2:j.%1@firma.example\nEMAIL;TYPE=home;PREF=1:j.%1@privat.example\n"
                          "TEL;VALUE=uri;TYPE=\"cell,voice\":tel:+49-170-%1\nIMPP:xmpp:j%1@jabber.example\n"
                          "RELATED;TYPE=spouse;VALUE=text:Anna\nGENDER:M\nEND:VCARD\n")
        .arg(i)
        .toUtf8();
}

QByteArray mixedCards(int count)
{
    QByteArray data;
    for (int i = 0; i < count; ++i)
        data += i % 3 == 0 ? card21(i) : i % 3 == 1 ? card30(i) : card40(i);
    return data;
}

void readMixedCards(benchmark::State &state)
{
    const int count = int(state.range(0));
    const QByteArray data = mixedCards(count);
    for (auto _ : state) {
        const QCKVCardReadResult read = QCKVCardReader::read(data);
        if (read.people.size() != count || !read.errors.isEmpty())
            state.SkipWithError("the cards were not all read");
        benchmark::DoNotOptimize(read.people.size());
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.SetBytesProcessed(state.iterations() * data.size());
}

// The generated export: `count` cards. The peak memory is the whole process's so far; run this
// benchmark alone to read it for the export.
void readExport(benchmark::State &state, int count)
{
    const QByteArray data = BenchData::generated(QStringLiteral("gen-vcards.py"), count);
    if (data.isEmpty()) {
        state.SkipWithError("the generator did not run");
        return;
    }
    for (auto _ : state) {
        const QCKVCardReadResult read = QCKVCardReader::read(data);
        if (read.people.size() != count)
            state.SkipWithError("the cards were not all read");
        benchmark::DoNotOptimize(read.people.size());
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.SetBytesProcessed(state.iterations() * data.size());
    state.counters["peakMiB"] = BenchData::peakMiB();
}

// KContacts reading the same export, in the same process.
void readExportKContacts(benchmark::State &state, int count)
{
    const QByteArray data = BenchData::generated(QStringLiteral("gen-vcards.py"), count);
    if (data.isEmpty()) {
        state.SkipWithError("the generator did not run");
        return;
    }
    const Peer &peer = Peer::get();
    if (!peer.ok()) {
        state.SkipWithError(peer.why.c_str());
        return;
    }
    for (auto _ : state) {
        std::size_t read = 0;
        void *people = peer.read(data.constData(), std::size_t(data.size()), &read);
        if (read != std::size_t(count))
            state.SkipWithError("the cards were not all read");
        peer.free(people); // as the reader's persons are freed in its round
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.SetBytesProcessed(state.iterations() * data.size());
}

// The persons of the generated export written as one vCard file's bytes, as an export writes
// them. Each round writes persons just read (a read person keeps its values packed until asked),
// as an export after an import does.
void writeCards(benchmark::State &state)
{
    const int count = int(state.range(0));
    const QByteArray data = BenchData::generated(QStringLiteral("gen-vcards.py"), count);
    if (data.isEmpty()) {
        state.SkipWithError("the generator did not run");
        return;
    }
    qsizetype written = 0;
    QList<QCKPersonPtr> people;
    QByteArray out;
    for (auto _ : state) {
        // The last round's persons and text are freed, and new ones read, outside the timing.
        state.PauseTiming();
        out = QByteArray();
        people = QCKVCardReader::read(data).people;
        if (people.size() != count)
            state.SkipWithError("the cards were not all read");
        state.ResumeTiming();
        for (const QCKPersonPtr &person : people)
            person->appendVCardRepresentation(out, true);
        written = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.SetBytesProcessed(state.iterations() * written);
}

// KContacts writing the same persons, as vCard 3.0 bytes.
void writeCardsKContacts(benchmark::State &state)
{
    const int count = int(state.range(0));
    const QByteArray data = BenchData::generated(QStringLiteral("gen-vcards.py"), count);
    if (data.isEmpty()) {
        state.SkipWithError("the generator did not run");
        return;
    }
    const Peer &peer = Peer::get();
    if (!peer.ok()) {
        state.SkipWithError(peer.why.c_str());
        return;
    }
    std::size_t read = 0;
    void *people = peer.read(data.constData(), std::size_t(data.size()), &read);
    if (read != std::size_t(count))
        state.SkipWithError("the cards were not all read");
    std::size_t written = 0;
    for (auto _ : state) {
        written = peer.write(people);
        benchmark::DoNotOptimize(written);
    }
    peer.free(people);
    state.SetItemsProcessed(state.iterations() * count);
    state.SetBytesProcessed(state.iterations() * qint64(written));
}

} // namespace

BENCHMARK(readMixedCards)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(writeCards)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(writeCardsKContacts)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(readExportKContacts, 10000, 10000)->Unit(benchmark::kMillisecond);

static const bool exportRegistered = [] {
    BenchData::registerWithZones("readExport/10000", [](benchmark::State &state) { readExport(state, 10000); },
                                 [](benchmark::internal::Benchmark *bench) { bench->Unit(benchmark::kMillisecond); });
    return true;
}();

CW_BENCHMARK_MAIN()
