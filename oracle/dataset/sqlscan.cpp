/*
 * Reads two kinds of short text without a full SQL parser: a query, to find the table and alias
 * its rows come from, and a criterion typed into a field, to split it into an operator and values.
 * The query scan walks forward once, passing over comments, quoted text and parentheses, until it
 * meets a FROM outside them. The criterion reader tries its forms in a fixed order and falls back
 * to a plain value. Results go out through pointers the caller must supply.
 */
#include "oracle/dataset/sqlscan.h"

#include <QRegularExpression>
#include <QStringList>

namespace tavo::ora {
namespace {

bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#'; }

// Skips blanks and comments from i; returns the new position.
int skipSpace(const QString &s, int i)
{
    const int n = int(s.size());
    while (i < n) {
        if (s[i].isSpace()) {
            ++i;
        } else if (s[i] == u'-' && i + 1 < n && s[i + 1] == u'-') {
            while (i < n && s[i] != u'\n')
                ++i;
        } else if (s[i] == u'/' && i + 1 < n && s[i + 1] == u'*') {
            const int end = int(s.indexOf(QLatin1String("*/"), i + 2));
            i = end < 0 ? n : end + 2;
        } else {
            break;
        }
    }
    return i;
}

// One name part at i: a plain word or a quoted identifier; empty when none.
QString namePart(const QString &s, int &i)
{
    const int n = int(s.size());
    if (i < n && s[i] == u'"') {
        // The quotes stay part of the name. Without a closing quote the result is empty and i does
        // not move.
        const int end = int(s.indexOf(u'"', i + 1));
        if (end < 0)
            return {};
        const QString part = s.mid(i, end - i + 1);
        i = end + 1;
        return part;
    }
    const int start = i;
    while (i < n && isNameChar(s[i]))
        ++i;
    return s.mid(start, i - start);
}

const QStringList &clauseWords()
{
    // Words that may follow a table name without being its alias: "FROM EMP WHERE ..." has an
    // empty alias.
    static const QStringList words = {"WHERE", "ORDER", "GROUP", "CONNECT", "START", "HAVING", "UNION", "MINUS",
                                      "INTERSECT", "JOIN", "INNER", "LEFT", "RIGHT", "FULL", "CROSS", "NATURAL",
                                      "FOR", "ON", "PARTITION", "SAMPLE", "AS"};
    return words;
}

} // namespace

bool updatingTableOf(const QString &sql, QString *table, QString *alias)
{
    const int n = int(sql.size());
    int depth = 0;
    int i = 0;
    while (i < n) {
        const int next = skipSpace(sql, i);
        if (next != i) {
            i = next;
            continue;
        }
        const QChar c = sql[i];
        if (c == u'\'') {
            // A doubled quote reads as two literals side by side: 'it''s' is 'it' and then 's', so
            // the scan stays in step.
            const int end = int(sql.indexOf(u'\'', i + 1));
            i = end < 0 ? n : end + 1;
            continue;
        }
        if (c == u'"') {
            const int end = int(sql.indexOf(u'"', i + 1));
            i = end < 0 ? n : end + 1;
            continue;
        }
        if (c == u'(') {
            ++depth;
            ++i;
            continue;
        }
        if (c == u')') {
            --depth;
            ++i;
            continue;
        }
        if (!isNameChar(c)) {
            ++i;
            continue;
        }
        const int start = i;
        while (i < n && isNameChar(sql[i]))
            ++i;
        // The whole word is compared, so FROM_DATE is no FROM. One inside parentheses belongs to a
        // subquery or to a call such as EXTRACT(YEAR FROM D).
        if (depth != 0 || sql.mid(start, i - start).compare(QLatin1String("FROM"), Qt::CaseInsensitive) != 0)
            continue;
        // The outermost FROM: the table follows.
        int p = skipSpace(sql, i);
        QStringList parts;
        for (;;) {
            // An opening parenthesis gives an empty part, which is how FROM (SELECT ...) is turned
            // down.
            const QString part = namePart(sql, p);
            if (part.isEmpty())
                return false;
            parts << part;
            if (p < n && sql[p] == u'.') {
                ++p;
                continue;
            }
            break;
        }
        if (p < n && sql[p] == u'@')
            return false;
        QString a;
        int q = skipSpace(sql, p);
        if (q < n && (sql[q] == u'"' || isNameChar(sql[q]))) {
            // A quoted alias keeps its quotes, so "ORDER" written in quotes does not match the
            // clause word.
            const QString word = namePart(sql, q);
            if (!clauseWords().contains(word, Qt::CaseInsensitive))
                a = word;
        }
        *table = parts.join(u'.');
        *alias = a;
        return true;
    }
    return false;
}

bool parseQbeCriterion(const QString &criterion, QbeCondition *out, QString *error)
{
    QString c = criterion.trimmed();
    *out = {};
    if (c.isEmpty()) {
        *error = QStringLiteral("Empty criterion");
        return false;
    }
    // Blanks outside the quotes go, those inside stay, and doubled quotes become single:
    // 'O''Brien' gives O'Brien.
    auto unquote = [](QString v) {
        v = v.trimmed();
        if (v.size() >= 2 && v.startsWith(u'\'') && v.endsWith(u'\''))
            v = v.mid(1, v.size() - 2).replace(QLatin1String("''"), QLatin1String("'"));
        return v;
    };
    auto startsWord = [&](const char *word) {
        const QString w = QString::fromLatin1(word);
        if (!c.startsWith(w, Qt::CaseInsensitive))
            return false;
        // The word must end here, so that LIKELY is read as a value and not as LIKE.
        return c.size() == w.size() || !isNameChar(c[w.size()]);
    };
    const QString upper = c.toUpper().simplified();
    // Only the bare word means a null test; 'NULL' in quotes gets past this and is compared as
    // text.
    if (upper == QLatin1String("IS NULL") || upper == QLatin1String("NULL")) {
        out->op = QStringLiteral("IS NULL");
        return true;
    }
    if (upper == QLatin1String("IS NOT NULL") || upper == QLatin1String("NOT NULL")) {
        out->op = QStringLiteral("IS NOT NULL");
        return true;
    }
    // Splits a list at commas outside quotes.
    auto splitList = [&](const QString &list) {
        QList<QString> items;
        QString cur;
        bool quoted = false;
        for (const QChar ch : list) {
            // A doubled quote flips the flag twice, so a comma after it is still inside the text:
            // 1, 'a,b' gives two items.
            if (ch == u'\'')
                quoted = !quoted;
            if (ch == u',' && !quoted) {
                items << unquote(cur);
                cur.clear();
            } else {
                cur += ch;
            }
        }
        items << unquote(cur);
        return items;
    };
    for (const char *word : {"NOT IN", "IN"}) {
        const QString w = QString::fromLatin1(word);
        // The blank or parenthesis is required so that INDIA stays a value. The test uses the
        // simplified text, which lets "not   in (1)" match too.
        if (upper.startsWith(w + u' ') || upper.startsWith(w + u'(')) {
            const int open = int(c.indexOf(u'('));
            const int close = int(c.lastIndexOf(u')'));
            if (open < 0 || close < open) {
                *error = QStringLiteral("A list in parentheses must follow %1").arg(w);
                return false;
            }
            out->op = w;
            out->values = splitList(c.mid(open + 1, close - open - 1));
            return true;
        }
    }
    if (startsWord("BETWEEN")) {
        const QString rest = c.mid(7);
        // For "between 1 and 5" rest is " 1 and 5" and andAt is 2; skipping the five characters of
        // " and " leaves "5".
        const int andAt = int(rest.indexOf(QLatin1String(" and "), 0, Qt::CaseInsensitive));
        if (andAt < 0) {
            *error = QStringLiteral("BETWEEN needs two values joined by AND");
            return false;
        }
        out->op = QStringLiteral("BETWEEN");
        out->values = {unquote(rest.left(andAt)), unquote(rest.mid(andAt + 5))};
        return true;
    }
    if (startsWord("NOT LIKE")) {
        out->op = QStringLiteral("NOT LIKE");
        out->values = {unquote(c.mid(8))};
        return true;
    }
    if (startsWord("LIKE")) {
        out->op = QStringLiteral("LIKE");
        out->values = {unquote(c.mid(4))};
        return true;
    }
    // Two-character operators come first, or "<=5" would be read as "<" with the value "=5".
    for (const char *op : {"<>", "!=", "<=", ">=", "=", "<", ">"}) {
        const QString o = QString::fromLatin1(op);
        if (c.startsWith(o)) {
            out->op = o == QLatin1String("!=") ? QStringLiteral("<>") : o;
            out->values = {unquote(c.mid(o.size()))};
            // An empty quoted text also ends here, since the quotes are already removed.
            if (out->values.first().isEmpty()) {
                *error = QStringLiteral("A value must follow %1").arg(o);
                return false;
            }
            return true;
        }
    }
    const QString value = unquote(c);
    // Quotes do not switch the wildcards off: 'A_1' still becomes LIKE. A leading = asks for the
    // exact text.
    out->op = value.contains(u'%') || value.contains(u'_') ? QStringLiteral("LIKE") : QStringLiteral("=");
    out->values = {value};
    return true;
}

QString quotedName(const QString &name)
{
    QString q = name;
    q.replace(u'"', QLatin1String("\"\""));
    return u'"' + q + u'"';
}

QString sqlName(const QString &name)
{
    // Lower-case letters fail the pattern, so EMP stays bare while Emp becomes "Emp" in quotes and
    // keeps its case.
    static const QRegularExpression plain(QStringLiteral("^[A-Z][A-Z0-9_$#]*$"));
    if (plain.match(name).hasMatch())
        return name;
    return quotedName(name);
}

} // namespace tavo::ora
