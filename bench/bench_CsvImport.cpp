// Tab-separated text import at 10,000 records of 20 columns: reading the file (< 100 ms),
// building the contacts (< 1 s) or the tasks (< 0.5 s), and moving the contact sheet to another
// record, table and preview (< 30 ms).
#include "QtBenchmarkMain.h"
#include "Modules/ImportContacts/CsvContactImportSession.h"
#include "Modules/ImportContacts/CsvImportPanel.h"
#include "Modules/ImportContacts/CsvTaskImportSession.h"
#include "Modules/ImportContacts/CsvTextReader.h"
#include "Modules/ImportContacts/QABCsvImportController.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// BM_ReadFile checks what it reads against these two figures, so makeFile() must write exactly
// this many records and cells, and contactColumns() must hold one entry per column.
constexpr int RecordCount = 10000;
constexpr int ColumnCount = 20;

// Filled in by main() before the benchmarks run; they are registered earlier, during static
// initialisation, but read it only when run.
QString g_path;

// Names, an organisation, phones, e-mail, a two-line home address, dates, a web address, a note.
QByteArray makeFile()
{
    QByteArray bytes;
    for (int i = 0; i < RecordCount; ++i) {
        // Twenty cells, whose order contactColumns() depends on. None holds a tab, a quote or a
        // line break, so they can be joined without quoting.
        const QByteArray n = QByteArray::number(i);
        QList<QByteArray> cells{"Firstname" + n, "Lastname" + n, "Organisation " + n, "Department", "Job title",
                                "+33 1 23 45 " + n, "+33 6 12 34 " + n, "person" + n + "@example.com",
                                n + " rue de la Paix", "Appartement " + n, "75002", "Paris", "Ile-de-France", "France",
                                "12/03/1970", "01/06/2001", "https://example.com/" + n, "jabber" + n,
                                "Related " + n, "A note about person " + n + " that runs on for a while."};
        bytes += cells.join('\t');
        // The last record ends with a line break too; BM_ReadFile expects 10,000 rows all the
        // same, not an empty one more.
        bytes += "\r\n";
    }
    return bytes;
}

QList<CsvContactColumn> contactColumns()
{
    // The index is the column in the file, the value the position of its property: column 0, the
    // first name, takes 2. The two phone columns, 5 and 6, share position 22.
    const QList<int> positions{2, 4, 16, 17, 20, 22, 22, 24, 26, 27, 29, 30, 31, 32, 13, 14, 40, 38, 42, 44};
    QList<CsvContactColumn> columns;
    for (int position : positions)
        columns.append({position, CsvContactMapping::initialLabel(position)});
    // For the two date columns the label carries the date format, day first: "12/03/1970" is 12
    // March 1970.
    columns[14].label = columns[15].label = QStringLiteral("%d/%m/%Y");
    return columns;
}

CsvText readText()
{
    // A failed read gives an empty text instead of an error; BM_ReadFile notices it because the
    // row count is then 0.
    Expected<CsvText> text = CsvTextReader::readFile(g_path, TextEncoding::UTF8);
    return text ? std::move(text).value() : CsvText();
}

void BM_ReadFile(benchmark::State &state)
{
    for (auto _ : state) {
        CsvText text = readText();
        if (text.rows.size() != RecordCount || text.columnCount != ColumnCount)
            state.SkipWithError("the file did not read as expected");
        benchmark::DoNotOptimize(text);
    }
}

void BM_BuildPersons(benchmark::State &state)
{
    CsvContactImportSession session;
    session.load(readText(), QStringLiteral("fr"));
    const QList<CsvContactColumn> columns = contactColumns();
    // Applied once, outside the timed loop, and after load(), so that the choices are made on the
    // loaded text.
    for (int column = 0; column < ColumnCount; ++column) {
        session.choosePropertyForColumn(column, columns.at(column).position);
        session.chooseLabelForColumn(column, columns.at(column).label);
    }
    // The same loaded session is asked again on each pass, so reading and column choices stay out
    // of the figure.
    for (auto _ : state) {
        QList<QCKPersonPtr> persons = session.importedPersons();
        benchmark::DoNotOptimize(persons);
    }
}

void BM_BuildTasks(benchmark::State &state)
{
    // No columns are chosen here: the tasks are built with whatever the session holds after
    // load().
    CsvTaskImportSession session;
    session.load(readText());
    for (auto _ : state) {
        QList<QVKCalendarTodoPtr> todos = session.importedTodos();
        benchmark::DoNotOptimize(todos);
    }
}

void BM_MoveToAnotherRecord(benchmark::State &state)
{
    QABCsvImportController *controller = QABCsvImportController::sharedInstance();
    // Chosen before the panel is given the file, which is written in UTF-8.
    controller->setEncoding(TextEncoding::UTF8);
    controller->displayPanelWithFilenames({g_path});
    const QList<CsvContactColumn> columns = contactColumns();
    for (int column = 0; column < ColumnCount; ++column) {
        controller->session().choosePropertyForColumn(column, columns.at(column).position);
        controller->session().chooseLabelForColumn(column, columns.at(column).label);
    }
    int number = 1;
    for (auto _ : state) {
        // Record numbers run from 1 to 10,000 and wrap: 1 gives 2, and 10,000 gives 1. Each pass
        // thus moves to a record other than the one shown.
        number = number % RecordCount + 1;
        controller->indexStepperActivated(number);
        // Laid out and painted, as the user sees it.
        controller->csvImportPanel()->grab();
    }
    // Closes the import once the clock has stopped, as the controller is shared and outlives this
    // benchmark.
    controller->cancelCsvImportPanelActivated();
}

} // namespace

BENCHMARK(BM_ReadFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildPersons)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildTasks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MoveToAnotherRecord)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // Nothing of the user's: a home of its own, no display needed.
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    g_path = home.filePath(QStringLiteral("contacts.txt"));
    QFile file(g_path);
    // Without the whole input there is nothing to measure, so a failed open or write ends the
    // program with status 1.
    if (!file.open(QIODevice::WriteOnly) || file.write(makeFile()) < 0)
        return 1;
    // Flushes what QFile still buffers; the benchmarks open the file again by its path and would
    // otherwise miss the end of it.
    file.close();
    return cwRunBenchmarks(argc, argv);
}
