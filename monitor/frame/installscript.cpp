/*
 * Cuts an install script into statements and trims each for execution, as plain text work that
 * keeps no state between calls.
 */
#include "monitor/frame/installscript.h"

#include <QRegularExpression>

namespace tavo::monitor {

QStringList scriptStatements(const QString &text)
{
    QStringList statements;
    QStringList lines;
    QString normalized = text;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (const QString &line : normalized.split(u'\n')) {
        if (line.trimmed() == QStringLiteral("/")) {
            statements << lines.join(u'\n');
            lines.clear();
        } else {
            lines << line;
        }
    }
    // Added even when empty: "A", "/" and a final line break give two statements, "A" and "".
    statements << lines.join(u'\n');
    return statements;
}

QString trimStatement(const QString &statement)
{
    int begin = 0;
    while (begin < statement.size()
           && (statement[begin] == u' ' || statement[begin] == u'\n' || statement[begin] == u'\r'))
        ++begin;
    QString s = statement.mid(begin);
    // The unit's END keeps its ";": END, or END and one label, as whole words.
    static const QRegularExpression endsUnit(QStringLiteral("(^|[^A-Za-z0-9_$#])END([ \\t\\r\\n]+[A-Za-z][A-Za-z0-9_$#]*)?[ \\t\\r\\n]*;$"),
                                             QRegularExpression::CaseInsensitiveOption);
    int end = int(s.size());
    while (end > 0) {
        const QChar c = s[end - 1];
        if (c == u' ' || c == u'\n' || c == u'\r') {
            --end;
        } else if (c == u';') {
            // Tested at each semicolon from the end backwards, on the text up to it: "end X;;"
            // loses one and stays "end X;", while "select 1 from dual; ;" loses both. A word such
            // as APPEND does not count as END.
            if (endsUnit.match(s.left(end)).hasMatch())
                break;
            --end;
        } else {
            break;
        }
    }
    return s.left(end);
}

} // namespace tavo::monitor
