/*
 * Turns script text into parsed pieces without touching the database or any shared state: each
 * function works on its arguments alone. cutBlocks comes first, since the directive parsers expect
 * one block, with the CR LF it put after each line. The parsers return false for text that is not
 * theirs, so a caller can try them in turn, and fill their output only for a match.
 */
#include "workbench/scripts/scriptstore.h"

namespace tavo::workbench::scriptstore {

QStringList cutBlocks(const QStringList &lines)
{
    QStringList blocks;
    QString current;
    for (const QString &line : lines) {
        int i = 0;
        while (i < line.size() && line[i] == u' ')
            ++i;
        // Two such lines in a row give an empty block, so the list keeps one entry for each
        // closing line.
        if (i < line.size() && line[i] == u'/') {
            blocks << current;
            current.clear();
            continue;
        }
        if (line.startsWith(QStringLiteral("--")))
            continue;
        current += line + QStringLiteral("\r\n");
    }
    return blocks;
}

QString trimControl(const QString &text)
{
    int from = 0, to = int(text.size());
    while (from < to && text[from] <= u' ')
        ++from;
    while (to > from && text[to - 1] <= u' ')
        --to;
    return text.mid(from, to - from);
}

// For the block #DECLARE var_x "A B" the name becomes VAR_X and the value A B. Without a quote the
// value is all that follows the first blank, untrimmed.
bool parseDeclare(const QString &block, QString *name, QString *value)
{
    if (block.left(8).toUpper() != u"#DECLARE")
        return false;
    // Eight characters of directive and one separator are skipped; at most 200 characters after
    // them are read.
    QString rest = block.mid(9, 200);
    int i = 0;
    while (i < rest.size() && rest[i] == u' ')
        ++i;
    rest = rest.mid(i);
    const int blank = int(rest.indexOf(u' '));
    *name = (blank < 0 ? rest : rest.left(blank)).toUpper();
    QString v = blank < 0 ? QString() : rest.mid(blank + 1);
    const int quote = int(v.indexOf(u'"'));
    if (quote >= 0) {
        v = v.mid(quote + 1);
        const int end = int(v.indexOf(u'"'));
        if (end >= 0)
            v = v.left(end);
    }
    *value = v;
    return true;
}

// names and values run in parallel: values needs an entry for every name.
std::optional<QString> replaceVariables(const QString &text, const QStringList &names, const QStringList &values)
{
    if (names.isEmpty() || !text.contains(QStringLiteral(":VAR_")))
        return text;
    const qsizetype limit = text.size() + kMaxInsertedText;
    QString s = text;
    for (qsizetype v = 0; v < names.size(); ++v) {
        const QString reference = u':' + names[v] + u':';
        qsizetype at = s.indexOf(reference, 0, Qt::CaseInsensitive);
        if (at < 0)
            continue;
        // Built anew from the pieces between the references: replacing in place
        // would move the whole rest of the text once for every reference.
        QString next;
        qsizetype from = 0;
        for (; at >= 0; at = s.indexOf(reference, from, Qt::CaseInsensitive)) {
            next += QStringView(s).mid(from, at - from);
            next += values[v];
            // from counts in s, which stays unchanged during the pass, so the text just added to
            // next is not searched for this variable.
            from = at + reference.size();
            // The size is what is built plus what is still to be copied, tested after each
            // insertion, so growth stops at the first value that passes the limit.
            if (next.size() + (s.size() - from) > limit)
                return std::nullopt;
        }
        next += QStringView(s).mid(from);
        s = std::move(next);
    }
    return s;
}

bool parseIf(const QString &block, TIfDirective *d)
{
    if (block.left(3).toUpper() != u"#IF")
        return false;
    d->negate = block.left(6).toUpper() == u"#IFNOT";
    const QString rest = block.mid(d->negate ? 6 : 3);
    int end = 0;
    // The number must touch the directive: "#IF3 select" gives 3, while "#IF select" leaves an
    // empty string here, which is no number and counts as 1.
    while (end < rest.size() && rest[end] != u' ' && rest[end] != u'\r')
        ++end;
    bool ok = false;
    const int n = rest.left(end).toInt(&ok);
    d->count = ok ? n : 1;
    const QString body = rest.mid(end);
    const int endif = int(body.toUpper().indexOf(QStringLiteral("#ENDIF")));
    if (endif < 0) {
        d->query.clear();
        d->statement.clear();
        return true;
    }
    d->query = trimControl(body.left(endif));
    // Six characters for #ENDIF and two for the CR LF that cutBlocks put after it.
    d->statement = trimControl(body.mid(endif + 6 + 2));
    return true;
}

QString f_pocistiNiz(const QString &text)
{
    const int semicolon = int(text.lastIndexOf(u';'));
    if (semicolon < 0)
        return text;
    // "END " and a name of up to seven characters fill the eleven: "end abc;" is recognised, "END
    // PROC_NAME;" is not, as its window starts at the D.
    const int from = std::max(0, semicolon - 11);
    if (text.mid(from, semicolon - from).toUpper().contains(QStringLiteral("END")))
        return text.left(semicolon + 1);
    return text;
}

bool DopustnaNapaka(const QString &statement)
{
    const QString s = statement.toUpper();
    // DROP TABLE decides alone: the other two forms are not looked at once it is found.
    if (s.contains(QStringLiteral("DROP TABLE ")))
        return s.contains(QStringLiteral("TMP_"));
    return s.contains(QStringLiteral("DROP CONSTRAINT")) || s.contains(QStringLiteral("DROP INDEX"));
}

bool parseConstraintDirective(const QString &text, const QString &user, TConstraintDirective *d)
{
    QString rest;
    if (text.startsWith(QStringLiteral("#ENABLE#"))) {
        d->enable = true;
        // The twenty characters include an owner and its dot.
        rest = text.mid(8, 20);
    } else if (text.startsWith(QStringLiteral("#DISABLE#"))) {
        d->enable = false;
        rest = text.mid(9, 20);
    } else {
        return false;
    }
    rest = rest.trimmed();
    const int dot = int(rest.indexOf(u'.'));
    if (dot >= 0) {
        d->owner = rest.left(dot).toUpper();
        d->table = rest.mid(dot + 1, 20).toUpper();
    } else {
        d->owner = user.toUpper();
        d->table = rest.toUpper();
    }
    return true;
}

QString plsqlFile(const QString &text)
{
    if (!text.startsWith(QStringLiteral("#PL/SQL#")))
        return {};
    return text.mid(8, 100).trimmed();
}

} // namespace tavo::workbench::scriptstore
