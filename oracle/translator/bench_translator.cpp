// Translation speed: a statement of about 2 KB, as the forms send them (joins, binds,
// package calls, sysdate, comments), translated once per iteration.
#include "oracle/translator/translator.h"

#include <benchmark/benchmark.h>

using namespace tavo::ora::tr;

namespace {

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
    for (auto _ : state) {
        Translation t = translate(text, ctx);
        benchmark::DoNotOptimize(t.sql.data());
    }
    state.counters["chars"] = double(text.size());
}
BENCHMARK(BM_Translate2k)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
