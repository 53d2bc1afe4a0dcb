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
    int end() const { return start + len; }
};

// Splits text into tokens, in order; white space between them is left out (every other
// character belongs to a token).
std::vector<Token> tokenize(QStringView text);

// Letters that may continue an Oracle identifier after its first letter.
inline bool isIdentChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#';
}

} // namespace tavo::ora::tr
