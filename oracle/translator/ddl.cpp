/*
 * Rewords Oracle DDL and FOR UPDATE clauses for PostgreSQL by recording edits on a Rewriter, with
 * tokens addressed by index. rewriteDdl picks the steps by the statement's form: physical
 * attributes are dropped, ALTER TABLE lists become separate actions, and the wording of sequences,
 * views, drops, truncates and renames is adjusted. Token numbers stay the same while edits are
 * added, so a later pass can still look at words an earlier one dropped. CREATE TABLE relies on
 * this: keys over named indexes are looked up after the attributes have gone. Wording the code
 * does not recognise is left as it is.
 */
#include "oracle/translator/ddl.h"

namespace tavo::ora::tr {

namespace {

// The bound is tested first because callers pass i + 1 or i + 2, which may lie past the last
// token.
bool isNumber(const Rewriter &rw, int i)
{
    return i < rw.count() && rw.tok(i).kind == Tok::Number;
}

// A physical attribute of a table or index (tablespace, storage, logging, ...) starting
// at i: PostgreSQL has no counterpart, so it is dropped. Returns its last token or -1.
int physicalAttribute(const Rewriter &rw, int i)
{
    if (rw.is(i, "tablespace") && rw.isName(i + 1))
        return i + 1;
    // These words count only with a number after them: PCTFREE 10 gives i + 1, while a lone
    // PCTFREE is not taken for an attribute.
    for (const char *w : {"pctfree", "pctused", "initrans", "maxtrans", "freelists"}) {
        if (rw.isKw(i, w) && isNumber(rw, i + 1))
            return i + 1;
    }
    if (rw.is(i, "freelist") && rw.is(i + 1, "groups") && isNumber(rw, i + 2))
        return i + 2;
    // A bracket without its partner gives an index not below count(); the clause is then reported
    // as no attribute, so that no edit runs past the statement.
    if (rw.is(i, "storage") && rw.isOp(i + 1, "("))
        return rw.closeParen(i + 1) < rw.count() ? rw.closeParen(i + 1) : -1;
    // Index-organized storage: the table stays an ordinary one with its primary key.
    if (rw.is(i, "organization") && rw.is(i + 1, "index"))
        return i + 1;
    // Has to come before the list of single words below, which also holds COMPRESS: there COMPRESS
    // 2 would lose its word and keep its number.
    if ((rw.is(i, "pctthreshold") || rw.is(i, "compress")) && isNumber(rw, i + 1))
        return i + 1;
    if (rw.is(i, "including") && rw.isName(i + 1))
        return i + 1;
    if (rw.is(i, "mapping") && rw.is(i + 1, "table"))
        return i + 1;
    // Only the word itself: attributes of the overflow segment that follow, such as TABLESPACE ts,
    // are found by the caller's next steps.
    if (rw.is(i, "overflow"))
        return i;
    for (const char *w : {"logging", "nologging", "compress", "nocompress", "cache", "nocache", "monitoring",
                          "nomonitoring", "noparallel", "online", "nosort", "reverse", "noreverse",
                          "rowdependencies", "norowdependencies"}) {
        if (rw.isKw(i, w))
            return i;
    }
    // Three spellings: PARALLEL 4, PARALLEL (DEGREE 4) and the bare word, the longer ones tried
    // first so that no degree is left behind.
    if (rw.is(i, "parallel")) {
        if (isNumber(rw, i + 1))
            return i + 1;
        if (rw.isOp(i + 1, "("))
            return rw.closeParen(i + 1) < rw.count() ? rw.closeParen(i + 1) : -1;
        return i;
    }
    if (rw.is(i, "compute") && rw.is(i + 1, "statistics"))
        return i + 1;
    if (rw.is(i, "segment") && rw.is(i + 1, "creation") && rw.isWord(i + 2))
        return i + 2;
    if (rw.is(i, "organization") && rw.is(i + 1, "heap"))
        return i + 1;
    if ((rw.is(i, "enable") || rw.is(i, "disable")) && rw.is(i + 1, "row") && rw.is(i + 2, "movement"))
        return i + 2;
    return -1;
}

// Drops physical attributes at depth 0 in [from, end), and "USING INDEX <attributes>"
// of constraints at any depth.
void dropPhysical(Rewriter &rw, int from, int end, bool stopAtAs)
{
    // For CREATE TABLE the scan starts at the column list's bracket, so columns are at depth 1 and
    // one named cache or logging is not mistaken for an attribute.
    int depth = 0;
    for (int i = from; i < end; ++i) {
        if (rw.isOp(i, "(")) {
            ++depth;
            continue;
        }
        if (rw.isOp(i, ")")) {
            --depth;
            continue;
        }
        // From AS on it is the query of CREATE TABLE ... AS, where the same words may be columns
        // or aliases and must stay.
        if (depth == 0 && stopAtAs && rw.is(i, "as"))
            return;
        if (rw.is(i, "using") && rw.is(i + 1, "index") && !rw.isOp(i + 2, "(")) {
            int last = i + 1;
            // Takes in attributes for as long as one follows another. USING INDEX TABLESPACE ts
            // PCTFREE 10 with USING at i moves last from i + 1 to i + 3 and i + 5, and all six
            // tokens go in one edit.
            for (int e; (e = physicalAttribute(rw, last + 1)) >= 0;)
                last = e;
            rw.drop(i, last);
            i = last;
            continue;
        }
        if (depth == 0) {
            const int e = physicalAttribute(rw, i);
            if (e >= 0) {
                rw.drop(i, e);
                // Jumps to the attribute's last token. The brackets of STORAGE (...) are passed
                // together this way, so depth stays balanced.
                i = e;
            }
        }
    }
}

// The number of tokens without trailing semicolons, used as an exclusive end so that edits leave
// the semicolons alone. It is 0 for a statement that is empty or holds nothing but semicolons.
int statementEnd(const Rewriter &rw)
{
    int n = rw.count();
    while (n > 0 && rw.isOp(n - 1, ";"))
        --n;
    return n;
}

// Index after a possibly qualified name at i.
int afterName(const Rewriter &rw, int i)
{
    // The token at i is taken to be a name without a check. For hr.emp at 2 the result is 5; for
    // emp at 2 it is 3.
    ++i;
    while (rw.isOp(i, ".") && rw.isName(i + 1))
        i += 2;
    return i;
}

// ADD (a, b) -> ADD a, ADD b; DROP (a, b) -> DROP a, DROP b.
void splitList(Rewriter &rw, int open, int close, const QString &verb)
{
    // The verb before the bracket stays and serves the first item; the others get theirs at the
    // commas. ADD (a NUMBER(5,2), b DATE) becomes ADD a NUMBER(5,2), ADD b DATE: the comma in
    // (5,2) is at depth 1 and is kept.
    rw.drop(open, open);
    int depth = 0;
    for (int i = open + 1; i < close; ++i) {
        if (rw.isOp(i, "("))
            ++depth;
        else if (rw.isOp(i, ")"))
            --depth;
        else if (depth == 0 && rw.isOp(i, ","))
            rw.replace(i, i, QStringLiteral(", ") + verb);
    }
    rw.drop(close, close);
}

// One column of MODIFY: name [type] [DEFAULT expr] [[CONSTRAINT c] [NOT] NULL].
void modifyColumn(Rewriter &rw, int a, int b)
{
    // Both a and b are inclusive. The column's text is needed once per action, since PostgreSQL
    // changes type, default and nullability by separate ALTER COLUMN actions.
    const QString col = rw.rendered(a, a);
    QStringList actions;
    int i = a + 1;
    auto stop = [&](int k) {
        return rw.is(k, "default") || rw.is(k, "not") || rw.is(k, "null") || rw.is(k, "constraint");
    };
    // The type is whatever stands before the first stop word, so VARCHAR2(50) or a type of several
    // words is taken whole. MODIFY a NOT NULL has none and goes straight on.
    if (i <= b && !stop(i)) {
        int k = i;
        while (k + 1 <= b && !stop(k + 1))
            ++k;
        actions << QStringLiteral("ALTER COLUMN ") + col + QStringLiteral(" TYPE ") + rw.rendered(i, k);
        i = k + 1;
    }
    if (rw.is(i, "default")) {
        // The first token of the expression is taken unseen and only those after it are tested, so
        // that DEFAULT NULL keeps its NULL as the value and is not read as a change of
        // nullability.
        int k = i + 1;
        while (k + 1 <= b && !stop(k + 1))
            ++k;
        actions << QStringLiteral("ALTER COLUMN ") + col + QStringLiteral(" SET DEFAULT ") + rw.rendered(i + 1, k);
        i = k + 1;
    }
    // Steps over CONSTRAINT and its name, because SET NOT NULL has no place for a name.
    if (rw.is(i, "constraint"))
        i += 2;
    if (rw.is(i, "not") && rw.is(i + 1, "null")) {
        actions << QStringLiteral("ALTER COLUMN ") + col + QStringLiteral(" SET NOT NULL");
        i += 2;
    } else if (rw.is(i, "null")) {
        actions << QStringLiteral("ALTER COLUMN ") + col + QStringLiteral(" DROP NOT NULL");
        ++i;
    }
    if (i <= b || actions.isEmpty())
        return; // something we do not know: the server will say what is wrong
    // The actions already hold the texts they need, so the edits inside the column can be cleared
    // before one replacement covers the whole range.
    rw.clearEdits(a, b);
    rw.replace(a, b, actions.join(QStringLiteral(", ")));
}

// Walks the actions after the table's name. Only words at depth 0 can start one, so an add or
// modify inside a CHECK condition or a default is passed over.
void alterTable(Rewriter &rw, int from, int end)
{
    int depth = 0;
    for (int i = from; i < end; ++i) {
        if (rw.isOp(i, "(")) {
            ++depth;
            continue;
        }
        if (rw.isOp(i, ")")) {
            --depth;
            continue;
        }
        if (depth != 0)
            continue;
        if ((rw.is(i, "add") || rw.is(i, "drop")) && rw.isOp(i + 1, "(")) {
            const int close = rw.closeParen(i + 1);
            if (close >= end)
                return;
            splitList(rw, i + 1, close, rw.is(i, "add") ? QStringLiteral("ADD ") : QStringLiteral("DROP "));
            i = close;
        } else if (rw.is(i, "modify")) {
            // Each rewritten column brings its own ALTER COLUMN, so the verb goes once for the
            // whole list.
            rw.drop(i, i);
            if (rw.isOp(i + 1, "(")) {
                const int close = rw.closeParen(i + 1);
                if (close >= end)
                    return;
                rw.drop(i + 1, i + 1);
                rw.drop(close, close);
                int start = i + 2, d = 0;
                // The loop includes the closing bracket, so the last column is handled by the same
                // branch as those ended by a comma. In MODIFY (a NUMBER, b NOT NULL), with MODIFY
                // at i, the calls get i + 2 to i + 3 and i + 5 to i + 7; the comma between them
                // stays and separates the actions.
                for (int k = i + 2; k <= close; ++k) {
                    if (rw.isOp(k, "("))
                        ++d;
                    else if (rw.isOp(k, ")") && k != close)
                        --d;
                    else if (k == close || (d == 0 && rw.isOp(k, ","))) {
                        if (k - 1 >= start)
                            modifyColumn(rw, start, k - 1);
                        start = k + 1;
                    }
                }
                i = close;
            } else {
                // Without brackets MODIFY is read as one column that reaches to the end of the
                // statement, so nothing is left to scan.
                modifyColumn(rw, i + 1, end - 1);
                return;
            }
        }
    }
}

// PostgreSQL spells the NO options as two words and has neither NOCACHE nor ORDER. CACHE 1 means
// the same as NOCACHE: no values are kept ahead.
void sequence(Rewriter &rw, int from, int end)
{
    static const QString maxBig = QStringLiteral("9223372036854775807");
    for (int i = from; i < end; ++i) {
        if (rw.is(i, "nocache"))
            rw.replace(i, i, QStringLiteral("CACHE 1"));
        else if (rw.is(i, "nocycle"))
            rw.replace(i, i, QStringLiteral("NO CYCLE"));
        else if (rw.is(i, "nomaxvalue"))
            rw.replace(i, i, QStringLiteral("NO MAXVALUE"));
        else if (rw.is(i, "nominvalue"))
            rw.replace(i, i, QStringLiteral("NO MINVALUE"));
        else if (rw.is(i, "order") || rw.is(i, "noorder"))
            rw.drop(i, i);
        else if ((rw.is(i, "maxvalue") || rw.is(i, "minvalue")) && (isNumber(rw, i + 1) || rw.isOp(i + 1, "-"))) {
            // Oracle allows 28 digits; PostgreSQL's sequences end at bigint's range.
            const bool neg = rw.isOp(i + 1, "-");
            // The sign is a token of its own, so the number is one further on and the replacement
            // has to start at the sign.
            const int num = neg ? i + 2 : i + 1;
            if (!isNumber(rw, num))
                continue;
            const QString digits = rw.str(num).toString();
            // Up to 18 digits always fit. With exactly 19 digits, comparing as text gives the
            // order of the numbers; more are too large. A MAXVALUE of 28 nines becomes
            // 9223372036854775807.
            if (digits.size() > 18 && (digits.size() > 19 || digits > maxBig))
                rw.replace(i + 1, num, neg ? QStringLiteral("-9223372036854775808") : maxBig);
            i = num;
        }
    }
}

// After USING INDEX: (CREATE INDEX ...) or an index's name, not the attributes of the index
// the key makes (the server's sys.ora_create_table tells them apart by the same words).
bool namesIndex(const Rewriter &rw, int k)
{
    if (rw.isOp(k, "("))
        return true;
    if (!rw.isName(k))
        return false;
    // USING INDEX TABLESPACE ts gives false, USING INDEX emp_ix gives true. Words for a
    // constraint's state, such as ENABLE or DEFERRABLE, may follow USING INDEX directly too, so
    // they are no names either.
    for (const char *w : {"tablespace", "pctfree", "pctused", "initrans", "maxtrans", "storage", "freelists",
                          "freelist", "logging", "nologging", "compute", "compress", "nocompress", "local", "global",
                          "online", "reverse", "noreverse", "nosort", "sort", "parallel", "noparallel", "enable",
                          "disable", "validate", "novalidate", "deferrable", "not", "initially", "rely", "norely"}) {
        if (rw.isKw(k, w))
            return false;
    }
    return true;
}

} // namespace

// For CREATE TABLE t (id NUMBER, CONSTRAINT pk PRIMARY KEY (id) USING INDEX pk_ix) the list opens
// at token 3, the second item runs from 7 to 16, and the result is the pair 6, 16 with its comma.
std::vector<std::pair<int, int>> keysOverNamedIndexes(const Rewriter &rw)
{
    std::vector<std::pair<int, int>> keys;
    if (!rw.mayHaveWord("using"))
        return keys;
    int i = 1;
    const int end = statementEnd(rw);
    while (i < end && !rw.is(i, "table"))
        ++i;
    const int open = afterName(rw, i + 1);
    if (!rw.isOp(open, "("))
        return keys;
    const int close = rw.closeParen(open);
    if (close >= end)
        return keys;
    for (int a = open + 1; a < close;) {
        int b = a; // the item's end: its comma or the list's bracket
        bool key = false, named = false;
        for (; b < close && !rw.isOp(b, ","); ++b) {
            if (rw.isOp(b, "(")) {
                // Jumping to the closing bracket keeps the commas of a key's column list from
                // ending the item.
                b = rw.closeParen(b);
                continue;
            }
            // Only a key at the start of the item, or right after CONSTRAINT and its name, is out
            // of line. In id NUMBER PRIMARY KEY the word stands elsewhere, so a column is never
            // cut out along with its key.
            if (b == a || (b == a + 2 && rw.is(a, "constraint")))
                key = key || (rw.is(b, "primary") && rw.is(b + 1, "key")) || rw.is(b, "unique");
            named = named || (rw.is(b, "using") && rw.is(b + 1, "index") && namesIndex(rw, b + 2));
        }
        // An item that opens the list has no comma before it to take along, so it is not reported.
        if (key && named && a > open + 1)
            keys.emplace_back(a - 1, b - 1);
        a = b + 1;
    }
    return keys;
}

// Edits rw in place for the given form; a form without a case here is left unchanged.
void rewriteDdl(Rewriter &rw, DdlForm form)
{
    const int end = statementEnd(rw);
    switch (form) {
    case DdlForm::CreateTable: {
        int i = 1;
        while (i < end && !rw.is(i, "table"))
            ++i;
        dropPhysical(rw, afterName(rw, i + 1), end, true);
        // Has to follow dropPhysical, which may already have dropped USING INDEX inside these
        // keys; those edits are cleared so that one drop covers key and comma.
        for (const auto &[first, last] : keysOverNamedIndexes(rw)) {
            rw.clearEdits(first, last);
            rw.drop(first, last);
        }
        break;
    }
    case DdlForm::CreateIndex: {
        for (int i = 1; i < end && !rw.is(i, "index"); ++i) {
            if (rw.is(i, "bitmap"))
                rw.drop(i, i);
        }
        int open = 0;
        while (open < end && !rw.isOp(open, "("))
            ++open;
        // Starts behind the column list, so an indexed column that shares its name with an
        // attribute is kept.
        if (open < end)
            dropPhysical(rw, rw.closeParen(open) + 1, end, false);
        break;
    }
    case DdlForm::CreateView:
        for (int i = 1; i < end && !rw.is(i, "view"); ++i) {
            if (rw.is(i, "force") || rw.is(i, "noforce"))
                rw.drop(i, i);
        }
        for (int i = 1; i < end; ++i) {
            if (rw.is(i, "with") && rw.is(i + 1, "read") && rw.is(i + 2, "only")) {
                int last = i + 2;
                if (rw.is(last + 1, "constraint") && rw.isName(last + 2))
                    last += 2;
                rw.drop(i, last); // PostgreSQL's views of one table are updatable; nothing to say
                break;
            }
            // WITH CHECK OPTION itself stays, since PostgreSQL has it; only the constraint's name
            // goes.
            if (rw.is(i, "check") && rw.is(i + 1, "option") && rw.is(i + 2, "constraint") && rw.isName(i + 3)) {
                rw.drop(i + 2, i + 3);
                break;
            }
        }
        break;
    case DdlForm::DropTable:
        for (int i = 2; i < end; ++i) {
            // CASCADE stays and does the work in PostgreSQL, so only the second word is dropped.
            if (rw.is(i, "cascade") && rw.is(i + 1, "constraints")) {
                rw.drop(i + 1, i + 1);
                ++i;
            } else if (rw.is(i, "purge")) {
                rw.drop(i, i);
            }
        }
        break;
    case DdlForm::Truncate:
        for (int i = 2; i < end; ++i) {
            if ((rw.is(i, "reuse") || rw.is(i, "drop")) && rw.is(i + 1, "storage")) {
                rw.drop(i, i + 1);
                break;
            }
            if (rw.is(i, "drop") && rw.is(i + 1, "all") && rw.is(i + 2, "storage")) {
                rw.drop(i, i + 2);
                break;
            }
        }
        break;
    case DdlForm::Rename:
        // RENAME a TO b
        if (rw.isName(1) && rw.is(2, "to")) {
            // RENAME a TO b has its tokens at 0 to 3: the first becomes ALTER TABLE and RENAME
            // goes in before TO, giving ALTER TABLE a RENAME TO b.
            rw.replace(0, 0, QStringLiteral("ALTER TABLE"));
            rw.insertBefore(2, QStringLiteral("RENAME "));
        }
        break;
    case DdlForm::AlterTable: {
        int i = 1;
        while (i < end && !rw.is(i, "table"))
            ++i;
        alterTable(rw, afterName(rw, i + 1), end);
        break;
    }
    case DdlForm::Sequence:
        sequence(rw, 2, end);
        break;
    default:
        break;
    }
}

bool rewriteForUpdate(Rewriter &rw, int from, int to)
{
    if (!rw.mayHaveWord("update"))
        return false;
    const int end = to < 0 ? statementEnd(rw) : to;
    int depth = 0;
    for (int i = from; i < end; ++i) {
        if (rw.isOp(i, "("))
            ++depth;
        else if (rw.isOp(i, ")"))
            --depth;
        // Depth counts from the start of the range, so a FOR UPDATE inside brackets belongs to an
        // inner query and is not taken for this one's.
        if (depth != 0 || !rw.is(i, "for") || !rw.is(i + 1, "update"))
            continue;
        int k = i + 2;
        if (rw.is(k, "of")) {
            // Oracle names columns (of the tables to lock), PostgreSQL names tables.
            QStringList tables;
            bool allQualified = true;
            int j = k + 1;
            for (;;) {
                if (!rw.isName(j))
                    break;
                const int after = afterName(rw, j);
                // A qualified column takes at least three tokens, and cutting the last two leaves
                // its table: e.sal gives e, hr.emp.sal gives hr.emp. Two columns of one table name
                // it once.
                if (after - j >= 3) {
                    const QString t = rw.rendered(j, after - 3);
                    if (!tables.contains(t))
                        tables << t;
                } else {
                    allQualified = false;
                }
                j = after;
                if (!rw.isOp(j, ","))
                    break;
                ++j;
            }
            rw.clearEdits(k, j - 1);
            // A bare column does not tell which table it belongs to. Without OF, PostgreSQL locks
            // the rows of all tables in the query, so the lock may grow but does not miss the
            // table meant.
            if (allQualified && !tables.isEmpty())
                rw.replace(k, j - 1, QStringLiteral("OF ") + tables.join(QStringLiteral(", ")));
            else
                rw.drop(k, j - 1);
            k = j;
        }
        // PostgreSQL has no WAIT with a number of seconds here. NOWAIT and SKIP LOCKED are spelled
        // the same in both and stay.
        if (rw.is(k, "wait") && isNumber(rw, k + 1))
            rw.drop(k, k + 1);
        // True even when no edit was needed, since the answer is about the query locking rows.
        return true;
    }
    return false;
}

} // namespace tavo::ora::tr
