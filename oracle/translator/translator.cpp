#include "oracle/translator/translator.h"

#include "oracle/translator/ddl.h"
#include "oracle/translator/links.h"
#include "oracle/translator/plsql.h"
#include "oracle/translator/queryforms.h"
#include "oracle/translator/rewriter.h"

#include <algorithm>

namespace tavo::ora::tr {

namespace {

// First word of the statement decides its kind; DDL also needs the object type.
struct Shape {
    StatementKind kind = StatementKind::Other;
    DdlForm ddl = DdlForm::None;
};

// The object word of CREATE/ALTER/DROP, after OR REPLACE, PUBLIC, UNIQUE, ...
int objectWord(const Rewriter &rw, int si)
{
    if (rw.is(si, "or") && rw.is(si + 1, "replace"))
        si += 2;
    while (rw.is(si, "public") || rw.is(si, "unique") || rw.is(si, "bitmap") || rw.is(si, "force")
           || rw.is(si, "noforce") || rw.is(si, "global") || rw.is(si, "temporary") || rw.is(si, "editionable")
           || rw.is(si, "noneditionable"))
        ++si;
    return si;
}

bool hasWordAtTop(const Rewriter &rw, int from, std::initializer_list<const char *> words)
{
    int depth = 0;
    for (int i = from; i < rw.count(); ++i) {
        if (rw.isOp(i, "("))
            ++depth;
        else if (rw.isOp(i, ")"))
            --depth;
        else if (depth == 0) {
            for (const char *w : words) {
                if (rw.isKw(i, w))
                    return true;
            }
        }
    }
    return false;
}

// ALTER TABLE ... DROP CONSTRAINT | PRIMARY KEY | UNIQUE at the top level.
bool droppedConstraint(const Rewriter &rw, int from)
{
    for (int i = from, depth = 0; i < rw.count(); ++i) {
        if (rw.isOp(i, "("))
            ++depth;
        else if (rw.isOp(i, ")"))
            --depth;
        else if (depth == 0 && rw.is(i, "drop")
                 && (rw.is(i + 1, "constraint") || rw.is(i + 1, "primary") || rw.is(i + 1, "unique")))
            return true;
    }
    return false;
}

// ALTER TABLE ... ADD with a primary or unique key, at the top level or in the ADD's
// own brackets.
bool addsKey(const Rewriter &rw)
{
    for (int i = 0, depth = 0; i < rw.count(); ++i) {
        if (rw.isOp(i, "("))
            ++depth;
        else if (rw.isOp(i, ")"))
            --depth;
        else if (depth <= 1 && ((rw.is(i, "primary") && rw.is(i + 1, "key")) || rw.is(i, "unique")))
            return hasWordAtTop(rw, 0, {"add"});
    }
    return false;
}

// CREATE TABLE ... ORGANIZATION INDEX.

bool indexOrganized(const Rewriter &rw)
{
    for (int i = 0, depth = 0; i + 1 < rw.count(); ++i) {
        if (rw.isOp(i, "("))
            ++depth;
        else if (rw.isOp(i, ")"))
            --depth;
        else if (depth == 0 && rw.is(i, "organization") && rw.is(i + 1, "index"))
            return true;
    }
    return false;
}

Shape classify(const Rewriter &rw)
{
    Shape s;
    int i = 0;
    while (rw.isOp(i, "("))
        ++i;
    if (rw.is(i, "select") || rw.is(i, "with")) {
        s.kind = StatementKind::Query;
    } else if (rw.is(i, "insert") || rw.is(i, "update") || rw.is(i, "delete") || rw.is(i, "merge")
               || rw.is(i, "lock") || rw.is(i, "call")) {
        s.kind = StatementKind::Dml;
    } else if (rw.is(i, "commit")) {
        s.kind = StatementKind::Commit;
    } else if (rw.is(i, "rollback")) {
        s.kind = StatementKind::Rollback;
    } else if (rw.is(i, "savepoint")) {
        s.kind = StatementKind::Savepoint;
    } else if (rw.is(i, "begin") || rw.is(i, "declare") || rw.isOp(i, "<<")) {
        s.kind = StatementKind::Block;
    } else if ((rw.is(i, "alter") && rw.is(i + 1, "session")) || (rw.is(i, "set") && (rw.is(i + 1, "transaction") || rw.is(i + 1, "role")))) {
        s.kind = StatementKind::SessionControl;
    } else if (rw.is(i, "grant") || rw.is(i, "revoke") || rw.is(i, "analyze") || rw.is(i, "audit")
               || rw.is(i, "noaudit") || rw.is(i, "purge") || rw.is(i, "flashback") || rw.is(i, "associate")
               || rw.is(i, "disassociate")) {
        s.kind = StatementKind::EmulatedDdl;
    } else if (rw.is(i, "explain") && rw.is(i + 1, "plan")) {
        s.kind = StatementKind::Dml; // it writes the plan table
        s.ddl = DdlForm::Explain;
    } else if (rw.is(i, "truncate")) {
        s.kind = StatementKind::Ddl;
        s.ddl = DdlForm::Truncate;
    } else if (rw.is(i, "rename")) {
        s.kind = StatementKind::Ddl;
        s.ddl = DdlForm::Rename;
    } else if (rw.is(i, "comment") && rw.is(i + 1, "on")) {
        s.kind = StatementKind::Ddl;
        s.ddl = DdlForm::Comment;
    } else if (rw.is(i, "create") || rw.is(i, "alter") || rw.is(i, "drop")) {
        const int o = objectWord(rw, i + 1);
        const bool create = rw.is(i, "create"), alter = rw.is(i, "alter");
        s.kind = StatementKind::Ddl;
        if (rw.is(o, "table")) {
            if (create) {
                s.ddl = DdlForm::CreateTable;
            } else if (alter) {
                // Switching constraints and triggers, moving segments, dropping keys (their
                // indexes follow Oracle's rules): the server's emulation.
                // (A key added ENABLE [VALIDATE] is a key added.)
                if (hasWordAtTop(rw, o + 1, {"disable", "move", "allocate", "deallocate", "shrink", "compile"})
                    || (hasWordAtTop(rw, o + 1, {"enable"}) && !addsKey(rw)) || droppedConstraint(rw, o + 1))
                    s.kind = StatementKind::EmulatedDdl;
                else
                    s.ddl = DdlForm::AlterTable;
            } else {
                s.ddl = DdlForm::DropTable;
            }
        } else if (rw.is(o, "index")) {
            if (create)
                s.ddl = DdlForm::CreateIndex;
            else if (alter && !(rw.is(o + 2, "rename") || (rw.isOp(o + 2, ".") && rw.is(o + 4, "rename"))))
                s.kind = StatementKind::EmulatedDdl; // REBUILD, storage, ...
            else
                s.ddl = DdlForm::Plain;
        } else if (rw.is(o, "view")) {
            if (alter || (create && rw.is(o - 1, "force")))
                s.kind = StatementKind::EmulatedDdl; // ALTER VIEW ... COMPILE; a FORCE view may stay invalid
            else
                s.ddl = create ? DdlForm::CreateView : DdlForm::Plain;
        } else if (rw.is(o, "sequence")) {
            s.ddl = (create || alter) ? DdlForm::Sequence : DdlForm::Plain;
        } else {
            // Users, roles, tablespaces, rollback segments, synonyms, links, stored PL/SQL, ...
            s.kind = StatementKind::EmulatedDdl;
        }
    }
    return s;
}

// INSERT/UPDATE/DELETE ... RETURNING ... INTO :binds
bool returningInto(const Rewriter &rw)
{
    for (int i = 0, depth = 0; i < rw.count(); ++i) {
        if (rw.isOp(i, "("))
            ++depth;
        else if (rw.isOp(i, ")"))
            --depth;
        else if (depth == 0 && (rw.is(i, "returning") || rw.is(i, "return"))) {
            for (int k = i + 1; k < rw.count(); ++k) {
                if (rw.is(k, "into"))
                    return true;
            }
        }
    }
    return false;
}

// Such a statement runs as the block "BEGIN <statement>; END;": PL/pgSQL takes RETURNING
// INTO as it stands, and the binds come back as a block's do. Positions refer to the text
// as given.
Translation dmlAsBlock(const QString &text, const TranslationContext &ctx)
{
    QString stmt = text;
    while (stmt.endsWith(u';') || (!stmt.isEmpty() && stmt.back().isSpace()))
        stmt.chop(1);
    static const QString prefix = QStringLiteral("BEGIN ");
    const QString wrapped = prefix + stmt + QStringLiteral("; END;");
    Rewriter rw(wrapped, ctx);
    Translation r;
    translateBlock(rw, wrapped, ctx, r);
    const int shift = int(prefix.size());
    for (Translation::Segment &s : r.setupSegments) {
        if (s.origStart < shift) { // the prefix is ours: map what follows it only
            const int cut = std::min(shift - s.origStart, s.length);
            s.pgStart += cut;
            s.origStart += cut;
            s.length -= cut;
        }
        s.origStart -= shift;
    }
    r.setupSegments.removeIf([&](const Translation::Segment &s) { return s.length <= 0 || s.origStart >= int(text.size()); });
    if (!r.ok) {
        r.errorOffset = std::clamp(r.errorOffset - shift, 0, int(text.size()));
        int line = 0, col = 0;
        lineAndColumn(text, r.errorOffset, &line, &col);
        const qsizetype nl = r.oraMessage.indexOf(u'\n');
        r.oraMessage = QStringLiteral("ORA-06550: line %1, column %2:").arg(line).arg(col) + r.oraMessage.mid(nl);
    }
    return r;
}

QString sqlLiteral(const QString &s);

// EXPLAIN PLAN [SET STATEMENT_ID = 'x'] [INTO table] FOR statement: the server's
// sys.ora_explain_plan explains the translated statement (its binds as NULL) and writes the
// plan table's rows as Oracle lays them out.
Translation explainPlan(const Rewriter &rw, const QString &text, const TranslationContext &ctx)
{
    Translation r;
    r.kind = StatementKind::Dml;
    int i = 2;
    QString id = QStringLiteral("NULL"), table = QStringLiteral("plan_table");
    if (rw.is(i, "set") && rw.is(i + 1, "statement_id") && rw.isOp(i + 2, "=") && i + 3 < rw.count()
        && rw.tok(i + 3).kind == Tok::String) {
        id = rw.str(i + 3).toString();
        i += 4;
    }
    if (rw.is(i, "into") && rw.isName(i + 1)) {
        table = pgIdent(rw.nameOf(i + 1));
        i += 2;
        while (rw.isOp(i, ".") && rw.isName(i + 1)) {
            table += u'.' + pgIdent(rw.nameOf(i + 1));
            i += 2;
        }
    }
    if (!rw.is(i, "for") || i + 1 >= rw.count()) {
        r.sql = text; // the server says what is wrong
        r.segments = {Translation::Segment{0, 0, int(text.size())}};
        return r;
    }
    const int start = rw.tok(i + 1).start;
    TranslationContext inner = ctx;
    const Translation t = translate(text.mid(start), inner);
    if (!t.ok || !(t.kind == StatementKind::Query || t.kind == StatementKind::Dml)) {
        r.sql = text;
        r.segments = {Translation::Segment{0, 0, int(text.size())}};
        return r;
    }
    r.sql = QStringLiteral("SELECT sys.ora_explain_plan(") + id + QStringLiteral(", ") + sqlLiteral(table) + QStringLiteral(", ")
            + sqlLiteral(t.sql) + QStringLiteral(", ") + QString::number(t.binds.size()) + u')';
    return r;
}

QString trimmedStatement(const QString &text, int *start)
{
    int a = 0, b = int(text.size());
    while (a < b && text[a].isSpace())
        ++a;
    while (b > a && (text[b - 1].isSpace() || text[b - 1] == u';'))
        --b;
    *start = a;
    return text.mid(a, b - a);
}

QString sqlLiteral(const QString &s)
{
    QString out;
    out.reserve(s.size() + 8);
    out += u'\'';
    for (QChar c : s) {
        if (c == u'\'')
            out += u'\'';
        out += c;
    }
    out += u'\'';
    return out;
}

void identity(Translation &r, const QString &text)
{
    r.sql = text;
    r.segments = {Translation::Segment{0, 0, int(text.size())}};
}

} // namespace

namespace {

int mapOffset(const QList<Translation::Segment> &segments, int pgOffset)
{
    if (segments.isEmpty())
        return 0; // all of it written anew: the statement's start is what is known
    auto it = std::upper_bound(segments.begin(), segments.end(), pgOffset,
                               [](int v, const Translation::Segment &s) { return v < s.pgStart; });
    if (it == segments.begin())
        return segments.front().origStart;
    --it;
    if (pgOffset < it->pgStart + it->length)
        return it->origStart + (pgOffset - it->pgStart);
    // Inside text the translator wrote: the original token it stands for.
    return it->origStart + it->length;
}

} // namespace

int Translation::originalOffset(int pgOffset) const
{
    return mapOffset(segments, pgOffset);
}

int Translation::originalOffsetInSetup(int setupOffset) const
{
    return mapOffset(setupSegments, setupOffset);
}

Translation translateStoredUnit(const QString &oracleText, const TranslationContext &ctx)
{
    Translation r;
    Rewriter rw(oracleText, ctx);
    translateUnit(rw, oracleText, ctx, r);
    return r;
}

void lineAndColumn(const QString &text, int offset, int *line, int *column)
{
    int l = 1, lineStart = 0;
    const int end = std::min(offset, int(text.size()));
    for (int i = 0; i < end; ++i) {
        if (text[i] == u'\n') {
            ++l;
            lineStart = i + 1;
        }
    }
    if (line)
        *line = l;
    if (column)
        *column = std::max(offset, 0) - lineStart + 1;
}

Translation translate(const QString &oracleText, const TranslationContext &ctx)
{
    Translation r;
    Rewriter rw(oracleText, ctx);
    const Shape shape = classify(rw);
    r.kind = shape.kind;

    if (r.kind == StatementKind::Block) {
        translateBlock(rw, oracleText, ctx, r);
        return r;
    }
    if (r.kind == StatementKind::Dml && !rw.bad() && returningInto(rw))
        return dmlAsBlock(oracleText, ctx);
    if (shape.ddl == DdlForm::Explain && !rw.bad())
        return explainPlan(rw, oracleText, ctx);
    // What the tokenizer cannot read goes to the server as it stands: its error comes back.
    if (rw.bad() || rw.count() == 0) {
        identity(r, oracleText);
        return r;
    }

    switch (r.kind) {
    case StatementKind::EmulatedDdl: {
        int start = 0;
        const QString stmt = trimmedStatement(oracleText, &start);
        r.sql = QStringLiteral("SELECT sys.ora_ddl(");
        if (!stmt.contains(u'\''))
            r.segments.append(Translation::Segment{int(r.sql.size()) + 1, start, int(stmt.size())});
        r.sql += sqlLiteral(stmt) + u')';
        return r;
    }
    case StatementKind::SessionControl: {
        int start = 0;
        const QString stmt = trimmedStatement(oracleText, &start);
        if (rw.is(0, "alter")) {
            // The server keeps the session's settings (EXECUTE IMMEDIATE runs this form;
            // the client sends the statement there itself).
            r.sql = QStringLiteral("SELECT sys.ora_alter_session(");
            if (!stmt.contains(u'\''))
                r.segments.append(Translation::Segment{int(r.sql.size()) + 1, start, int(stmt.size())});
            r.sql += sqlLiteral(stmt) + u')';
            return r;
        }
        r.sql = stmt;
        r.segments = {Translation::Segment{0, start, int(r.sql.size())}};
        return r;
    }
    case StatementKind::Commit:
        r.sql = QStringLiteral("COMMIT");
        return r;
    case StatementKind::Rollback:
    case StatementKind::Savepoint: {
        // ROLLBACK [WORK] [TO [SAVEPOINT] name]; SAVEPOINT name
        int i = 1;
        if (rw.is(i, "work"))
            ++i;
        if (r.kind == StatementKind::Rollback && !rw.is(i, "to")) {
            r.sql = QStringLiteral("ROLLBACK");
            return r;
        }
        if (rw.is(i, "to"))
            ++i;
        if (rw.is(i, "savepoint"))
            ++i;
        if (!rw.isName(i)) {
            identity(r, oracleText);
            return r;
        }
        r.sql = (r.kind == StatementKind::Rollback ? QStringLiteral("ROLLBACK TO SAVEPOINT ") : QStringLiteral("SAVEPOINT "))
                + pgIdent(rw.nameOf(i));
        return r;
    }
    default:
        break;
    }

    // The server runs these DDL itself, with the statement as written: a key added over
    // an index that exists (or under a constraint name the schema has), a table whose key
    // names or makes its index, an index-organized table.
    const char *serverDdl = nullptr;
    if (shape.ddl == DdlForm::AlterTable && addsKey(rw))
        serverDdl = "sys.ora_alter_table_add";
    else if (shape.ddl == DdlForm::CreateTable && (indexOrganized(rw) || !keysOverNamedIndexes(rw).empty()))
        serverDdl = "sys.ora_create_table";
    rw.rewriteComments(0, int(oracleText.size()));
    Rewriter::Options opt;
    opt.ddlTypes = r.kind == StatementKind::Ddl && shape.ddl != DdlForm::CreateView;
    rw.rewriteSql(0, rw.count(), opt);
    if (r.kind == StatementKind::Ddl)
        rewriteDdl(rw, shape.ddl);
    rewriteQueryForms(rw, 0, rw.count());
    if (r.kind == StatementKind::Query) {
        r.locks = rewriteForUpdate(rw);
        r.throughLink = namesObjectThroughLink(rw);
    }
    if (r.kind == StatementKind::Dml && rw.is(0, "lock"))
        r.locks = true;
    if (r.kind == StatementKind::Dml && rw.is(0, "delete") && !rw.is(1, "from"))
        rw.insertAfter(0, QStringLiteral(" FROM")); // Oracle's FROM is optional


    rw.sortEdits();
    r.sql.reserve(oracleText.size() + oracleText.size() / 4);
    rw.render(0, int(oracleText.size()), r.sql, &r.segments);
    r.binds = rw.binds;
    if ((shape.ddl == DdlForm::CreateView || serverDdl) && r.binds.isEmpty()) {
        // PostgreSQL keeps a view's query only as it rewrote it; the server keeps
        // the text as written for ALL_VIEWS (also where EXECUTE IMMEDIATE runs it).
        int start = 0;
        const QString stmt = trimmedStatement(oracleText, &start);
        const QString ddl = r.sql;
        // Errors come from the DDL the server runs: both literals keep their places in
        // the original (where no doubled quote shifts them).
        QList<Translation::Segment> segments;
        r.sql = QStringLiteral("SELECT ") + QLatin1String(serverDdl ? serverDdl : "sys.ora_create_view") + u'(';
        if (!stmt.contains(u'\''))
            segments.append(Translation::Segment{int(r.sql.size()) + 1, start, int(stmt.size())});
        r.sql += sqlLiteral(stmt) + QStringLiteral(", ");
        const int ddlStart = int(r.sql.size()) + 1;
        if (!ddl.contains(u'\'')) {
            for (Translation::Segment seg : std::as_const(r.segments)) {
                seg.pgStart += ddlStart;
                segments.append(seg);
            }
        }
        r.segments = segments;
        r.sql += sqlLiteral(ddl) + u')';
    }
    return r;
}

} // namespace tavo::ora::tr
