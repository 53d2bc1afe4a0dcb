/*
 * Splits Oracle SQL or PL/SQL text into tokens in one pass from left to right, choosing by each
 * token's first character through tables built at compile time. Tokens refer to the text by start
 * and length, so they mean nothing without it. Comments and hints go to a list of their own; the
 * rest goes to the significant list, whose indexes tie brackets together. On the way tokenize also
 * notes which operators and word shapes occur and where SELECTs, subqueries and (+) marks stand. A
 * quote or block comment without an end stops the pass and leaves its offset in badOffset.
 */
#include "oracle/translator/lexer.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace tavo::ora::tr {

namespace {

// The closing delimiter of a q-quote opened with c.
QChar qClose(QChar c)
{
    // Only the four bracket kinds have a partner; any other character closes itself, so q'!it's!'
    // ends at the second exclamation mark before a quote.
    switch (c.unicode()) {
    case u'[': return u']';
    case u'{': return u'}';
    case u'(': return u')';
    case u'<': return u'>';
    default: return c;
    }
}

// ASCII digits only, unlike QChar's own test: digits of other scripts do not start a number.
bool isDigit(QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }

// Classes of the ASCII characters, looked up once per character.
enum : unsigned char {
    // Bits that are joined with | in one byte per character, while the kLead values below are
    // plain numbers of which a character has exactly one.
    kIdent = 1,     // may continue a word
    kHash = 2,      // '#': a word holding it is odd
    kSpace = 8,
};

// What a token starting with an ASCII character may be, looked up once per token.
enum : unsigned char {
    kLeadOp,          // an operator (one or two characters)
    kLeadWord,        // a word that cannot open a quote (a letter but q and n)
    kLeadSpace,
    kLeadQN,          // q'..', nq'..', N'..' or a word
    kLeadQuote,
    kLeadDoubleQuote,
    kLeadDigit,
    kLeadDot,         // a number (.5) or an operator
    kLeadMinus,       // a comment (--) or an operator
    kLeadSlash,       // a comment (/*) or an operator
    kLeadColon,       // a bind or an operator
};

// Filled by a constexpr constructor, so there is no work at run time. The tables have 128 entries,
// and code that uses them has to test for a character below 128 first.
struct AsciiClasses {
    unsigned char of[128] = {};
    unsigned char lead[128] = {};
    // Operators of two characters (|| := :: => <= <> << >= >> != ^= ~= .. **): the second
    // characters that may follow the first.
    char second[128][3] = {};
    // Entries of second that are not set stay 0. The lookup has to rule out a NUL character in the
    // text, which would otherwise match them.
    constexpr AsciiClasses()
    {
        auto pairs = [this](char first, const char *seconds) {
            for (int k = 0; seconds[k]; ++k)
                second[int(first)][k] = seconds[k];
        };
        pairs('|', "|");
        pairs(':', "=:");
        pairs('=', ">");
        pairs('<', "=><");
        pairs('>', "=>");
        pairs('!', "=");
        pairs('^', "=");
        pairs('~', "=");
        pairs('.', ".");
        pairs('*', "*");
        for (int c = 0; c < 128; ++c) {
            const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
            // c | 32 folds a capital onto its small letter. Only q and n are set apart, because
            // only they can begin a quoted string. An underscore, $ or # can continue a word but
            // not start one, so it falls through to kLeadOp.
            lead[c] = letter ? ((c | 32) == 'q' || (c | 32) == 'n' ? kLeadQN : kLeadWord)
                      : (c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r') ? kLeadSpace
                      : c == '\'' ? kLeadQuote
                      : c == '"' ? kLeadDoubleQuote
                      : (c >= '0' && c <= '9') ? kLeadDigit
                      : c == '.' ? kLeadDot
                      : c == '-' ? kLeadMinus
                      : c == '/' ? kLeadSlash
                      : c == ':' ? kLeadColon
                                 : kLeadOp;
        }
        for (int c = 0; c < 128; ++c) {
            const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
            if (letter || (c >= '0' && c <= '9') || c == '_' || c == '$' || c == '#')
                of[c] |= kIdent;
            if (c == '#')
                of[c] |= kHash;
            if (c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r')
                of[c] |= kSpace;
        }
    }
};
constexpr AsciiClasses kClasses;

// The end of the word whose rest starts at i; *odd is set when it holds '#' or a non-ASCII
// letter. Local copies only, so that the loop keeps them in registers.
Q_ALWAYS_INLINE int wordEnd(const char16_t *p, int i, int n, bool *odd)
{
#ifdef __SSE2__
    // Eight characters at a time: most words end within the first eight, found without a
    // branch per character.
    const __m128i a = _mm_set1_epi16('a' - 1), z = _mm_set1_epi16('z' + 1);
    // SSE2 offers only strict comparisons, so the bounds lie one outside each range.
    const __m128i d0 = _mm_set1_epi16('0' - 1), d9 = _mm_set1_epi16('9' + 1);
    const __m128i lowerBit = _mm_set1_epi16(32), under = _mm_set1_epi16('_'), dollar = _mm_set1_epi16('$'),
                  hash = _mm_set1_epi16('#');
    // Runs only while eight whole characters are left, so the load never reads past the text; a
    // shorter rest goes to the loop below.
    while (i + 8 <= n) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        // Setting bit 32 makes one range test serve both cases. Digits are tested on the unchanged
        // value, as the bit would move other characters into their range.
        const __m128i l = _mm_or_si128(v, lowerBit);
        // signed compares: a character from 0x8000 up reads as negative, in no range
        const __m128i letter = _mm_and_si128(_mm_cmpgt_epi16(l, a), _mm_cmplt_epi16(l, z));
        const __m128i digit = _mm_and_si128(_mm_cmpgt_epi16(v, d0), _mm_cmplt_epi16(v, d9));
        const __m128i hashes = _mm_cmpeq_epi16(v, hash);
        const __m128i ident = _mm_or_si128(_mm_or_si128(letter, digit),
                                           _mm_or_si128(hashes, _mm_or_si128(_mm_cmpeq_epi16(v, under), _mm_cmpeq_epi16(v, dollar))));
        // The byte mask has two bits per character, and a set bit in stop marks one that ends the
        // word. For "sid = 1," the first is the blank at index 3, so the lowest set bit is 6, and
        // half of it is the index.
        const unsigned stop = ~unsigned(_mm_movemask_epi8(ident)) & 0xffffu;
        // Covers the bits below the first stop, so that a # after the word's end, in the same
        // eight characters, does not mark this word as odd.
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
    // Takes over for the last few characters and from the first non-ASCII one. The classes are
    // gathered in seen and tested once after the loop.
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

// Beyond ASCII this relies on QChar, so a no-break space from pasted text separates tokens like an
// ordinary blank.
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

// Only adds to out and resets nothing, so it expects one in its initial state. On an unclosed
// quote or block comment it returns early; the tokens before it remain.
void tokenize(QStringView s, Tokens &out)
{
    std::vector<Token> &sig = out.significant;
    sig.reserve(s.size() / 2 + 8); // short tokens ("s.sid") are common
    const int n = int(s.size());
    int i = 0;
    const char16_t *p = s.utf16();
    // A stack of indexes into the significant list. Its size is also the bracket depth recorded
    // with each SELECT.
    std::vector<int> open; // the "(" not closed yet
    open.reserve(16);
    auto isOp = [&](size_t k, char16_t c) {
        return sig[k].kind == Tok::Op && sig[k].len == 1 && p[sig[k].start] == c;
    };
    auto pushOp = [&](int start, int end) __attribute__((always_inline)) {
        const char16_t c = p[start];
        // One bit per ASCII character, in two 64-bit halves. Only the operator's first character
        // is noted, so the bit of : is set by := and :: as well.
        if (c < 128)
            out.ops[c >> 6] |= quint64(1) << (c & 63);
        if (end - start == 1) {
            if (c == u'(') {
                open.push_back(int(sig.size()));
            } else if (c == u')' && open.empty()) {
                // A closing bracket with nothing open is flagged but still stored as a token, and
                // reading goes on.
                out.strayClose = true;
            } else if (c == u')') {
                const size_t k = sig.size();
                // Links the opening bracket to its partner, whose index is sig.size() because the
                // token itself is pushed at the end. Brackets left open keep the default value.
                sig[size_t(open.back())].close = int(k);
                open.pop_back();
                // The closing bracket is not in the list yet, so the two tokens before it are k -
                // 1 and k - 2. The mark kept is the index of the opening bracket, and (+) is found
                // with blanks or comments inside too.
                if (k >= 2 && isOp(k - 1, u'+') && isOp(k - 2, u'(')) {
                    if (out.outerMarks.empty())
                        out.outerMarks.reserve(16);
                    out.outerMarks.push_back(int(k - 2));
                }
            }
        }
        sig.push_back(Token{Tok::Op, false, start, end - start});
    };
    auto push = [&](Tok k, int start, int end) { sig.push_back(Token{k, false, start, end - start}); };
    auto comment = [&](Tok k, int start, int end) { out.comments.push_back(Token{k, false, start, end - start}); };
    auto pushWord = [&](int start, int from, bool odd) __attribute__((always_inline)) {
        const int end = wordEnd(p, from, n, &odd);
        const int len = end - start;
        // Words are noted by a number made from first character and length, not by their text: a
        // set bit says such a word may occur, a clear one that it does not. A negative number
        // means the shape is not tracked.
        if (const int bit = Tokens::wordShape(p[start], len); bit >= 0) {
            out.words[size_t(bit >> 6)] |= quint64(1) << (bit & 63);
            constexpr int select = Tokens::wordShape(u's', 6);
            const size_t k = sig.size();
            // The shape is compared before the letters, so that most words cost one test. | 32
            // makes the comparison ignore case. The pair stored is the bracket depth and the index
            // the word is about to get.
            if (bit == select && (p[start + 1] | 32) == u'e' && (p[start + 2] | 32) == u'l' && (p[start + 3] | 32) == u'e'
                && (p[start + 4] | 32) == u'c' && (p[start + 5] | 32) == u't') {
                if (out.selects.empty())
                    out.selects.reserve(16);
                out.selects.emplace_back(int(open.size()), int(k));
            }
            // A SELECT right after an opening bracket starts a subquery, remembered by the index
            // of that bracket.
            if (bit == select && k >= 1 && isOp(k - 1, u'(') && (p[start + 1] | 32) == u'e' && (p[start + 2] | 32) == u'l'
                && (p[start + 3] | 32) == u'e' && (p[start + 4] | 32) == u'c' && (p[start + 5] | 32) == u't') {
                if (out.subqueries.empty())
                    out.subqueries.reserve(16);
                out.subqueries.push_back(int(k - 1));
                // Looks one token further back, where FROM stands before the first item of a list
                // and a comma before the later ones.
                if (k >= 2 && (isOp(k - 2, u',') || (sig[k - 2].kind == Tok::Word && sig[k - 2].len == 4
                                                     && (p[sig[k - 2].start] | 32) == u'f' && (p[sig[k - 2].start + 1] | 32) == u'r'
                                                     && (p[sig[k - 2].start + 2] | 32) == u'o' && (p[sig[k - 2].start + 3] | 32) == u'm')))
                    out.subqueryInFrom = true;
            }
        }
        sig.push_back(Token{Tok::Word, odd, start, len});
        return end;
    };
    // An operator at i: two characters (|| := => <= >= <> != ^= ~= :: .. ** << >>) or one.
    auto op = [&](int start) {
        int end = start + 1;
        if (end < n && p[start] < 128) {
            const char16_t d = p[end];
            const char *second = kClasses.second[p[start]]; // looked up: no branch per kind
            // Adds 1 or 0 without a branch. With <= the end moves two characters on, with <a only
            // one; three entries are enough because < has the most partners, namely = > <.
            end += d != 0 && (d == char16_t(second[0]) || d == char16_t(second[1]) || d == char16_t(second[2]));
        }
        pushOp(start, end);
        return end;
    };
    auto number = [&](int start) {
        int k = start;
        while (k < n && isDigit(p[k]))
            ++k;
        // "1..10" is a range, not a decimal point
        if (k < n && p[k] == u'.' && !(k + 1 < n && p[k + 1] == u'.')) {
            ++k;
            while (k < n && isDigit(p[k]))
                ++k;
        }
        if (k < n && (p[k] == u'e' || p[k] == u'E')) {
            // The exponent counts only if a digit follows, after a sign if there is one. In 1else
            // the e is therefore left alone, and the text gives the number 1 and the word else.
            int e = k + 1;
            if (e < n && (p[e] == u'+' || p[e] == u'-'))
                ++e;
            if (e < n && isDigit(p[e])) {
                k = e;
                while (k < n && isDigit(p[k]))
                    ++k;
            }
        }
        push(Tok::Number, start, k);
        return k;
    };
    while (i < n) {
        // The one blank after most tokens is passed without a branch; the token's kind, next,
        // is hard enough to guess.
        i += p[i] == u' ';
        // The blank just passed may have been the last character, and p[i] must not be read then.
        if (i == n)
            break;
        const char16_t x = p[i];
        const int start = i;
        // The tables end at 127, so this has to come before the lookup. A character that is
        // neither space nor letter becomes an operator of one unit; one stored as a surrogate pair
        // gives two.
        if (x >= 128) {
            const QChar c(x);
            if (c.isSpace())
                i = spaceEnd(p, i + 1, n);
            else if (c.isLetter())
                i = pushWord(start, i + 1, true);
            else
                pushOp(start, ++i);
            continue;
        }
        // Words first (half of all tokens), then the rest by their first character.
        const unsigned char lead = kClasses.lead[x];
        if (lead == kLeadWord) {
            i = pushWord(start, i + 1, false);
            continue;
        }
        switch (lead) {
        case kLeadSpace:
            i = spaceEnd(p, i + 1, n);
            continue;
        case kLeadMinus:
            if (i + 1 < n && p[i + 1] == u'-') {
                // A hint needs its plus directly after the opening, with no blank between.
                const bool hint = i + 2 < n && p[i + 2] == u'+';
                // Stops before the line break, which the next round skips as space.
                while (i < n && p[i] != u'\n')
                    ++i;
                comment(hint ? Tok::Hint : Tok::Comment, start, i);
                continue;
            }
            break;
        case kLeadSlash:
            if (i + 1 < n && p[i + 1] == u'*') {
                const bool hint = i + 2 < n && p[i + 2] == u'+';
                i += 2;
                while (i + 1 < n && !(p[i] == u'*' && p[i + 1] == u'/'))
                    ++i;
                if (i + 1 >= n) {
                    out.badOffset = start;
                    return;
                }
                i += 2;
                comment(hint ? Tok::Hint : Tok::Comment, start, i);
                continue;
            }
            break;
        case kLeadQN: {
            // q-quotes: q'x...x', Q'...', nq'...'; N'...'; else a word
            int j = i;
            // After this j is at the q of either q'...' or nq'...', while start still points to
            // the prefix, which becomes part of the token.
            if ((x | 32) == u'n' && j + 1 < n && (p[j + 1] | 32) == u'q')
                ++j;
            if ((p[j] | 32) == u'q' && j + 2 < n && p[j + 1] == u'\'') {
                const char16_t close = qClose(QChar(p[j + 2])).unicode();
                int k = j + 3;
                // The delimiter ends the string only together with a quote after it: in q'[it's]'
                // the inner quote is plain text.
                while (k + 1 < n && !(p[k] == close && p[k + 1] == u'\''))
                    ++k;
                if (k + 1 >= n) {
                    out.badOffset = start;
                    return;
                }
                i = k + 2;
                push(Tok::QString, start, i);
                continue;
            }
            // Neither a q-quote nor N'...': the letter begins an ordinary word such as name or
            // qty.
            if (!((x | 32) == u'n' && i + 1 < n && p[i + 1] == u'\'')) {
                i = pushWord(start, i + 1, false);
                continue;
            }
            // Leaves i on the quote, where the next case expects it.
            ++i; // N'...': a string
        }
            [[fallthrough]];
        case kLeadQuote:
            ++i;
            for (;;) {
                if (i >= n) {
                    out.badOffset = start;
                    return;
                }
                if (p[i] == u'\'') {
                    // Two quotes in a row stand for one inside the string, so 'it''s' is a single
                    // token; the text is stored as written, quotes and doubling included.
                    if (i + 1 < n && p[i + 1] == u'\'') {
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
        case kLeadDoubleQuote:
            ++i;
            while (i < n && p[i] != u'"')
                ++i;
            if (i >= n) {
                out.badOffset = start;
                return;
            }
            ++i;
            push(Tok::QuotedIdent, start, i);
            continue;
        case kLeadDigit:
            i = number(start);
            continue;
        case kLeadDot:
            if (i + 1 < n && isDigit(p[i + 1])) {
                i = number(start);
                continue;
            }
            break;
        case kLeadColon:
            if (i + 1 < n) {
                const QChar d(p[i + 1]);
                // A bind: ":name", ":1", ':"name"'. Not "::" (a cast), not ":=" (assignment).
                if (d.isLetter() || isDigit(d)) {
                    i += 2;
                    while (i < n && isIdentChar(QChar(p[i])))
                        ++i;
                    push(Tok::Bind, start, i);
                    continue;
                }
                if (d == u'"') {
                    int k = i + 2;
                    while (k < n && p[k] != u'"')
                        ++k;
                    // Without a closing quote this is no bind: the colon becomes an operator, and
                    // the next round reports the open quote at its own offset.
                    if (k < n) {
                        i = k + 1;
                        push(Tok::Bind, start, i);
                        continue;
                    }
                }
            }
            break;
        default:
            break;
        }
        // Reached by the cases that left the switch: a minus, slash, dot or colon that opened
        // nothing longer, and plain operators.
        i = op(start);
    }
}

} // namespace tavo::ora::tr
