#include "oracle/translator/lexer.h"

namespace tavo::ora::tr {

namespace {

// The closing delimiter of a q-quote opened with c.
QChar qClose(QChar c)
{
    switch (c.unicode()) {
    case u'[': return u']';
    case u'{': return u'}';
    case u'(': return u')';
    case u'<': return u'>';
    default: return c;
    }
}

bool isDigit(QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }

} // namespace

std::vector<Token> tokenize(QStringView s)
{
    std::vector<Token> out;
    out.reserve(s.size() / 4 + 8);
    const int n = int(s.size());
    int i = 0;
    const char16_t *p = s.utf16();
    auto push = [&](Tok k, int start, int end) { out.push_back(Token{k, false, start, end - start}); };
    // The rest of a word from i; notes whether it holds '#' or a non-ASCII letter.
    auto pushWord = [&](int start, bool odd) {
        for (; i < n; ++i) {
            const char16_t x = p[i];
            if (x < 128) {
                if (!(char16_t((x | 32) - u'a') < 26u || char16_t(x - u'0') < 10u || x == u'_' || x == u'$' || x == u'#'))
                    break;
                odd = odd || x == u'#';
            } else if (QChar(x).isLetterOrNumber()) {
                odd = true;
            } else {
                break;
            }
        }
        out.push_back(Token{Tok::Word, odd, start, i - start});
    };
    while (i < n) {
        const QChar c = s[i];
        const int start = i;
        // The common case first: a plain ASCII word that cannot open a quote.
        if (const char16_t l = c.unicode() | 32; char16_t(l - u'a') < 26u && l != u'q' && l != u'n') {
            ++i;
            pushWord(start, false);
            continue;
        }
        if (c.unicode() == u' ' || c.unicode() == u'\n') {
            while (i < n && (p[i] == u' ' || p[i] == u'\n' || p[i] == u'\t' || p[i] == u'\r' || (p[i] > 127 && QChar(p[i]).isSpace())))
                ++i;
            continue;
        }
        if (c.isSpace()) {
            while (i < n && s[i].isSpace())
                ++i;
            continue;
        }
        if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
            const bool hint = i + 2 < n && s[i + 2] == u'+';
            while (i < n && s[i] != u'\n')
                ++i;
            push(hint ? Tok::Hint : Tok::Comment, start, i);
            continue;
        }
        if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
            const bool hint = i + 2 < n && s[i + 2] == u'+';
            i += 2;
            while (i + 1 < n && !(s[i] == u'*' && s[i + 1] == u'/'))
                ++i;
            if (i + 1 >= n) {
                push(Tok::Bad, start, n);
                return out;
            }
            i += 2;
            push(hint ? Tok::Hint : Tok::Comment, start, i);
            continue;
        }
        // q-quotes: q'x...x', Q'...', nq'...'
        if (c == u'q' || c == u'Q' || c == u'n' || c == u'N') {
            int j = i;
            if ((s[j] == u'n' || s[j] == u'N') && j + 1 < n && (s[j + 1] == u'q' || s[j + 1] == u'Q'))
                ++j;
            if ((s[j] == u'q' || s[j] == u'Q') && j + 2 < n && s[j + 1] == u'\'') {
                const QChar close = qClose(s[j + 2]);
                int k = j + 3;
                while (k + 1 < n && !(s[k] == close && s[k + 1] == u'\''))
                    ++k;
                if (k + 1 >= n) {
                    push(Tok::Bad, start, n);
                    return out;
                }
                i = k + 2;
                push(Tok::QString, start, i);
                continue;
            }
        }
        if (c == u'\'' || ((c == u'n' || c == u'N') && i + 1 < n && s[i + 1] == u'\'')) {
            i += (c == u'\'') ? 1 : 2;
            for (;;) {
                if (i >= n) {
                    push(Tok::Bad, start, n);
                    return out;
                }
                if (s[i] == u'\'') {
                    if (i + 1 < n && s[i + 1] == u'\'') {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            push(Tok::String, start, i);
            continue;
        }
        if (c == u'"') {
            ++i;
            while (i < n && s[i] != u'"')
                ++i;
            if (i >= n) {
                push(Tok::Bad, start, n);
                return out;
            }
            ++i;
            push(Tok::QuotedIdent, start, i);
            continue;
        }
        if (c.isLetter()) {
            ++i;
            pushWord(start, c.unicode() > 127);
            continue;
        }
        if (isDigit(c) || (c == u'.' && i + 1 < n && isDigit(s[i + 1]))) {
            while (i < n && isDigit(s[i]))
                ++i;
            // "1..10" is a range, not a decimal point
            if (i < n && s[i] == u'.' && !(i + 1 < n && s[i + 1] == u'.')) {
                ++i;
                while (i < n && isDigit(s[i]))
                    ++i;
            }
            if (i < n && (s[i] == u'e' || s[i] == u'E')) {
                int k = i + 1;
                if (k < n && (s[k] == u'+' || s[k] == u'-'))
                    ++k;
                if (k < n && isDigit(s[k])) {
                    i = k;
                    while (i < n && isDigit(s[i]))
                        ++i;
                }
            }
            push(Tok::Number, start, i);
            continue;
        }
        if (c == u':' && i + 1 < n) {
            const QChar d = s[i + 1];
            // A bind: ":name", ":1", ':"name"'. Not "::" (a cast), not ":=" (assignment).
            if (d.isLetter() || isDigit(d)) {
                i += 2;
                while (i < n && isIdentChar(s[i]))
                    ++i;
                push(Tok::Bind, start, i);
                continue;
            }
            if (d == u'"') {
                int k = i + 2;
                while (k < n && s[k] != u'"')
                    ++k;
                if (k < n) {
                    i = k + 1;
                    push(Tok::Bind, start, i);
                    continue;
                }
            }
        }
        // Operators of two characters: || := => <= >= <> != ^= ~= :: .. ** << >>
        if (i + 1 < n) {
            const char16_t d = p[i + 1];
            bool two = false;
            switch (c.unicode()) {
            case u'|': two = d == u'|'; break;
            case u':': two = d == u'=' || d == u':'; break;
            case u'=': two = d == u'>'; break;
            case u'<': two = d == u'=' || d == u'>' || d == u'<'; break;
            case u'>': two = d == u'=' || d == u'>'; break;
            case u'!': case u'^': case u'~': two = d == u'='; break;
            case u'.': two = d == u'.'; break;
            case u'*': two = d == u'*'; break;
            default: break;
            }
            if (two) {
                i += 2;
                push(Tok::Op, start, i);
                continue;
            }
        }
        ++i;
        push(Tok::Op, start, i);
    }
    return out;
}

} // namespace tavo::ora::tr
