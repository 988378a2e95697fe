// Filling a 10 KB template for 10,000 contacts (a large mailing); the goal is under 300 ms.
#include "Kits/QuillMessageKit/QMEKTemplateFiller.h"

#include <benchmark/benchmark.h>

namespace {

// Repeats a whole paragraph until the text reaches at least 10,240 characters, then fills that
// same text once per contact. All the contacts are filled inside one timed pass, so the reported
// time is the whole mailing's.
QString sampleTemplate()
{
    const QString paragraph = QStringLiteral(
        "Dear ${Title} ${Firstname} ${Name}, this is the news of ${ThisMonth} for ${Organization}. "
        "We write to ${Email} on ${Today}; reply to ${FromName} <${FromAddress}> about \"${Subject}\".\n");
    QString text;
    while (text.size() < 10 * 1024)
        text += paragraph;
    return text;
}

void fillMailing(benchmark::State &state)
{
    const QString text = sampleTemplate();
    // Set once outside the clock; just the name and address fields are set again for each contact.
    QMEKTemplateValues values;
    values.title = QStringLiteral("Dr");
    values.organization = QStringLiteral("Dupont & Fils");
    values.subject = QStringLiteral("News");
    values.fromName = QStringLiteral("Marie");
    values.fromAddress = QStringLiteral("marie@example.org");
    values.today = QStringLiteral("Monday");
    values.thisMonth = QStringLiteral("December");
    for (auto _ : state) {
        for (int i = 0; i < state.range(0); ++i) {
            values.firstname = QStringLiteral("Paul%1").arg(i);
            values.lastname = QStringLiteral("Martin");
            values.email = QStringLiteral("paul%1@example.org").arg(i);
            // The last argument alternates, true for contact 0 and false for contact 1, so the
            // figure covers both settings equally.
            benchmark::DoNotOptimize(QMEKTemplateFiller::fill(text, values, i % 2 == 0));
        }
    }
}

} // namespace

BENCHMARK(fillMailing)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
