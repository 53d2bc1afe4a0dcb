// Results as text: a worksheet query of 200,000 rows × 5 columns written into
// the output pane (query, every row fetched, lines built, the pane filled),
// against raw libpq fetching the same rows through a server cursor, building
// the same lines and setting them into a plain text pane in one piece, in the
// same run. Run by hand with TAVO_STANDIN_DIR set.
#include "tests/workbench/form_bench.h"
#include "workbench/worksheet/worksheet.h"

#include <QEventLoop>
#include <QPlainTextEdit>
#include <QPushButton>
#include <string>

using tavo::workbench::TfmWorkSheet;

namespace {

tavo::workbench::TMainContext *ctx = nullptr;
PGconn *raw = nullptr;

const char *kQuery = "select id, name, amount, made, code from t_astext";

void rawAsText(benchmark::State &state)
{
    QPlainTextEdit pane;
    for (auto _ : state) {
        PQclear(PQexec(raw, "begin"));
        PQclear(PQexec(raw, (std::string("declare c no scroll cursor for ") + kQuery).c_str()));
        QStringList lines{QStringLiteral(">>>"), QStringLiteral("ID   NAME   AMOUNT   MADE   CODE   "),
                          QString(80, u'-')};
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
        state.counters["rows"] = double(lines.size() - 3);
    }
}

void worksheetAsText(benchmark::State &state)
{
    TfmWorkSheet w(*ctx);
    for (auto _ : state) {
        w.setEditorText(kQuery);
        QEventLoop loop;
        QObject::connect(&w, &TfmWorkSheet::executionFinished, &loop, &QEventLoop::quit);
        w.executeFromKeyboard();
        if (w.running())
            loop.exec();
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
    tavo::test::FormBench bench(argc, argv);
    if (!bench.logOn([](tavo::workbench::TMainContext &ctx) {
            ctx.currDescriptor = QStringLiteral("#9");
        }))
        return 1;
    ctx = bench.ctx();
    raw = bench.raw();
    PQclear(PQexec(raw, "create table t_astext as select g as id, 'name ' || g as name, "
                        "(g * 1.25)::numeric(12,2) as amount, timestamp '2000-01-01' + g * interval '1 minute' as made, "
                        "'C' || (g % 97) as code from generate_series(1, 200000) g"));
    PQclear(PQexec(raw, "analyze t_astext"));
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
