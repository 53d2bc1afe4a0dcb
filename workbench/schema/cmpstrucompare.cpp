/*
 * Compares two structure scripts made of objects that each start with a ### header line.
 * compareStructures cuts the reference into header and body and passes each pair to Walk, which
 * finds the same header in the current script, takes the body up to the next mark and compares the
 * two. The direction is one way: objects and table lines that exist only in the current script are
 * not reported. Differences gather in Walk's result, and a full list ends the walk early.
 */
#include "workbench/schema/cmpstrucompare.h"

#include <QHash>

namespace tavo::workbench {

namespace {

const QString kMark = QStringLiteral("###");
// Upper limits in characters: how much text after a header is taken as the current body, and how
// much of a current line is quoted in a difference.
constexpr int kCurrentWindow = 200000;
constexpr int kCurrentLineLook = 100;

QString stripLeading(const QString &s)
{
    int i = 0;
    while (i < s.size() && (s[i] == u' ' || s[i] == u'\r' || s[i] == u'\n'))
        ++i;
    return s.mid(i);
}

// Cuts the first line off text (the line break goes with it).
QString cutLine(QString &text, const QString &crlf)
{
    const int e = int(text.indexOf(crlf));
    if (e < 0)
        return std::exchange(text, QString());
    QString line = text.left(e);
    text.remove(0, e + crlf.size());
    return line;
}

class Walk
{
public:
    // The current script is held by reference and must outlive the Walk; the line break and the
    // two texts are copied.
    Walk(const QString &current, const QString &crlf, const QString &missing, const QString &notEqual)
        : m_current(current), m_crlf(crlf), m_missing(missing), m_notEqual(notEqual)
    {
        // Where each header line of the current script first begins: looking a
        // header up costs no pass over the whole script.
        qsizetype p = 0;
        while (p < m_current.size()) {
            qsizetype e = p;
            while (e < m_current.size() && m_current[e] != u'\r' && m_current[e] != u'\n')
                ++e;
            if (QStringView(m_current).mid(p, 3) == kMark) {
                const QString line = m_current.mid(p, e - p);
                // If a header occurs twice, its first position counts.
                if (!m_headers.contains(line))
                    m_headers.insert(line, p);
            }
            p = e + 1;
        }
    }

    // False when the list is full.
    bool check(const QString &header, const QString &body)
    {
        // Takes type and name from between the # signs: ###TABLE#EMP# gives TABLE and EMP. A
        // missing sign is no error; the remaining text becomes the type or the name.
        const int at = int(header.indexOf(kMark));
        const QString rest = at < 0 ? header : header.mid(at + 3);
        const int t = int(rest.indexOf(u'#'));
        const QString type = t < 0 ? rest : rest.left(t);
        const QString afterType = t < 0 ? QString() : rest.mid(t + 1);
        const int n = int(afterType.indexOf(u'#'));
        const QString name = n < 0 ? afterType : afterType.left(n);

        // The index knows whole lines only. The plain search after it also finds a header that is
        // followed by more text on its line in the current script.
        qsizetype p = m_headers.value(header, -1);
        if (p < 0)
            p = m_current.indexOf(header);
        if (p < 0)
            return add(type, name, m_missing);
        // The body of the current script starts on the line after its header.
        qsizetype start = p + header.size();
        // Skips the rest of the header line and then one line break, whether CR LF, CR or LF, so
        // the current script may use other breaks than the reference here.
        while (start < m_current.size() && m_current[start] != u'\r' && m_current[start] != u'\n')
            ++start;
        if (start < m_current.size() && m_current[start] == u'\r')
            ++start;
        if (start < m_current.size() && m_current[start] == u'\n')
            ++start;
        QString current = m_current.mid(start, kCurrentWindow);
        const int next = int(current.indexOf(kMark));
        if (next >= 0)
            current.truncate(next);
        return compareBodies(type, name, stripLeading(body), stripLeading(current));
    }

private:
    // B is the reference body and C the current one, both taken by value because the table
    // comparison uses them up. Returns false only when the list was already full.
    bool compareBodies(const QString &type, const QString &name, QString B, QString C)
    {
        if (B == C)
            return true;
        QString T;
        if (type == u"TABLE") {
            QString separator, prefix;
            while (!B.isEmpty()) {
                QString line = cutLine(B, m_crlf);
                int lead = 0;
                while (lead < line.size() && line[lead] == u' ')
                    ++lead;
                line.remove(0, lead);
                if (line.isEmpty())
                    continue;
                // Drops the last word and the blank before it from a primary key line: "PK_A ID
                // UNIQUE" is looked up as "PK_A ID".
                if (line.startsWith(u"PK_") && line.right(6) == u"UNIQUE")
                    line.chop(7);
                // The prefix stays in force for the lines that follow until the next heading, so
                // an entry shows whether its line is a constraint or an index.
                if (line.startsWith(u"#CON"))
                    prefix = QStringLiteral("CNS:");
                else if (line.startsWith(u"#IND"))
                    prefix = QStringLiteral("IDX:");
                // Oracle generates names beginning with SYS_ itself, and they differ between
                // databases, so such lines are not compared.
                if (line.startsWith(u"SYS_"))
                    continue;
                const int found = int(C.indexOf(line));
                if (found >= 0) {
                    // Each line of the current body matches once.
                    C.remove(found, line.size() + m_crlf.size());
                    continue;
                }
                const int blank = int(line.indexOf(u' '));
                // Without an exact match, the first word decides between changed and missing. For
                // "SAL NUMBER(8)" the search is for "SAL "; if the current body has "SAL
                // NUMBER(7)", the entry reads "SAL NUMBER(8)  -->  SAL NUMBER(7)".
                const QString K = blank < 0 ? QString() : line.left(blank + 1);
                const int k = K.isEmpty() ? -1 : int(C.indexOf(K));
                if (k >= 0) {
                    QString now = C.mid(k, kCurrentLineLook);
                    const int e = int(now.indexOf(m_crlf));
                    if (e >= 0)
                        now.truncate(e);
                    T += separator + prefix + line + QStringLiteral("  -->  ") + now;
                } else {
                    T += separator + prefix + K + u' ' + m_missing;
                }
                separator = QStringLiteral("\r\n");
            }
        } else if (type.left(5) == u"INDEX") {
            T = B + QStringLiteral("  -->  ") + C;
        } else {
            // Other units are not compared line by line; the entry only gives the two lengths in
            // characters, reference first, such as "NOT EQUAL 120  118".
            T = m_notEqual + u' ' + QString::number(B.size()) + QStringLiteral("  ") + QString::number(C.size());
        }
        // T can be empty although the bodies differ, for instance when only the order of the table
        // lines or a SYS_ line is different. That counts as equal.
        return T.isEmpty() || add(type, name, T);
    }

    bool add(const QString &type, const QString &name, const QString &text)
    {
        // Exactly 500 entries still fit with tooMany false; the 501st sets the flag, is dropped
        // and stops the walk.
        if (result.entries.size() >= kMaxStruDiffs) {
            result.tooMany = true;
            return false;
        }
        result.entries.append({type, name, text});
        return true;
    }

    const QString &m_current;
    const QString m_crlf;
    const QString m_missing, m_notEqual;
    QHash<QString, qsizetype> m_headers;

public:
    TStruCompare result;
};

} // namespace

TStruCompare compareStructures(const QString &reference, const QString &current, const QString &nizNeObstaja,
                               const QString &nizNiEnako)
{
    // The line break is the reference's own, decided for this comparison alone.
    const QString crlf = reference.contains(QStringLiteral("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\r");
    Walk walk(current, crlf, nizNeObstaja, nizNiEnako);
    const QString &S = reference;
    qsizetype pos = 0;
    while (pos < S.size() && S.indexOf(kMark, pos) >= 0) {
        const qsizetype e = S.indexOf(crlf, pos);
        const QString H = e < 0 ? S.mid(pos) : S.mid(pos, e - pos);
        pos = e < 0 ? S.size() : e + crlf.size();
        // The end mark also begins with ###, so it has to be caught before it is treated as an
        // object.
        if (H.left(8) == u"###END##")
            break;
        const qsizetype next = S.indexOf(kMark, pos);
        const QString B = next < 0 ? S.mid(pos) : S.mid(pos, next - pos);
        // Stops on a full list, or after the last object when no further mark follows its body.
        if (!walk.check(H, B) || next < 0)
            break;
        pos = next;
    }
    return walk.result;
}

} // namespace tavo::workbench
