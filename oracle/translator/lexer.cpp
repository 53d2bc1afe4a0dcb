#include "oracle/translator/lexer.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

// Classes of the ASCII characters, looked up once per character.
enum : unsigned char {
    kIdent = 1,     // may continue a word
    kHash = 2,      // '#': a word holding it is odd
    kWordStart = 4, // starts a word that cannot open a quote (a letter but q and n)
    kSpace = 8,
};

struct AsciiClasses {
    unsigned char of[128] = {};
    constexpr AsciiClasses()
    {
        for (int c = 0; c < 128; ++c) {
            const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
            if (letter || (c >= '0' && c <= '9') || c == '_' || c == '$' || c == '#')
                of[c] |= kIdent;
            if (c == '#')
                of[c] |= kHash;
            if (letter && c != 'q' && c != 'Q' && c != 'n' && c != 'N')
                of[c] |= kWordStart;
            if (c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r')
                of[c] |= kSpace;
        }
    }
};
constexpr AsciiClasses kClasses;

// The end of the word whose rest starts at i; *odd is set when it holds '#' or a non-ASCII
// letter. Local copies only, so that the loop keeps them in registers.
inline int wordEnd(const char16_t *p, int i, int n, bool *odd)
{
#ifdef __SSE2__
    // Eight characters at a time: most words end within the first eight, found without a
    // branch per character.
    const __m128i a = _mm_set1_epi16('a' - 1), z = _mm_set1_epi16('z' + 1);
    const __m128i d0 = _mm_set1_epi16('0' - 1), d9 = _mm_set1_epi16('9' + 1);
    const __m128i lowerBit = _mm_set1_epi16(32), under = _mm_set1_epi16('_'), dollar = _mm_set1_epi16('$'),
                  hash = _mm_set1_epi16('#');
    while (i + 8 <= n) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        const __m128i l = _mm_or_si128(v, lowerBit);
        // signed compares: a character from 0x8000 up reads as negative, in no range
        const __m128i letter = _mm_and_si128(_mm_cmpgt_epi16(l, a), _mm_cmplt_epi16(l, z));
        const __m128i digit = _mm_and_si128(_mm_cmpgt_epi16(v, d0), _mm_cmplt_epi16(v, d9));
        const __m128i hashes = _mm_cmpeq_epi16(v, hash);
        const __m128i ident = _mm_or_si128(_mm_or_si128(letter, digit),
                                           _mm_or_si128(hashes, _mm_or_si128(_mm_cmpeq_epi16(v, under), _mm_cmpeq_epi16(v, dollar))));
        const unsigned stop = ~unsigned(_mm_movemask_epi8(ident)) & 0xffffu;
        const unsigned before = stop ? (1u << __builtin_ctz(stop)) - 1 : 0xffffu;
        if (unsigned(_mm_movemask_epi8(hashes)) & before)
            *odd = true;
        if (!stop) {
            i += 8;
            continue;
        }
        i += int(__builtin_ctz(stop)) / 2;
        if (p[i] < 128)
            return i;
        break; // a non-ASCII character: letter or not, one at a time below
    }
#endif
    unsigned char seen = 0;
    for (; i < n; ++i) {
        const char16_t x = p[i];
        if (x < 128) {
            const unsigned char k = kClasses.of[x];
            if (!(k & kIdent))
                break;
            seen |= k;
        } else if (QChar(x).isLetterOrNumber()) {
            *odd = true;
        } else {
            break;
        }
    }
    if (seen & kHash)
        *odd = true;
    return i;
}

inline int spaceEnd(const char16_t *p, int i, int n)
{
    for (; i < n; ++i) {
        const char16_t x = p[i];
        if (x < 128 ? !(kClasses.of[x] & kSpace) : !QChar(x).isSpace())
            break;
    }
    return i;
}

} // namespace

void tokenize(QStringView s, Tokens &out)
{
    std::vector<Token> &sig = out.significant;
    sig.reserve(s.size() / 2 + 8); // short tokens ("s.sid") are common
    const int n = int(s.size());
    int i = 0;
    const char16_t *p = s.utf16();
    std::vector<int> open; // the "(" not closed yet
    open.reserve(16);
    auto push = [&](Tok k, int start, int end) {
        const Token t{k, false, start, end - start};
        switch (k) {
        case Tok::Comment:
        case Tok::Hint:
            out.comments.push_back(t);
            return;
        case Tok::Bad:
            out.badOffset = start;
            return;
        case Tok::Op: {
            const char16_t c = p[start];
            if (c < 128)
                out.ops[c >> 6] |= quint64(1) << (c & 63);
            if (end - start == 1 && c == u'(') {
                open.push_back(int(sig.size()));
            } else if (end - start == 1 && c == u')' && !open.empty()) {
                sig[size_t(open.back())].close = int(sig.size());
                open.pop_back();
            }
            break;
        }
        default:
            break;
        }
        sig.push_back(t);
    };
    auto isOp = [&](size_t k, char16_t c) {
        return sig[k].kind == Tok::Op && sig[k].len == 1 && p[sig[k].start] == c;
    };
    auto pushWord = [&](int start, int from, bool odd) {
        const int end = wordEnd(p, from, n, &odd);
        const int len = end - start;
        if (const int bit = Tokens::wordShape(p[start], len); bit >= 0) {
            out.words[size_t(bit >> 6)] |= quint64(1) << (bit & 63);
            constexpr int select = Tokens::wordShape(u's', 6);
            const size_t k = sig.size();
            if (bit == select && !out.subqueryInFrom && k >= 2 && isOp(k - 1, u'(')
                && (isOp(k - 2, u',') || (sig[k - 2].kind == Tok::Word && sig[k - 2].len == 4
                                          && (p[sig[k - 2].start] | 32) == u'f' && (p[sig[k - 2].start + 1] | 32) == u'r'
                                          && (p[sig[k - 2].start + 2] | 32) == u'o' && (p[sig[k - 2].start + 3] | 32) == u'm'))
                && QStringView(p + start, len).compare(u"select", Qt::CaseInsensitive) == 0)
                out.subqueryInFrom = true;
        }
        sig.push_back(Token{Tok::Word, odd, start, len});
        return end;
    };
    while (i < n) {
        const QChar c = s[i];
        const int start = i;
        // The common cases first: a plain ASCII word that cannot open a quote, white space.
        if (const char16_t x = c.unicode(); x < 128) {
            const unsigned char k = kClasses.of[x];
            if (k & kWordStart) {
                i = pushWord(start, i + 1, false);
                continue;
            }
            if (k & kSpace) {
                i = spaceEnd(p, i + 1, n);
                continue;
            }
        } else if (c.isSpace()) {
            i = spaceEnd(p, i + 1, n);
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
                return;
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
                    return;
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
                    return;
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
                return;
            }
            ++i;
            push(Tok::QuotedIdent, start, i);
            continue;
        }
        if (c.isLetter()) {
            i = pushWord(start, i + 1, c.unicode() > 127);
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
}

} // namespace tavo::ora::tr
