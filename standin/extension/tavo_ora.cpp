// The translator inside the server: Oracle text that never passes the client (EXECUTE
// IMMEDIATE, DBMS_SQL.PARSE, OPEN ... FOR 'text') is translated here, by the same library
// the driver links, so both sides translate alike.
//
// PostgreSQL reports errors by longjmp, which must not cross live C++ objects: the C++ work
// runs in its own functions and hands plain palloc'd text back before anything may raise.
#include "oracle/translator/translator.h"

#include <string>

extern "C" {
#include "postgres.h"

#include "executor/spi.h"
#include "fmgr.h"
#include "utils/builtins.h"

PG_MODULE_MAGIC;

PG_FUNCTION_INFO_V1(ora_translate);
PG_FUNCTION_INFO_V1(ora_statement_kind);
PG_FUNCTION_INFO_V1(ora_plsql_unit);

void _PG_init(void);
}

void tavo_backend_state_init();
void tavo_jobs_init();
void tavo_trace_init();

// Preloaded (shared_preload_libraries), the module also keeps the per-backend state and
// runs the job queue.
extern "C" void _PG_init(void)
{
    tavo_backend_state_init();
    tavo_jobs_init();
    tavo_trace_init();
}

namespace {

using namespace tavo::ora::tr;

// One-row, one-column answer of a catalog query with text parameters (SPI is connected).
QString spiValue(const char *sql, const QStringList &args)
{
    std::vector<std::string> values;
    for (const QString &a : args)
        values.push_back(a.toStdString());
    std::vector<Oid> types(values.size(), TEXTOID);
    std::vector<Datum> datums;
    for (const std::string &v : values)
        datums.push_back(CStringGetTextDatum(v.c_str()));
    const int rc = SPI_execute_with_args(sql, int(values.size()), types.data(), datums.data(), nullptr, true, 1);
    if (rc != SPI_OK_SELECT || SPI_processed < 1)
        return QString();
    char *v = SPI_getvalue(SPI_tuptable->vals[0], SPI_tuptable->tupdesc, 1);
    return v ? QString::fromUtf8(v) : QString();
}

TranslationContext serverContext(bool keepBinds)
{
    TranslationContext ctx;
    ctx.keepBinds = keepBinds;
    ctx.currentSchema = spiValue("SELECT current_schema()", {});
    ctx.isPackage = [](const QString &owner, const QString &name) {
        return !spiValue("SELECT 1 FROM pg_catalog.pg_namespace WHERE nspname = $1", {owner + u'$' + name}).isEmpty();
    };
    ctx.routineKind = [](const QString &schema, const QString &name) {
        const QString k = spiValue(
            "SELECT p.prokind::text FROM pg_catalog.pg_proc p JOIN pg_catalog.pg_namespace n ON n.oid = p.pronamespace "
            "WHERE p.proname = $2 AND (n.nspname = $1 OR ($1 = '' AND n.nspname = ANY (current_schemas(true)))) "
            "ORDER BY array_position(current_schemas(true), n.nspname) LIMIT 1",
            {schema, name});
        return k.isEmpty() ? char(0) : k.at(0).toLatin1();
    };
    ctx.bindsByPosition = true;
    return ctx;
}

struct Outcome {
    char *sql = nullptr;    // palloc'd
    char *setup = nullptr;  // palloc'd, blocks only
    char *error = nullptr;  // palloc'd ORA message when the translator refuses
    const char *kind = "";
};

const char *kindName(StatementKind k)
{
    switch (k) {
    case StatementKind::Query: return "Query";
    case StatementKind::Dml: return "Dml";
    case StatementKind::Ddl: return "Ddl";
    case StatementKind::EmulatedDdl: return "EmulatedDdl";
    case StatementKind::Block: return "Block";
    case StatementKind::SessionControl: return "SessionControl";
    case StatementKind::Commit: return "Commit";
    case StatementKind::Rollback: return "Rollback";
    case StatementKind::Savepoint: return "Savepoint";
    case StatementKind::Other: return "Other";
    }
    return "Other";
}

Outcome translateHere(const char *data, int len, bool withCatalog, bool storedUnit = false, bool keepBinds = false)
{
    Outcome o;
    try {
        const TranslationContext ctx = withCatalog ? serverContext(keepBinds) : TranslationContext{};
        const QString text = QString::fromUtf8(data, len);
        const Translation t = storedUnit ? translateStoredUnit(text, ctx) : translate(text, ctx);
        o.kind = kindName(t.kind);
        if (!t.ok) {
            o.error = pstrdup(t.oraMessage.toUtf8().constData());
        } else {
            o.sql = pstrdup(t.sql.toUtf8().constData());
            if (!t.setup.isEmpty())
                o.setup = pstrdup(t.setup.toUtf8().constData());
        }
    } catch (const std::exception &e) {
        o.error = pstrdup(e.what());
    }
    return o;
}

} // namespace

// sys.ora_translate(text [, keep_binds]) -> PostgreSQL text to EXECUTE. A block's routines are
// made here and the CALL comes back. keep_binds leaves ":name" binds as they are (DBMS_SQL).
extern "C" Datum ora_translate(PG_FUNCTION_ARGS)
{
    text *in = PG_GETARG_TEXT_PP(0);
    const bool keepBinds = PG_NARGS() > 1 && !PG_ARGISNULL(1) && PG_GETARG_BOOL(1);
    if (SPI_connect() != SPI_OK_CONNECT)
        elog(ERROR, "SPI_connect failed");
    const Outcome o = translateHere(VARDATA_ANY(in), int(VARSIZE_ANY_EXHDR(in)), true, false, keepBinds);
    if (o.error)
        ereport(ERROR, (errcode(ERRCODE_RAISE_EXCEPTION), errmsg("%s", o.error)));
    if (o.setup && SPI_execute(o.setup, false, 0) < 0)
        elog(ERROR, "cannot create the block's routines");
    text *out = cstring_to_text(o.sql);
    // The result must outlive SPI's memory context.
    text *copy = static_cast<text *>(SPI_palloc(VARSIZE(out)));
    memcpy(copy, out, VARSIZE(out));
    SPI_finish();
    PG_RETURN_TEXT_P(copy);
}

// sys.ora_statement_kind(text) -> Query, Dml, Ddl, EmulatedDdl, Block, ...
extern "C" Datum ora_statement_kind(PG_FUNCTION_ARGS)
{
    text *in = PG_GETARG_TEXT_PP(0);
    const Outcome o = translateHere(VARDATA_ANY(in), int(VARSIZE_ANY_EXHDR(in)), false);
    PG_RETURN_TEXT_P(cstring_to_text(o.kind));
}

// sys.ora_plsql_unit(text) -> the PostgreSQL DDL of a CREATE PROCEDURE|FUNCTION text, for the
// emulation of stored PL/SQL; ORA-06550 with line and column for what is not translated.
extern "C" Datum ora_plsql_unit(PG_FUNCTION_ARGS)
{
    text *in = PG_GETARG_TEXT_PP(0);
    if (SPI_connect() != SPI_OK_CONNECT)
        elog(ERROR, "SPI_connect failed");
    const Outcome o = translateHere(VARDATA_ANY(in), int(VARSIZE_ANY_EXHDR(in)), true, true);
    if (o.error)
        ereport(ERROR, (errcode(ERRCODE_RAISE_EXCEPTION), errmsg("%s", o.error)));
    text *out = cstring_to_text(o.sql);
    text *copy = static_cast<text *>(SPI_palloc(VARSIZE(out)));
    memcpy(copy, out, VARSIZE(out));
    SPI_finish();
    PG_RETURN_TEXT_P(copy);
}
