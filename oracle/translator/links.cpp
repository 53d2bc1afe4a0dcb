#include "oracle/translator/links.h"

#include "oracle/translator/lexer.h"

#include <algorithm>

namespace tavo::ora::tr {

namespace {

bool isNameToken(const Token &t)
{
    return t.kind == Tok::Word || t.kind == Tok::QuotedIdent;
}

bool isOp(QStringView text, const Token &t, char16_t c)
{
    return t.kind == Tok::Op && t.len == 1 && text[t.start] == QChar(c);
}

// Stored form of a name: bare words and all-upper quoted names fold to lower case.
QString stored(QStringView text, const Token &t)
{
    const QStringView s = text.mid(t.start, t.len);
    if (t.kind == Tok::QuotedIdent) {
        const QString inner = s.mid(1, s.size() - 2).toString();
        return inner == inner.toUpper() ? inner.toLower() : inner;
    }
    return s.toString().toLower();
}

QString quoted(const QString &name)
{
    QString out = QStringLiteral("\"");
    for (QChar c : name) {
        if (c == u'"')
            out += u'"';
        out += c;
    }
    return out + u'"';
}

// Offset in the original text of an offset into the rewritten one.
int toOriginal(const QList<Translation::Segment> &copied, int offset)
{
    int best = 0;
    for (const Translation::Segment &m : copied) {
        if (offset < m.pgStart)
            break;
        if (offset < m.pgStart + m.length)
            return m.origStart + (offset - m.pgStart);
        best = m.origStart + m.length;
    }
    return best;
}

// Segments (output -> rewritten text) composed with the copied spans (rewritten -> original).
QList<Translation::Segment> compose(const QList<Translation::Segment> &segments, const QList<Translation::Segment> &copied)
{
    QList<Translation::Segment> out;
    for (const Translation::Segment &s : segments) {
        const int a = s.origStart, b = s.origStart + s.length;
        for (const Translation::Segment &m : copied) {
            const int lo = std::max(a, m.pgStart), hi = std::min(b, m.pgStart + m.length);
            if (lo < hi)
                out.append(Translation::Segment{s.pgStart + (lo - a), m.origStart + (lo - m.pgStart), hi - lo});
        }
    }
    return out;
}

} // namespace

QString linkSchema(const QString &link, const QString &owner)
{
    return link + u'@' + owner;
}

bool replaceLinkReferences(const QString &oracleText, QString *out, QList<Translation::Segment> *copied)
{
    const std::vector<Token> toks = tokenize(oracleText);
    const QStringView text(oracleText);
    const int n = int(toks.size());
    out->clear();
    copied->clear();
    int copiedUpTo = 0;
    bool any = false;
    // name [. name] @ name [. name ...], written without blanks between the parts.
    for (int i = 0; i < n; ++i) {
        if (!isOp(text, toks[i], u'@') || i == 0 || i + 1 >= n || !isNameToken(toks[i + 1]) || !isNameToken(toks[i - 1]))
            continue;
        int first = i - 1;
        if (first >= 2 && isOp(text, toks[first - 1], u'.') && isNameToken(toks[first - 2]))
            first -= 2;
        // owner.package.routine@link and the like are not objects a link's schema holds.
        if (first >= 1 && isOp(text, toks[first - 1], u'.'))
            continue;
        int last = i + 1;
        QString link = stored(text, toks[last]);
        while (last + 2 < n && isOp(text, toks[last + 1], u'.') && isNameToken(toks[last + 2])) {
            link += u'.' + stored(text, toks[last + 2]);
            last += 2;
        }
        const QString owner = first == i - 1 ? QString() : stored(text, toks[first]);
        const Token &object = toks[i - 1];
        const int start = toks[first].start, end = toks[last].end();
        if (start < copiedUpTo)
            continue;
        if (start > copiedUpTo) {
            copied->append(Translation::Segment{int(out->size()), copiedUpTo, start - copiedUpTo});
            *out += text.mid(copiedUpTo, start - copiedUpTo);
        }
        *out += quoted(linkSchema(link, owner)) + u'.';
        // The object keeps its spelling; it maps to itself in the original.
        copied->append(Translation::Segment{int(out->size()), object.start, object.len});
        *out += text.mid(object.start, object.len);
        copiedUpTo = end;
        i = last;
        any = true;
    }
    if (!any)
        return false;
    if (copiedUpTo < int(oracleText.size())) {
        copied->append(Translation::Segment{int(out->size()), copiedUpTo, int(oracleText.size()) - copiedUpTo});
        *out += text.mid(copiedUpTo);
    }
    return true;
}

bool translateThroughLinks(const QString &oracleText, const TranslationContext &ctx, Translation *r)
{
    if (!oracleText.contains(u'@'))
        return false;
    QString text;
    QList<Translation::Segment> copied;
    if (!replaceLinkReferences(oracleText, &text, &copied))
        return false;
    Translation t = translate(text, ctx);
    if (t.kind == StatementKind::EmulatedDdl)
        return false;
    t.segments = compose(t.segments, copied);
    t.setupSegments = compose(t.setupSegments, copied);
    if (!t.ok && t.errorOffset >= 0) {
        t.errorOffset = toOriginal(copied, t.errorOffset);
        static const QString blockError = QStringLiteral("ORA-06550: line ");
        if (t.oraMessage.startsWith(blockError)) {
            int line = 0, col = 0;
            lineAndColumn(oracleText, t.errorOffset, &line, &col);
            const qsizetype colon = t.oraMessage.indexOf(u':', blockError.size());
            t.oraMessage = QStringLiteral("ORA-06550: line %1, column %2").arg(line).arg(col) + t.oraMessage.mid(colon);
        }
    }
    if (t.kind == StatementKind::Query)
        t.locks = true;
    *r = std::move(t);
    return true;
}

} // namespace tavo::ora::tr
