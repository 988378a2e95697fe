// Document merge: 200 letters from a two-page DOCX template holding every merge field (most of
// them split over two runs, a few in the header), each contact with a full card and the user's
// own card filled. Target: under 50 ms a letter, copy, script, fill and save included.
// Then 100 letters from each of two probe templates, small once zipped but whose parts to fill
// declare nearly the 64 MiB a letter may ask: 255 parts of 256 KiB each, or one part of 64 MiB
// less a little. Each letter's time and the most memory the process held while making it (above
// what it held as the run began) are reported, apart from what the run does before its first
// letter.
#include "QtBenchmarkMain.h"
#include "Kits/QuillContactKit/QCKAddressBook.h"
#include "Kits/QuillContactKit/QCKMultiValue.h"
#include "Kits/QuillContactKit/QCKPerson.h"
#include "Kits/QuillContactKit/QCKProperties.h"
#include "Modules/DocumentMerge/QABDocumentMergeModel.h"
#include "Modules/DocumentMerge/QABInProcessScriptHost.h"
#include "Modules/DocumentMerge/QABMergeFields.h"
#include "Modules/DocumentMerge/QABMergeProgress.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <zip.h>

#include <algorithm>
#include <numeric>

namespace {

constexpr int LetterCount = 200;

class NoProgress : public QABMergeProgress
{
public:
    void start(int) override {}
    void setValue(int) override {}
};

void addEntry(QCKPerson &p, const QString &property, const QVariant &value, const QString &label)
{
    QCKMultiValue list = p.valueForProperty(property).value<QCKMultiValue>();
    list.addValue(value, label);
    p.setValueForProperty(QVariant::fromValue(list), property);
}

QCKPersonPtr fullCard(int i)
{
    QCKPersonPtr p = QCKPerson::create();
    const QString n = QString::number(i);
    p->setValueForProperty(QStringLiteral("Anne-") + n, kABFirstNameProperty);
    p->setValueForProperty(QStringLiteral("Lefèvre ") + n, kABLastNameProperty);
    p->setValueForProperty(QStringLiteral("Marie"), kABMiddleNameProperty);
    p->setValueForProperty(QStringLiteral("Dr"), kABTitleProperty);
    p->setValueForProperty(QStringLiteral("Jr"), kABSuffixProperty);
    p->setValueForProperty(QStringLiteral("Quai & Co <%1>").arg(i), kABOrganizationProperty);
    p->setValueForProperty(QStringLiteral("Buyer"), kABJobTitleProperty);
    addEntry(*p, kABEmailProperty, QStringLiteral("anne%1@home.example").arg(i), kABHomeLabel);
    addEntry(*p, kABEmailProperty, QStringLiteral("anne%1@work.example").arg(i), kABWorkLabel);
    for (const QString &label : {kABPhoneHomeLabel, kABPhoneHomeFAXLabel, kABPhoneMobileLabel, kABPhoneWorkLabel,
                                 kABPhoneWorkFAXLabel, kQCKPhoneMobileWorkLabel})
        addEntry(*p, kABPhoneProperty, QStringLiteral("+33 4 78 00 %1").arg(i, 4, 10, QLatin1Char('0')), label);
    for (const QString &label : {kABAddressHomeLabel, kABAddressWorkLabel}) {
        const QVariantMap address{{kABAddressStreetKey, QStringLiteral("%1 quai Saint-Antoine\nBâtiment B").arg(i)},
                                  {kABAddressCityKey, QStringLiteral("Lyon")},
                                  {kABAddressStateKey, QStringLiteral("Rhône")},
                                  {kABAddressCountryKey, QStringLiteral("France")},
                                  {kABAddressZIPKey, QStringLiteral("69002")}};
        addEntry(*p, kABAddressProperty, address, label);
    }
    return p;
}

// A paragraph with a placeholder split after "${contact." (or "${me.", "${date.") between runs.
QByteArray splitField(const QString &placeholder)
{
    const QByteArray text = placeholder.toUtf8();
    const qsizetype dot = text.indexOf('.') + 1;
    return "<w:p><w:r><w:t xml:space=\"preserve\">Field: " + text.left(dot)
        + "</w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>" + text.mid(dot) + " ends here.</w:t></w:r></w:p>";
}

QByteArray prose(int i)
{
    return "<w:p><w:pPr><w:spacing w:after=\"160\"/></w:pPr><w:r><w:t xml:space=\"preserve\">Paragraph "
        + QByteArray::number(i)
        + ": we thank you for your continued business and would like to let you know about the changes to our "
          "terms that take effect next month. Nothing changes for orders already placed; new orders follow the "
          "terms below, which you can also find on our site.</w:t></w:r></w:p>";
}

const QByteArray ContentTypes =
    "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>";

QByteArray part(const QByteArray &root, const QByteArray &body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:" + root
        + " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">" + body + "</w:" + root + '>';
}

// Writes a DOCX of the parts, each compressed as tightly as deflate can.
bool writeDocx(const QString &path, const QList<std::pair<QByteArray, QByteArray>> &parts)
{
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        return false;
    for (const auto &[name, bytes] : parts) {
        zip_source_t *source = zip_source_buffer(archive, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        const zip_int64_t index = source ? zip_file_add(archive, name.constData(), source, 0) : -1;
        if (index < 0 || zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 9) != 0) {
            zip_source_free(source);
            zip_discard(archive);
            return false;
        }
    }
    return zip_close(archive) == 0;
}

bool writeTemplate(const QString &path)
{
    QByteArray body = "<w:body>";
    const QStringList &placeholders = QABMergeFields::placeholders();
    for (int i = 0; i < placeholders.size(); ++i) {
        body += splitField(placeholders.at(i));
        if (i % 3 == 0)
            body += prose(i);
    }
    for (int i = 0; i < 20; ++i)
        body += prose(100 + i);
    body += "</w:body>";
    const QByteArray document = part("document", body);
    const QByteArray header = part("hdr", "<w:p><w:r><w:t>${me.fullname}, ${me.organization} — ${date.short}</w:t></w:r></w:p>");
    return writeDocx(path, {{"[Content_Types].xml", ContentTypes}, {"word/document.xml", document}, {"word/header1.xml", header}});
}

// A part of `size` bytes: `head` first, then short paragraphs, the densest shape a word
// processor writes (four nodes in 35 bytes), then `tail`.
QByteArray probePart(const QByteArray &root, const QByteArray &head, const QByteArray &tail, qsizetype size)
{
    static const QByteArray filler = "<w:p><w:r><w:t>x</w:t></w:r></w:p>";
    const qsizetype frame = part(root, head + tail).size();
    return part(root, head + filler.repeated((size - frame) / filler.size()) + tail);
}

QByteArray everyField()
{
    QByteArray fields = "<w:body>";
    for (const QString &placeholder : QABMergeFields::placeholders())
        fields += splitField(placeholder);
    return fields;
}

// 255 parts to fill of 256 KiB each (the body, 127 headers, 127 footers), each with a field.
bool writeManyPartsProbe(const QString &path)
{
    constexpr qsizetype PartSize = 256 * 1024;
    QList<std::pair<QByteArray, QByteArray>> parts{{"[Content_Types].xml", ContentTypes},
                                                   {"word/document.xml", probePart("document", everyField(), "</w:body>", PartSize)}};
    const QByteArray field = splitField(QStringLiteral("${me.fullname}"));
    for (int i = 1; i <= 127; ++i) {
        parts.append({"word/header" + QByteArray::number(i) + ".xml", probePart("hdr", field, {}, PartSize)});
        parts.append({"word/footer" + QByteArray::number(i) + ".xml", probePart("ftr", field, {}, PartSize)});
    }
    return writeDocx(path, parts);
}

// One part to fill of 64 MiB less 64 KiB.
bool writeOnePartProbe(const QString &path)
{
    return writeDocx(path, {{"[Content_Types].xml", ContentTypes},
                            {"word/document.xml", probePart("document", everyField(), "</w:body>", 64 * 1024 * 1024 - 64 * 1024)}});
}

struct Fixture
{
    QTemporaryDir home;
    QString templatePath;
    QList<QCKPersonPtr> contacts;

    Fixture()
    {
        qputenv("HOME", home.path().toUtf8());
        templatePath = home.filePath(QStringLiteral("Letter.docx"));
        if (!writeTemplate(templatePath))
            qFatal("cannot write the template");
        QCKAddressBook *book = QCKAddressBook::sharedAddressBook();
        const QCKPersonPtr me = fullCard(9999);
        book->addRecord(me);
        for (int i = 0; i < LetterCount; ++i) {
            contacts.append(fullCard(i));
            book->addRecord(contacts.last());
        }
        if (!book->save() || !book->setMe(me))
            qFatal("cannot store the cards");
    }
};

Fixture &fixture()
{
    static Fixture shared;
    return shared;
}

void BM_MergeLetters(benchmark::State &state)
{
    Fixture &f = fixture();
    QABInProcessScriptHost host;
    QABDocumentMergeModel model(host);
    NoProgress progress;
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString folder = f.home.filePath(QStringLiteral("run%1").arg(run++));
        QDir().mkpath(folder);
        state.ResumeTiming();
        const qint32 result = model.createMergedFilesForTemplateMenuItemForContactsDestinationProgressBarCreateCommunication(
            {QStringLiteral("Letter"), f.templatePath}, f.contacts, folder, progress, false);
        if (result != QABDocumentMergeModel::Merged)
            state.SkipWithError("the merge failed");
        state.PauseTiming();
        QDir(folder).removeRecursively();
        state.ResumeTiming();
    }
    // Letters per second of wall time: 1000 / items_per_second is the time of one letter in ms.
    state.SetItemsProcessed(state.iterations() * LetterCount);
}
BENCHMARK(BM_MergeLetters)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// A field of /proc/self/status ("VmRSS", "VmHWM"), in MiB.
double statusMiB(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

// Starts the process's peak again from what it holds now.
void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
        qFatal("cannot reset the peak memory");
}

// Each letter's time and the most memory the process held while making it, above what it held
// as the run began (so what the run keeps for all its letters counts too), told apart by the
// bar: the engine sets it to i + 1 as letter i begins and to its maximum at the end. What comes
// before the first letter is the set-up.
class LetterMeter : public QABMergeProgress
{
public:
    void start(int) override
    {
        m_held = statusMiB("VmRSS");
        begin();
    }
    void setValue(int value) override
    {
        end(value == 1);
        begin();
    }

    double setUpMs = 0;
    double setUpMiB = 0;
    QList<double> letterMs;
    QList<double> letterMiB;
    double runPeakMiB = 0; // the most the process held during the run

private:
    void begin()
    {
        resetPeak();
        m_clock.start();
    }
    void end(bool setUp)
    {
        const double ms = double(m_clock.nsecsElapsed()) / 1e6;
        const double peak = statusMiB("VmHWM");
        runPeakMiB = std::max(runPeakMiB, peak);
        const double mib = peak - m_held;
        if (setUp) {
            setUpMs = ms;
            setUpMiB = mib;
        } else {
            letterMs.append(ms);
            letterMiB.append(mib);
        }
    }

    QElapsedTimer m_clock;
    double m_held = 0; // as the run began
};

constexpr int ProbeLetters = 100;

void mergeProbe(benchmark::State &state, bool (*write)(const QString &))
{
    Fixture &f = fixture();
    const QString templatePath = f.home.filePath(QStringLiteral("Probe.docx"));
    if (!write(templatePath)) {
        state.SkipWithError("cannot write the probe template");
        return;
    }
    const QList<QCKPersonPtr> contacts = f.contacts.mid(0, ProbeLetters);
    QABInProcessScriptHost host;
    QABDocumentMergeModel model(host);
    const QString folder = f.home.filePath(QStringLiteral("probe"));
    LetterMeter meter;
    for (auto _ : state) {
        QDir().mkpath(folder);
        const qint32 result = model.createMergedFilesForTemplateMenuItemForContactsDestinationProgressBarCreateCommunication(
            {QStringLiteral("Probe"), templatePath}, contacts, folder, meter, false);
        if (result != QABDocumentMergeModel::Merged)
            state.SkipWithError("the merge failed");
        state.PauseTiming();
        QDir(folder).removeRecursively();
        state.ResumeTiming();
    }
    const auto mean = [](const QList<double> &values) {
        return values.isEmpty() ? 0.0 : std::accumulate(values.begin(), values.end(), 0.0) / double(values.size());
    };
    const auto most = [](const QList<double> &values) {
        return values.isEmpty() ? 0.0 : *std::max_element(values.begin(), values.end());
    };
    state.counters["template_KiB"] = double(QFileInfo(templatePath).size()) / 1024.0;
    state.counters["setup_ms"] = meter.setUpMs;
    state.counters["setup_peak_MiB"] = meter.setUpMiB;
    state.counters["letter_ms"] = mean(meter.letterMs);
    state.counters["letter_ms_max"] = most(meter.letterMs);
    state.counters["letter_peak_MiB"] = mean(meter.letterMiB);
    state.counters["letter_peak_MiB_max"] = most(meter.letterMiB);
    state.counters["run_peak_MiB"] = meter.runPeakMiB;
}

void BM_MergeProbeManyParts(benchmark::State &state)
{
    mergeProbe(state, writeManyPartsProbe);
}
BENCHMARK(BM_MergeProbeManyParts)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void BM_MergeProbeOnePart(benchmark::State &state)
{
    mergeProbe(state, writeOnePartProbe);
}
BENCHMARK(BM_MergeProbeOnePart)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace

CW_BENCHMARK_MAIN()
