// Document merge: 200 letters from a two-page DOCX template holding every merge field (most of
// them split over two runs, a few in the header), each contact with a full card and the user's
// own card filled. Target: under 50 ms a letter, copy, script, fill and save included.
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
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <zip.h>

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

QByteArray part(const QByteArray &root, const QByteArray &body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:" + root
        + " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">" + body + "</w:" + root + '>';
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
    const QByteArray types = "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>";

    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        return false;
    for (const auto &[name, bytes] : {std::pair{"[Content_Types].xml", &types}, std::pair{"word/document.xml", &document},
                                      std::pair{"word/header1.xml", &header}}) {
        zip_source_t *source = zip_source_buffer(archive, bytes->constData(), zip_uint64_t(bytes->size()), 0);
        if (!source || zip_file_add(archive, name, source, 0) < 0) {
            zip_discard(archive);
            return false;
        }
    }
    return zip_close(archive) == 0;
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

} // namespace

CW_BENCHMARK_MAIN()
