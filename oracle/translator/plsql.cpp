/*
 * Translates a PL/SQL block, stored procedure, function, package or trigger to PL/pgSQL by
 * recording edits on the token stream and rendering them over the original text. A recursive
 * descent parser walks declarations and statements with a token index; expressions and SQL go to
 * the rewriter, which calls back for names the block defines itself. Local subprograms are hoisted
 * into routines of their own, and declarations the translation needs gather in a stack of routines
 * until each one ends. The first refusal is kept and reported as an Oracle error; the edits are
 * sorted once, after parsing and before the bodies are rendered.
 */
#include "oracle/translator/plsql.h"

#include "oracle/translator/ddl.h"
#include "oracle/translator/queryforms.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QSet>

namespace tavo::ora::tr {

namespace {

// Oracle's predefined exceptions and PostgreSQL's condition names for them.
const struct {
    // Lower case, because pgException compares it exactly with the name that nameOf gives.
    const char *oracle;
    const char *pg;
} kExceptions[] = {
    {"no_data_found", "no_data_found"},
    {"too_many_rows", "too_many_rows"},
    {"dup_val_on_index", "unique_violation"},
    {"zero_divide", "division_by_zero"},
    {"invalid_number", "invalid_text_representation"},
    {"value_error", "data_exception"},
    {"invalid_cursor", "invalid_cursor_state"},
    {"cursor_already_open", "duplicate_cursor"},
    {"timeout_on_resource", "lock_not_available"},
    {"rowtype_mismatch", "datatype_mismatch"},
    {"case_not_found", "case_not_found"},
    {"storage_error", "out_of_memory"},
    {"program_error", "internal_error"},
    {"others", "others"},
};

// Null means the name is not predefined, and the callers then look in userExceptions. The
// predefined name is tried first, so it wins over a user exception of the same name.
const char *pgException(const QString &oracle)
{
    for (const auto &e : kExceptions) {
        if (oracle == QLatin1String(e.oracle))
            return e.pg;
    }
    return nullptr;
}

// A routine being written: the block itself or one of its local subprograms.
struct Routine {
    int declareSi = -1; // extra declarations go after this token (DECLARE, or IS/AS made DECLARE)
    int beginSi = -1;   // or, without a declare section, before this BEGIN
    // Declaration texts in the order they were first needed. finishRoutine joins them with blanks
    // and no line break, so the lines that follow keep their numbers.
    QStringList extra;
    QSet<QString> declared;
    QSet<QString> names; // what the routine declares itself: variables, cursors, parameters
    // Adds decl once per routine: a second request under the same name is ignored even if its text
    // differs. One name may stand for several variables, as needCursor does with its three.
    void need(const QString &name, const QString &decl)
    {
        if (!declared.contains(name)) {
            declared.insert(name);
            extra << decl;
        }
    }
};

// Where a local subprogram went. pgName is complete with its schema and goes into the output as it
// stands; function decides between PERFORM and CALL when the subprogram is called as a statement.
struct Sub {
    QString pgName;
    bool function = false;
};

// A routine taken out of the text. Its range counts characters, not tokens, and is rendered only
// after the edits are sorted, so edits made after it was noted still reach its body.
struct Hoisted {
    QString header;  // CREATE OR REPLACE FUNCTION|PROCEDURE ... (params) [RETURNS t]
    int from = 0;    // original characters of its body, from IS/AS to the closing ";"
    int to = 0;
};

// Holds the parse state of one translation. It keeps references to the rewriter, the text and the
// context, so these have to outlive it, and it starts with no failure noted (failSi is -1).
class Block {
public:
    Block(Rewriter &rw, const QString &text, const TranslationContext &ctx)
        : rw(rw), text(text), ctx(ctx)
    {
        rw.nameHook = [this](int si, int to) { return hook(si, to); };
    }
    // The hook captures this object, and the rewriter lives on after it. Left set, the next
    // rewrite would call into a destroyed Block.
    ~Block() { rw.nameHook = nullptr; }

    void translate(Translation &r);
    void translateUnit(Translation &r);
    bool package(int i, Translation &r);
    bool trigger(int i, Translation &r);

private:
    // The parsing methods taking i by reference share a contract: i enters on the first token of
    // the construct and leaves just behind its last one; on false the failure is already noted and
    // i is of no use. routineTop marks the block whose head receives the extra declarations.
    // dropEndLabel removes the name after END, which PL/pgSQL would take for the label of a block
    // that has none.
    bool block(int &i, bool routineTop, bool dropEndLabel);
    bool declarations(int &i);
    bool cursorDecl(int &i);
    bool typeDecl(int &i);
    bool exceptionInit(int &i);
    bool variableDecl(int &i);
    bool subprogram(int &i, int nameSi = -1);
    bool refuse(Translation &r);
    void renderHoisted(QString &out, QList<Translation::Segment> &segs, const QString &dq);
    QString paramList(int open, int close, bool cursor);
    int typeEnd(int si);
    bool statements(int &i, std::initializer_list<const char *> stops);
    bool statement(int &i);
    bool callStatement(int i, int semi);
    bool lineIntoVariable(int i, int last, int close, const QString &target);
    bool unpackMessage(int i, int semi);
    void noteItemType(const QString &name, int typeSi);
    bool executeImmediate(int i, int semi);
    bool raiseApplicationError(int i, int semi);

    // Returns the last token it has dealt with, or -1. A refusal found here is only noted by fail
    // and does not stop the parser, which is why the entry points test failSi even when parsing
    // succeeded.
    int hook(int si, int to);
    // Takes the half-open token range [from, to). An empty range is left alone, so callers can
    // pass what follows RETURN or NULL without checking: in "RETURN;" from and to are both the
    // semicolon.
    void expr(int from, int to)
    {
        if (from < to)
            rw.rewriteSql(from, to, Rewriter::Options{false, true});
    }
    // A SQL statement or query inside the block.
    void sqlText(int from, int to)
    {
        expr(from, to);
        rewriteQueryForms(rw, from, to);
        rewriteForUpdate(rw, from, to);
    }
    int semicolon(int i) const;
    int findWord(int from, int limit, const char *w) const;
    void needCursor(const QString &c);
    // The count has to be read right behind the statement, before another one replaces it, and
    // goes on the same line so that line numbers hold. Without SQL% attributes in the text nothing
    // is added.
    void rowcountAfter(int semi)
    {
        if (usesSqlAttr) {
            routines.back().need(QStringLiteral("sql$rowcount"), QStringLiteral("sql$rowcount integer := 0;"));
            rw.insertAfter(semi, QStringLiteral(" GET DIAGNOSTICS sql$rowcount = ROW_COUNT;"));
        }
    }
    // Only the first failure counts; later ones are usually its consequences. The place is clamped
    // to the tokens, so in a text of 10 tokens a failure at 10 is put at 9, and -1 becomes 0. The
    // result is false in each case, so that callers can write "return fail(...)".
    bool fail(int si, const QString &what)
    {
        if (failSi < 0) {
            failSi = std::min(std::max(si, 0), rw.count() - 1);
            failWhat = what;
        }
        return false;
    }
    // Oracle's own error of the statement, not a compile error of the block (the header of a
    // trigger is SQL).
    bool failOra(int si, int code, const QString &message)
    {
        // Tested before fail runs, because fail sets failSi: afterwards the first failure would
        // look like a later one and lose its code.
        if (failSi < 0)
            failOraCode = code;
        return fail(si, message);
    }
    void finishRoutine(const Routine &r);

    Rewriter &rw;
    const QString &text;
    const TranslationContext &ctx;
    QString base;
    // An empty unitBase means an anonymous block, whose routines and types go to pg_temp.
    // Otherwise both are set before any subprogram is read, since its name is built from them.
    QString unitOwner, unitBase; // a stored unit: its schema and name
    QString unitSchema;          // a package body: the schema of its routines (owner$package)
    // 0 while the stored unit's own header is read and more inside its body, which tells the
    // unit's name from the name of a subprogram local to it.
    int subDepth = 0;
    // Overwritten by each paramList call, so a caller has to use or copy it before the next list
    // is read.
    QStringList paramNames; // of the last parameter list read
    QString typeDdl;        // composite types of the block's RECORD types
    bool inTrigger = false;
    QString newAlias = QStringLiteral("new"), oldAlias = QStringLiteral("old");
    // Tokens of the COMMIT and ROLLBACK statements met so far, nested blocks included. block
    // compares the size before and after its content to learn whether it holds one.
    std::vector<int> commitSis;
    // functionDepth is above 0 inside a function, and stays so in a procedure nested in it. In
    // routines the last entry is the one being written and those before it enclose it.
    int functionDepth = 0;    std::vector<Routine> routines;
    QHash<QString, Sub> subs;
    QHash<QString, QString> userExceptions; // name -> SQLSTATE of its own
    QHash<QString, QString> localTypes;     // TYPE x IS ... -> PostgreSQL type
    // collectionTypes holds type names, collections the variables of those types, which hook needs
    // to tell v(i) as a subscript from a call. cursors holds names declared with CURSOR, not REF
    // CURSOR variables.
    QSet<QString> collectionTypes, collections, cursors;
    QHash<QString, QString> pipeItemTypes; // variable -> the call UNPACK_MESSAGE into it becomes
    std::vector<Hoisted> hoisted;
    // Above 0 between THEN and the end of an exception handler, the only place where PL/pgSQL
    // knows SQLSTATE and SQLERRM.
    int handlerDepth = 0;
    bool usesSqlAttr = false;
    bool commits = false;
    bool runsDdl = false;   // EXECUTE IMMEDIATE of a literal DDL text: Oracle commits around it
    int failSi = -1;
    QString failWhat;
    QString failPls;   // set when the refusal is Oracle's own compile error, not a restriction
    int failOraCode = 0; // set when the refusal is an error of the statement (failWhat its text)
};

// Finds the semicolon ending a simple statement, or -1. Those inside parentheses are passed over:
// in "f(a); b;" read from f the result is 4, the token after the closing parenthesis.
int Block::semicolon(int i) const
{
    int depth = 0;
    for (; i < rw.count(); ++i) {
        if (rw.isOp(i, "("))
            ++depth;
        else if (rw.isOp(i, ")"))
            --depth;
        else if (depth == 0 && rw.isOp(i, ";"))
            return i;
    }
    return -1;
}

// The word w at paren depth 0, outside CASE ... END of expressions, in [from, limit).
int Block::findWord(int from, int limit, const char *w) const
{
    // In "IF CASE WHEN a THEN b END = c THEN" the first THEN is passed over, since cases is 1 from
    // CASE to its END, and the second is returned. A search within a CASE statement must therefore
    // start behind its own CASE, or its WHEN would be hidden too. No match gives -1.
    int depth = 0, cases = 0;
    for (int i = from; i < limit && i < rw.count(); ++i) {
        if (rw.isOp(i, "("))
            ++depth;
        else if (rw.isOp(i, ")"))
            --depth;
        else if (depth == 0 && rw.is(i, "case"))
            ++cases;
        else if (depth == 0 && cases > 0 && rw.is(i, "end"))
            --cases;
        else if (depth == 0 && cases == 0 && rw.isKw(i, w))
            return i;
    }
    return -1;
}

// For cursor c1 this declares c1$found, c1$rowcount and c1$open under the single key c1$found. The
// first has no initial value on purpose: c1%FOUND is NULL until a row has been fetched. They
// belong to the routine now being written.
void Block::needCursor(const QString &c)
{
    Routine &r = routines.back();
    r.need(c + QStringLiteral("$found"),
           pgIdent(c + QStringLiteral("$found")) + QStringLiteral(" boolean; ") + pgIdent(c + QStringLiteral("$rowcount"))
               + QStringLiteral(" integer := 0; ") + pgIdent(c + QStringLiteral("$open")) + QStringLiteral(" boolean := false;"));
}

// Names the block defines itself; -1 leaves the name to the SQL rules.
int Block::hook(int si, int)
{
    // A cursor attribute is the name, "%" and one of four words, replaced as a whole. Other words
    // after "%", such as TYPE or ROWTYPE, are left to the SQL rules.
    if (rw.isOp(si + 1, "%") && rw.isWord(si + 2)) {
        const int a = si + 2;
        const bool found = rw.is(a, "found"), notfound = rw.is(a, "notfound"), rowcount = rw.is(a, "rowcount"),
                   isopen = rw.is(a, "isopen");
        if (!(found || notfound || rowcount || isopen))
            return -1;
        // Outside every routine: the header of a trigger, whose WHEN condition is SQL, where
        // "%" is no character of the language.
        if (routines.empty()) {
            // trigger pushes its routine only after the header has been rewritten, while the other
            // paths push one before they rewrite anything; that makes the empty stack a sign of
            // the header.
            failOra(si + 1, 911, QStringLiteral("invalid character"));
            return a;
        }
        const QString c = rw.nameOf(si);
        QString t;
        // need is called again here although translate has called it: a local subprogram is a
        // routine of its own and has no view of the variable declared for the outer block. The
        // implicit cursor is closed as soon as its statement ends, hence false for ISOPEN.
        if (c == u"sql") {
            usesSqlAttr = true;
            routines.back().need(QStringLiteral("sql$rowcount"), QStringLiteral("sql$rowcount integer := 0;"));
            t = found ? QStringLiteral("(sql$rowcount > 0)") : notfound ? QStringLiteral("(sql$rowcount = 0)")
                : rowcount                                 ? QStringLiteral("sql$rowcount")
                                                           : QStringLiteral("false");
        } else {
            needCursor(c);
            const QString v = pgIdent(c + (found || notfound ? QStringLiteral("$found") : rowcount ? QStringLiteral("$rowcount") : QStringLiteral("$open")));
            // NOT keeps NULL as NULL, so before the first FETCH c%NOTFOUND is NULL as well, and
            // "EXIT WHEN c%NOTFOUND" does not leave the loop.
            t = notfound ? QStringLiteral("(NOT ") + v + u')' : v;
        }
        rw.replace(si, a, t);
        return a;
    }
    if (rw.tok(si).kind != Tok::Word)
        return -1;
    const QString n = rw.nameOf(si);
    // A name followed by a dot is either a method of a collection or none of the block's business.
    // Returning -1 for the rest keeps a qualified name such as p.x from being taken for the local
    // subprogram p below.
    if (rw.isOp(si + 1, ".")) {
        if (collections.contains(n) && rw.isWord(si + 2)) {
            const QString v = pgIdent(n);
            if (rw.is(si + 2, "count")) {
                // array_length gives NULL for an empty array, where COUNT has to be 0. FIRST and
                // LAST below need no such care: they are NULL for an empty collection, as
                // array_lower and array_upper are.
                rw.replace(si, si + 2, QStringLiteral("coalesce(array_length(") + v + QStringLiteral(", 1), 0)"));
                return si + 2;
            }
            if (rw.is(si + 2, "first") || rw.is(si + 2, "last")) {
                rw.replace(si, si + 2, (rw.is(si + 2, "first") ? QStringLiteral("array_lower(") : QStringLiteral("array_upper(")) + v + QStringLiteral(", 1)"));
                return si + 2;
            }
        }
        return -1;
    }
    auto sub = subs.constFind(n);
    if (sub != subs.constEnd()) {
        // Oracle allows a call without parentheses and PostgreSQL does not, so "()" is added when
        // none follow. Arguments that do follow are left as they are.
        rw.replace(si, si, sub->pgName + (rw.isOp(si + 1, "(") ? QString() : QStringLiteral("()")));
        return si;
    }
    if (collections.contains(n) && rw.isOp(si + 1, "(")) {
        const int close = rw.closeParen(si + 1);
        // Only the two parentheses are edited, so v(i + 1) becomes v[i + 1]. Returning si rather
        // than close leaves the subscript itself unclaimed; it may hold names that need the hook
        // too.
        if (close < rw.count()) {
            rw.replace(si + 1, si + 1, QStringLiteral("["));
            rw.replace(close, close, QStringLiteral("]"));
        }
        return si;
    }
    if (inTrigger && (n == u"inserting" || n == u"updating" || n == u"deleting")) {
        if (rw.isOp(si + 1, "(")) {
            fail(si, QStringLiteral("UPDATING of a column"));
            return si;
        }
        rw.replace(si, si, QStringLiteral("(TG_OP = '") + n.left(6).toUpper() + QStringLiteral("')"));
        return si;
    }
    // Outside a handler there is no error to report, so the value of success is written as a
    // constant. Inside one, the function gets the message along with the state, because
    // raiseApplicationError puts the Oracle number into the message and uses one state for all
    // codes.
    if (n == u"sqlcode") {
        rw.replace(si, si, handlerDepth > 0 ? QStringLiteral("sys.ora_sqlcode(SQLSTATE, SQLERRM)") : QStringLiteral("0"));
        return si;
    }
    if (n == u"sqlerrm" && !rw.isOp(si + 1, "(")) {
        rw.replace(si, si, handlerDepth > 0 ? QStringLiteral("sys.ora_sqlerrm(SQLSTATE, SQLERRM)")
                                            : QStringLiteral("'ORA-0000: normal, successful completion'"));
        return si;
    }
    // A local subprogram becomes a routine of its own: it cannot see the enclosing block's
    // variables.
    if (routines.size() > 1 && !routines.back().names.contains(n)) {
        // The last entry is the routine itself and is left out. Had the block declared v and a
        // local procedure read it, the refusal would name V. It is noted only, and -1 is still
        // returned, so parsing goes on and the caller refuses at the end.
        for (size_t r = 0; r + 1 < routines.size(); ++r) {
            if (routines[r].names.contains(n)) {
                fail(si, QStringLiteral("local subprogram using %1 of the enclosing block").arg(n.toUpper()));
                break;
            }
        }
    }
    return -1;
}

// Called when the body has been read, since needs turn up anywhere in it, and before sortEdits,
// since it adds edits. Without a declare section the result reads "DECLARE sql$rowcount integer :=
// 0; BEGIN", on the line of the BEGIN.
void Block::finishRoutine(const Routine &r)
{
    if (r.extra.isEmpty())
        return;
    if (r.declareSi >= 0)
        rw.insertAfter(r.declareSi, u' ' + r.extra.join(u' '));
    else
        rw.insertBefore(r.beginSi, QStringLiteral("DECLARE ") + r.extra.join(u' ') + u' ');
}

// [DECLARE decls] BEGIN stmts [EXCEPTION handlers] END [label];
bool Block::block(int &i, bool routineTop, bool dropEndLabel)
{
    // Only the top block of a routine notes its place. A nested DECLARE must not, or the extra
    // variables would be visible in that inner block alone.
    if (rw.is(i, "declare")) {
        if (routineTop)
            routines.back().declareSi = i;
        ++i;
        if (!declarations(i))
            return false;
    } else if (routineTop && routines.back().declareSi < 0) {
        routines.back().beginSi = i;
    }
    if (!rw.is(i, "begin"))
        return fail(i, QStringLiteral("BEGIN expected"));
    ++i;
    // Taken before the statements and compared after the handlers, so a COMMIT in a nested block
    // or in a handler counts as well. The refusal points at the first one found inside this block.
    const size_t commitsBefore = commitSis.size();
    if (!statements(i, {"exception", "end"}))
        return false;
    const bool hasHandlers = rw.is(i, "exception");
    if (hasHandlers) {
        ++i;
        while (rw.is(i, "when")) {
            // One handler after another until the next token is not WHEN. With no WHEN after
            // EXCEPTION the loop does not run and END is expected at once.
            const int then = findWord(i + 1, rw.count(), "then");
            if (then < 0)
                return fail(i, QStringLiteral("THEN expected"));
            // The names up to THEN are separated by OR: "WHEN no_data_found OR dup_val_on_index
            // THEN" becomes "WHEN no_data_found OR unique_violation THEN". A user exception is
            // caught by its state, as in SQLSTATE 'ORU01'.
            for (int k = i + 1; k < then; ++k) {
                if (rw.is(k, "or"))
                    continue;
                if (!rw.isName(k))
                    return fail(k, QStringLiteral("exception name expected"));
                const QString e = rw.nameOf(k);
                if (const char *pg = pgException(e)) {
                    rw.replace(k, k, QString::fromLatin1(pg));
                } else if (userExceptions.contains(e)) {
                    rw.replace(k, k, QStringLiteral("SQLSTATE '") + userExceptions.value(e) + u'\'');
                } else {
                    return fail(k, QStringLiteral("exception ") + e.toUpper());
                }
            }
            i = then + 1;
            // Raised around the statements only, and lowered before the result is tested, so that
            // it is balanced on failure too.
            ++handlerDepth;
            const bool ok = statements(i, {"when", "end"});
            --handlerDepth;
            if (!ok)
                return false;
        }
    }
    if (!rw.is(i, "end"))
        return fail(i, QStringLiteral("END expected"));
    // PostgreSQL runs a block with handlers in a subtransaction, which a COMMIT cannot end.
    if (commitSis.size() > commitsBefore && hasHandlers)
        return fail(commitSis[commitsBefore], QStringLiteral("COMMIT or ROLLBACK in a block with an exception handler"));
    ++i;
    if (rw.isName(i) && !rw.isOp(i, ";")) {
        if (dropEndLabel)
            rw.drop(i, i);
        ++i;
    }
    if (!rw.isOp(i, ";"))
        return fail(i, QStringLiteral("';' expected"));
    // Leaves i just behind the semicolon. translate, subprogram and trigger rely on this when they
    // take i - 1 or k - 1 as the last token of the block.
    ++i;
    return true;
}

bool Block::declarations(int &i)
{
    while (i < rw.count() && !rw.is(i, "begin")) {
        bool ok;
        if (rw.is(i, "cursor"))
            ok = cursorDecl(i);
        else if (rw.is(i, "procedure") || rw.is(i, "function"))
            ok = subprogram(i);
        else if (rw.is(i, "type"))
            ok = typeDecl(i);
        else if (rw.is(i, "pragma") && rw.is(i + 1, "exception_init"))
            ok = exceptionInit(i);
        else if (rw.is(i, "pragma"))
            return fail(i, QStringLiteral("PRAGMA"));
        else if (rw.isName(i) && rw.is(i + 1, "exception") && rw.isOp(i + 2, ";")) {
            // A user exception is a SQLSTATE of its own, raised and caught by that code.
            const QString code = QStringLiteral("ORU%1").arg(userExceptions.size() + 1, 2, 10, QLatin1Char('0'));
            // The code comes from the number of exceptions known so far: ORU01 for the first,
            // ORU02 for the second, five characters as a SQLSTATE needs. RAISE later recognises a
            // code of this kind by its ORU prefix. The declaration itself is dropped, since
            // PL/pgSQL has no exception variables.
            userExceptions.insert(rw.nameOf(i), code);
            rw.drop(i, i + 2);
            i += 3;
            ok = true;
        } else if (rw.isName(i))
            ok = variableDecl(i);
        else
            return fail(i, QStringLiteral("declaration expected"));
        if (!ok)
            return false;
    }
    if (i >= rw.count())
        return fail(rw.count() - 1, QStringLiteral("BEGIN expected"));
    return true;
}

// The last token of a type that rewriteType does not know: NAME, a.b%TYPE, t%ROWTYPE, x(n).
int Block::typeEnd(int si)
{
    // For "emp.sal%TYPE" starting at 0, the dotted name moves e to 2 and the "%" suffix to 4. For
    // "x(10)" the result is the closing parenthesis, and for a bare name the name itself.
    int e = si;
    while (rw.isOp(e + 1, ".") && rw.isName(e + 2))
        e += 2;
    if (rw.isOp(e + 1, "%") && rw.isWord(e + 2))
        e += 2;
    else if (rw.isOp(e + 1, "("))
        e = rw.closeParen(e + 1);
    return e;
}

// CURSOR c [(params)] IS query;  ->  c CURSOR [(params)] FOR query;
bool Block::cursorDecl(int &i)
{
    const int name = i + 1;
    const int semi = semicolon(i);
    if (!rw.isName(name) || semi < 0)
        return fail(i, QStringLiteral("cursor declaration"));
    cursors.insert(rw.nameOf(name));
    // Noted before the query is read, and the parameters likewise: hook then takes their use in
    // the query for the routine's own names, not for variables of an enclosing block.
    routines.back().names.insert(rw.nameOf(name));
    int j = name + 1;
    QString params;
    if (rw.isOp(j, "(")) {
        const int close = rw.closeParen(j);
        // PL/pgSQL wants CURSOR between the name and its parameters, so the list is rendered
        // first, its tokens are dropped and the text goes in with the name. Clearing the edits
        // before rendering would lose the rewritten types.
        params = u'(' + paramList(j, close, true) + u')';
        for (const QString &p : paramNames)
            routines.back().names.insert(p);
        rw.clearEdits(j, close);
        rw.drop(j, close);
        j = close + 1;
    }
    if (rw.is(j, "return"))
        return fail(j, QStringLiteral("cursor RETURN clause"));
    if (!rw.is(j, "is"))
        return fail(j, QStringLiteral("IS expected"));
    rw.drop(i, i);
    rw.replace(name, name, pgIdent(rw.nameOf(name)) + QStringLiteral(" CURSOR") + (params.isEmpty() ? QString() : u' ' + params));
    rw.replace(j, j, QStringLiteral("FOR"));
    sqlText(j + 1, semi);
    i = semi + 1;
    return true;
}

// PRAGMA EXCEPTION_INIT(e, -code): the user exception becomes PostgreSQL's error of that code.
bool Block::exceptionInit(int &i)
{
    // Oracle's number without its sign, and the state that takes its place. Two numbers may share
    // a state, as 2291 and 2292 do; a handler for one then catches the other too. A number not
    // listed is refused.
    static const struct {
        int code;
        const char *state;
    } codes[] = {
        {1, "23505"},    {54, "55P03"},    {60, "40P01"},    {904, "42703"},  {942, "42P01"},  {955, "42P07"},
        {1013, "57014"}, {1031, "42501"},  {1400, "23502"},  {1403, "P0002"}, {1422, "P0003"}, {1476, "22012"},
        {1722, "22P02"}, {2290, "23514"},  {2291, "23503"},  {2292, "23503"}, {1438, "22003"}, {12899, "22001"},
    };
    const int semi = semicolon(i);
    // PRAGMA EXCEPTION_INIT ( name , - number ) ;
    if (semi != i + 8 || !rw.isOp(i + 2, "(") || !rw.isName(i + 3) || !rw.isOp(i + 4, ",") || !rw.isOp(i + 5, "-")
        || rw.tok(i + 6).kind != Tok::Number || !rw.isOp(i + 7, ")"))
        return fail(i, QStringLiteral("PRAGMA EXCEPTION_INIT"));
    const QString name = rw.nameOf(i + 3);
    if (!userExceptions.contains(name))
        return fail(i + 3, QStringLiteral("exception ") + name.toUpper());
    const int code = rw.str(i + 6).toInt();
    for (const auto &c : codes) {
        if (c.code == code) {
            // Replaces the ORU code given by the declaration, which must have come earlier. After
            // EXCEPTION_INIT(e, -54), both "WHEN e" and "RAISE e" use state 55P03.
            userExceptions.insert(name, QString::fromLatin1(c.state));
            rw.drop(i, semi);
            i = semi + 1;
            return true;
        }
    }
    return fail(i + 6, QStringLiteral("EXCEPTION_INIT of ORA-%1").arg(code, 5, 10, QLatin1Char('0')));
}

// TYPE t IS TABLE OF x INDEX BY BINARY_INTEGER; TYPE c IS REF CURSOR;
bool Block::typeDecl(int &i)
{
    // No type declaration stays in the output. What it meant is kept in localTypes, where later
    // variables, parameters and record or table types look it up, so a type has to be declared
    // before its use.
    const int semi = semicolon(i);
    const int name = i + 1;
    if (semi < 0 || !rw.isName(name) || !rw.is(name + 1, "is"))
        return fail(i, QStringLiteral("type declaration"));
    const QString n = rw.nameOf(name);
    int j = name + 2;
    if (rw.is(j, "ref") && rw.is(j + 1, "cursor")) {
        localTypes.insert(n, QStringLiteral("refcursor"));
    } else if (rw.is(j, "record") && rw.isOp(j + 1, "(")) {
        // A composite type of its own, made by the setup before the routines that use it.
        const int close = rw.closeParen(j + 1);
        if (close >= semi)
            return fail(j, QStringLiteral("record type"));
        QStringList fields;
        int a = j + 2;
        while (a < close) {
            int b = a;
            // Splits at commas outside parentheses: in "(a NUMBER(10,2), b DATE)" the comma of the
            // precision is met at depth 1 and passed over, which gives two fields.
            for (int depth = 0; b < close && !(depth == 0 && rw.isOp(b, ",")); ++b) {
                if (rw.isOp(b, "("))
                    ++depth;
                else if (rw.isOp(b, ")"))
                    --depth;
            }
            if (!rw.isName(a) || a + 1 >= b)
                return fail(a, QStringLiteral("record field"));
            // A negative result means the type is unknown to rewriteType. typeEnd then finds its
            // last token, and the name is rewritten as an expression. Both ways leave e on the
            // last token of the type.
            int e = rw.rewriteType(a + 1);
            if (e < 0) {
                e = typeEnd(a + 1);
                if (rw.isOp(e - 1, "%"))
                    return fail(a + 1, QStringLiteral("record fields of %TYPE"));
                expr(a + 1, e + 1);
            }
            // NOT NULL is passed over because an attribute of a composite type cannot carry it.
            if (e + 1 < b && !rw.is(e + 1, "not"))
                return fail(e + 1, QStringLiteral("record field defaults"));
            fields << pgIdent(rw.nameOf(a)) + u' ' + rw.rendered(a + 1, e);
            a = b + 1;
        }
        // For a record type r the name is pg_temp.<base>$r in an anonymous block, scott.p$r in
        // procedure p of scott, and scott.scott$pkg$r in package pkg of scott.
        const QString typeName = unitBase.isEmpty()
                                     ? QStringLiteral("pg_temp.") + pgIdent(base + u'$' + n)
                                     : pgIdent(unitOwner) + u'.' + pgIdent((unitSchema.isEmpty() ? unitBase : unitSchema) + u'$' + n);
        // Dropped first, since the same text may be run again in one session or the unit replaced,
        // and CREATE TYPE fails on a name that exists. CASCADE takes along what depends on the old
        // type; the routines are created anew after it.
        typeDdl += QStringLiteral("DROP TYPE IF EXISTS ") + typeName + QStringLiteral(" CASCADE;\nCREATE TYPE ") + typeName
                   + QStringLiteral(" AS (") + fields.join(QStringLiteral(", ")) + QStringLiteral(");\n");
        localTypes.insert(n, typeName);
    } else if (rw.is(j, "table") && rw.is(j + 1, "of")) {
        const int t = j + 2;
        // by is the word INDEX, so the type of the index stands two tokens further, after BY. Only
        // integer indexes fit a PostgreSQL array.
        const int by = findWord(t, semi, "index");
        if (by < 0 || !(rw.is(by + 2, "binary_integer") || rw.is(by + 2, "pls_integer")))
            return fail(j, QStringLiteral("nested tables and tables indexed by text"));
        int e = rw.isName(t) && localTypes.contains(rw.nameOf(t)) && rw.is(t + 1, "index") ? t : rw.rewriteType(t);
        QString elem;
        if (e == t && localTypes.contains(rw.nameOf(t)) && !collectionTypes.contains(rw.nameOf(t))) {
            elem = localTypes.value(rw.nameOf(t));
        } else if (e >= 0) {
            elem = rw.rendered(t, e);
        } else {
            e = typeEnd(t);
            // In "emp%ROWTYPE" e is ROWTYPE and e - 2 is the last token of the table name. expr
            // takes an open end, hence e - 1 there, while rendered takes the last token itself.
            if (rw.isOp(e - 1, "%") && rw.is(e, "rowtype")) {
                expr(t, e - 1);
                elem = rw.rendered(t, e - 2); // the table's row type is the table's name
            } else if (rw.isOp(e - 1, "%")) {
                return fail(t, QStringLiteral("tables of %TYPE"));
            } else {
                expr(t, e + 1);
                elem = rw.rendered(t, e);
            }
        }
        localTypes.insert(n, elem + QStringLiteral("[]"));
        collectionTypes.insert(n);
    } else {
        return fail(j, QStringLiteral("type declaration"));
    }
    // Only now, after the element and field types have been rendered: the edits made for them lie
    // inside the span that is dropped.
    rw.clearEdits(i, semi);
    rw.drop(i, semi);
    i = semi + 1;
    return true;
}

bool Block::variableDecl(int &i)
{
    const int semi = semicolon(i);
    if (semi < 0)
        return fail(i, QStringLiteral("';' expected"));
    const QString name = rw.nameOf(i);
    int j = i + 1;
    if (rw.is(j, "constant"))
        ++j;
    // Looks at the original type tokens, for a later UNPACK_MESSAGE into this variable.
    noteItemType(name, j);
    // The dot is tested so that a qualified type name beginning with the name of a local type is
    // not mistaken for it.
    if (rw.isName(j) && localTypes.contains(rw.nameOf(j)) && !rw.isOp(j + 1, ".")) {
        const QString t = rw.nameOf(j);
        rw.replace(j, j, localTypes.value(t));
        if (collectionTypes.contains(t)) {
            collections.insert(name);
            // An index-by table starts empty, not NULL.
            if (rw.isOp(j + 1, ";"))
                rw.insertAfter(j, QStringLiteral(" := '{}'"));
        }
        expr(j + 1, semi);
    } else if (rw.isName(j) && cursors.contains(rw.nameOf(j)) && rw.isOp(j + 1, "%") && rw.is(j + 2, "rowtype")) {
        // The three tokens c%ROWTYPE go as one. The cursor has to be declared before the variable;
        // otherwise the name is handled as a table further down.
        rw.replace(j, j + 2, QStringLiteral("record")); // a cursor's row: FETCH fills it
        expr(j + 3, semi);
    } else if (rw.is(j, "sys_refcursor")) {
        rw.replace(j, j, QStringLiteral("refcursor"));
        expr(j + 1, semi);
    } else {
        const int e = rw.rewriteType(j);
        // When the type is not known, the rewrite starts at the type itself, so its name is
        // handled as well; otherwise it covers just the default or constraint behind it.
        expr(e >= 0 ? e + 1 : j, semi);
    }
    if (name != rw.str(i))
        rw.replace(i, i, pgIdent(name));
    // Added after the initial value has been rewritten. In a local subprogram, an initial value
    // naming an outer variable of the same name is thus still noticed as a use of the enclosing
    // block.
    routines.back().names.insert(name);
    i = semi + 1;
    return true;
}

// Parameters: name [IN] [OUT] [NOCOPY] type [:= | DEFAULT expr]  ->  [INOUT] name type [DEFAULT expr]
QString Block::paramList(int open, int close, bool cursor)
{
    // Returns the finished list without its parentheses and leaves edits on the tokens between
    // open and close. The callers cover or clear those, as the list is written elsewhere.
    QStringList out;
    paramNames.clear();
    int a = open + 1;
    while (a < close) {
        int b = a, depth = 0;
        // Finds the end of one parameter: the next comma outside parentheses, or close. An empty
        // list runs the outer loop not even once and gives an empty text.
        while (b < close && !(depth == 0 && rw.isOp(b, ","))) {
            if (rw.isOp(b, "("))
                ++depth;
            else if (rw.isOp(b, ")"))
                --depth;
            ++b;
        }
        // [a, b) is one parameter
        paramNames << rw.nameOf(a);
        QString p = pgIdent(rw.nameOf(a));
        int k = a + 1;
        bool isOut = false;
        // Takes the modes in whatever order they stand. OUT and IN OUT both end up as INOUT;
        // NOCOPY is only a hint and is left out.
        while (rw.is(k, "in") || rw.is(k, "out") || rw.is(k, "nocopy")) {
            if (rw.is(k, "out"))
                isOut = true;
            ++k;
        }
        noteItemType(rw.nameOf(a), k);
        // Set for this one call only, so that types elsewhere in the text are not treated as
        // parameter types.
        rw.paramTypes = true;
        int e = rw.rewriteType(k);
        rw.paramTypes = false;
        if (e < 0) {
            e = typeEnd(k);
            expr(k, e + 1);
        }
        QString type = rw.rendered(k, e);
        // A type of the block replaces what was rendered, because its name does not exist in
        // PostgreSQL.
        if (rw.isName(k) && localTypes.contains(rw.nameOf(k)))
            type = localTypes.value(rw.nameOf(k));
        QString def;
        if (e + 1 < b && (rw.isOp(e + 1, ":=") || rw.is(e + 1, "default"))) {
            expr(e + 2, b);
            def = QStringLiteral(" DEFAULT ") + rw.rendered(e + 2, b - 1);
        }
        if (isOut && cursor)
            failSi = failSi < 0 ? a : failSi;
        // PostgreSQL wants defaults on every parameter after the first that has one.
        if (def.isEmpty() && !out.isEmpty() && out.back().contains(QLatin1String(" DEFAULT ")))
            def = QStringLiteral(" DEFAULT NULL");
        // A filled-in default counts for the next parameter as well: in (a NUMBER DEFAULT 1, b
        // NUMBER, c NUMBER), b gets DEFAULT NULL because of a, and c because of b.
        out << (isOut ? QStringLiteral("INOUT ") : QString()) + p + u' ' + type + def;
        a = b + 1;
    }
    return out.join(QStringLiteral(", "));
}

// PROCEDURE p [(params)] IS ... END [p];   FUNCTION f [(params)] RETURN t IS ... END [f];
// PL/pgSQL has no nested subprograms: each becomes a routine of its own in pg_temp.
bool Block::subprogram(int &i, int nameSi)
{
    // nameSi is given when the name does not follow the keyword directly, as in "PROCEDURE
    // scott.p", where i stays on PROCEDURE and the name is at i + 3.
    const bool fn = rw.is(i, "function");
    if (nameSi < 0)
        nameSi = i + 1;
    if (!rw.isName(nameSi))
        return fail(i, QStringLiteral("subprogram name expected"));
    const QString name = rw.nameOf(nameSi);
    int j = nameSi + 1;
    QString params;
    // A list of its own, since paramNames still holds the last list read: without parameters this
    // subprogram would inherit the names of another one.
    QStringList subParams;
    if (rw.isOp(j, "(")) {
        const int close = rw.closeParen(j);
        if (close >= rw.count())
            return fail(j, QStringLiteral("')' expected"));
        params = paramList(j, close, false);
        subParams = paramNames;
        j = close + 1;
    }
    QString ret;
    if (fn) {
        if (!rw.is(j, "return"))
            return fail(j, QStringLiteral("RETURN expected"));
        rw.paramTypes = true;
        int e = rw.rewriteType(j + 1);
        rw.paramTypes = false;
        if (e < 0) {
            e = typeEnd(j + 1);
            expr(j + 1, e + 1);
        }
        ret = rw.rendered(j + 1, e);
        j = e + 1;
    }
    Sub sub;
    // The package is tested first, because unitBase is set there too. For a subprogram f the
    // result is scott$pkg.f in a package, pg_temp.<base>$f in an anonymous block, scott.f when it
    // is the unit itself and scott.p$f when it is local to the unit p.
    if (!unitSchema.isEmpty())
        sub.pgName = pgIdent(unitSchema) + u'.' + pgIdent(name);
    else if (unitBase.isEmpty())
        sub.pgName = QStringLiteral("pg_temp.") + base + u'$' + name;
    else if (subDepth == 0)
        sub.pgName = pgIdent(unitOwner) + u'.' + pgIdent(unitBase);
    else
        sub.pgName = pgIdent(unitOwner) + u'.' + pgIdent(unitBase + u'$' + name);
    sub.function = fn;
    // Known before its own body is read, so a recursive call resolves. A forward declaration does
    // no more than this and is then dropped; PL/pgSQL looks routines up when the call runs, so
    // their order in the output is free.
    subs.insert(name, sub);
    if (rw.isOp(j, ";")) { // forward declaration
        rw.clearEdits(i, j);
        rw.drop(i, j);
        i = j + 1;
        return true;
    }
    if (!(rw.is(j, "is") || rw.is(j, "as")))
        return fail(j, QStringLiteral("IS expected"));
    const int isSi = j;
    // Pushed after the parameters and the return type: extra declarations that a default asks for
    // go to the enclosing routine, while those of the body go behind this IS, which becomes
    // DECLARE.
    routines.push_back(Routine{});
    routines.back().declareSi = isSi;
    for (const QString &p : subParams)
        routines.back().names.insert(p);
    rw.replace(isSi, isSi, QStringLiteral("DECLARE"));
    int k = isSi + 1;
    ++subDepth;
    functionDepth += fn ? 1 : 0;
    const bool parsed = declarations(k) && block(k, false, true);
    // Both depths are restored before the result is tested. The routine stack is not, as a failure
    // refuses the whole text.
    functionDepth -= fn ? 1 : 0;
    --subDepth;
    if (!parsed)
        return false;
    // Must come before the pop, while this routine's collected declarations are still there, and
    // before the body is rendered.
    finishRoutine(routines.back());
    routines.pop_back();
    const int endSemi = k - 1;

    Hoisted h;
    h.header = (fn ? QStringLiteral("CREATE OR REPLACE FUNCTION ") : QStringLiteral("CREATE OR REPLACE PROCEDURE ")) + sub.pgName
               + u'(' + params + u')' + (fn ? QStringLiteral(" RETURNS ") + ret : QString());
    h.from = rw.tok(isSi).start;
    h.to = rw.tok(endSemi).end();
    // Subprograms nested in this one were added while its body was read, so they are created
    // before it. For a stored unit, the unit itself is therefore the last entry.
    hoisted.push_back(h);
    // In the block itself only its line breaks stay, so the lines after it keep their numbers.
    const QStringView span = QStringView(text).mid(rw.tok(i).start, rw.tok(endSemi).end() - rw.tok(i).start);
    // A subprogram spread over five lines leaves four line breaks. Unlike elsewhere, the edits
    // inside the span are not cleared: renderHoisted needs them when it writes the body.
    rw.replace(i, endSemi, QString(span.count(u'\n'), u'\n'));
    i = k;
    return true;
}

// Stops in front of the first statement that begins with one of the stop words and leaves i on it,
// so the caller can tell which one it was. An empty list of statements is accepted.
bool Block::statements(int &i, std::initializer_list<const char *> stops)
{
    for (;;) {
        if (i >= rw.count())
            return fail(rw.count() - 1, QStringLiteral("END expected"));
        for (const char *s : stops) {
            if (rw.isKw(i, s))
                return true;
        }
        if (!statement(i))
            return false;
    }
}

bool Block::statement(int &i)
{
    // A label counts as a statement by itself and keeps its text, since PL/pgSQL writes labels the
    // same way. The block or loop it belongs to is read in the next round of statements.
    if (rw.isOp(i, "<<")) {
        if (!rw.isName(i + 1) || !rw.isOp(i + 2, ">>"))
            return fail(i, QStringLiteral("label"));
        i += 3;
        return true;
    }
    if (rw.is(i, "begin") || rw.is(i, "declare"))
        return block(i, false, false);
    if (rw.is(i, "if")) {
        int then = findWord(i + 1, rw.count(), "then");
        if (then < 0)
            return fail(i, QStringLiteral("THEN expected"));
        expr(i + 1, then);
        i = then + 1;
        // Each turn reads one branch. ELSIF goes round again; after ELSE only END is a stop word,
        // so a second ELSE or a later ELSIF is refused as an unknown statement.
        for (;;) {
            if (!statements(i, {"elsif", "else", "end"}))
                return false;
            if (rw.is(i, "elsif")) {
                then = findWord(i + 1, rw.count(), "then");
                if (then < 0)
                    return fail(i, QStringLiteral("THEN expected"));
                expr(i + 1, then);
                i = then + 1;
                continue;
            }
            if (rw.is(i, "else")) {
                ++i;
                if (!statements(i, {"end"}))
                    return false;
            }
            break;
        }
        if (!(rw.is(i, "end") && rw.is(i + 1, "if") && rw.isOp(i + 2, ";")))
            return fail(i, QStringLiteral("END IF expected"));
        i += 3;
        return true;
    }
    if (rw.is(i, "case")) {
        // The search starts behind CASE, so that findWord does not count it as an expression. In a
        // CASE without a selector, WHEN follows at once and the range given to expr is empty.
        int when = findWord(i + 1, rw.count(), "when");
        if (when < 0)
            return fail(i, QStringLiteral("WHEN expected"));
        expr(i + 1, when);
        i = when;
        while (rw.is(i, "when")) {
            const int then = findWord(i + 1, rw.count(), "then");
            if (then < 0)
                return fail(i, QStringLiteral("THEN expected"));
            expr(i + 1, then);
            i = then + 1;
            if (!statements(i, {"when", "else", "end"}))
                return false;
        }
        if (rw.is(i, "else")) {
            ++i;
            if (!statements(i, {"end"}))
                return false;
        }
        if (!(rw.is(i, "end") && rw.is(i + 1, "case") && rw.isOp(i + 2, ";")))
            return fail(i, QStringLiteral("END CASE expected"));
        i += 3;
        return true;
    }
    // The three kinds of loop differ only in their heads. Each branch leaves i on LOOP, from where
    // the body and END LOOP are read in common.
    if (rw.is(i, "while") || rw.is(i, "for") || rw.is(i, "loop")) {
        if (rw.is(i, "while")) {
            const int lp = findWord(i + 1, rw.count(), "loop");
            if (lp < 0)
                return fail(i, QStringLiteral("LOOP expected"));
            expr(i + 1, lp);
            i = lp;
        } else if (rw.is(i, "for")) {
            const int v = i + 1;
            const int lp = findWord(i + 1, rw.count(), "loop");
            if (!rw.isName(v) || !rw.is(v + 1, "in") || lp < 0)
                return fail(i, QStringLiteral("FOR loop"));
            const bool reverse = rw.is(v + 2, "reverse");
            const int s = reverse ? v + 3 : v + 2;
            // A ".." outside parentheses tells a numeric range from a cursor or query loop. For
            // "1..10", s is the 1 and dots the token after it.
            int dots = -1;
            for (int k = s, depth = 0; k < lp; ++k) {
                if (rw.isOp(k, "("))
                    ++depth;
                else if (rw.isOp(k, ")"))
                    --depth;
                else if (depth == 0 && rw.isOp(k, ".."))
                    dots = k;
            }
            if (dots >= 0) {
                expr(s, dots);
                expr(dots + 1, lp);
                if (reverse) { // Oracle counts down from the upper bound given second
                    // PL/pgSQL counts down from the first bound, so "REVERSE 1..10" becomes
                    // "REVERSE 10 .. 1". Both bounds are rendered before their edits are cleared,
                    // and REVERSE itself lies before s and stays.
                    const QString lo = rw.rendered(s, dots - 1), hi = rw.rendered(dots + 1, lp - 1);
                    rw.clearEdits(s, lp - 1);
                    rw.replace(s, lp - 1, hi + QStringLiteral(" .. ") + lo);
                }
            } else if (rw.isName(s) && cursors.contains(rw.nameOf(s))) {
                expr(s, lp); // bound cursor: PL/pgSQL declares the record
            } else {
                const QString r = rw.nameOf(v);
                // PL/pgSQL does not declare the variable of a query loop, as it does for numeric
                // and bound cursor loops. Two loops with the same variable in one routine share
                // one declaration.
                routines.back().need(r, pgIdent(r) + QStringLiteral(" record;"));
                sqlText(s, lp);
            }
            if (rw.nameOf(v) != rw.str(v))
                rw.replace(v, v, pgIdent(rw.nameOf(v)));
            // After the range or query and before the body: the loop variable exists only inside
            // the loop.
            routines.back().names.insert(rw.nameOf(v));
            i = lp;
        }
        ++i; // LOOP
        if (!statements(i, {"end"}))
            return false;
        if (!(rw.is(i, "end") && rw.is(i + 1, "loop")))
            return fail(i, QStringLiteral("END LOOP expected"));
        i += 2;
        if (rw.isName(i) && !rw.isOp(i, ";"))
            ++i;
        if (!rw.isOp(i, ";"))
            return fail(i, QStringLiteral("';' expected"));
        ++i;
        return true;
    }

    // From here on a statement ends at its semicolon. The branches edit the tokens in front of it
    // or add text behind it, and next is where parsing resumes.
    const int semi = semicolon(i);
    if (semi < 0)
        return fail(i, QStringLiteral("';' expected"));
    const int next = semi + 1;

    if (rw.is(i, "exit") || rw.is(i, "continue") || rw.is(i, "return") || rw.is(i, "null")) {
        expr(i + 1, semi);
    } else if (rw.is(i, "goto")) {
        return fail(i, QStringLiteral("GOTO"));
    } else if (rw.is(i, "pragma")) {
        return fail(i, QStringLiteral("PRAGMA"));
    } else if (rw.is(i, "open")) {
        const int c = i + 1;
        if (rw.is(c + 1, "for")) {
            // The cursor is a bind of the client or a variable; the bind has to be turned into a
            // reference to the procedure's parameter.
            if (rw.tok(c).kind == Tok::Bind)
                rw.replace(c, c, rw.bindRef(c));
            else
                expr(c, c + 1);
            const int q = c + 2;
            if (rw.is(q, "select") || rw.is(q, "with") || rw.isOp(q, "(")) {
                sqlText(q, semi);
            } else { // OPEN c FOR 'text' [USING ...]: the text is Oracle's, translated by the server
                // Only the text is wrapped in the translating call. USING stays outside, where it
                // is PL/pgSQL's own clause of OPEN ... FOR EXECUTE, and its arguments are
                // rewritten separately.
                const int u = findWord(q, semi, "using");
                const int end = u < 0 ? semi : u;
                expr(q, end);
                const QString e = rw.rendered(q, end - 1);
                rw.clearEdits(q, end - 1);
                rw.replace(q, end - 1, QStringLiteral("EXECUTE sys.ora_translate(") + e + u')');
                if (u >= 0)
                    expr(u + 1, semi);
            }
        } else {
            if (!rw.isName(c))
                return fail(c, QStringLiteral("cursor name expected"));
            expr(c, semi);
            const QString n = rw.nameOf(c);
            needCursor(n);
            // Each opening starts afresh, so a cursor opened a second time reports NULL for %FOUND
            // and 0 for %ROWCOUNT, not what the previous run left.
            rw.insertAfter(semi, u' ' + pgIdent(n + QStringLiteral("$open")) + QStringLiteral(" := true; ") + pgIdent(n + QStringLiteral("$found"))
                                     + QStringLiteral(" := NULL; ") + pgIdent(n + QStringLiteral("$rowcount")) + QStringLiteral(" := 0;"));
        }
    } else if (rw.is(i, "fetch")) {
        const int c = i + 1;
        if (rw.is(c + 1, "bulk"))
            return fail(c + 1, QStringLiteral("BULK COLLECT"));
        expr(c, semi);
        if (rw.isName(c)) {
            const QString n = rw.nameOf(c);
            needCursor(n);
            const QString f = pgIdent(n + QStringLiteral("$found")), rc = pgIdent(n + QStringLiteral("$rowcount"));
            // FOUND is copied at once because the next statement may change it. Over a result of
            // three rows the count goes 1, 2, 3, and the fourth FETCH sets found to false and
            // leaves it at 3.
            rw.insertAfter(semi, u' ' + f + QStringLiteral(" := FOUND; IF FOUND THEN ") + rc + QStringLiteral(" := ") + rc + QStringLiteral(" + 1; END IF;"));
        }
    } else if (rw.is(i, "close")) {
        expr(i + 1, semi);
        if (rw.isName(i + 1)) {
            const QString n = rw.nameOf(i + 1);
            needCursor(n);
            rw.insertAfter(semi, u' ' + pgIdent(n + QStringLiteral("$open")) + QStringLiteral(" := false;"));
        }
    } else if (rw.is(i, "select") || rw.is(i, "with")) {
        // In "BULK COLLECT INTO" the word before INTO is COLLECT, and the refusal points at BULK,
        // two tokens back. An INTO within parentheses is not looked at.
        const int into = findWord(i, semi, "into");
        if (into >= 0 && rw.is(into - 1, "collect"))
            return fail(into - 2, QStringLiteral("BULK COLLECT"));
        if (into >= 0) // Oracle raises NO_DATA_FOUND and TOO_MANY_ROWS here
            rw.insertAfter(into, QStringLiteral(" STRICT"));
        sqlText(i, semi);
        rowcountAfter(semi);
    } else if (rw.is(i, "insert") || rw.is(i, "update") || rw.is(i, "delete") || rw.is(i, "merge")) {
        // Oracle lets "DELETE emp" stand without FROM, PostgreSQL does not.
        if (rw.is(i, "delete") && !rw.is(i + 1, "from"))
            rw.insertAfter(i, QStringLiteral(" FROM"));
        const int ret = findWord(i, semi, "returning");
        if (ret >= 0 && findWord(ret, semi, "bulk") >= 0)
            return fail(ret, QStringLiteral("BULK COLLECT"));
        sqlText(i, semi);
        rowcountAfter(semi);
    } else if (rw.is(i, "lock")) {
        expr(i, semi);
    } else if (rw.is(i, "commit") || rw.is(i, "rollback")) {
        // A rollback to a savepoint is refused: PL/pgSQL has no savepoint statements.
        if (rw.is(i, "rollback") && findWord(i, semi, "to") >= 0)
            return fail(i, QStringLiteral("ROLLBACK TO SAVEPOINT"));
        // PostgreSQL can end a transaction in a procedure but not in a function. Because the depth
        // covers nesting, a procedure local to a function is refused as well.
        if (functionDepth > 0)
            return fail(i, QStringLiteral("COMMIT or ROLLBACK in a function"));
        commits = true;
        commitSis.push_back(i);
        // Everything up to the semicolon is replaced, so optional words such as WORK disappear.
        rw.replace(i, semi - 1, rw.is(i, "commit") ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK"));
    } else if (rw.is(i, "savepoint")) {
        return fail(i, QStringLiteral("SAVEPOINT"));
    } else if (rw.is(i, "set") && rw.is(i + 1, "transaction")) {
        // Rollback segments are catalog state here: there is nothing to choose.
        if (!(rw.is(i + 2, "use") && rw.is(i + 3, "rollback")))
            return fail(i, QStringLiteral("SET TRANSACTION"));
        rw.replace(i, semi - 1, QStringLiteral("NULL"));
    } else if (rw.is(i, "execute") && rw.is(i + 1, "immediate")) {
        if (!executeImmediate(i, semi))
            return false;
    } else if (rw.is(i, "raise")) {
        // A bare RAISE is kept, as it raises the current error again in both languages. OTHERS
        // maps to itself for handlers but is no condition to raise, so it is held back here and
        // ends in the refusal unless a user exception has that name.
        if (i + 1 < semi) {
            const QString e = rw.nameOf(i + 1);
            if (const char *pg = pgException(e); pg && e != u"others")
                rw.replace(i + 1, i + 1, QString::fromLatin1(pg));
            else if (userExceptions.contains(e))
                rw.replace(i, semi - 1, QStringLiteral("RAISE EXCEPTION USING ERRCODE = '") + userExceptions.value(e)
                                            + QStringLiteral("', MESSAGE = ")
                                            + (userExceptions.value(e).startsWith(u"ORU")
                                                   ? QStringLiteral("'ORA-06510: PL/SQL: unhandled user-defined exception'")
                                                   : QStringLiteral("'user-defined exception ") + e.toUpper() + QStringLiteral("'")));
            else
                return fail(i + 1, QStringLiteral("exception ") + e.toUpper());
        }
    } else if (rw.isName(i) || rw.tok(i).kind == Tok::Bind) {
        // An assignment or a call.
        int assign = -1;
        // Looks for the assignment sign outside parentheses, so "v(i) := f(x)" is an assignment.
        // For assignments both sides go through expr in one piece, which also turns the subscript
        // on the left into an array element.
        for (int k = i, depth = 0; k < semi; ++k) {
            if (rw.isOp(k, "("))
                ++depth;
            else if (rw.isOp(k, ")"))
                --depth;
            else if (depth == 0 && rw.isOp(k, ":=")) {
                assign = k;
                break;
            }
        }
        if (assign >= 0) {
            expr(i, semi);
        } else if (rw.is(i, "raise_application_error")) {
            if (!raiseApplicationError(i, semi))
                return false;
        } else if (!callStatement(i, semi)) {
            return false;
        }
    } else {
        return fail(i, QStringLiteral("statement"));
    }
    i = next;
    return true;
}

// PL/pgSQL has no bare call: a procedure needs CALL, and a function PERFORM, which throws its
// result away. When nothing tells the kind, PERFORM is used.
bool Block::callStatement(int i, int semi)
{
    if (rw.is(i, "dbms_pipe") && rw.isOp(i + 1, ".") && rw.is(i + 2, "unpack_message"))
        return unpackMessage(i, semi);
    int last = i;
    QString target;
    bool procedure = false;
    const QString first = rw.nameOf(i);
    auto sub = subs.constFind(first);
    // A name of the block comes before any stored routine, unless a dot follows: then it is a
    // schema or package and not the subprogram.
    if (sub != subs.constEnd() && !rw.isOp(i + 1, ".")) {
        target = sub->pgName;
        procedure = !sub->function;
    } else {
        const Rewriter::CallTarget t = rw.callTarget(i, &last);
        target = t.text;
        if (t.schema == u"dbms_sql" && t.name == u"parse")
            target = QStringLiteral("sys.ora_dbms_sql_parse"); // parses Oracle text, runs DDL at once
        else if (ctx.routineKind) {
            // The lookup answers 0 for a routine that does not exist and 'p' for a procedure;
            // another answer is treated as a function. Without a lookup, existence is not checked
            // here.
            const char kind = ctx.routineKind(t.schema, t.name);
            if (kind == 0) {
                // Oracle compiles the whole block first: a call of nothing refuses the block
                // before any statement runs, not at the call (where WHEN OTHERS would catch it).
                if (failSi < 0) {
                    QString written;
                    // Puts the name back together in upper case for the message, as in SCOTT.P for
                    // the three tokens scott, dot and p.
                    for (int k = i; k <= last; ++k)
                        written += rw.isOp(k, ".") ? QStringLiteral(".") : rw.nameOf(k).toUpper();
                    failPls = t.packaged || (last == i + 2 && rw.isSuppliedPackage(i)) ? QStringLiteral("PLS-00302: component '%1' must be declared").arg(t.name.toUpper())
                                         : QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(written);
                }
                return fail(i, QStringLiteral("call"));
            }
            procedure = kind == 'p';
        }
    }
    if (rw.isOp(last + 1, "(")) {
        // The closing parenthesis must be the last token before the semicolon. In "f(1) + 2;" it
        // is not, and the text is refused as no call.
        const int close = rw.closeParen(last + 1);
        if (close != semi - 1)
            return fail(last + 1, QStringLiteral("call"));
        // Starts at the parenthesis, so the name itself does not pass through hook, which has a
        // replacement of its own for local subprograms. The arguments' edits must exist before
        // lineIntoVariable renders them.
        expr(last + 1, semi);
        if (lineIntoVariable(i, last, close, target))
            return true;
    } else if (last + 1 == semi) {
        // A call without arguments may omit the parentheses in Oracle; PostgreSQL requires them.
        target += QStringLiteral("()");
    } else {
        return fail(last + 1, QStringLiteral("statement"));
    }
    rw.clearEdits(i, last);
    rw.replace(i, last, (procedure ? QStringLiteral("CALL ") : QStringLiteral("PERFORM ")) + target);
    return true;
}

// UTL_FILE.GET_LINE(file, buffer [, len]) and GET_NEXTLINE: orafce's give the line as their
// OUT value, so the statement is "buffer := UTL_FILE.GET_LINE(file [, len])". The arguments
// (tokens after last up to close) are rewritten already.
bool Block::lineIntoVariable(int i, int last, int close, const QString &target)
{
    // False here means "not one of these calls", not a refusal: nothing has been edited and
    // callStatement goes on with the ordinary form.
    if (!(last == i + 2 && rw.is(i, "utl_file") && (rw.is(last, "get_line") || rw.is(last, "get_nextline"))))
        return false;
    std::vector<std::pair<int, int>> args; // first and last token of each argument
    int from = last + 2;
    // Runs up to and including close, where the last argument ends. "(f, buf, 100)" gives three
    // entries, and the statement becomes "buf := <target>(f, 100)". An empty argument gives up.
    for (int k = from, depth = 0; k <= close; ++k) {
        if (rw.isOp(k, "("))
            ++depth;
        else if (rw.isOp(k, ")") && k < close)
            --depth;
        else if (k == close || (depth == 0 && rw.isOp(k, ","))) {
            if (k == from)
                return false;
            args.emplace_back(from, k - 1);
            from = k + 1;
        }
    }
    if (args.size() != 2 && args.size() != 3)
        return false;
    QString call = rw.rendered(args[1].first, args[1].second) + QStringLiteral(" := ") + target + u'('
                   + rw.rendered(args[0].first, args[0].second);
    if (args.size() == 3)
        call += QStringLiteral(", ") + rw.rendered(args[2].first, args[2].second);
    call += u')';
    rw.clearEdits(i, close);
    rw.replace(i, close, call);
    return true;
}

// What UNPACK_MESSAGE reads into a variable or parameter of the type declared at typeSi: the
// orafce function of that type (DATE is a timestamp here, and is packed as one), or, where the
// type is not known here (%TYPE, a local type, a bind), sys.ora_unpack_message, which reads
// the next item whatever its type as text for the assignment to convert.
void Block::noteItemType(const QString &name, int typeSi)
{
    static const char *const numbers[] = {"number", "numeric", "integer", "int", "smallint", "binary_integer",
                                          "pls_integer", "natural", "positive", "float", "decimal", "dec",
                                          "real", "double", "simple_integer", "binary_float", "binary_double"};
    static const char *const texts[] = {"varchar2", "varchar", "char", "nchar", "nvarchar2", "string", "clob",
                                        "nclob", "long", "character"};
    QString fn;
    // Only a bare type name is matched. For "emp.sal%TYPE" or a type of the block, fn stays empty
    // and the general function is stored.
    if (rw.isName(typeSi) && !rw.isOp(typeSi + 1, ".") && !rw.isOp(typeSi + 1, "%")) {
        for (const char *n : numbers) {
            if (rw.isKw(typeSi, n))
                fn = QStringLiteral("dbms_pipe.unpack_message_number()");
        }
        for (const char *n : texts) {
            if (rw.isKw(typeSi, n))
                fn = QStringLiteral("dbms_pipe.unpack_message_text()");
        }
        if (rw.is(typeSi, "date") || rw.is(typeSi, "timestamp"))
            fn = QStringLiteral("dbms_pipe.unpack_message_timestamp()");
        else if (rw.is(typeSi, "raw"))
            fn = QStringLiteral("dbms_pipe.unpack_message_bytea()");
    }
    // A later declaration of the same name replaces the entry, so the most recent one read
    // decides.
    pipeItemTypes.insert(name, fn.isEmpty() ? QStringLiteral("sys.ora_unpack_message()") : fn);
}

// DBMS_PIPE.UNPACK_MESSAGE(item): Oracle's procedure fills its OUT argument, overloaded on the
// item's type; orafce has a function per type, so the statement is
// "item := DBMS_PIPE.UNPACK_MESSAGE_<type>()" after the variable's declared type.
bool Block::unpackMessage(int i, int semi)
{
    // i is DBMS_PIPE, so the parenthesis is the fourth token. It must close right before the
    // semicolon and hold at least one token.
    const int open = i + 3;
    if (!rw.isOp(open, "(") || rw.closeParen(open) != semi - 1 || open + 1 >= semi - 1)
        return fail(i, QStringLiteral("DBMS_PIPE.UNPACK_MESSAGE"));
    const int from = open + 1, to = semi - 2; // the item
    QString fn = QStringLiteral("sys.ora_unpack_message()");
    // Only a single name can have a noted type. An element such as t(i), or a record field, takes
    // the general function. For n declared as NUMBER, the statement becomes "n :=
    // dbms_pipe.unpack_message_number()".
    if (from == to && rw.isName(from))
        fn = pipeItemTypes.value(rw.nameOf(from), fn);
    expr(from, to + 1);
    const QString call = rw.rendered(from, to) + QStringLiteral(" := ") + fn;
    rw.clearEdits(i, semi - 1);
    rw.replace(i, semi - 1, call);
    return true;
}

// RAISE_APPLICATION_ERROR(code, message [, keep])
bool Block::raiseApplicationError(int i, int semi)
{
    const int open = i + 1;
    if (!rw.isOp(open, "(") || rw.closeParen(open) != semi - 1)
        return fail(i, QStringLiteral("RAISE_APPLICATION_ERROR"));
    const int close = semi - 1;
    std::vector<int> commas;
    // Collects the commas that separate arguments, not those of calls inside them. One is needed;
    // a second ends the message, and what follows it is left out.
    for (int k = open + 1, depth = 0; k < close; ++k) {
        if (rw.isOp(k, "("))
            ++depth;
        else if (rw.isOp(k, ")"))
            --depth;
        else if (depth == 0 && rw.isOp(k, ","))
            commas.push_back(k);
    }
    if (commas.empty())
        return fail(i, QStringLiteral("RAISE_APPLICATION_ERROR"));
    const int msgEnd = commas.size() > 1 ? commas[1] : close;
    expr(open + 1, commas[0]);
    expr(commas[0] + 1, msgEnd);
    QString code;
    // A literal code is minus, number, comma, so -20001 is written straight into the text as
    // 'ORA-20001: '. Any other expression is worked out when the statement runs, with the sign
    // removed and zeros padded to five digits. The number travels in the message because the state
    // is P0001 throughout.
    if (rw.isOp(open + 1, "-") && rw.tok(open + 2).kind == Tok::Number && commas[0] == open + 3)
        code = QStringLiteral("'ORA-") + rw.str(open + 2).toString().rightJustified(5, u'0') + QStringLiteral(": '");
    else
        code = QStringLiteral("'ORA-' || lpad(abs(") + rw.rendered(open + 1, commas[0] - 1) + QStringLiteral(")::text, 5, '0') || ': '");
    const QString msg = rw.rendered(commas[0] + 1, msgEnd - 1);
    rw.clearEdits(i, close);
    // The message stands in parentheses so that an expression with operators stays one operand of
    // the concatenation.
    rw.replace(i, close, QStringLiteral("RAISE EXCEPTION USING ERRCODE = 'P0001', MESSAGE = ") + code + QStringLiteral(" || (") + msg + u')');
    return true;
}

// EXECUTE IMMEDIATE text [INTO vars] [USING [IN] args]: the text is Oracle's, translated by
// the server (DDL goes through its emulation there).
bool Block::executeImmediate(int i, int semi)
{
    const int into = findWord(i + 2, semi, "into");
    const int using_ = findWord(i + 2, semi, "using");
    if (findWord(i + 2, semi, "returning") >= 0 || findWord(i + 2, semi, "bulk") >= 0)
        return fail(i, QStringLiteral("EXECUTE IMMEDIATE ... RETURNING"));
    // The text ends at INTO, else at USING, else at the semicolon. INTO is tested first because it
    // precedes USING here.
    int exprEnd = semi;
    if (into >= 0)
        exprEnd = into;
    else if (using_ >= 0)
        exprEnd = using_;
    if (exprEnd <= i + 2)
        return fail(i, QStringLiteral("EXECUTE IMMEDIATE"));
    // A text known only when it runs goes through the server's sys.ora_dynamic_sql, which
    // tells the client when it is DDL (to be committed).
    QString translateFn = QStringLiteral("sys.ora_dynamic_sql(");
    if (rw.tok(i + 2).kind == Tok::String) {
        // Matched against the token with its opening quote. ALTER SESSION and ALTER SYSTEM are
        // excepted, while 'alter table ...' counts as DDL.
        static const QRegularExpression ddl(QStringLiteral("^'\\s*(create|drop|grant|revoke|truncate|rename|comment|"
                                                           "analyze|audit|noaudit|alter\\s+(?!session\\b|system\\b))\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
        // A literal that only starts the text, as in 'create table ' || t, still shows that it is
        // DDL. The plain translating function is chosen only when the literal is the whole text.
        runsDdl = runsDdl || ddl.match(rw.str(i + 2)).hasMatch();
        if (exprEnd == i + 3)
            translateFn = QStringLiteral("sys.ora_translate(");
    }
    expr(i + 2, exprEnd);
    QString out = QStringLiteral("EXECUTE ") + translateFn + rw.rendered(i + 2, exprEnd - 1) + u')';
    if (into >= 0) {
        // The variables end at USING when it follows, else at the semicolon. STRICT makes the
        // statement fail on no row and on more than one, as Oracle does.
        const int end = using_ > into ? using_ : semi;
        expr(into + 1, end);
        out += QStringLiteral(" INTO STRICT ") + rw.rendered(into + 1, end - 1);
    }
    if (using_ >= 0) {
        QStringList args;
        int a = using_ + 1;
        while (a < semi) {
            int b = a;
            for (int depth = 0; b < semi && !(depth == 0 && rw.isOp(b, ",")); ++b) {
                if (rw.isOp(b, "("))
                    ++depth;
                else if (rw.isOp(b, ")"))
                    --depth;
            }
            int s = a;
            // IN is the default and has no counterpart, so it is skipped. OUT and IN OUT would
            // have to write back into the variable, which USING cannot do, and are refused.
            if (rw.is(s, "in") && !rw.is(s + 1, "out"))
                ++s;
            else if (rw.is(s, "out") || rw.is(s, "in"))
                return fail(s, QStringLiteral("OUT bind of EXECUTE IMMEDIATE"));
            expr(s, b);
            args << rw.rendered(s, b - 1);
            a = b + 1;
        }
        out += QStringLiteral(" USING ") + args.join(QStringLiteral(", "));
    }
    // All parts have been rendered by now. The clause order changes from the pieces read above to
    // one EXECUTE, so the whole statement is replaced.
    rw.clearEdits(i, semi - 1);
    rw.replace(i, semi - 1, out);
    rowcountAfter(semi);
    return true;
}

QString dollarQuote(const QString &text)
{
    // A text that contains $ora$ gets $ora1$, and if that occurs as well $ora2$, and so on.
    // Testing the whole text once gives a quote that serves every routine cut from it.
    QString q = QStringLiteral("$ora$");
    for (int n = 1; text.contains(q); ++n)
        q = QStringLiteral("$ora%1$").arg(n);
    return q;
}

const QString kBodyHeader = QStringLiteral("#variable_conflict use_column ");

bool Block::refuse(Translation &r)
{
    r.ok = false;
    r.oraCode = 6550;
    // An unterminated quote or comment takes precedence over a failure noted by the parser, since
    // what the parser saw was cut short. Without tokens the offset is 0.
    r.errorOffset = rw.bad() ? rw.badOffset() : rw.count() ? rw.tok(std::max(failSi, 0)).start : 0;
    int line = 0, col = 0;
    lineAndColumn(text, r.errorOffset, &line, &col);
    if (failOraCode != 0 && !rw.bad()) {
        r.oraCode = failOraCode;
        // The code is padded to five digits: 911 gives "ORA-00911: invalid character".
        r.oraMessage = QStringLiteral("ORA-%1: %2").arg(failOraCode, 5, 10, QLatin1Char('0')).arg(failWhat);
    } else if (!failPls.isEmpty() && !rw.bad()) {
        r.oraMessage = QStringLiteral("ORA-06550: line %1, column %2:\n%3\nORA-06550: line %1, column %2:\nPL/SQL: Statement ignored")
                           .arg(line)
                           .arg(col)
                           .arg(failPls);
    } else {
        r.oraMessage = QStringLiteral("ORA-06550: line %1, column %2:\nPLS-00999: implementation restriction (may be temporary) %3")
                           .arg(line)
                           .arg(col)
                           .arg(failWhat);
    }
    // package has begun to fill sql before it parses, so a refusal has to empty it: no half of a
    // unit may be run.
    r.sql.clear();
    r.setup.clear();
    return false;
}

// The local subprograms, each a routine of its own whose body keeps the original's lines.
void Block::renderHoisted(QString &out, QList<Translation::Segment> &segs, const QString &dq)
{
    for (const Hoisted &h : hoisted) {
        out += h.header + QStringLiteral(" LANGUAGE plpgsql AS ") + dq + kBodyHeader;
        int line = 0;
        lineAndColumn(text, h.from, &line, nullptr);
        out += QString(line - 1, u'\n');
        rw.render(h.from, h.to, out, &segs);
        out += dq + QStringLiteral(";\n");
    }
}

void Block::translate(Translation &r)
{
    r.kind = StatementKind::Block;
    {
        // The routine's name comes from what its definition depends on: the text, the types of the
        // binds and the current schema. The same block thus gets the same name again and replaces
        // itself.
        QCryptographicHash h(QCryptographicHash::Sha1);
        h.addData(QByteArrayView(reinterpret_cast<const char *>(text.constData()), text.size() * 2));
        QStringList types;
        for (auto it = ctx.bindTypes.cbegin(); it != ctx.bindTypes.cend(); ++it)
            types << it.key() + u'=' + it.value();
        // Sorted so that the name does not depend on the order in which the map is walked.
        types.sort();
        h.addData(types.join(u',').toUtf8());
        h.addData(ctx.currentSchema.toUtf8());
        base = QStringLiteral("ora_blk_") + QString::fromLatin1(h.result().toHex().left(16));
    }
    rw.rewriteComments(0, int(text.size()));
    // SQL%ROWCOUNT and friends need the count after every statement: only when asked for.
    for (int k = 0; k + 2 < rw.count(); ++k) {
        // Done before parsing, because a statement needs its count even when the attribute asking
        // for it stands further down.
        if (rw.is(k, "sql") && rw.isOp(k + 1, "%")) {
            usesSqlAttr = true;
            break;
        }
    }
    routines.push_back(Routine{});
    if (usesSqlAttr)
        routines.back().need(QStringLiteral("sql$rowcount"), QStringLiteral("sql$rowcount integer := 0;"));
    int i = 0;
    bool ok = !rw.bad() && block(i, true, false);
    if (ok) {
        // Only a closing "/" may follow.
        if (i < rw.count() && !(rw.isOp(i, "/") && i + 1 == rw.count()))
            ok = fail(i, QStringLiteral("text after the block"));
    } else if (failSi < 0) {
        fail(rw.bad() ? rw.count() - 1 : i, QStringLiteral("unterminated text"));
    }
    // Both tests are needed: hook can note a failure while the parser itself runs through to the
    // end.
    if (!ok || failSi >= 0) {
        refuse(r);
        return;
    }
    // The order matters: this adds the last edits, sortEdits then puts them in order, and only
    // after that is the text rendered.
    finishRoutine(routines.back());
    const int blockEnd = rw.tok(i - 1).end();
    rw.sortEdits();

    const QString dq = dollarQuote(text);
    QStringList params, args;
    for (int k = 0; k < rw.binds.size(); ++k) {
        const QString type = ctx.bindTypes.value(rw.binds[k], QStringLiteral("text"));
        // Binds become INOUT parameters b$1, b$2 and so on, so that values assigned in the block
        // come back from the CALL. One without a known type is passed as text.
        params << QStringLiteral("INOUT b$%1 ").arg(k + 1) + type;
        args << QStringLiteral("$%1").arg(k + 1);
    }
    r.routine = base;
    // The composite types come first, as the routines after them use them.
    r.setup = typeDdl + QStringLiteral("CREATE OR REPLACE PROCEDURE pg_temp.") + base + u'(' + params.join(QStringLiteral(", "))
              + QStringLiteral(") LANGUAGE plpgsql AS ") + dq + kBodyHeader;
    // Starts at offset 0, so no padding is needed to keep the line numbers, and ends with the
    // block, which leaves out a closing "/".
    rw.render(0, blockEnd, r.setup, &r.setupSegments);
    r.setup += dq + QStringLiteral(";\n");
    // Created after the procedure that calls them, which works because PL/pgSQL resolves calls
    // only when they run.
    renderHoisted(r.setup, r.setupSegments, dq);
    r.sql = QStringLiteral("CALL pg_temp.") + base + u'(' + args.join(QStringLiteral(", ")) + u')';
    r.binds = rw.binds;
    // DDL inside commits the work before it and itself: the CALL runs on its own, committed
    // when it ends, as a block that commits does.
    r.commits = commits || runsDdl;
}

// CREATE [OR REPLACE] PROCEDURE|FUNCTION [owner.]name ...: the unit and its local subprograms
// as routines of the owner's schema.
void Block::translateUnit(Translation &r)
{
    r.kind = StatementKind::EmulatedDdl;
    int i = 0;
    // fail returns false, so refuse is run in each of these returns; the cast discards the result.
    if (!rw.is(i, "create"))
        return void(fail(i, QStringLiteral("CREATE expected")) || refuse(r));
    ++i;
    if (rw.is(i, "or") && rw.is(i + 1, "replace"))
        i += 2;
    if (rw.is(i, "editionable") || rw.is(i, "noneditionable"))
        ++i;
    if (rw.is(i, "package")) {
        if (!package(i, r))
            refuse(r);
        return;
    }
    if (rw.is(i, "trigger")) {
        if (!trigger(i, r))
            refuse(r);
        return;
    }
    if (!(rw.is(i, "procedure") || rw.is(i, "function")) || !rw.isName(i + 1))
        return void(fail(i, QStringLiteral("PROCEDURE, FUNCTION or PACKAGE expected")) || refuse(r));
    // Without an owner the name follows the keyword and the current schema owns the unit; with
    // one, both are taken from the text.
    int nameSi = i + 1;
    unitOwner = ctx.currentSchema.toLower();
    if (rw.isOp(i + 2, ".") && rw.isName(i + 3)) {
        unitOwner = rw.nameOf(i + 1);
        nameSi = i + 3;
    }
    unitBase = rw.nameOf(nameSi);
    base = unitBase;
    if (unitOwner.isEmpty())
        return void(fail(nameSi, QStringLiteral("owner unknown")) || refuse(r));
    rw.rewriteComments(0, int(text.size()));
    for (int k = 0; k + 2 < rw.count(); ++k) {
        if (rw.is(k, "sql") && rw.isOp(k + 1, "%")) {
            usesSqlAttr = true;
            break;
        }
    }
    // It also keeps the stack from being empty, which hook would take for a trigger header. It
    // holds no names, so the unit's own body cannot be refused for using a variable of it.
    routines.push_back(Routine{}); // what the parameters' defaults may ask for
    bool ok = !rw.bad() && subprogram(i, nameSi);
    if (ok && i < rw.count() && !(rw.isOp(i, "/") && i + 1 == rw.count()))
        ok = fail(i, QStringLiteral("text after the unit"));
    if (!ok && failSi < 0)
        fail(rw.bad() ? rw.count() - 1 : i, QStringLiteral("unterminated text"));
    if (!ok || failSi >= 0) {
        refuse(r);
        return;
    }
    rw.sortEdits();
    const QString dq = dollarQuote(text);
    r.sql = typeDdl;
    // The unit was hoisted like its local subprograms, so this writes all of them and there is no
    // further body to add.
    renderHoisted(r.sql, r.segments, dq);
    r.routine = pgIdent(unitOwner) + u'.' + pgIdent(unitBase);
    r.commits = commits;
}

// PACKAGE [BODY] [owner.]name IS ... END [name]; the package is the schema owner$name, its
// subprograms the routines there. Package state (variables, cursors, an initialisation
// part) has no counterpart and is refused.
bool Block::package(int i, Translation &r)
{
    const bool body = rw.is(i + 1, "body");
    int nameSi = body ? i + 2 : i + 1;
    if (!rw.isName(nameSi))
        return fail(nameSi, QStringLiteral("package name expected"));
    unitOwner = ctx.currentSchema.toLower();
    if (rw.isOp(nameSi + 1, ".") && rw.isName(nameSi + 2)) {
        unitOwner = rw.nameOf(nameSi);
        nameSi += 2;
    }
    unitBase = rw.nameOf(nameSi);
    if (unitOwner.isEmpty())
        return fail(nameSi, QStringLiteral("owner unknown"));
    // Package pkg of scott becomes schema scott$pkg. Setting it makes subprogram put each routine
    // there.
    unitSchema = unitOwner + u'$' + unitBase;
    base = unitSchema;
    int k = nameSi + 1;
    if (!(rw.is(k, "is") || rw.is(k, "as")))
        return fail(k, QStringLiteral("IS expected"));
    ++k;
    rw.rewriteComments(0, int(text.size()));
    for (int t = 0; t + 2 < rw.count(); ++t) {
        if (rw.is(t, "sql") && rw.isOp(t + 1, "%")) {
            usesSqlAttr = true;
            break;
        }
    }
    r.kind = StatementKind::EmulatedDdl;
    r.routine = pgIdent(unitSchema);
    // Both the specification and the body ask for the schema, so either may come first.
    r.sql = QStringLiteral("CREATE SCHEMA IF NOT EXISTS ") + pgIdent(unitSchema) + QStringLiteral(" AUTHORIZATION ")
            + pgIdent(unitOwner) + QStringLiteral(";\n");
    if (!body) {
        // The package specification: declarations of subprograms only.
        while (!rw.is(k, "end")) {
            if (k >= rw.count())
                return fail(rw.count() - 1, QStringLiteral("END expected"));
            if (!(rw.is(k, "procedure") || rw.is(k, "function")))
                return fail(k, QStringLiteral("package variables, types and cursors"));
            // A declaration is only checked for its semicolon and skipped; the routines are
            // created by the body.
            const int semi = semicolon(k);
            if (semi < 0)
                return fail(k, QStringLiteral("';' expected"));
            k = semi + 1;
        }
    } else {
        // Every subprogram of the body is known from the start: they call each other in any order.
        for (int t = k, depth = 0; t < rw.count(); ++t) {
            // Finds the subprogram headings outside BEGIN ... END. IF and LOOP do not open a
            // level, so their END must not close one. CASE does, and in "END CASE" the END closes
            // it while the CASE after it is not counted again.
            if (rw.is(t, "begin") || (rw.is(t, "case") && !rw.is(t - 1, "end")))
                ++depth;
            else if (rw.is(t, "end") && !rw.is(t + 1, "if") && !rw.is(t + 1, "loop"))
                --depth;
            else if (depth == 0 && (rw.is(t, "procedure") || rw.is(t, "function")) && rw.isName(t + 1)) {
                Sub sub;
                sub.pgName = pgIdent(unitSchema) + u'.' + pgIdent(rw.nameOf(t + 1));
                sub.function = rw.is(t, "function");
                subs.insert(rw.nameOf(t + 1), sub);
            }
        }
        routines.push_back(Routine{});
        while (!rw.is(k, "end")) {
            if (k >= rw.count())
                return fail(rw.count() - 1, QStringLiteral("END expected"));
            // What has no routine to live in is refused at its first token, before any subprogram
            // after it is read.
            if (rw.is(k, "begin"))
                return fail(k, QStringLiteral("package initialisation"));
            if (!(rw.is(k, "procedure") || rw.is(k, "function")))
                return fail(k, QStringLiteral("package variables, types and cursors"));
            if (!subprogram(k))
                return false;
        }
    }
    ++k;
    if (rw.isName(k) && !rw.isOp(k, ";"))
        ++k;
    if (!rw.isOp(k, ";"))
        return fail(k, QStringLiteral("';' expected"));
    ++k;
    if (k < rw.count() && !(rw.isOp(k, "/") && k + 1 == rw.count()))
        return fail(k, QStringLiteral("text after the package"));
    // If a failure was noted before, fail keeps it, so this message appears only for text that
    // could not be read to its end.
    if (rw.bad() || failSi >= 0)
        return fail(rw.count() - 1, QStringLiteral("unterminated text"));
    rw.sortEdits();
    r.sql += typeDdl;
    renderHoisted(r.sql, r.segments, dollarQuote(text));
    return true;
}

// CREATE [OR REPLACE] TRIGGER [owner.]name BEFORE|AFTER|INSTEAD OF events ON table
// [REFERENCING ...] [FOR EACH ROW] [WHEN (cond)] block: a trigger function of the owner's
// schema and the trigger calling it.
bool Block::trigger(int i, Translation &r)
{
    int nameSi = i + 1;
    if (!rw.isName(nameSi))
        return fail(nameSi, QStringLiteral("trigger name expected"));
    unitOwner = ctx.currentSchema.toLower();
    if (rw.isOp(nameSi + 1, ".") && rw.isName(nameSi + 2)) {
        unitOwner = rw.nameOf(nameSi);
        nameSi += 2;
    }
    unitBase = rw.nameOf(nameSi);
    if (unitOwner.isEmpty())
        return fail(nameSi, QStringLiteral("owner unknown"));
    base = unitBase;
    const int timing = nameSi + 1;
    if (!(rw.is(timing, "before") || rw.is(timing, "after") || rw.is(timing, "instead")))
        return fail(timing, QStringLiteral("BEFORE, AFTER or INSTEAD OF expected"));
    // The header runs to the block.
    int body = timing;
    int on = -1, referencing = -1, referencingEnd = -1, when = -1;
    bool row = false;
    // Looks for the header's clauses up to DECLARE or BEGIN. The first ON gives the table; a later
    // one is not considered.
    for (; body < rw.count() && !rw.is(body, "declare") && !rw.is(body, "begin"); ++body) {
        if (rw.is(body, "on") && on < 0)
            on = body;
        else if (rw.is(body, "referencing")) {
            referencing = body;
            int k = body + 1;
            while (rw.is(k, "new") || rw.is(k, "old") || rw.is(k, "parent")) {
                const bool isNew = rw.is(k, "new"), isOld = rw.is(k, "old");
                int a = k + 1;
                if (rw.is(a, "as"))
                    ++a;
                if (!rw.isName(a))
                    return fail(a, QStringLiteral("REFERENCING"));
                if (isNew)
                    newAlias = rw.nameOf(a);
                else if (isOld)
                    oldAlias = rw.nameOf(a);
                k = a + 1;
            }
            referencingEnd = k - 1;
            // Set to the last token of the clause, since the loop adds one. The WHEN branch
            // likewise jumps to its closing parenthesis, so words in the condition are not taken
            // for clauses.
            body = referencingEnd;
        } else if (rw.is(body, "for") && rw.is(body + 1, "each") && rw.is(body + 2, "row")) {
            row = true;
        } else if (rw.is(body, "when") && rw.isOp(body + 1, "(")) {
            when = body;
            body = rw.closeParen(body + 1);
        }
    }
    if (on < 0 || body >= rw.count())
        return fail(std::min(body, rw.count() - 1), QStringLiteral("trigger"));
    rw.rewriteComments(0, int(text.size()));
    for (int t = 0; t + 2 < rw.count(); ++t) {
        if (rw.is(t, "sql") && rw.isOp(t + 1, "%")) {
            usesSqlAttr = true;
            break;
        }
    }
    inTrigger = true;
    // The bind token ":new" without its colon is compared with the alias, so after REFERENCING NEW
    // AS n, ":n" is the new row. An empty result marks a bind that is neither row.
    rw.bindHook = [this](int si) -> QString {
        const QString b = rw.str(si).mid(1).toString().toLower();
        if (b == newAlias)
            return QStringLiteral("NEW");
        if (b == oldAlias)
            return QStringLiteral("OLD");
        return QString();
    };
    // The header: names folded, REFERENCING left out (PostgreSQL's is for transition tables),
    // the WHEN condition's aliases made NEW and OLD.
    if (referencing >= 0)
        rw.drop(referencing, referencingEnd);
    expr(on + 1, referencing >= 0 ? referencing : body);
    if (when >= 0) {
        // In the WHEN condition Oracle writes the aliases without a colon. Only a name before a
        // dot and not after one is an alias, so a column called new is left alone.
        for (int k = when + 2; k < body; ++k) {
            if (rw.isName(k) && rw.isOp(k + 1, ".") && !rw.isOp(k - 1, ".")) {
                const QString a = rw.nameOf(k);
                if (a == newAlias)
                    rw.replace(k, k, QStringLiteral("NEW"));
                else if (a == oldAlias)
                    rw.replace(k, k, QStringLiteral("OLD"));
            }
        }
    }
    QString table;
    {
        int k = on + 1;
        table = pgIdent(rw.nameOf(k));
        if (rw.isOp(k + 1, ".") && rw.isName(k + 2)) {
            table += u'.' + pgIdent(rw.nameOf(k + 2));
        } else { // the trigger owner's table
            // Written out so that the trigger lands on the owner's table whatever the search path
            // of the session is. table is kept for the DROP TRIGGER below.
            rw.insertBefore(k, pgIdent(unitOwner) + u'.');
            table = pgIdent(unitOwner) + u'.' + table;
        }
    }
    // Rendered now, before the edits of the block are made, because the header goes into CREATE
    // TRIGGER and not into the function.
    const QString header = rw.rendered(timing, body - 1);

    routines.push_back(Routine{});
    int k = body;
    const int blockStart = body;
    // The original block becomes an inner one, with the function's own RETURN after it.
    rw.insertBefore(blockStart, QStringLiteral("BEGIN "));
    if (!block(k, true, false))
        return false;
    finishRoutine(routines.back());
    if (k < rw.count() && !(rw.isOp(k, "/") && k + 1 == rw.count()))
        return fail(k, QStringLiteral("text after the trigger"));
    if (rw.bad() || failSi >= 0)
        return fail(std::max(failSi, 0), failWhat.isEmpty() ? QStringLiteral("unterminated text") : failWhat);
    // What the trigger function gives back: the row (changed by the body) for a row trigger
    // before or instead of the event, nothing otherwise.
    const bool returnsRow = row && !rw.is(timing, "after");
    // NEW is not set on DELETE, and returning NULL from a row trigger before the event would
    // cancel it, hence OLD there. For AFTER and statement triggers PostgreSQL ignores the result.
    // The text is added to the last line of the block.
    rw.insertAfter(k - 1, returnsRow ? QStringLiteral(" IF TG_OP = 'DELETE' THEN RETURN OLD; END IF; RETURN NEW; END;")
                                     : QStringLiteral(" RETURN NULL; END;"));
    rw.sortEdits();
    const QString function = pgIdent(unitOwner) + u'.' + pgIdent(QStringLiteral("trg$") + unitBase);
    const QString dq = dollarQuote(text);
    r.kind = StatementKind::EmulatedDdl;
    r.sql = typeDdl + QStringLiteral("CREATE OR REPLACE FUNCTION ") + function + QStringLiteral("() RETURNS trigger LANGUAGE plpgsql AS ")
            + dq + kBodyHeader;
    int line = 0;
    lineAndColumn(text, rw.tok(blockStart).start, &line, nullptr);
    // As in renderHoisted, the breaks stand for the header's lines, so errors in the body carry
    // the original line numbers.
    r.sql += QString(line - 1, u'\n');
    rw.render(rw.tok(blockStart).start, rw.tok(k - 1).end(), r.sql, &r.segments);
    r.sql += dq + QStringLiteral(";\n");
    renderHoisted(r.sql, r.segments, dq);
    // The trigger is dropped first because CREATE OR REPLACE has to work on an existing one, and
    // created last because its function must exist by then.
    r.sql += QStringLiteral("DROP TRIGGER IF EXISTS ") + pgIdent(unitBase) + QStringLiteral(" ON ") + table + QStringLiteral(";\n")
             + QStringLiteral("CREATE TRIGGER ") + pgIdent(unitBase) + u' ' + header + QStringLiteral(" EXECUTE FUNCTION ") + function
             + QStringLiteral("();\n");
    r.routine = function;
    return true;
}

} // namespace

void translateBlock(Rewriter &rw, const QString &text, const TranslationContext &ctx, Translation &r)
{
    Block b(rw, text, ctx);
    b.translate(r);
}

void translateUnit(Rewriter &rw, const QString &text, const TranslationContext &ctx, Translation &r)
{
    Block b(rw, text, ctx);
    b.translateUnit(r);
}

} // namespace tavo::ora::tr
