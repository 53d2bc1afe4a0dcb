#pragma once
// Tokenizer of Oracle SQL and PL/SQL text. Tokens are spans of the original text, so
// that the rewriter can copy everything it leaves alone verbatim and keep a map from
// the output back to the original offsets.
#include <QString>
#include <QStringView>
#include <vector>

namespace tavo::ora::tr {

enum class Tok : unsigned char {
    Comment,     // -- ... or /* ... */
    Hint,        // --+ ... or /*+ ... */ (optimizer hints: dropped)
    Word,        // identifier or keyword
    QuotedIdent, // "..."
    String,      // '...' or N'...'
    QString,     // q'[...]' and friends (also nq'...')
    Number,
    Bind,        // :name or :1
    Op,          // punctuation and operators, multi-character ones as one token
    Bad,         // unterminated quote or comment: the rest of the text
};

struct Token {
    Tok kind;
    bool odd = false; // a Word holding '#' or a non-ASCII letter (PostgreSQL reads it otherwise)
    int start;
    int len;
    int close = -1;   // an opening "(": the index of its ")" among the significant tokens
    int end() const { return start + len; }
};

// A text split into tokens, with what it holds noted on the way, so that a pass looking for
// a rare form can skip a text without it.
struct Tokens {
    std::vector<Token> significant; // in order; white space, comments and hints left out
    std::vector<Token> comments;    // comments and hints, in order
    int badOffset = -1;             // an unterminated quote or comment: the unreadable rest
    quint64 ops[2] = {};            // first characters (ASCII) of the operator tokens
    quint64 words[7] = {};          // words by first letter and length (wordShape)
    bool subqueryInFrom = false;    // "FROM (SELECT" or ", (SELECT"
    std::vector<int> subqueries;    // the "(" of each "(SELECT", in order
    std::vector<int> outerMarks;    // the "(" of each "(+)", in order
    std::vector<std::pair<int, int>> selects; // each SELECT: (brackets open around it, its place)
    bool strayClose = false;        // a ")" closing no "("

    // Bit of a word by its first letter and length, -1 when it starts with no ASCII letter.
    static constexpr int wordShape(char16_t first, int len)
    {
        const char16_t l = first | 32;
        if (char16_t(l - u'a') >= 26u)
            return -1;
        return int(l - u'a') * 16 + (len < 15 ? len : 15);
    }
};

// Splits text into tokens; every character but white space belongs to one.
void tokenize(QStringView text, Tokens &out);

// Letters that may continue an Oracle identifier after its first letter.
inline bool isIdentChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#';
}

} // namespace tavo::ora::tr
