// Results as text: a worksheet query of 200,000 rows × 5 columns written into
// the output pane (query, every row fetched, lines built, the pane filled),
// against raw libpq fetching the same rows through a server cursor, building
// the same lines and setting them into a plain text pane in one piece, in the
// same run. Run by hand with TAVO_STANDIN_DIR set.
#include "common/hostprogram.h"
#include "common/imessagedlg.h"
#include "standin_database.h"
#include "workbench/maincontext.h"
#include "workbench/worksheet.h"

#include <QApplication>
#include <QEventLoop>
#include <QPlainTextEdit>
#include <QPushButton>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <iostream>
#include <memory>
#include <string>

using tavo::workbench::TfmWorkSheet;

namespace {

// Both are set up in main() before the benchmarks run and released there afterwards; the benchmark
// functions take no arguments of their own to carry them.
std::unique_ptr<tavo::workbench::TMainContext> ctx;
PGconn *raw = nullptr;

const char *kQuery = "select id, name, amount, made, code from t_astext";

void rawAsText(benchmark::State &state)
{
    QPlainTextEdit pane;
    for (auto _ : state) {
        PQclear(PQexec(raw, "begin"));
        // A cursor declared without "with hold" lives only inside a transaction, hence the begin
        // before it and the commit after the last fetch.
        PQclear(PQexec(raw, (std::string("declare c no scroll cursor for ") + kQuery).c_str()));
        QStringList lines{QStringLiteral(">>>"), QStringLiteral("ID   NAME   AMOUNT   MADE   CODE   "),
                          QString(80, u'-')};
        // An empty batch ends the loop: 200,000 rows take 200 full fetches and one more that
        // returns nothing.
        for (;;) {
            PGresult *r = PQexec(raw, "fetch 1000 from c");
            const int n = PQntuples(r);
            for (int i = 0; i < n; ++i) {
                QString line;
                for (int c = 0; c < PQnfields(r); ++c) {
                    if (c > 0)
                        line += u'\t';
                    line += QString::fromUtf8(PQgetvalue(r, i, c));
                }
                lines << line;
            }
            PQclear(r);
            if (n == 0)
                break;
        }
        PQclear(PQexec(raw, "commit"));
        pane.setPlainText(lines.join(u'\n'));
        // Takes off the three heading lines, so the counter shows data rows only.
        state.counters["rows"] = double(lines.size() - 3);
    }
}

void worksheetAsText(benchmark::State &state)
{
    // Built once outside the timed loop, so creating the worksheet is not measured.
    TfmWorkSheet w(*ctx);
    for (auto _ : state) {
        w.setEditorText(kQuery);
        QEventLoop loop;
        QObject::connect(&w, &TfmWorkSheet::executionFinished, &loop, &QEventLoop::quit);
        w.executeFromKeyboard();
        // The query may have finished already, and its signal with it; entering the loop then
        // would wait for a quit that never comes.
        if (w.running())
            loop.exec();
        // Empties the pane after the query has run, so that the block count below covers this
        // round's text alone.
        TfmWorkSheet::clearPane(w.meRespSQL);
        w.spConvertToAsciiClick();
        state.counters["rows"] = double(w.meRespSQL->document()->blockCount() - 3);
    }
}

BENCHMARK(rawAsText)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(worksheetAsText)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform when the application object is made, so this has to come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    tavo::common::setHostProgram(tavo::common::Program::Workbench);
    // Nobody is there to answer a message box, so each one with an OK button is closed at once.
    tavo::common::setMessageResponder([](tavo::common::TMessageForm &f) {
        if (QPushButton *ok = f.button(tavo::common::mbOK))
            ok->click();
    });
    tavo::test::StandinDatabase database;
    if (!database.ok()) {
        std::cerr << "needs a stand-in instance: TAVO_STANDIN_DIR\n";
        return 1;
    }
    ctx = std::make_unique<tavo::workbench::TMainContext>();
    ctx->connUser = QStringLiteral("DARV");
    ctx->connServer = database.alias();
    ctx->currDescriptor = QStringLiteral("#9");
    ctx->osOracle.LogOn(QStringLiteral("DARV"), tavo::test::StandinDatabase::password("DARV"), database.alias());
    raw = PQconnectdb(database.conninfo("darv", tavo::test::StandinDatabase::password("DARV")).c_str());
    if (PQstatus(raw) != CONNECTION_OK) {
        std::cerr << PQerrorMessage(raw);
        return 1;
    }
    // Every value follows from g, so each run has the same data: row 100 has the amount 125.00,
    // the time 01:40 and the code C3, as 100 % 97 is 3.
    PQclear(PQexec(raw, "create table t_astext as select g as id, 'name ' || g as name, "
                        "(g * 1.25)::numeric(12,2) as amount, timestamp '2000-01-01' + g * interval '1 minute' as made, "
                        "'C' || (g % 97) as code from generate_series(1, 200000) g"));
    PQclear(PQexec(raw, "analyze t_astext"));
    benchmark::RunSpecifiedBenchmarks();
    PQfinish(raw);
    // Released here, while the application object still exists, and not with the globals after
    // main() returns.
    ctx.reset();
    benchmark::Shutdown();
    return 0;
}
