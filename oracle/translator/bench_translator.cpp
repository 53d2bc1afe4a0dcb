// Translation speed: a statement of about 2 KB, as the forms send them (joins, binds,
// package calls, sysdate, comments), translated once per iteration.
#include "oracle/translator/translator.h"

#include <benchmark/benchmark.h>

using namespace tavo::ora::tr;

namespace {

// Translates text once per iteration.
void translateEach(benchmark::State &state, const QString &text, const TranslationContext &ctx)
{
    for (auto _ : state) {
        Translation t = translate(text, ctx);
        benchmark::DoNotOptimize(t.sql.data());
    }
    state.counters["chars"] = double(text.size());
}

// DARV's session, where no name is a package.
TranslationContext darvContext()
{
    TranslationContext ctx;
    ctx.currentSchema = QStringLiteral("darv");
    ctx.isPackage = [](const QString &, const QString &) { return false; };
    return ctx;
}

QString statement2k()
{
    QString s = QStringLiteral(
        "select /*+ RULE */ s.sid, s.serial#, s.username, s.osuser, s.machine, s.program,\n"
        "       p.spid, nvl(s.module, '') module, to_char(s.logon_time, 'dd.mm.yyyy hh24:mi:ss') logon,\n"
        "       DARV.PCKLogParam.CanUseLargeRB largeRB, sysdate - s.logon_time days, user, uid\n"
        "  from v$session s, v$process p -- sessions and their processes\n"
        " where s.paddr = p.addr and s.username = :usr and s.status = :status\n"
        "   and s.last_call_et > :lim and s.osuser like :usr || '%'\n");
    int k = 0;
    while (s.size() < 2000) {
        s += QStringLiteral("   and (s.sid <> :sid%1 or s.\"SERIAL#\" = %1 or s.program = q'[x'%1]')\n").arg(k);
        s += QStringLiteral("   and exists (select 1 from darv.t_param t%1 where t%1.id = s.sid and t%1.d < sysdate)\n").arg(k);
        ++k;
    }
    s += QStringLiteral(" order by s.sid");
    return s;
}

void BM_Translate2k(benchmark::State &state)
{
    const QString text = statement2k();
    TranslationContext ctx;
    ctx.currentSchema = QStringLiteral("tavo_util");
    ctx.isPackage = [](const QString &owner, const QString &name) {
        return owner == u"darv" && name == u"pcklogparam";
    };
    translateEach(state, text, ctx);
}
BENCHMARK(BM_Translate2k)->Unit(benchmark::kMicrosecond);

// A statement of about 2 KB with an outer join (+) in its WHERE among many terms: the
// WHERE is rebuilt, term by term.
void BM_Translate2kOuterJoin(benchmark::State &state)
{
    QString text = QStringLiteral("SELECT /*+ RULE */ a.owner, a.table_name, a.num_rows, nvl(b.comments, '') comm, sysdate, user\n"
                                  "  FROM all_tables a, all_tab_comments b\n WHERE a.owner = :owner AND b.owner (+) = a.owner\n");
    int i = 0;
    while (text.size() < 2048)
        text += QStringLiteral("   AND (a.table_name = :t%1 OR a.table_name LIKE 'X%1%' || :t%1 OR a.num_rows > %1)\n").arg(i++);
    translateEach(state, text, darvContext());
}
BENCHMARK(BM_Translate2kOuterJoin)->Unit(benchmark::kMicrosecond);

// A long generated query: a select list of DECODEs and NVLs over an outer join, limited
// by ROWNUM, of about state.range(0) characters. Its time should grow with the length.
QString longStatement(qsizetype size)
{
    QString s = QStringLiteral("select a.id, b.name");
    int k = 0;
    const QString tail = QStringLiteral("\n  from darv.t_main a, darv.t_detail b\n where b.id (+) = a.id and b.kind (+) = :kind\n"
                                        "   and a.made > sysdate - :days and rownum <= 100\n order by a.id");
    while (s.size() + tail.size() < size) {
        s += QStringLiteral(",\n       decode(a.c%1, 'A', 'first', 'B', b.v%1, null, '-', nvl(b.w%1, 'none')) d%1").arg(k);
        s += QStringLiteral(", nvl(a.n%1, 0) + nvl(b.m%1, :p%2) n%1").arg(k).arg(k % 50);
        ++k;
    }
    return s + tail;
}

void BM_TranslateLong(benchmark::State &state)
{
    const QString text = longStatement(state.range(0));
    translateEach(state, text, darvContext());
    state.SetComplexityN(text.size());
}
BENCHMARK(BM_TranslateLong)->Arg(2000)->Arg(130000)->Arg(530000)->Unit(benchmark::kMillisecond)->Complexity();

// Unbalanced nested NVL( calls among quotes, as a fuzzer found them: 2.5 KB.
void BM_TranslateNestedNvl(benchmark::State &state)
{
    QString text = QStringLiteral("select ");
    while (text.size() < 2500)
        text += QStringLiteral("nvl('x', nvl(");
    translateEach(state, text, {});
}
BENCHMARK(BM_TranslateNestedNvl)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
