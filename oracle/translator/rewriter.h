#pragma once
// The rewriter: walks the significant tokens of an Oracle text and records edits
// (replace an original span by new text). Rendering copies the untouched spans
// verbatim and notes where each came from, so PostgreSQL's error positions map back.
#include "oracle/translator/lexer.h"
#include "oracle/translator/translator.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace tavo::ora::tr {

struct Edit {
    int start;   // original span [start, end) replaced by text; start == end inserts
    int end;
    int text = -1; // the text's place in the rewriter's list of texts; -1: none (the span goes)
    // A short ASCII text made here (a bind's number), kept without an allocation.
    char small[6] = {};
    unsigned char smallLen = 0;
    // What replaces the span: text, small, or a form of the original span written out by
    // render (no text made for it): a q-quote as a plain literal, a name folded to lower
    // case (bare, or quoted with its quotes doubled).
    enum Form : unsigned char { Text, Small, QQuote, FoldedBare, FoldedQuoted };
    Form form = Text;
};

// Text of a name fit for PostgreSQL: bare when it can be, quoted otherwise.
QString pgIdent(const QString &stored);
bool isPgReserved(QStringView lowerWord);

class Rewriter {
public:
    Rewriter(const QString &text, const TranslationContext &ctx);

    const QString &text() const { return src_; }
    const TranslationContext &ctx() const { return ctx_; }
    bool bad() const { return bad_; }
    int badOffset() const { return badOffset_; } // where the unreadable rest begins

    // Significant tokens (no spaces, comments, hints). The keyword and operator tests run for
    // nearly every token of every pass: always inline.
    int count() const { return int(sig_.size()); }
    const Token &tok(int si) const { return sig_[size_t(si)]; }
    QStringView str(int si) const { return QStringView(src_).mid(tok(si).start, tok(si).len); }
    bool isWord(int si) const { return si >= 0 && si < count() && tok(si).kind == Tok::Word; }
    bool isName(int si) const
    {
        return si >= 0 && si < count() && (tok(si).kind == Tok::Word || tok(si).kind == Tok::QuotedIdent);
    }
    // Case-insensitive keyword test; kw is lower case ASCII.
    template<size_t N>
    Q_ALWAYS_INLINE bool is(int si, const char (&kw)[N]) const
    {
        if (si < 0 || si >= count())
            return false;
        const Token &t = tok(si);
        if (t.kind != Tok::Word || t.len != int(N - 1))
            return false;
        const QChar *p = src_.constData() + t.start;
        for (size_t i = 0; i < N - 1; ++i) {
            char16_t c = p[i].unicode();
            if (c >= u'A' && c <= u'Z')
                c = char16_t(c + 32);
            if (c != char16_t(kw[i]))
                return false;
        }
        return true;
    }
    bool isKw(int si, const char *kw) const;
    // First character of token si, ASCII lower case.
    char16_t firstLower(int si) const
    {
        char16_t c = src_[tok(si).start].unicode();
        return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
    }
    template<size_t N>
    Q_ALWAYS_INLINE bool isOp(int si, const char (&op)[N]) const
    {
        if (si < 0 || si >= count())
            return false;
        const Token &t = tok(si);
        if (t.kind != Tok::Op || t.len != int(N - 1))
            return false;
        const QChar *p = src_.constData() + t.start;
        for (size_t i = 0; i < N - 1; ++i) {
            if (p[i].unicode() != char16_t(op[i]))
                return false;
        }
        return true;
    }
    // What the statement holds anywhere, noted as it is read, so that a pass looking for a
    // rare form can skip a statement without it. hasOp: an operator token starting with c
    // (ASCII). mayHaveWord: false only when no word of kw's first letter and length is there
    // (kw lower case ASCII). subqueryInFrom: "FROM (SELECT" or ", (SELECT".
    bool hasOp(char16_t c) const { return c < 128 && (opSeen_[c >> 6] >> (c & 63) & 1); }
    template<size_t N>
    bool mayHaveWord(const char (&kw)[N]) const
    {
        const int bit = Tokens::wordShape(char16_t(kw[0]), int(N - 1));
        return bit < 0 || (wordShapes_[size_t(bit >> 6)] >> (bit & 63) & 1);
    }
    bool subqueryInFrom() const { return subqueryInFrom_; }
    // The "(" of each "(SELECT" and of each "(+)", in order.
    const std::vector<int> &subqueries() const { return subqueries_; }
    const std::vector<int> &outerMarks() const { return outerMarks_; }
    // Each SELECT with the brackets open around it, in order; a ")" closing no "(" makes the
    // count no depth.
    const std::vector<std::pair<int, int>> &selects() const { return selects_; }
    bool strayClose() const { return strayClose_; }

    // The stored form of a name token (upper-case words and all-upper quoted names fold).
    QString nameOf(int si) const;
    // Index of the matching ")" of the "(" at si, or count() when unbalanced.
    int closeParen(int si) const;

    // Edits.
    void replace(int fromSi, int toSi, const QString &text); // tokens fromSi..toSi inclusive
    void insertAfter(int si, const QString &text);
    void insertBefore(int si, const QString &text);
    void drop(int fromSi, int toSi) { replace(fromSi, toSi, QString()); }
    // Leaves out the original characters [fromChar, toChar) (white space included).
    void dropText(int fromChar, int toChar);
    // Forgets the edits inside tokens fromSi..toSi (before the span is replaced whole).
    void clearEdits(int fromSi, int toSi);
    // Text of tokens fromSi..toSi with their edits.
    QString rendered(int fromSi, int toSi);

    // The rewrites of SQL text (queries, DML, DDL bodies) over tokens [from, to).
    struct Options {
        bool ddlTypes = false;   // Oracle type names are types here (DDL)
        bool plsql = false;      // inside a block: binds are the routine's parameters b$n
    };
    void rewriteSql(int from, int to, const Options &opt);
    // Oracle type at si (VARCHAR2(n BYTE), NUMBER(p,s), DATE, ...): rewritten; returns
    // the last token of the type, or -1 when si does not start an Oracle type.
    int rewriteType(int si);
    // Parameters of subprograms and cursors: unconstrained CHAR and VARCHAR2 are text.
    bool paramTypes = false;

    // Blocks: names the block itself defines (cursor attributes, local subprograms, SQLCODE);
    // returns the last token it rewrote, or -1 to leave the name to the SQL rules.
    std::function<int(int si, int to)> nameHook;
    // Triggers: :NEW and :OLD are the row, not binds; a non-null answer replaces the bind.
    std::function<QString(int si)> bindHook;

    // Target of a call at si (NAME, PKG.PROC, OWNER.PKG.PROC, ...): the PostgreSQL name and
    // the schema and routine it resolves to; *last is the chain's last token.
    struct CallTarget {
        QString text, schema, name;
        bool packaged = false;
    };
    CallTarget callTarget(int si, int *last);
    // DBMS_OUTPUT, UTL_FILE, ... at si: the supplied packages (schemas of the server).
    bool isSuppliedPackage(int si) const;
    // The $n (or b$n inside blocks) text of the bind token at si.
    QString bindRef(int si);

    // Drop hints; replace comments PostgreSQL would read differently.
    void rewriteComments(int fromChar, int toChar);

    // Renders original [from, to) with the edits inside it; appends to out and segs.
    void render(int from, int to, QString &out, QList<Translation::Segment> *segs) const;
    void sortEdits();

    QStringList binds;   // grows through bindRef only

private:
    int bindNumber(int si); // the $n of the bind token at si (binds grows)
    int rewriteName(int si, int to, int depth);
    bool isPseudoWord(int si) const;
    bool rewriteDecode(int si, int close, const Options &opt);
    bool rewriteNvl(int si, int close, const Options &opt);
    bool leavesTextEmpty(int si, char16_t f) const;
    void removingReplacement(int open, int close);
    bool isSoleSelectItem(int first, int last) const;
    bool startsSelectItem(int si) const;
    bool selectsFromDualOnly(int si, int depth);
    // Is the name of tokens ownerSi (-1: the session's schema) and nameSi a package?
    bool isPackageAt(int ownerSi, int nameSi)
    {
        // The name asked last, without an owner (a statement names one alias's columns one
        // after the other): answered here.
        if (ownerSi < 0 && lastPackage_ < packageCache_.size()) {
            const PackageAnswer &a = packageCache_[lastPackage_];
            const Token &t = tok(nameSi);
            if (a.owner.isNull() && a.name.size() == t.len
                && std::equal(a.name.utf16(), a.name.utf16() + t.len, src_.utf16() + t.start))
                return a.yes;
        }
        return askPackage(ownerSi, nameSi);
    }
    bool askPackage(int ownerSi, int nameSi);
    QString userenvExpr(const QString &param) const;

    const QString &src_;
    const TranslationContext &ctx_;
    std::vector<Token> sig_;       // significant tokens
    std::vector<Token> comments_;  // comments and hints
    void addEdit(Edit edit);
    // Edits hold no string of their own (they move as plain bytes when one is put among them).
    Edit textEdit(int start, int end, const QString &text);
    std::vector<QString> texts_;
    std::vector<Edit> edits_;            // ordered by start (addEdit)
    // $n of each name in binds (its first place), open-addressed by a hash of the upper-cased
    // name; 0 is an empty slot.
    std::vector<int> bindSlots_;
    int bindSlot(QStringView name, size_t hash) const;
    bool bad_ = false;
    int badOffset_ = -1;
    struct PackageAnswer {
        QStringView owner, name; // as written
        quint64 key;             // lengths, first and last letters of both: most misses end here
        bool yes;
    };
    std::vector<PackageAnswer> packageCache_;
    unsigned char packageSlots_[64] = {}; // 1 + the place in packageCache_ of the first 32, by key
    size_t lastPackage_ = 0;              // the place of the answer given last
    QString schemaLower_;
    void foldName(int si, QString &out) const;
    // The PostgreSQL text of the quoted or odd name token si (nameOf, then pgIdent) when it
    // is ASCII: Same when it stands as written, else folded to lower case, bare or quoted.
    enum class Folded { Same, Bare, Quoted, NotAscii };
    Folded foldedAscii(int si) const;
    qsizetype editLength(const Edit &e) const;
    QChar *writeEdit(const Edit &e, QChar *out) const;
    QString ownerScratch_, nameScratch_; // the names asked about, in buffers kept for the next

    int dualDepth_ = -1, dualFrom_ = -1, dualTo_ = -1; // the last select list asked about DUAL
    bool dualAnswer_ = false;   // ctx_.currentSchema lower-cased, made on first use
    std::vector<char> clause_; // per paren depth: 's' inside a select list, 0 elsewhere
    bool plsql_ = false;
    quint64 opSeen_[2] = {};
    quint64 wordShapes_[7] = {};
    bool subqueryInFrom_ = false;
    std::vector<int> subqueries_, outerMarks_;
    std::vector<std::pair<int, int>> selects_;
    bool strayClose_ = false;
};

} // namespace tavo::ora::tr
