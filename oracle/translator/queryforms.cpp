#include "oracle/translator/queryforms.h"

#include <algorithm>

namespace tavo::ora::tr {

namespace {

// One SELECT of a statement: its clauses at its own parenthesis depth.
struct Level {
    int select = -1, end = -1; // tokens [select, end)
    int from = -1, where = -1, group = -1, having = -1, order = -1, connect = -1, start = -1, forUpdate = -1,
        setop = -1;
    // The first clause keyword after position k, or end.
    int clauseAfter(int k) const
    {
        int best = end;
        for (int c : {from, where, group, having, order, connect, start, forUpdate, setop}) {
            if (c > k && c < best)
                best = c;
        }
        return best;
    }
};

bool isSetOperator(const Rewriter &rw, int k)
{
    return rw.is(k, "union") || rw.is(k, "intersect") || rw.is(k, "minus") || rw.is(k, "except");
}

Level scanLevel(const Rewriter &rw, int select, int limit)
{
    Level L;
    L.select = select;
    L.end = limit;
    int depth = 0;
    for (int k = select + 1; k < limit; ++k) {
        if (rw.isOp(k, "(")) {
            // a group closed later holds no clause of this level: passed over whole
            if (const int close = rw.tok(k).close; close >= 0 && close < limit)
                k = close;
            else
                ++depth;
            continue;
        }
        if (rw.isOp(k, ")")) {
            if (depth == 0) {
                L.end = k;
                break;
            }
            --depth;
            continue;
        }
        if (depth != 0)
            continue;
        if (rw.isOp(k, ";")) {
            L.end = k;
            break;
        }
        auto first = [&](int &slot) {
            if (slot < 0)
                slot = k;
        };
        if (rw.is(k, "from"))
            first(L.from);
        else if (rw.is(k, "where"))
            first(L.where);
        else if (rw.is(k, "group") && rw.is(k + 1, "by"))
            first(L.group);
        else if (rw.is(k, "having"))
            first(L.having);
        else if (rw.is(k, "order") && (rw.is(k + 1, "by") || rw.is(k + 1, "siblings")))
            first(L.order);
        else if (rw.is(k, "connect") && rw.is(k + 1, "by"))
            first(L.connect);
        else if (rw.is(k, "start") && rw.is(k + 1, "with"))
            first(L.start);
        else if (rw.is(k, "for") && rw.is(k + 1, "update"))
            first(L.forUpdate);
        else if (rw.is(k, "into") && L.from < 0)
            continue;
        else if (isSetOperator(rw, k)) {
            L.setop = k;
            L.end = k;
            break;
        }
    }
    return L;
}

struct Range {
    int a, b; // tokens [a, b)
};

// Splits [a, b) at top-level commas.
std::vector<Range> splitCommas(const Rewriter &rw, int a, int b)
{
    std::vector<Range> out;
    int s = a, depth = 0;
    for (int k = a; k <= b; ++k) {
        if (k == b || (depth == 0 && rw.isOp(k, ","))) {
            if (k > s)
                out.push_back({s, k});
            s = k + 1;
        } else if (rw.isOp(k, "(")) {
            ++depth;
        } else if (rw.isOp(k, ")")) {
            --depth;
        }
    }
    return out;
}

// Splits a condition at top-level AND (not the AND of BETWEEN); one range when an OR is on top.
std::vector<Range> splitAnd(const Rewriter &rw, int a, int b)
{
    std::vector<Range> out;
    out.reserve(16);
    int s = a, depth = 0;
    bool between = false;
    for (int k = a; k < b; ++k) {
        const Token &t = rw.tok(k);
        if (t.kind == Tok::Op) {
            if (rw.isOp(k, "(")) {
                // a group closed inside the range holds no top-level word: passed over whole
                if (t.close >= 0 && t.close < b)
                    k = t.close;
                else
                    ++depth;
            } else if (rw.isOp(k, ")")) {
                --depth;
            }
        } else if (t.kind != Tok::Word) {
            continue;
        } else if (depth == 0 && rw.is(k, "or"))
            return {{a, b}};
        else if (depth == 0 && rw.is(k, "between"))
            between = true;
        else if (depth == 0 && rw.is(k, "and")) {
            if (between) {
                between = false;
                continue;
            }
            out.push_back({s, k});
            s = k + 1;
        }
    }
    out.push_back({s, b});
    return out;
}

Q_ALWAYS_INLINE bool isOuterMark(const Rewriter &rw, int k)
{
    return rw.isOp(k, "(") && rw.isOp(k + 1, "+") && rw.isOp(k + 2, ")");
}

// Text of [a, b) with the edits, leaving out the (+) marks.
QString renderWithoutMarks(Rewriter &rw, Range r)
{
    QString out;
    int s = r.a;
    for (int k = r.a; k < r.b; ++k) {
        if (isOuterMark(rw, k)) {
            if (k > s)
                out += rw.rendered(s, k - 1) + u' ';
            s = k + 3;
            k += 2;
        }
    }
    if (s < r.b)
        out += rw.rendered(s, r.b - 1);
    return out.trimmed();
}

struct Item {
    Range r;
    QString alias; // lower case: the alias, or the table's own name
    QString table; // text of the table part (without the alias)
    bool subquery = false;
    bool outer = false;
    QStringList on;
    QStringList deps; // the aliases its ON needs, each once (a statement joins a few tables)
};

bool parseItem(Rewriter &rw, Range r, Item &it)
{
    it.r = r;
    if (rw.isOp(r.a, "(")) {
        const int close = rw.closeParen(r.a); // "(subquery) alias"
        it.subquery = true;
        if (close + 1 == r.b - 1 && rw.isName(r.b - 1)) {
            it.alias = rw.nameOf(r.b - 1);
            it.table = rw.rendered(r.a, close);
            return true;
        }
        if (close + 1 == r.b) { // named by subqueryAliases()
            it.table = rw.rendered(r.a, close);
            it.alias = it.table.mid(it.table.lastIndexOf(u' ') + 1);
            it.table.truncate(it.table.lastIndexOf(u' '));
            return true;
        }
        return false;
    }
    int k = r.a;
    if (!rw.isName(k))
        return false;
    while (rw.isOp(k + 1, ".") && rw.isName(k + 2))
        k += 2;
    int tableEnd = k;
    if (rw.isOp(k + 1, "@")) // a link: name@link[.domain]
        return false;
    it.table = rw.rendered(r.a, tableEnd);
    if (tableEnd + 1 == r.b) {
        it.alias = rw.nameOf(tableEnd);
        return true;
    }
    if (tableEnd + 2 == r.b && rw.isName(tableEnd + 1)) {
        it.alias = rw.nameOf(tableEnd + 1);
        return true;
    }
    return false;
}

bool aggregates(const Rewriter &rw, const Level &L)
{
    if (L.group >= 0 || L.having >= 0 || rw.is(L.select + 1, "distinct") || rw.is(L.select + 1, "unique"))
        return true;
    for (int k = L.select + 1; k < L.from; ++k) {
        for (const char *f : {"count", "sum", "min", "max", "avg", "stddev", "variance"}) {
            if (rw.isKw(k, f) && rw.isOp(k + 1, "("))
                return true;
        }
    }
    return false;
}

// Whether the level counts or combines its rows after ROWNUM has cut them (grouping, DISTINCT,
// analytic functions, a set operator), so that a LIMIT at the level's end would cut too late.
bool countsAfterTheLimit(const Rewriter &rw, const Level &L)
{
    if (L.setop >= 0 || aggregates(rw, L))
        return true;
    // the later branch of a set operator: a LIMIT at its end would cut the whole result
    if (isSetOperator(rw, L.select - 1) || rw.is(L.select - 1, "all"))
        return true;
    for (int k = L.select + 1; k < L.from; ++k) {
        if (rw.is(k, "over") && rw.isOp(k + 1, "("))
            return true;
    }
    return false;
}

// Whether the level names ROWID outside its FROM and WHERE (its select list, grouping or
// ordering), which read the row address through the subquery that limits the rows.
bool levelNamesRowid(const Rewriter &rw, const Level &L, int whereEnd)
{
    if (!rw.mayHaveWord("rowid"))
        return false;
    for (int k = L.select + 1; k < L.end; k = k + 1 == L.from ? whereEnd : k + 1) {
        if (rw.is(k, "rowid"))
            return true;
    }
    return false;
}

// The ROWNUM condition of a term, as a LIMIT expression; empty when the term is another.
QString rownumLimit(Rewriter &rw, Range t)
{
    if (!rw.is(t.a, "rownum") || t.b <= t.a + 2)
        return QString();
    if (rw.isOp(t.a + 1, "<"))
        return u'(' + rw.rendered(t.a + 2, t.b - 1) + QStringLiteral(") - 1");
    if (rw.isOp(t.a + 1, "<="))
        return rw.rendered(t.a + 2, t.b - 1);
    if (rw.isOp(t.a + 1, "=") && t.b == t.a + 3 && rw.str(t.a + 2) == u"1")
        return QStringLiteral("1");
    return QString();
}

// (+) joins and ROWNUM in WHERE of one level.
void joinsAndRownum(Rewriter &rw, const Level &L)
{
    if (L.from < 0 || L.where < 0)
        return;
    const int fromEnd = L.clauseAfter(L.from);
    const int whereEnd = L.clauseAfter(L.where);
    if (fromEnd != L.where)
        return;
    std::vector<Range> terms = splitAnd(rw, L.where + 1, whereEnd);
    bool anyRownum = false;
    std::vector<int> marks; // the (+) marks outside subqueries, in order
    const bool rownumWord = rw.mayHaveWord("rownum");
    if (!rownumWord) {
        // The marks the tokenizer noted, but for those inside a subquery (a level of its own).
        const std::vector<int> &all = rw.outerMarks(), &subqueries = rw.subqueries();
        auto q = std::lower_bound(subqueries.begin(), subqueries.end(), L.where + 1);
        int hiddenTo = -1; // the last token of the subquery passed over last
        for (auto m = std::lower_bound(all.begin(), all.end(), L.where + 1); m != all.end() && *m < whereEnd; ++m) {
            for (; q != subqueries.end() && *q < *m; ++q) {
                if (*q > hiddenTo)
                    hiddenTo = rw.closeParen(*q);
            }
            if (*m > hiddenTo)
                marks.push_back(*m);
        }
    }
    for (int k = L.where + 1; rownumWord && k < whereEnd; ++k) {
        const Token &t = rw.tok(k);
        if (t.kind == Tok::Op) {
            if (rw.isOp(k, "(")) {
                if (rw.is(k + 1, "select")) { // a subquery is a level of its own
                    k = rw.closeParen(k);
                    continue;
                }
                if (isOuterMark(rw, k))
                    marks.push_back(k);
            }
        } else if (rownumWord && t.kind == Tok::Word) {
            anyRownum = anyRownum || rw.is(k, "rownum");
        }
    }
    if (marks.empty() && !anyRownum)
        return;
    if (terms.size() == 1) { // an OR on top: Oracle refuses (+) there too
        for (int k = terms[0].a, depth = 0; k < terms[0].b; ++k) {
            if (rw.isOp(k, "("))
                ++depth;
            else if (rw.isOp(k, ")"))
                --depth;
            else if (depth == 0 && rw.is(k, "or"))
                return;
        }
    }

    std::vector<Item> items;
    for (const Range &r : splitCommas(rw, L.from + 1, fromEnd)) {
        Item it;
        for (int k = r.a; k < r.b; ++k) {
            if (rw.is(k, "join"))
                return; // explicit joins: left as they are
        }
        if (!parseItem(rw, r, it))
            return;
        items.push_back(it);
    }
    auto itemOf = [&](const QString &alias) -> Item * {
        for (Item &it : items) {
            if (it.alias == alias)
                return &it;
        }
        return nullptr;
    };

    // Each WHERE term stays where it is, with its edits (and its place in the original for
    // error positions); a join's term moves into its ON, the ROWNUM term into the LIMIT.
    enum : char { Keep, Join, Limit, KeepWithoutMarks };
    std::vector<char> fate(terms.size(), Keep);
    QString limit;
    std::vector<int> others; // per term: tokens naming other tables; looked at when the term is a join
    auto nextMark = marks.cbegin();
    for (size_t ti = 0; ti < terms.size(); ++ti) {
        const Range &t = terms[ti];
        // ROWNUM < n, ROWNUM <= n, ROWNUM = 1
        if (limit.isEmpty()) {
            limit = rownumLimit(rw, t);
            if (!limit.isEmpty()) {
                fate[ti] = Limit;
                continue;
            }
        }
        // A term without a mark is no join: not looked into.
        while (nextMark != marks.cend() && *nextMark < t.a)
            ++nextMark;
        if (nextMark == marks.cend() || *nextMark >= t.b)
            continue;
        QString outerAlias;
        others.clear();
        bool marked = false;
        for (int k = t.a; k < t.b; ++k) {
            const Tok kind = rw.tok(k).kind;
            if (kind != Tok::Op && kind != Tok::Word && kind != Tok::QuotedIdent)
                continue;
            if (rw.isOp(k, "(") && rw.is(k + 1, "select")) {
                k = rw.closeParen(k);
                continue;
            }
            if (isOuterMark(rw, k)) {
                // the column before the mark names the outer-joined table
                if (!(rw.isName(k - 1) && rw.isOp(k - 2, ".") && rw.isName(k - 3)))
                    return;
                const QString a = rw.nameOf(k - 3);
                if (!outerAlias.isEmpty() && outerAlias != a)
                    return;
                outerAlias = a;
                marked = true;
            } else if (rw.isName(k) && rw.isOp(k + 1, ".") && rw.isName(k + 2) && !rw.isOp(k - 1, ".")
                       && !isOuterMark(rw, k + 3)) {
                others.push_back(k);
            }
        }
        if (!marked)
            continue;
        Item *o = itemOf(outerAlias);
        if (!o)
            return;
        fate[ti] = Join;
        o->outer = true;
        o->on << renderWithoutMarks(rw, t);
        for (const int k : others) {
            const QString d = rw.nameOf(k);
            if (d != outerAlias && itemOf(d))
                if (!o->deps.contains(d))
                    o->deps.append(d);
        }
    }
    if (anyRownum && limit.isEmpty())
        return; // a ROWNUM form we do not know: the server will say so

    // One table with (+) on constants only: plain conditions.
    if (items.size() == 1 && items.front().outer && items.front().deps.isEmpty()) {
        for (size_t ti = 0; ti < terms.size(); ++ti) {
            if (fate[ti] == Join)
                fate[ti] = KeepWithoutMarks;
        }
        items.front().outer = false;
    }
    // FROM: inner tables cross joined, then each outer-joined one once what it needs is there.
    QString from;
    QStringList placed; // each alias once
    for (const Item &it : items) {
        if (it.outer)
            continue;
        if (!from.isEmpty())
            from += QStringLiteral(" CROSS JOIN ");
        from += rw.rendered(it.r.a, it.r.b - 1);
        if (!placed.contains(it.alias))
            placed.append(it.alias);
    }
    if (from.isEmpty())
        return;
    for (bool progress = true; progress;) {
        progress = false;
        for (Item &it : items) {
            if (!it.outer || placed.contains(it.alias))
                continue;
            bool ready = true;
            for (const QString &d : it.deps)
                ready = ready && placed.contains(d);
            if (!ready)
                continue;
            from += QStringLiteral(" LEFT JOIN ") + rw.rendered(it.r.a, it.r.b - 1) + QStringLiteral(" ON ") + it.on.join(QStringLiteral(" AND "));
            placed.append(it.alias); // not there yet: looked at above
            progress = true;
        }
    }
    if (placed.size() != int(items.size()))
        return; // outer joins that depend on each other in a circle

    QString text = QStringLiteral("FROM ") + from;
    QString tail, limitedTail;
    if (!limit.isEmpty() && items.size() == 1 && (L.order >= 0 || countsAfterTheLimit(rw, L))) {
        // ROWNUM counts the rows before grouping, ordering and the set operator: limit them in
        // a subquery, which carries the row address on when the level asks for ROWID.
        const Item &it = items.front();
        text = (!it.subquery && levelNamesRowid(rw, L, whereEnd) ? QStringLiteral("FROM (SELECT *, ctid FROM ")
                                                                  : QStringLiteral("FROM (SELECT * FROM "))
               + from;
        limitedTail = QStringLiteral(" LIMIT ") + limit + QStringLiteral(") ") + pgIdent(it.alias);
    } else if (!limit.isEmpty()) {
        // Joined rows: the first of them in the level's order (a choice ROWNUM allows too), but
        // no count or set of them.
        if (items.size() != 1 && countsAfterTheLimit(rw, L))
            return;
        tail = QStringLiteral(" LIMIT ") + limit;
    }
    rw.clearEdits(L.from, L.where - 1);
    rw.replace(L.from, L.where - 1, text);
    // The terms that moved leave with their AND (and the white space before the next term);
    // the WHERE goes when no term stays.
    size_t firstKept = 0;
    auto moved = [&](size_t ti) { return fate[ti] == Join || fate[ti] == Limit; };
    while (firstKept < terms.size() && moved(firstKept))
        ++firstKept;
    if (firstKept == terms.size()) {
        rw.clearEdits(L.where, whereEnd - 1);
        rw.dropText(rw.tok(L.where - 1).end(), rw.tok(whereEnd - 1).end());
    }
    for (size_t ti = 0; ti < terms.size(); ++ti) {
        const Range &t = terms[ti];
        if (fate[ti] == KeepWithoutMarks) {
            for (int k = t.a; k < t.b; ++k) {
                if (isOuterMark(rw, k)) {
                    rw.drop(k, k + 2);
                    k += 2;
                }
            }
        } else if (moved(ti) && firstKept < terms.size()) {
            if (ti < firstKept) { // up to the next term
                rw.clearEdits(t.a, terms[ti + 1].a - 1);
                rw.dropText(rw.tok(t.a).start, rw.tok(terms[ti + 1].a).start);
            } else { // from the end of the term before
                rw.clearEdits(t.a - 1, t.b - 1);
                rw.dropText(rw.tok(t.a - 2).end(), rw.tok(t.b - 1).end());
            }
        }
    }
    if (!limitedTail.isEmpty())
        rw.insertAfter(whereEnd - 1, limitedTail);
    if (!tail.isEmpty()) {
        if (L.forUpdate >= 0)
            rw.insertBefore(L.forUpdate, tail.mid(1) + u' ');
        else
            rw.insertAfter(L.end - 1, tail);
    }
}

// START WITH / CONNECT BY [PRIOR] -> WITH RECURSIVE over the one row source of the level
// (a table, a view, DUAL or an inline view). The rows are numbered once, in a CTE of their
// own: the numbers give each row the identity the depth-first order and NOCYCLE need, which
// a view or a subquery has not in a ctid.
void connectBy(Rewriter &rw, const Level &L, int &counter)
{
    if (L.connect < 0 || L.from < 0)
        return;
    const int fromEnd = L.clauseAfter(L.from);
    const std::vector<Range> fromItems = splitCommas(rw, L.from + 1, fromEnd);
    Item it;
    if (fromItems.size() != 1 || !parseItem(rw, fromItems.front(), it))
        return;
    const QString cte = QStringLiteral("cb$%1").arg(++counter);
    const QString rows = cte + QStringLiteral("$rows");
    const QString alias = pgIdent(it.alias);

    int c = L.connect + 2;
    const bool nocycle = rw.is(c, "nocycle");
    if (nocycle)
        ++c;
    const int connectEnd = L.clauseAfter(L.connect);
    // PRIOR col is the parent row's column; the child's unqualified columns need the alias,
    // as both sides of the join have them.
    static const char *const keywords[] = {"and", "or", "not", "null", "is", "in", "like", "between", "prior", "level"};
    for (int k = c; k < connectEnd; ++k) {
        if (rw.is(k, "prior") && rw.isName(k + 1)) {
            int last = k + 1;
            while (rw.isOp(last + 1, ".") && rw.isName(last + 2))
                last += 2;
            rw.clearEdits(k, last);
            rw.replace(k, last, cte + u'.' + pgIdent(rw.nameOf(last)));
            k = last;
        } else if (rw.isKw(k, "level") && !rw.isOp(k - 1, ".") && !rw.isOp(k + 1, ".")) {
            // LEVEL in the condition is the level the joined row would get.
            rw.clearEdits(k, k);
            rw.replace(k, k, QStringLiteral("(") + cte + QStringLiteral(".level + 1)"));
        } else if (rw.tok(k).kind == Tok::Word && !rw.isOp(k - 1, ".") && !rw.isOp(k + 1, ".") && !rw.isOp(k + 1, "(")) {
            bool kw = false;
            for (const char *w : keywords)
                kw = kw || rw.isKw(k, w);
            if (!kw)
                rw.insertBefore(k, alias + u'.');
        }
    }
    const QString cond = rw.rendered(c, connectEnd - 1);
    QString startCond;
    if (L.start >= 0)
        startCond = rw.rendered(L.start + 2, L.clauseAfter(L.start) - 1);
    const QString selectList = rw.rendered(L.select + 1, L.from - 1);
    QString whereText;
    if (L.where >= 0)
        whereText = QStringLiteral(" WHERE ") + rw.rendered(L.where + 1, L.clauseAfter(L.where) - 1);
    QString rest;
    for (int clause : {L.group, L.having, L.order}) {
        if (clause < 0)
            continue;
        int a = clause;
        if (clause == L.order && rw.is(clause + 1, "siblings")) {
            rest += QStringLiteral(" ORDER BY ");
            a = clause + 3;
            if (a > L.clauseAfter(clause) - 1)
                continue;
            rest += rw.rendered(a, L.clauseAfter(clause) - 1);
            continue;
        }
        rest += u' ' + rw.rendered(a, L.clauseAfter(clause) - 1);
    }
    // Oracle returns the rows depth first, each parent before its children.
    const bool path = L.order < 0;
    QString text = QStringLiteral("WITH RECURSIVE ");
    QString source = it.table;
    if (path) {
        text += rows + QStringLiteral(" AS (SELECT ") + alias + QStringLiteral(".*, row_number() OVER () AS cb$row FROM ") +
                it.table + u' ' + alias + QStringLiteral("), ");
        source = rows;
    }
    text += cte + QStringLiteral(" AS (SELECT ") + alias + QStringLiteral(".*, 1 AS level");
    if (path)
        text += QStringLiteral(", ARRAY[") + alias + QStringLiteral(".cb$row] AS cb$path");
    text += QStringLiteral(" FROM ") + source + u' ' + alias;
    if (!startCond.isEmpty())
        text += QStringLiteral(" WHERE ") + startCond;
    text += QStringLiteral(" UNION ALL SELECT ") + alias + QStringLiteral(".*, ") + cte + QStringLiteral(".level + 1");
    if (path)
        text += QStringLiteral(", ") + cte + QStringLiteral(".cb$path || ") + alias + QStringLiteral(".cb$row");
    text += QStringLiteral(" FROM ") + source + u' ' + alias + QStringLiteral(" JOIN ") + cte + QStringLiteral(" ON ") + cond;
    if (nocycle && path)
        text += QStringLiteral(" AND NOT ") + alias + QStringLiteral(".cb$row = ANY (") + cte + QStringLiteral(".cb$path)");
    text += QStringLiteral(") SELECT ") + selectList + QStringLiteral(" FROM ") + cte + u' ' + alias + whereText + rest;
    if (path)
        text += QStringLiteral(" ORDER BY ") + alias + QStringLiteral(".cb$path");
    const int last = (L.forUpdate >= 0 ? L.forUpdate : L.end) - 1;
    rw.clearEdits(L.select, last);
    rw.replace(L.select, last, text);
}

// DELETE/UPDATE ... WHERE ... ROWNUM < n: the rows are chosen by their address, read once into a
// common table expression. Only the pages up to the last row chosen are read, as Oracle stops
// after n-1 rows: the addresses bound the scan of the table (a TID range scan, or a TID scan of
// the addresses), where a join with the chosen addresses would read the whole table, pages
// past them included (a damaged one: ORA-01578).
void dmlRownum(Rewriter &rw, int from, int to)
{
    const bool del = rw.is(from, "delete");
    if (!del && !rw.is(from, "update"))
        return;
    int i = from + 1;
    if (del && rw.is(i, "from"))
        ++i;
    if (!rw.isName(i))
        return;
    const int tableStart = i;
    while (rw.isOp(i + 1, ".") && rw.isName(i + 2))
        i += 2;
    int tableEnd = i;
    if (rw.isName(i + 1) && !rw.is(i + 1, "where") && !rw.is(i + 1, "set"))
        tableEnd = i + 1;
    int where = -1, end = to;
    for (int k = tableEnd + 1, depth = 0; k < to; ++k) {
        if (rw.isOp(k, "("))
            ++depth;
        else if (rw.isOp(k, ")"))
            --depth;
        else if (depth == 0 && rw.is(k, "where") && where < 0)
            where = k;
        else if (depth == 0 && (rw.is(k, "returning") || rw.is(k, "return") || rw.isOp(k, ";"))) {
            end = k;
            break;
        }
    }
    if (where < 0)
        return;
    QString limit;
    QStringList others;
    for (const Range &t : splitAnd(rw, where + 1, end)) {
        const QString l = rownumLimit(rw, t);
        if (!l.isEmpty() && limit.isEmpty())
            limit = l;
        else
            others << rw.rendered(t.a, t.b - 1);
    }
    if (limit.isEmpty())
        return;
    const QString chosen = QStringLiteral("WITH rownum$rows AS MATERIALIZED (SELECT ctid FROM ") + rw.rendered(tableStart, tableEnd)
                           + (others.isEmpty() ? QString() : QStringLiteral(" WHERE ") + others.join(QStringLiteral(" AND ")))
                           + QStringLiteral(" LIMIT ") + limit + QStringLiteral(") ");
    rw.clearEdits(where + 1, end - 1);
    rw.replace(where + 1, end - 1,
               QStringLiteral("ctid = ANY (ARRAY(SELECT ctid FROM rownum$rows)) AND ctid <= (SELECT max(ctid) FROM rownum$rows)"));
    rw.insertBefore(from, chosen);
}

// PostgreSQL 15 wants a name for every subquery in FROM; Oracle does not.
void subqueryAliases(Rewriter &rw, const Level &L, int &counter)
{
    if (L.from < 0)
        return;
    for (const Range &r : splitCommas(rw, L.from + 1, L.clauseAfter(L.from))) {
        if (rw.isOp(r.a, "(") && rw.is(r.a + 1, "select") && rw.closeParen(r.a) == r.b - 1)
            rw.insertAfter(r.b - 1, QStringLiteral(" q$%1").arg(++counter));
    }
}

// MERGE INTO t [alias] USING ...: Oracle lets the SET targets and the INSERT column list name
// the target by its alias (or its table's name); PostgreSQL wants the bare columns.
void mergeTargets(Rewriter &rw, int from, int to)
{
    if (!rw.is(from + 1, "into") || !rw.isName(from + 2))
        return;
    int k = from + 2;
    while (rw.isOp(k + 1, ".") && rw.isName(k + 2))
        k += 2;
    const QString table = rw.nameOf(k);
    const QString alias = rw.isName(k + 1) && !rw.is(k + 1, "using") ? rw.nameOf(k + 1) : QString();
    auto dropQualifier = [&](int si) {
        if (rw.isName(si) && rw.isOp(si + 1, ".") && rw.isName(si + 2) && !rw.isOp(si + 3, ".")) {
            const QString q = rw.nameOf(si);
            if (q == table || q == alias) {
                rw.clearEdits(si, si + 1);
                rw.drop(si, si + 1);
            }
        }
    };
    for (int i = k + 1; i < to; ++i) {
        if (rw.is(i, "insert") && rw.isOp(i + 1, "(")) {
            const int close = rw.closeParen(i + 1);
            for (int c = i + 2; c < close && c < to; ++c) {
                if (c == i + 2 || rw.isOp(c - 1, ","))
                    dropQualifier(c);
            }
            i = close;
        } else if (rw.is(i, "set") && rw.is(i - 1, "update")) {
            // each target: the list's first item and the one after each comma of its level
            // (outside brackets and CASE expressions, whose WHEN is not the next clause's)
            dropQualifier(i + 1);
            for (int c = i + 1, cases = 0; c < to; ++c) {
                if (rw.isOp(c, "("))
                    c = rw.closeParen(c);
                else if (rw.is(c, "case"))
                    ++cases;
                else if (cases > 0 && rw.is(c, "end"))
                    --cases;
                else if (cases == 0 && (rw.is(c, "where") || rw.is(c, "delete") || rw.is(c, "when")))
                    break;
                else if (cases == 0 && rw.isOp(c, ","))
                    dropQualifier(c + 1);
            }
        } else if (rw.isOp(i, "(")) {
            i = rw.closeParen(i); // the source, the ON condition, the VALUES
        }
    }
}

} // namespace

void rewriteQueryForms(Rewriter &rw, int from, int to)
{
    if (rw.is(from, "merge"))
        mergeTargets(rw, from, to);
    if (!rw.mayHaveWord("rownum") && !rw.mayHaveWord("connect") && !rw.hasOp(u'+') && !rw.subqueryInFrom())
        return; // none of the forms below: no (+) mark, no subquery in FROM
    bool interesting = false;
    for (int k = from; k < to && !interesting; ++k) {
        const Token &t = rw.tok(k);
        if (t.kind == Tok::Word)
            interesting = rw.is(k, "rownum") || rw.is(k, "connect");
        else if (t.kind == Tok::Op && t.len == 1 && rw.isOp(k, "("))
            interesting = isOuterMark(rw, k) || (rw.is(k + 1, "select") && (rw.is(k - 1, "from") || rw.isOp(k - 1, ",")));
    }
    if (!interesting)
        return;
    // Innermost SELECTs first: an outer one takes their rewritten text along.
    std::vector<std::pair<int, int>> selects; // (depth, token)
    if (!rw.strayClose()) {
        // The tokenizer's count of the brackets open around each: the depth from the start of
        // the text, which orders them as the depth from `from` does.
        const auto &all = rw.selects();
        auto first = std::lower_bound(all.begin(), all.end(), from, [](const std::pair<int, int> &s, int v) { return s.second < v; });
        for (; first != all.end() && first->second < to; ++first)
            selects.push_back(*first);
    }
    int depth = 0;
    for (int k = from; rw.strayClose() && k < to; ++k) {
        const Token &t = rw.tok(k);
        if (t.kind == Tok::Op) {
            if (rw.isOp(k, "("))
                ++depth;
            else if (rw.isOp(k, ")"))
                --depth;
        } else if (t.kind == Tok::Word && t.len == 6 && rw.is(k, "select")) {
            selects.emplace_back(depth, k);
        }
    }
    std::stable_sort(selects.begin(), selects.end(), [](auto a, auto b) { return a.first > b.first; });
    // A subquery of the DML's WHERE is rewritten first, with the SELECTs.
    const bool dml = rw.is(from, "delete") || rw.is(from, "update");
    int counter = 0, subqueries = 0;
    for (const auto &[d, s] : selects) {
        const Level L = scanLevel(rw, s, to);
        subqueryAliases(rw, L, subqueries);
        if (L.connect >= 0)
            connectBy(rw, L, counter);
        else
            joinsAndRownum(rw, L);
    }
    if (dml)
        dmlRownum(rw, from, to);
}

} // namespace tavo::ora::tr
