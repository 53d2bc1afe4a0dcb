#pragma once
// Translation of Oracle SQL and PL/SQL text into PostgreSQL's forms for the stand-in
// server. One library: the stand-in driver links it, and the server-side extension
// exposes it for dynamic SQL, so both translate alike. Pure text work: no Qt GUI, no
// libpq; what needs the catalog is asked through the context's callbacks.
#include <QHash>
#include <QString>
#include <QStringList>
#include <QList>
#include <functional>

namespace tavo::ora::tr {

enum class StatementKind {
    Query,          // SELECT / WITH: returns rows
    Dml,            // INSERT, UPDATE, DELETE, MERGE, LOCK TABLE, SELECT ... FOR UPDATE is Query with locks
    Ddl,            // translated DDL run as PostgreSQL DDL (commits before and after)
    EmulatedDdl,    // DDL the server's emulation runs: sql is "SELECT sys.ora_ddl($1)"-like text
    Block,          // PL/SQL anonymous block; also DML with RETURNING ... INTO :binds, run as one
    SessionControl, // ALTER SESSION ...
    Commit,
    Rollback,       // ROLLBACK [TO SAVEPOINT x]
    Savepoint,
    Other,
};

struct TranslationContext {
    // The session's own schema (lower case); used to resolve PKG.PROC without owner.
    QString currentSchema;
    // True when owner.name (both lower case) is a package; owner empty = search path.
    std::function<bool(const QString &owner, const QString &name)> isPackage;

    // Blocks only. How a call statement reaches schema.name (lower case; schema empty = search
    // path): 'p' a procedure (CALL), 0 no such routine (the block is refused with PLS-00201, as
    // Oracle refuses it at compile time), anything else a function (PERFORM). Unset: functions.
    std::function<char(const QString &schema, const QString &name)> routineKind;
    // Blocks only. PostgreSQL type of each bind (upper-case name, no colon -> "numeric", "text",
    // "timestamp(0)", "refcursor", ...); a bind not listed is text.
    QHash<QString, QString> bindTypes;
    // Dynamic SQL (EXECUTE IMMEDIATE ... USING): every bind occurrence is its own $n, as Oracle
    // binds dynamic SQL by position.
    bool bindsByPosition = false;
    // DBMS_SQL.PARSE: binds stay as written (":name"), as orafce's DBMS_SQL binds by name.
    bool keepBinds = false;
};

struct Translation {
    bool ok = true;
    StatementKind kind = StatementKind::Other;
    QString sql;            // PostgreSQL text; binds are $1..$n
    QStringList binds;      // bind names in $n order (upper case, no colon); a name used twice is one $n
    bool locks = false;     // FOR UPDATE, LOCK TABLE: starts a transaction even though it changes nothing
    bool throughLink = false; // a query naming an object through a database link
    // When !ok: the ORA error the translator raises itself (e.g. ORA-06550 for a block
    // construct outside what it translates), with its offset in the original text.
    int oraCode = 0;
    QString oraMessage;
    int errorOffset = -1;

    // Offset in the original Oracle text of a 0-based character offset into sql.
    int originalOffset(int pgOffset) const;
    // Segments of sql that come from the original text: (pgStart, origStart, length).
    struct Segment { int pgStart; int origStart; int length; };
    QList<Segment> segments;

    // Block: sql is "CALL pg_temp.<routine>($1, ...)" whose INOUT parameters are the binds in
    // order (the CALL's row gives their values back; a refcursor bind comes back as the name of
    // an open portal, fetchable while the transaction lasts). setup creates pg_temp.<routine>
    // and the block's local subprograms: run it (one PQexec) before the first CALL in a session;
    // the routine name is derived from the text, bind types and schema, so a session may keep
    // the routines it made and skip setup next time. A run-time error's PL/pgSQL context names
    // "line N" of the routine: N is the line of the original text.
    QString setup;
    QList<Segment> setupSegments;
    QString routine;
    bool commits = false;   // COMMIT/ROLLBACK inside: run the CALL outside a transaction block
    // Offset in the original text of a 0-based offset into setup (compile errors).
    int originalOffsetInSetup(int setupOffset) const;
};

Translation translate(const QString &oracleText, const TranslationContext &ctx = {});

// A stored unit, "CREATE [OR REPLACE] PROCEDURE|FUNCTION|PACKAGE [BODY]|TRIGGER [owner.]name ...",
// for the server's emulation of stored PL/SQL: sql is the PostgreSQL DDL making it (a
// procedure or function of the owner's schema, the owner defaulting to ctx.currentSchema;
// local subprograms become routines owner.name$sub; a package is the schema owner$pkg and
// its body's subprograms the routines there; a trigger is the function owner.trg$name and the
// trigger calling it) and routine its qualified name; !ok with
// ORA-06550 and the offset for what it cannot translate (package state, ...). Run-time
// errors name "line N" of the original text, as for blocks.
Translation translateStoredUnit(const QString &oracleText, const TranslationContext &ctx = {});

// Line and column (1-based) of a 0-based offset in text.
void lineAndColumn(const QString &text, int offset, int *line, int *column);

} // namespace tavo::ora::tr
