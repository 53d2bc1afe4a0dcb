/*
 * Rewrites schema words by plain text search, without parsing the SQL. zamenjave picks the word
 * ending and runs zamenjajBesedo twice, the second time on the result of the first. Matches are
 * found in an upper-case copy and cut from the text itself.
 */
#include "refresh/frame/zamenjave.h"

namespace tavo::refresh {

namespace {

// Upper case character by character, so positions in the result are positions
// in the text (a full case mapping may change the length).
QString upperSameLength(const QString &s)
{
    QString r = s;
    for (QChar &c : r)
        c = c.toUpper();
    return r;
}

} // namespace

QString zamenjajBesedo(const QString &text, const QString &word, const QString &replacement)
{
    static const QString kBefore = QStringLiteral("*. (=,<>");
    const QString w = upperSameLength(word);
    const qsizetype n = w.size();
    // An empty word would be found at position 0 without end.
    if (n == 0)
        return text;
    QString result;
    QString rest = text;
    for (;;) {
        const qsizetype pos = upperSameLength(rest).indexOf(w);
        if (pos < 0) {
            result += rest;
            return result;
        }
        result += rest.left(pos);
        if (pos > 0 && kBefore.contains(rest[pos - 1]))
            result += replacement;
        else
            result += rest.mid(pos, n);
        // Dropping the handled part keeps inserted text from being searched again in this call.
        // With "DARV." and "TEST.", "from darv.x" matches at 5, after a blank, and becomes "from
        // TEST.x".
        rest = rest.mid(pos + n);
    }
}

QString zamenjave(const QString &text, const QString &kind, const QString &userAsDarv,
                  const QString &userAsPlomek)
{
    if (kind == u"SQL") {
        const QString t = zamenjajBesedo(text, QStringLiteral("DARV."), userAsDarv + u'.');
        return zamenjajBesedo(t, QStringLiteral("PLOMEK."), userAsPlomek + u'.');
    }
    const QString t = zamenjajBesedo(text, QStringLiteral("DARV "), userAsDarv + u' ');
    return zamenjajBesedo(t, QStringLiteral("PLOMEK "), userAsPlomek + u' ');
}

} // namespace tavo::refresh
