/*
 * Translates an Oracle statement into PostgreSQL text by recording edits against the original
 * characters, not by building new text as it goes. The constructor splits the text into tokens;
 * rewriteSql walks them, passing names to rewriteName, types to rewriteType and NVL or DECODE
 * calls to their own methods, which record replacements and insertions in edits_. render then
 * copies the untouched source between the edits and writes each edit in its place. Where edits
 * overlap the first one wins, so a method that replaces a whole call renders its arguments first
 * and then clears their edits. rewriteSql sets plsql_ and clause_, and the name and bind rules
 * read them, so those rules depend on the walk that is under way.
 */
#include "oracle/translator/rewriter.h"

#include <algorithm>
#include <charconv>

namespace tavo::ora::tr {

namespace {

// Folds only s, so kw has to be lower-case ASCII already. A non-ASCII letter in s matches nothing.
// The final size check turns away a longer word: "SELECTED" matches all six letters of "select"
// but still has two left over.
bool asciiLowerEq(QStringView s, const char *kw)
{
    qsizetype i = 0;
    for (; kw[i]; ++i) {
        if (i >= s.size())
            return false;
        char16_t c = s[i].unicode();
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c + 32);
        if (c != char16_t(kw[i]))
            return false;
    }
    return i == s.size();
}

// PostgreSQL's reserved key words (also those reserved except as function or type names):
// a folded name equal to one of these must stay quoted.
const char *const kPgReserved[] = {
    "all", "analyse", "analyze", "and", "any", "array", "as", "asc", "asymmetric", "authorization",
    "binary", "both", "case", "cast", "check", "collate", "collation", "column", "concurrently",
    "constraint", "create", "cross", "current_catalog", "current_date", "current_role",
    "current_schema", "current_time", "current_timestamp", "current_user", "default", "deferrable",
    "desc", "distinct", "do", "else", "end", "except", "false", "fetch", "for", "foreign", "freeze",
    "from", "full", "grant", "group", "having", "ilike", "in", "initially", "inner", "intersect",
    "into", "is", "isnull", "join", "lateral", "leading", "left", "like", "limit", "localtime",
    "localtimestamp", "natural", "not", "notnull", "null", "offset", "on", "only", "or", "order",
    "outer", "overlaps", "placing", "primary", "references", "returning", "right", "select",
    "session_user", "similar", "some", "symmetric", "table", "tablesample", "then", "to",
    "trailing", "true", "union", "unique", "user", "using", "variadic", "verbose", "when", "where",
    "window", "with",
};

// The session user's id as the dictionary shows it (SYS's is 0), so UID joins USER#, USER_ID, OWNER#.
const QString kUidExpr =
    QStringLiteral("sys.ora_user_id((SELECT oid FROM pg_catalog.pg_roles WHERE rolname = session_user))");

} // namespace

// Takes a word in either case, since the comparison folds ASCII letters. An empty word is not
// reserved, and the check for it comes first because w[0] is read below.
bool isPgReserved(QStringView w)
{
    if (w.isEmpty())
        return false;
    // The list is in alphabetical order: only the words of w's first letter are compared.
    struct Ranges {
        // Words of letter l lie from from[l] up to from[l + 1], so 26 letters need 27 bounds; the
        // last one closes the range of "z". A letter without words gets two equal bounds. The
        // places are held in one byte, which sets a limit of 255 words on the list.
        unsigned char from[27] = {};
        Ranges()
        {
            int k = 0;
            const int n = int(std::size(kPgReserved));
            for (int l = 0; l < 26; ++l) {
                from[l] = static_cast<unsigned char>(k);
                // Moves on while the first letter matches, so words of one letter have to stand
                // together and the letters in order. A word added in the wrong place would stop
                // the scan there and hide the words behind it.
                while (k < n && kPgReserved[k][0] == 'a' + l)
                    ++k;
            }
            from[26] = static_cast<unsigned char>(k);
        }
    };
    static const Ranges ranges;
    const char16_t l = w[0].unicode() | 32;
    // The subtraction wraps round for characters below 'a', so this one test turns away digits,
    // '_' and non-ASCII letters on both sides of the range, before the value is used as an index.
    if (char16_t(l - u'a') >= 26u)
        return false;
    for (int k = ranges.from[l - u'a']; k < ranges.from[l - u'a' + 1]; ++k) {
        if (asciiLowerEq(w, kPgReserved[k]))
            return true;
    }
    return false;
}

// Expects a name as PostgreSQL stores it, already folded, and returns the spelling that reads back
// as that name. emp stays emp, Emp becomes "Emp", order becomes "order" because it is reserved,
// and an empty name becomes a pair of quotes. Folding belongs to nameOf; calling this with raw
// upper-case text would pin the upper case.
QString pgIdent(const QString &stored)
{
    bool bare = !stored.isEmpty();
    for (qsizetype i = 0; bare && i < stored.size(); ++i) {
        const QChar c = stored[i];
        const char16_t u = c.unicode();
        if ((u >= u'a' && u <= u'z') || u == u'_')
            continue;
        // Digits and '$' are allowed in a bare name but not as its first character, so a$1 stays
        // bare while 1a is quoted. '#' has no place in a bare PostgreSQL name, so it falls through
        // to the quotes.
        if (i > 0 && ((u >= u'0' && u <= u'9') || u == u'$'))
            continue;
        if (u > 127 && c.isLetter() && !c.isUpper())
            continue;
        bare = false;
    }
    if (bare && !isPgReserved(stored))
        return stored;
    QString q;
    q.reserve(stored.size() + 2);
    q += u'"';
    for (QChar c : stored) {
        if (c == u'"')
            q += u'"';
        q += c;
    }
    q += u'"';
    return q;
}

// Comments are held apart from the significant tokens, so a token index in this class skips them,
// and si - 1 and si + 1 are the neighbours in the syntax even when a comment lies between. Text
// that cannot be read to its end is not an error here; the offset is kept in badOffset_ and bad_
// is set.
Rewriter::Rewriter(const QString &text, const TranslationContext &ctx)
    : src_(text), ctx_(ctx)
{
    Tokens tokens;
    tokenize(text, tokens);
    sig_ = std::move(tokens.significant);
    comments_ = std::move(tokens.comments);
    bad_ = tokens.badOffset >= 0;
    badOffset_ = tokens.badOffset;
    std::copy(std::begin(tokens.ops), std::end(tokens.ops), opSeen_);
    std::copy(std::begin(tokens.words), std::end(tokens.words), wordShapes_);
    subqueryInFrom_ = tokens.subqueryInFrom;
    subqueries_ = std::move(tokens.subqueries);
    outerMarks_ = std::move(tokens.outerMarks);
    selects_ = std::move(tokens.selects);
    strayClose_ = tokens.strayClose;
    edits_.reserve(sig_.size() / 8 + 8);
}

bool Rewriter::isKw(int si, const char *kw) const
{
    return isWord(si) && asciiLowerEq(str(si), kw);
}

// Gives the name as PostgreSQL stores it. Oracle folds bare names to upper case and PostgreSQL to
// lower, so emp and "EMP" both give emp, the same object in Oracle. A quoted name with a
// lower-case letter, such as "Emp", is spelled that way on purpose and is kept.
QString Rewriter::nameOf(int si) const
{
    const QStringView s = str(si);
    if (tok(si).kind == Tok::QuotedIdent) {
        const QStringView inner = s.mid(1, s.size() - 2);
        // One lower-case letter settles it, and the name is returned unfolded. A quoted name
        // without letters, such as "1", goes through toLower unchanged.
        for (QChar c : inner) {
            if (c.isLower())
                return inner.toString();
        }
        return inner.toString().toLower();
    }
    return s.toString().toLower();
}

void Rewriter::foldName(int si, QString &out) const
{
    // nameOf, written into out's own buffer when the name is ASCII (nearly always): the
    // catalog is asked about many names per statement.
    QStringView s = str(si);
    // A bare word folds whatever its case; the loop below turns folding off for a quoted name with
    // a lower-case letter, the same rule as in nameOf. The two have to agree, because non-ASCII
    // names are handed over to nameOf halfway through.
    bool fold = true;
    if (tok(si).kind == Tok::QuotedIdent) {
        s = s.mid(1, s.size() - 2);
        for (QChar c : s)
            fold = fold && !c.isLower();
    }
    out.resize(s.size());
    QChar *o = out.data();
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (c > 127) {
            out = nameOf(si);
            return;
        }
        o[i] = QChar(fold && c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c);
    }
}

// For a token that is no opening bracket, the text is scanned forward for the first bracket group
// that opens after it. The result is count(), one past the last token, when no closing bracket is
// found, so compare it with the end of the range before using it as a token.
int Rewriter::closeParen(int si) const
{
    if (isOp(si, "(")) {
        const int close = tok(si).close; // matched as the text was read
        return close < 0 ? count() : close;
    }
    int depth = 0;
    for (int i = si; i < count(); ++i) {
        if (isOp(i, "("))
            ++depth;
        else if (isOp(i, ")") && --depth == 0)
            return i;
    }
    return count();
}

// Both ends are included, and the characters between the tokens go too, comments among them. toSi
// may lie past the end and is cut back; a negative or reversed range records nothing. An empty
// text deletes the range.
void Rewriter::replace(int fromSi, int toSi, const QString &text)
{
    toSi = std::min(toSi, count() - 1);
    if (fromSi < 0 || fromSi > toSi)
        return;
    addEdit(textEdit(tok(fromSi).start, tok(toSi).end(), text));
}

// Needed before a call is replaced as a whole: an edit recorded earlier at the same start would
// win over the new one in render. Only edits lying wholly within the tokens' characters go,
// counting insertions exactly at either end; one that reaches past the last token stays.
void Rewriter::clearEdits(int fromSi, int toSi)
{
    toSi = std::min(toSi, count() - 1);
    if (fromSi < 0 || fromSi > toSi)
        return;
    const int a = tok(fromSi).start;
    const int b = tok(toSi).end();
    const auto first = std::lower_bound(edits_.begin(), edits_.end(), a, [](const Edit &e, int v) { return e.start < v; });
    // The search is by start, so edits that begin inside the range but end beyond it are found as
    // well; the test on e.end below keeps those.
    const auto last = std::upper_bound(first, edits_.end(), b, [](int v, const Edit &e) { return v < e.start; });
    edits_.erase(std::remove_if(first, last, [&](const Edit &e) { return e.end <= b; }), last);
}

// Gives the range with the edits made so far and leaves the edits in place. The NVL and DECODE
// rules use it after rewriting an argument, to build that argument into a larger text.
QString Rewriter::rendered(int fromSi, int toSi)
{
    toSi = std::min(toSi, count() - 1);
    if (fromSi < 0 || fromSi > toSi)
        return QString();
    sortEdits();
    QString out;
    render(tok(fromSi).start, tok(toSi).end(), out, nullptr);
    return out;
}

// Takes character offsets, unlike replace, which takes token indexes. An empty range is ignored.
void Rewriter::dropText(int fromChar, int toChar)
{
    if (fromChar < toChar)
        addEdit(Edit{fromChar, toChar});
}

// The insertion has no width and sits right at the token's end, ahead of any blank or comment that
// follows. Several insertions at one place come out in the order in which they were made.
void Rewriter::insertAfter(int si, const QString &text)
{
    if (si < 0 || si >= count())
        return;
    const int at = tok(si).end();
    addEdit(textEdit(at, at, text));
}

// Make the insertion before the token itself is edited: both edits start at the same character and
// are written in the order of their making, so one made later would land behind the replacement.
void Rewriter::insertBefore(int si, const QString &text)
{
    if (si < 0 || si >= count())
        return;
    const int at = tok(si).start;
    addEdit(textEdit(at, at, text));
}

// The slots hold bind numbers counted from 1, so 0 can stand for an empty slot. The size has to be
// a power of two for the mask to work, and at least one slot has to be empty or the loop would not
// end for an unknown name; bindNumber sees to both.
int Rewriter::bindSlot(QStringView name, size_t hash) const
{
    // binds[n - 1] == name upper-cased (ASCII letters folded here; others were upper-cased
    // before); returns the slot holding n, or the empty slot where it goes.
    const size_t mask = bindSlots_.size() - 1;
    for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const int n = bindSlots_[slot];
        if (!n)
            return int(slot);
        const QString &known = binds[n - 1];
        if (known.size() != name.size())
            continue;
        const QChar *a = known.constData();
        qsizetype i = 0;
        for (; i < name.size(); ++i) {
            const char16_t c = name[i].unicode();
            if (a[i].unicode() != (c >= u'a' && c <= u'z' ? char16_t(c - 32) : c))
                break;
        }
        if (i == name.size())
            return int(slot);
    }
}

// Gives the number used in $n, counted from 1. By name, :id and :ID share one number. By position,
// outside PL/SQL, each call takes a new one: for :a, :b, :a the numbers are 1, 2 and 3 and binds
// holds A, B, A. So ask once for each place in the text.
int Rewriter::bindNumber(int si)
{
    // Cuts off the leading colon and then the quotes, so :"x" and :x are the same bind.
    QStringView name = str(si).mid(1);
    if (name.startsWith(u'"'))
        name = name.mid(1, name.size() - 2);
    // Looked up as written, upper-cased on the way; a copy is made for a new name only.
    QString nonAscii;
    size_t hash = 0;
    for (qsizetype k = 0; k < name.size(); ++k) {
        const char16_t c = name[k].unicode();
        if (c > 127) {
            // Upper-casing beyond ASCII can change the length of a name, so the whole name is
            // converted and the hash starts again over the result. name then points into nonAscii,
            // which therefore has to stay unchanged until the end of the method.
            nonAscii = name.toString().toUpper();
            name = nonAscii;
            hash = 0;
            for (QChar u : name)
                hash = (hash ^ u.unicode()) * 0x100000001b3ull;
            break;
        }
        hash = (hash ^ (c >= u'a' && c <= u'z' ? char16_t(c - 32) : c)) * 0x100000001b3ull;
    }
    // The mask in bindSlot takes the low bits, so the high ones are mixed down first. The rebuild
    // below repeats the same steps; a change to one hash has to be made in the other, or known
    // names would no longer be found.
    hash ^= hash >> 29;
    if (bindSlots_.empty())
        bindSlots_.assign(32, 0);
    int slot = bindSlot(name, hash);
    const int known = bindSlots_[size_t(slot)];
    const bool byPosition = ctx_.bindsByPosition && !plsql_;
    if (known && !byPosition)
        return known;
    QString upper = nonAscii;
    if (upper.isNull()) {
        char16_t buffer[64];
        // An ASCII name of up to 64 characters is folded on the stack, so that the string is
        // allocated once at its final size.
        if (name.size() <= qsizetype(std::size(buffer))) { // made in one step
            for (qsizetype k = 0; k < name.size(); ++k) {
                const char16_t c = name[k].unicode();
                buffer[k] = c >= u'a' && c <= u'z' ? char16_t(c - 32) : c;
            }
            upper = QString(reinterpret_cast<const QChar *>(buffer), name.size());
        } else {
            upper = name.toString().toUpper();
        }
    }
    if (binds.isEmpty())
        binds.reserve(16);
    binds.append(std::move(upper));
    const int n = int(binds.size());
    // With binds by position a repeated name is appended to binds but gets no slot of its own, so
    // the table still leads to its first number.
    if (!known) { // a later look-up finds the first place of a name
        bindSlots_[size_t(slot)] = n;
        // Keeps the table at most half full, so bindSlot meets an empty slot. With 32 slots, the
        // 17th bind, if its name is new, doubles the table to 64. n also counts repeats by
        // position, which can only make the growth come earlier.
        if (size_t(n) * 2 > bindSlots_.size()) {
            std::vector<int> old(bindSlots_.size() * 2, 0);
            // The swap puts the new, empty table in place before the loop, because bindSlot
            // searches bindSlots_ itself.
            old.swap(bindSlots_);
            for (const int m : old) {
                if (!m)
                    continue;
                size_t h = 0;
                for (QChar u : binds.at(m - 1))
                    h = (h ^ u.unicode()) * 0x100000001b3ull;
                h ^= h >> 29;
                bindSlots_[size_t(bindSlot(binds.at(m - 1), h))] = m;
            }
        }
    }
    return n;
}

// A negative ownerSi means the session's schema. Without a catalog callback, or without a schema
// when one is needed, the answer is no and nothing is cached. The cache goes by spelling, so PKG
// and pkg are asked about separately and get their answers from the same folded name.
bool Rewriter::askPackage(int ownerSi, int nameSi)
{
    if (!ctx_.isPackage || (ownerSi < 0 && ctx_.currentSchema.isEmpty()))
        return false;
    // Asked once per name as written: a statement names the same few again and again.
    const QStringView owner = ownerSi < 0 ? QStringView() : str(ownerSi);
    const QStringView name = str(nameSi);
    // Made of the length and the first and last characters, so names of the same shape share a
    // key; same() below therefore compares the full text before an answer is used.
    auto key = [](QStringView v) -> quint64 {
        return v.isEmpty() ? 0 : (quint64(v.size()) << 32) | (quint64(v.front().unicode()) << 16) | v.back().unicode();
    };
    const quint64 k = key(name) ^ (key(owner) * 0x9e3779b97f4a7c15ull) ^ quint64(owner.isNull());
    auto same = [&](const PackageAnswer &a) {
        auto equal = [](QStringView x, QStringView y) {
            return x.size() == y.size() && std::equal(x.utf16(), x.utf16() + x.size(), y.utf16());
        };
        return a.key == k && a.owner.isNull() == owner.isNull() && equal(a.name, name) && equal(a.owner, owner);
    };
    // The name asked last (a statement names one alias's columns one after the other), then an
    // open-addressed table of the answers' places, by their key.
    if (lastPackage_ < packageCache_.size() && same(packageCache_[lastPackage_]))
        return packageCache_[lastPackage_].yes;
    // The table has one byte per place, so its size in bytes is also its number of places. That
    // number has to be a power of two for the mask, and the shift by 58 yields 0 to 63. A byte
    // holds an answer's index plus one, so that 0 marks a free place.
    constexpr size_t places = sizeof packageSlots_;
    size_t slot = size_t((k * 0x9e3779b97f4a7c15ull) >> 58) & (places - 1);
    for (size_t probes = 0; probes < places && packageSlots_[slot]; ++probes, slot = (slot + 1) & (places - 1)) {
        if (const size_t i = packageSlots_[slot] - 1u; same(packageCache_[i])) {
            lastPackage_ = i;
            return packageCache_[i].yes;
        }
    }
    // Past half the table the rest are looked through one by one.
    for (size_t i = places / 2; i < packageCache_.size(); ++i) {
        // Answers past the first places / 2 have no slot, which keeps the table half empty, so
        // that a probe for an unknown name ends quickly at a free place.
        if (same(packageCache_[i])) {
            lastPackage_ = i;
            return packageCache_[i].yes;
        }
    }
    if (ownerSi < 0 && schemaLower_.isNull())
        schemaLower_ = ctx_.currentSchema.toLower();
    // Both names are folded into buffers that outlive the call, so repeated questions reuse their
    // memory. The schema's name is folded once and kept in schemaLower_.
    if (ownerSi >= 0)
        foldName(ownerSi, ownerScratch_);
    foldName(nameSi, nameScratch_);
    const bool yes = ctx_.isPackage(ownerSi < 0 ? schemaLower_ : ownerScratch_, nameScratch_);
    if (packageCache_.empty())
        packageCache_.reserve(16);
    lastPackage_ = packageCache_.size();
    // owner and name are kept as views, not copies, so the text they point into has to live as
    // long as the cache.
    packageCache_.push_back(PackageAnswer{owner, name, k, yes});
    // slot still points to the free place at which the failed search above ended, which is where
    // the next search for this key will look.
    if (packageCache_.size() <= places / 2)
        packageSlots_[slot] = static_cast<unsigned char>(packageCache_.size());
    return yes;
}

// Works on character offsets and leaves out comments that cross either end of the range. A hint or
// nested comment becomes a blank and not nothing, since it may be all that separates two words.
// Line comments stay as they are.
void Rewriter::rewriteComments(int fromChar, int toChar)
{
    for (const Token &t : comments_) {
        if (t.start < fromChar || t.end() > toChar)
            continue;
        if (t.kind == Tok::Hint) {
            addEdit(textEdit(t.start, t.end(), QStringLiteral(" ")));
        } else if (t.kind == Tok::Comment && src_[t.start + 1] == u'*') {
            // PostgreSQL nests block comments, Oracle does not: "/* a /* b */" ends here.
            const QStringView body = QStringView(src_).mid(t.start + 2, t.len - 4);
            if (body.contains(u"/*"))
                addEdit(textEdit(t.start, t.end(), QStringLiteral(" ")));
        }
    }
}

// The text goes into texts_ and the edit carries its index. Nothing takes a text out again when
// its edit is cleared, so the indexes of the other edits hold. An empty text gets no entry, and
// the edit then only deletes its range.
Edit Rewriter::textEdit(int start, int end, const QString &text)
{
    Edit e{start, end};
    if (!text.isEmpty()) {
        if (texts_.empty())
            texts_.reserve(16);
        e.text = int(texts_.size());
        texts_.push_back(text);
    }
    return e;
}

void Rewriter::addEdit(Edit edit)
{
    // Kept in order of their start, and of their making where starts are equal; nearly
    // every edit goes at the end.
    if (edits_.empty() || edits_.back().start <= edit.start) {
        edits_.push_back(std::move(edit));
        return;
    }
    // upper_bound places the edit behind those with the same start. That keeps insertions at one
    // place in order, and of two replacements of one token it leaves the earlier in force.
    const auto at = std::upper_bound(edits_.begin(), edits_.end(), edit.start, [](int v, const Edit &e) { return v < e.start; });
    edits_.insert(at, std::move(edit));
}

void Rewriter::sortEdits()
{
    // The edits are in order as they are made (addEdit).
}

// Has to give exactly the number of characters writeEdit will write: render sizes the output once
// from these lengths and then writes through a bare pointer. A change to a form in one method
// needs the same change in the other.
qsizetype Rewriter::editLength(const Edit &e) const
{
    switch (e.form) {
    case Edit::Small:
        return e.smallLen;
    case Edit::QQuote: {
        // q'[...]' -> '...' with its quotes doubled; nq'...' -> N'...'
        const QStringView s = QStringView(src_).mid(e.start, e.end - e.start);
        // q is 1 for the national form and moves everything along by one character. The five
        // characters taken off are the q, two quotes and two delimiters. For q'[it's]', nine
        // characters long, that leaves 4, plus 2 outer quotes and 1 doubled quote: 7, the length
        // of 'it''s'.
        const int q = (s[0] == u'n' || s[0] == u'N') ? 1 : 0;
        return q + 2 + (s.size() - q - 5) + s.mid(q + 3, s.size() - q - 5).count(u'\'');
    }
    case Edit::FoldedBare:
    case Edit::FoldedQuoted: {
        QStringView s = QStringView(src_).mid(e.start, e.end - e.start);
        if (s.front() == u'"')
            s = s.mid(1, s.size() - 2);
        // The quoted form adds its two outer quotes and one more for each quote inside, matching
        // the doubling in writeEdit.
        return e.form == Edit::FoldedBare ? s.size() : s.size() + 2 + s.count(u'"');
    }
    case Edit::Text:
        break;
    }
    return e.text < 0 ? 0 : texts_[size_t(e.text)].size();
}

// Writes at o and returns the place after the last character, which render takes as the start of
// the next piece. No bounds are checked here; the room comes from editLength.
QChar *Rewriter::writeEdit(const Edit &e, QChar *o) const
{
    auto fold = [](char16_t c) { return QChar(c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c); };
    switch (e.form) {
    case Edit::Small:
        for (int k = 0; k < e.smallLen; ++k)
            *o++ = QLatin1Char(e.small[k]);
        return o;
    case Edit::QQuote: {
        const QStringView s = QStringView(src_).mid(e.start, e.end - e.start);
        const int q = (s[0] == u'n' || s[0] == u'N') ? 1 : 0;
        if (q)
            *o++ = u'N';
        *o++ = u'\'';
        for (QChar c : s.mid(q + 3, s.size() - q - 5)) {
            if (c == u'\'')
                *o++ = u'\'';
            *o++ = c;
        }
        *o++ = u'\'';
        return o;
    }
    case Edit::FoldedBare:
    case Edit::FoldedQuoted: {
        QStringView s = QStringView(src_).mid(e.start, e.end - e.start);
        if (s.front() == u'"')
            s = s.mid(1, s.size() - 2);
        const bool quote = e.form == Edit::FoldedQuoted;
        if (quote)
            *o++ = u'"';
        for (QChar c : s) {
            if (quote && c == u'"')
                *o++ = u'"';
            *o++ = fold(c.unicode());
        }
        if (quote)
            *o++ = u'"';
        return o;
    }
    case Edit::Text:
        break;
    }
    // A negative index marks an edit without text, which deletes its range and writes nothing.
    if (e.text < 0)
        return o;
    const QString &text = texts_[size_t(e.text)];
    return std::copy(text.cbegin(), text.cend(), o);
}

// Appends to out the characters from..to of the source with the edits applied. segs, when given,
// gets one entry for each stretch copied unchanged and none for edited text, so a place in the
// result can be traced back to the source.
void Rewriter::render(int from, int to, QString &out, QList<Translation::Segment> *segs) const
{
    const auto first = std::lower_bound(edits_.begin(), edits_.end(), from,
                                        [](const Edit &e, int v) { return e.start < v; });
    // Twice over the edits that apply (overlapping ones: the first wins): to size the text
    // and its segments, then to write them.
    auto walk = [&](auto &&copy, auto &&edit) {
        int pos = from;
        // An edit that starts at the end of the range belongs to what follows, unless it is an
        // insertion there. This is how text added after the last token, such as the closing part
        // of NULLIF, is included when one argument is rendered.
        for (auto it = first; it != edits_.end() && (it->start < to || (it->start == to && it->end == to)); ++it) {
            // Drops an edit that starts inside one already applied, and one that reaches past the
            // range. pos moves to the end of each applied edit, so an insertion at that very place
            // still counts.
            if (it->start < pos || it->end > to)
                continue;
            if (it->start > pos)
                copy(pos, it->start);
            edit(*it);
            pos = it->end;
        }
        if (to > pos)
            copy(pos, to);
    };
    // Both walks have to visit the same edits in the same order, which is why they share one
    // lambda; edits_ is not touched between them.
    qsizetype length = 0, pieces = 0;
    walk([&](int a, int b) { length += b - a, ++pieces; }, [&](const Edit &e) { length += editLength(e); });
    const qsizetype base = out.size();
    out.resize(base + length);
    QChar *o = out.data() + base;
    Translation::Segment *seg = nullptr;
    if (segs) {
        const qsizetype s0 = segs->size();
        segs->resize(s0 + pieces);
        seg = segs->data() + s0;
    }
    const QChar *src = src_.constData();
    walk(
        [&](int a, int b) {
            // The segment's place is counted from the start of out, including whatever was in it
            // before this call.
            if (seg)
                *seg++ = Translation::Segment{int(o - out.constData()), a, b - a};
            o = std::copy(src + a, src + b, o);
        },
        [&](const Edit &e) { o = writeEdit(e, o); });
}

// True when the tokens first..last are one whole item of a select list, with no alias and nothing
// around them. In SELECT SYSDATE, 1 the first item qualifies; SYSDATE + 1 and SYSDATE d do not.
// Callers then add an alias, as PostgreSQL would otherwise name the column after the replacement.
// Function arguments fail at once, since clause_ holds 0 inside their bracket.
bool Rewriter::isSoleSelectItem(int first, int last) const
{
    if (clause_.empty() || clause_.back() != 's')
        return false;
    const int p = first - 1;
    if (!(isOp(p, ",") || is(p, "select") || is(p, "distinct") || is(p, "unique") || is(p, "all")))
        return false;
    const int n = last + 1;
    return n >= count() || isOp(n, ",") || isOp(n, ";") || is(n, "from") || is(n, "into");
}

// Serves both USERENV and SYS_CONTEXT. The parameter has to come without quotes and in upper case,
// as the comparisons are exact; rewriteName prepares it so.
QString Rewriter::userenvExpr(const QString &p) const
{
    if (p == u"SESSIONID")
        return QStringLiteral("pg_backend_pid()");
    if (p == u"SCHEMAID" || p == u"CURRENT_SCHEMAID" || p == u"CURRENT_USERID" || p == u"SESSION_USERID")
        return kUidExpr;
    if (p == u"CURRENT_USER" || p == u"SESSION_USER")
        return QStringLiteral("upper(session_user)");
    if (p == u"CURRENT_SCHEMA")
        return QStringLiteral("upper(current_schema())");
    if (p == u"ISDBA")
        return QStringLiteral("(CASE WHEN current_user = 'ora_sysdba' THEN 'TRUE' ELSE 'FALSE' END)");
    if (p == u"INSTANCE")
        return QStringLiteral("1");
    // What the client told the server at log-on (terminal, language, ...).
    QString lit = p;
    lit.replace(u'\'', QStringLiteral("''"));
    return QStringLiteral("sys.userenv('") + lit + QStringLiteral("')");
}

// Returns the last token of the type, from which the caller goes on, or -1 when the word is no
// type known here or is left to the ordinary rules. A type that needs no change, such as plain
// CHAR, still returns its index without an edit.
int Rewriter::rewriteType(int si)
{
    if (!isWord(si))
        return -1;
    const QStringView w = str(si);
    auto number = [&](int i) { return i < count() && tok(i).kind == Tok::Number; };
    if (asciiLowerEq(w, "varchar2") || asciiLowerEq(w, "nvarchar2") || asciiLowerEq(w, "varchar")
        || asciiLowerEq(w, "char") || asciiLowerEq(w, "nchar")) {
        const bool v2 = asciiLowerEq(w, "varchar2") || asciiLowerEq(w, "nvarchar2");
        const QString base = v2 ? QStringLiteral("varchar") : asciiLowerEq(w, "nchar") ? QStringLiteral("char") : w.toString();
        // Oracle's length may carry a unit, which PostgreSQL does not accept: VARCHAR2(30 CHAR)
        // becomes varchar(30). Any other content in the bracket falls through, and just the type's
        // name is replaced.
        if (isOp(si + 1, "(") && number(si + 2)) {
            int close = si + 3;
            if (is(close, "byte") || is(close, "char"))
                ++close;
            if (isOp(close, ")")) {
                replace(si, close, base + u'(' + str(si + 2).toString() + u')');
                return close;
            }
        }
        // With paramTypes set, a character type without a length becomes text. Otherwise VARCHAR2
        // and NVARCHAR2 become varchar and NCHAR becomes char, while CHAR and VARCHAR are valid as
        // written.
        if (paramTypes)
            replace(si, si, QStringLiteral("text"));
        else if (v2 || asciiLowerEq(w, "nchar"))
            replace(si, si, base);
        return si;
    }
    if (asciiLowerEq(w, "number")) {
        if (isOp(si + 1, "(")) {
            const int close = closeParen(si + 1);
            if (close < count()) {
                QString args;
                for (int i = si + 2; i < close; ++i) {
                    // Oracle's * stands for the greatest precision, so NUMBER(*,2) becomes
                    // numeric(38,2).
                    if (isOp(i, "*"))
                        args += QStringLiteral("38");
                    else
                        args += str(i);
                }
                replace(si, close, QStringLiteral("numeric(") + args + u')');
                return close;
            }
        }
        replace(si, si, QStringLiteral("numeric"));
        return si;
    }
    if (asciiLowerEq(w, "date")) {
        if (si + 1 < count() && tok(si + 1).kind == Tok::String)
            return -1; // DATE '2000-01-01' is a literal
        // An Oracle DATE holds a time of day down to the second, which PostgreSQL's date would
        // lose.
        replace(si, si, QStringLiteral("timestamp(0)"));
        return si;
    }
    if (asciiLowerEq(w, "long")) {
        if (is(si + 1, "raw")) {
            replace(si, si + 1, QStringLiteral("bytea"));
            return si + 1;
        }
        replace(si, si, QStringLiteral("text"));
        return si;
    }
    if (asciiLowerEq(w, "clob") || asciiLowerEq(w, "nclob")) {
        replace(si, si, QStringLiteral("text"));
        return si;
    }
    if (asciiLowerEq(w, "blob") || asciiLowerEq(w, "bfile")) {
        replace(si, si, QStringLiteral("bytea"));
        return si;
    }
    const bool raw = asciiLowerEq(w, "raw");
    // bytea and text take no length here, so the bracket is replaced along with the name. Row
    // addresses become text to agree with the ctid::text that rewriteName puts for ROWID.
    if (raw || asciiLowerEq(w, "rowid") || asciiLowerEq(w, "urowid")) {
        int last = si;
        if (isOp(si + 1, "(") && number(si + 2) && isOp(si + 3, ")"))
            last = si + 3;
        replace(si, last, raw ? QStringLiteral("bytea") : QStringLiteral("text"));
        return last;
    }
    if (asciiLowerEq(w, "binary_integer") || asciiLowerEq(w, "pls_integer") || asciiLowerEq(w, "simple_integer")
        || asciiLowerEq(w, "natural") || asciiLowerEq(w, "naturaln") || asciiLowerEq(w, "positive")
        || asciiLowerEq(w, "positiven") || asciiLowerEq(w, "signtype")) {
        replace(si, si, QStringLiteral("integer"));
        return si;
    }
    if (asciiLowerEq(w, "binary_float")) {
        replace(si, si, QStringLiteral("real"));
        return si;
    }
    if (asciiLowerEq(w, "binary_double")) {
        replace(si, si, QStringLiteral("double precision"));
        return si;
    }
    if (asciiLowerEq(w, "float")) {
        if (isOp(si + 1, "(") && number(si + 2) && isOp(si + 3, ")")) {
            // PostgreSQL takes a float precision up to 53 bits and Oracle up to 126. FLOAT(126)
            // becomes double precision, while FLOAT(24) stays as written.
            if (str(si + 2).toInt() > 53)
                replace(si, si + 3, QStringLiteral("double precision"));
            return si + 3;
        }
        return si;
    }
    if (asciiLowerEq(w, "timestamp")) {
        int j = si + 1;
        if (isOp(j, "("))
            j = closeParen(j) + 1;
        // Removes just the word LOCAL: TIMESTAMP(6) WITH LOCAL TIME ZONE becomes TIMESTAMP(6) WITH
        // TIME ZONE. The other timestamp forms are valid in PostgreSQL, hence the -1 below.
        if (is(j, "with") && is(j + 1, "local") && is(j + 2, "time") && is(j + 3, "zone")) {
            drop(j + 1, j + 1);
            return j + 3;
        }
        return -1;
    }
    return -1;
}

// A quoted name does not count. The first letter is tested before the list, since most names fail
// there without a text comparison.
bool Rewriter::isSuppliedPackage(int si) const
{
    if (tok(si).kind != Tok::Word || (firstLower(si) != u'd' && firstLower(si) != u'u'))
        return false;
    return is(si, "dbms_output") || is(si, "dbms_pipe") || is(si, "dbms_sql") || is(si, "dbms_utility")
           || is(si, "dbms_alert") || is(si, "dbms_random") || is(si, "dbms_lock") || is(si, "dbms_job")
           || is(si, "dbms_system") || is(si, "dbms_repair") || is(si, "dbms_session")
           || is(si, "dbms_application_info") || is(si, "utl_file");
}

// Gives the bind's new text: as written when binds are kept, b$1 in PL/SQL, $1 otherwise. It asks
// bindNumber, so with binds by position a second call for the same token would take a second
// number.
QString Rewriter::bindRef(int si)
{
    if (ctx_.keepBinds && !plsql_)
        return str(si).toString();
    char digits[16];
    char *end = std::to_chars(digits, digits + sizeof digits, bindNumber(si)).ptr;
    QString ref;
    ref.reserve(plsql_ ? 2 + (end - digits) : 1 + (end - digits));
    ref += plsql_ ? QLatin1StringView("b$") : QLatin1StringView("$");
    ref += QLatin1StringView(digits, end - digits);
    return ref;
}

// Reads a dotted chain of up to 8 names from si, leaves its last token in *last and describes what
// is called. A package is a schema named owner$package: with HR.PAY a package, HR.PAY.RAISE gives
// hr$pay.raise, and PAY.RAISE with SCOTT as the session's schema gives scott$pay.raise.
Rewriter::CallTarget Rewriter::callTarget(int si, int *last)
{
    int parts[8];
    int n = 0;
    parts[n++] = si;
    while (n < 8 && isOp(parts[n - 1] + 1, ".") && isName(parts[n - 1] + 2)) {
        parts[n] = parts[n - 1] + 2;
        ++n;
    }
    *last = parts[n - 1];
    CallTarget t;
    t.name = nameOf(parts[n - 1]);
    // Packages are tried before the plain reading, because A.B may be a member of package A or a
    // routine in schema A, and only the catalog can tell them apart.
    if (n == 3 && isPackageAt(parts[0], parts[1])) {
        t.schema = nameOf(parts[0]) + u'$' + nameOf(parts[1]);
        t.packaged = true;
    } else if (n == 2 && isPackageAt(-1, parts[0])) {
        t.schema = ctx_.currentSchema.toLower() + u'$' + nameOf(parts[0]);
        t.packaged = true;
    } else if (n >= 2) {
        // schema gets just the part before the name, while text keeps the whole chain.
        t.schema = nameOf(parts[n - 2]);
        for (int k = 0; k < n - 1; ++k) {
            if (k)
                t.text += u'.';
            t.text += pgIdent(nameOf(parts[k]));
        }
        t.text += u'.' + pgIdent(t.name);
        return t;
    }
    t.text = (t.schema.isEmpty() ? QString() : pgIdent(t.schema) + u'.') + pgIdent(t.name);
    return t;
}

// The text functions whose result PostgreSQL leaves an empty text where Oracle's is NULL:
// SUBSTR past the end, REPLACE, REGEXP_REPLACE, TRIM and TRANSLATE removing everything,
// LPAD/RPAD to 0, CONCAT of NULLs. f is the word's first letter, lower case.
bool Rewriter::leavesTextEmpty(int si, char16_t f) const
{
    switch (f) {
    case u's': return is(si, "substr") || is(si, "substrb");
    case u'r': return is(si, "replace") || is(si, "rtrim") || is(si, "rpad") || is(si, "regexp_replace");
    case u'l': return is(si, "ltrim") || is(si, "lpad");
    case u't': return is(si, "trim") || is(si, "translate");
    case u'c': return is(si, "concat");
    default: return false;
    }
}

// REGEXP_REPLACE's arguments in brackets open..close: a replacement left out or NULL removes
// the matches, as in Oracle (PostgreSQL's needs one, and a NULL one makes the result NULL).
void Rewriter::removingReplacement(int open, int close)
{
    // The commas behind the first and second arguments, then the end of the third, which is the
    // closing bracket unless another comma follows. Commas inside nested brackets are passed over
    // by depth.
    int commas[3] = {-1, -1, close}, n = 0;
    for (int k = open + 1, depth = 0; k < close && n < 3; ++k) {
        if (isOp(k, "("))
            ++depth;
        else if (isOp(k, ")"))
            --depth;
        else if (depth == 0 && isOp(k, ","))
            commas[n++] = k;
    }
    if (n == 1) {
        insertBefore(close, QStringLiteral(", ''"));
    } else if (n >= 2 && commas[2] > commas[1] + 1) {
        // The argument is wrapped before the walk reaches it, so "coalesce(" comes ahead of an
        // edit of the argument's first token. REGEXP_REPLACE(s, 'x', r, 1) gets coalesce(r, '') as
        // its third argument.
        insertBefore(commas[1] + 1, QStringLiteral("coalesce("));
        insertAfter(commas[2] - 1, QStringLiteral(", '')"));
    }
}

// Walks the tokens from..to, to excluded, and records edits only. It is entered again for the
// arguments of NVL and DECODE and resets clause_ each time, so those callers save and restore it.
void Rewriter::rewriteSql(int from, int to, const Options &opt)
{
    plsql_ = opt.plsql;
    to = std::min(to, count());
    // One entry for each open bracket and one below them all: 's' in a select list, 'o' after
    // ORDER BY, 0 elsewhere. Leaving a subquery thus brings back the state of the query around it.
    clause_.assign(1, 0);
    std::vector<int> castDepth;
    int depth = 0;
    for (int i = from; i < to; ++i) {
        const Token &t = tok(i);
        // Words first (half of all tokens), the rest by their kind.
        if (t.kind == Tok::Word) {
            const char16_t f = firstLower(i);
            if (f == u's' && is(i, "select")) {
                clause_.back() = 's';
            } else if ((f == u'f' && is(i, "from")) || (f == u'i' && is(i, "into")) || (f == u'f' && is(i, "for"))
                       || (f == u'u' && is(i, "union"))) {
                clause_.back() = 0;
            } else if (f == u'o' && is(i, "order") && is(i + 1, "by")) {
                clause_.back() = 'o';
            } else if (f == u'n' && is(i, "nvl") && isOp(i + 1, "(") && !isOp(i - 1, ".")) {
                const int close = closeParen(i + 1);
                // On success the arguments have been rewritten and the call replaced, so the walk
                // jumps to the closing bracket; entering the arguments again would number their
                // binds twice under numbering by position. On refusal the word is treated as an
                // ordinary name.
                if (close < to && rewriteNvl(i, close, opt)) {
                    i = close;
                    continue;
                }
            } else if (f == u'd' && is(i, "decode") && isOp(i + 1, "(") && !isOp(i - 1, ".")) {
                const int close = closeParen(i + 1);
                if (close < to && rewriteDecode(i, close, opt)) {
                    i = close;
                    continue;
                }
            } else if (leavesTextEmpty(i, f) && isOp(i + 1, "(") && !isOp(i - 1, ".")) {
                // Oracle has no empty text: what these leave empty is NULL (IS NULL holds, a
                // loop that shortens a text to nothing ends).
                const int close = closeParen(i + 1);
                if (close < to) {
                    // Only the name and the end are edited, and the walk goes on into the
                    // arguments, so nested calls are wrapped as well: SUBSTR(TRIM(x), 1) becomes
                    // NULLIF(SUBSTR(NULLIF(TRIM(x), ''), 1), ''). The '' added here is part of an
                    // edit and no token, so the rule for empty literals below does not turn it
                    // into NULL.
                    replace(i, i, QStringLiteral("NULLIF(") + str(i).toString());
                    if (f == u'r' && is(i, "regexp_replace"))
                        removingReplacement(i + 1, close);
                    insertAfter(close, QStringLiteral(", '')"));
                    continue;
                }
            } else if (f == u'c' && is(i, "cast") && isOp(i + 1, "(")) {
                // Stores the depth inside the CAST's own bracket, which is counted when the walk
                // reaches it. Just an AS at that depth introduces the type; the AS of an alias in
                // a subquery within the CAST lies deeper and is left alone.
                castDepth.push_back(depth + 1);
            } else if (f == u'a' && !castDepth.empty() && castDepth.back() == depth && is(i, "as")) {
                const int e = rewriteType(i + 1);
                if (e >= 0) {
                    i = e;
                    continue;
                }
            } else if (opt.ddlTypes && !isOp(i - 1, ".")) {
                const int e = rewriteType(i);
                if (e >= 0) {
                    i = e;
                    continue;
                }
            }
            i = rewriteName(i, to, depth);
            continue;
        }
        switch (t.kind) {
        case Tok::Op: {
            const char16_t c = src_[t.start].unicode();
            if (t.len == 1 && c == u'(') {
                ++depth;
                clause_.push_back(0);
            } else if (t.len == 1 && c == u')') {
                // A range may hold a closing bracket without its opening one. It is ignored, so
                // the lowest entry of clause_ stays and back() has something to return.
                if (depth > 0) {
                    --depth;
                    clause_.pop_back();
                }
                if (!castDepth.empty() && castDepth.back() > depth)
                    castDepth.pop_back();
            } else if (t.len == 2 && (c == u'^' || c == u'~') && src_[t.start + 1] == u'=') {
                replace(i, i, QStringLiteral("<>"));
            }
            break;
        }
        case Tok::Bind: {
            if (bindHook) {
                const QString hooked = bindHook(i);
                // A null string means the hook leaves this bind alone; an empty one that is not
                // null replaces the bind by nothing.
                if (!hooked.isNull()) {
                    replace(i, i, hooked);
                    break;
                }
            }
            if (ctx_.keepBinds && !plsql_) {
                // The text does not change, but as an edit it is kept out of the segments that
                // render reports as copied.
                replace(i, i, str(i).toString());
                break;
            }
            // "$n" / "b$n", short enough nearly always to need no allocation
            char ref[24];
            char *out = ref;
            if (plsql_)
                *out++ = 'b';
            *out++ = '$';
            out = std::to_chars(out, ref + sizeof ref, bindNumber(i)).ptr;
            Edit e{t.start, t.end()};
            // A short reference is stored in the edit itself and skips texts_. The longer form
            // gives the same output.
            if (size_t(out - ref) <= sizeof e.small) {
                std::copy(ref, out, e.small);
                e.smallLen = static_cast<unsigned char>(out - ref);
                e.form = Edit::Small;
            } else {
                e = textEdit(t.start, t.end(), QLatin1StringView(ref, out - ref));
            }
            addEdit(std::move(e));
            break;
        }
        case Tok::String:
            // Oracle reads '' as NULL, and PostgreSQL would keep it as an empty text. A length of
            // 2 means the token is just its two quotes.
            if (t.len == 2)
                replace(i, i, QStringLiteral("NULL"));
            break;
        case Tok::QString: {
            // A plain literal, written out by render from the text
            Edit e{t.start, t.end()};
            e.form = Edit::QQuote;
            addEdit(std::move(e));
            break;
        }
        case Tok::QuotedIdent:
            i = rewriteName(i, to, depth);
            break;
        default:
            break;
        }
    }
}

// DECODE(e, s1, r1, ..., [default]) -> CASE: orafce's decode takes few pairs, and Oracle's
// matches NULL with NULL.
bool Rewriter::rewriteDecode(int si, int close, const Options &opt)
{
    // Each argument is a pair of token indexes, the second one past its end. The checks below come
    // before anything is rewritten, so a refused call is left without edits or new bind numbers.
    std::vector<std::pair<int, int>> args;
    int a = si + 2, depth = 0;
    for (int k = si + 2; k <= close; ++k) {
        if (k == close || (depth == 0 && isOp(k, ","))) {
            // An empty argument, as in DECODE(a,,b), refuses the call.
            if (k <= a)
                return false;
            args.emplace_back(a, k);
            a = k + 1;
        } else if (isOp(k, "(")) {
            ++depth;
        } else if (isOp(k, ")")) {
            --depth;
        }
    }
    if (args.size() < 3)
        return false;
    // The inner walks reset clause_. They also start outside a select list, so a SYSDATE among the
    // arguments gets no column alias.
    const std::vector<char> saved = clause_;
    QStringList text;
    for (const auto &[from, to] : args) {
        // Each argument is rewritten once, in the order of the text, and its result may be used
        // several times. A bind in the first argument therefore keeps one number although its text
        // is repeated in each WHEN.
        rewriteSql(from, to, opt);
        text << rendered(from, to - 1);
    }
    clause_ = saved;
    const QString &e = text[0];
    QString out = QStringLiteral("(CASE");
    // What is left after the first argument pairs up, and an odd one over is the default.
    // DECODE(x, 1, 'a', NULL, 'b', 'c') has 6 arguments: (6 - 1) / 2 gives 2 pairs, and the even
    // count adds the ELSE. The result is (CASE WHEN x = 1 THEN 'a' WHEN x IS NULL THEN 'b' ELSE
    // 'c' END).
    const qsizetype pairs = (text.size() - 1) / 2;
    for (qsizetype p = 0; p < pairs; ++p) {
        const QString &s = text[1 + 2 * p];
        const int sTok = args[1 + 2 * p].first;
        const bool literal = args[1 + 2 * p].second == sTok + 1
                             && (tok(sTok).kind == Tok::String || tok(sTok).kind == Tok::Number || tok(sTok).kind == Tok::QString);
        out += QStringLiteral(" WHEN ") + e;
        // Has to come before the test for a literal: '' is a string token too, but its rewritten
        // text is NULL, and = NULL would match nothing. Other literals cannot be NULL, so a plain
        // = is enough for them; the rest need the comparison that lets NULL equal NULL.
        if (s.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0)
            out += QStringLiteral(" IS NULL");
        else if (literal)
            out += QStringLiteral(" = ") + s;
        else
            out += QStringLiteral(" IS NOT DISTINCT FROM ") + s;
        out += QStringLiteral(" THEN ") + text[2 + 2 * p];
    }
    if (text.size() % 2 == 0)
        out += QStringLiteral(" ELSE ") + text.back();
    out += QStringLiteral(" END)");
    // The arguments' edits are already contained in out. The new edit covers the whole call, so it
    // is recorded after they are gone.
    clearEdits(si, close);
    replace(si, close, out);
    return true;
}

// NVL(a, b) with a NULL or a bare string literal: orafce's NVL has several forms and
// PostgreSQL cannot choose among them for an untyped literal. NVL(NULL, b) is b.
bool Rewriter::rewriteNvl(int si, int close, const Options &opt)
{
    // Looks for the one comma at the call's own level. A second comma, none at all or an empty
    // side refuses the call before anything is edited.
    int comma = -1;
    for (int k = si + 2, depth = 0; k < close; ++k) {
        if (isOp(k, "("))
            ++depth;
        else if (isOp(k, ")"))
            --depth;
        else if (depth == 0 && isOp(k, ",")) {
            if (comma >= 0)
                return false;
            comma = k;
        }
    }
    if (comma < 0 || comma == si + 2 || comma == close - 1)
        return false;
    // '' counts as NULL here, as it does in Oracle, so NVL(a, '') becomes (a).
    auto nullLiteral = [&](int a, int b) {
        return b == a + 1 && (is(a, "null") || (tok(a).kind == Tok::String && tok(a).len == 2));
    };
    auto stringLiteral = [&](int a, int b) { return b == a + 1 && (tok(a).kind == Tok::String || tok(a).kind == Tok::QString); };
    const bool null0 = nullLiteral(si + 2, comma), null1 = nullLiteral(comma + 1, close);
    const bool string0 = stringLiteral(si + 2, comma);
    // A string literal counts only as the first argument. NVL(a, 'x') is refused here and goes on
    // as an ordinary call.
    if (!null0 && !null1 && !string0)
        return false;
    const std::vector<char> saved = clause_;
    // The left side is rewritten first, so that binds are numbered in the order of the text.
    rewriteSql(si + 2, comma, opt);
    const QString a = rendered(si + 2, comma - 1);
    rewriteSql(comma + 1, close, opt);
    const QString b = rendered(comma + 1, close - 1);
    clause_ = saved;
    clearEdits(si, close);
    // NULL on the left is tested first, so NVL(NULL, 'x') becomes ('x'). The brackets keep an
    // argument such as a + b together inside the expression around the call. With a literal on the
    // left, NVL('x', b) becomes nvl('x'::text, b), whose type is then known.
    if (null0)
        replace(si, close, u'(' + b + u')');
    else if (null1)
        replace(si, close, u'(' + a + u')');
    else
        replace(si, close, QStringLiteral("nvl(") + a + QStringLiteral("::text, ") + b + u')');
    return true;
}

// Token si stands where an expression starts (not as an alias after one).
bool Rewriter::startsSelectItem(int si) const
{
    const int p = si - 1;
    if (p < 0)
        return false;
    // After a closing bracket a word is an alias, as in SELECT (1) f, while after a comma or
    // another operator an expression begins.
    if (tok(p).kind == Tok::Op)
        return !isOp(p, ")");
    return is(p, "select") || is(p, "distinct") || is(p, "then") || is(p, "else") || is(p, "when");
}

// The select list holding si (at paren depth) reads from DUAL alone. The answer holds for the
// rest of that list: a list of many items is walked once.
bool Rewriter::selectsFromDualOnly(int si, int depth)
{
    // The last answer covers the tokens from the one asked about up to its FROM, at one bracket
    // depth. Without it, each name in a long list would scan forward to the same FROM.
    if (depth == dualDepth_ && si >= dualFrom_ && si < dualTo_)
        return dualAnswer_;
    int k = si, level = 0;
    for (; k < count(); ++k) {
        // A closing bracket that was not opened on the way ends the enclosing query without a
        // FROM, and the answer is then no.
        if (isOp(k, "("))
            ++level;
        else if (isOp(k, ")") && --level < 0)
            break;
        else if (level == 0 && is(k, "from"))
            break;
    }
    dualDepth_ = depth;
    dualFrom_ = si;
    dualTo_ = k;
    // A comma after DUAL brings in another table whose column the name could be, and a dot makes
    // dual an owner's name.
    dualAnswer_ = is(k, "from") && is(k + 1, "dual") && !isOp(k + 2, ",") && !isOp(k + 2, ".");
    return dualAnswer_;
}

// rewriteName asks this before it returns early for plain words, so a word added to its rules has
// to be added here too, with its length and, if new, its first letter; otherwise its rule may not
// be reached.
bool Rewriter::isPseudoWord(int si) const
{
    // The lone words rewritten below (SYSDATE, USER, ROWNUM, MINUS, USERENV(...), ...), by
    // first letter and length before the text.
    const char16_t f = firstLower(si);
    if (f != u's' && f != u'u' && f != u'r' && f != u'm')
        return false;
    switch (tok(si).len) {
    case 3: return is(si, "uid");
    case 4: return is(si, "user");
    case 5: return is(si, "rowid") || is(si, "minus");
    case 6: return is(si, "rownum");
    case 7: return is(si, "sysdate") || is(si, "userenv");
    case 11: return is(si, "sys_context");
    case 12: return is(si, "systimestamp");
    default: return false;
    }
}

// Handles the name chain that starts at si and returns the last token it used, from which the walk
// goes on. The rules run from the most specific to the plainest, and the first that fits ends the
// search, so a package member is settled before its parts are looked at as plain names.
int Rewriter::rewriteName(int si, int to, int depth)
{
    if (isOp(si - 1, "."))
        return si; // a member: its chain was handled at its head
    if (nameHook) {
        // A result of 0 or more means that the hook has dealt with the name and tells where it
        // ended; a negative one leaves it to the rules below.
        const int handled = nameHook(si, to);
        if (handled >= 0)
            return handled;
    }
    // Most words: a lone plain word (no chain, no link) that none of the rules below names;
    // it stays as written.
    if (const Token &t = tok(si); t.kind == Tok::Word && !t.odd && !isOp(si + 1, ".") && !isOp(si + 1, "@")) {
        const char16_t f = firstLower(si);
        // In a select list outside PL/SQL, with a catalog to ask, even an ordinary word has to go
        // on: it may be a function called without brackets, which the rule for DUAL finds out.
        if (!(ctx_.routineKind && !plsql_ && !clause_.empty() && clause_.back() == 's')
            && ((f != u's' && f != u'u' && f != u'r' && f != u'm') || !isPseudoWord(si)))
            return si;
    }
    int parts[8];
    int n = 0;
    parts[n++] = si;
    while (n < 8 && parts[n - 1] + 2 < to && isOp(parts[n - 1] + 1, ".") && isName(parts[n - 1] + 2)) {
        parts[n] = parts[n - 1] + 2;
        ++n;
    }
    const int last = parts[n - 1];
    const bool lastWord = tok(last).kind == Tok::Word;

    // obj@link, owner.obj@link[.domain]: the link's objects are imported into schema
    // lnk$<link> (the link user's own) or lnk$<link>$<owner>.
    if (n <= 2 && isOp(last + 1, "@") && isName(last + 2)) {
        int end = last + 2;
        while (isOp(end + 1, ".") && isName(end + 2))
            end += 2;
        QString schema = QStringLiteral("lnk$") + nameOf(last + 2);
        if (n == 2)
            schema += u'$' + nameOf(parts[0]);
        replace(si, end, pgIdent(schema) + u'.' + pgIdent(nameOf(last)));
        return end;
    }

    // seq.NEXTVAL, owner.seq.CURRVAL
    if (n >= 2 && lastWord && (is(last, "nextval") || is(last, "currval"))) {
        // The sequence is named inside a string literal, which PostgreSQL parses as an identifier,
        // so each part is quoted as one where needed and then quotes are doubled for the literal.
        // HR.SEQ.NEXTVAL becomes nextval('hr.seq').
        QString seq;
        for (int k = 0; k < n - 1; ++k) {
            if (k)
                seq += u'.';
            seq += pgIdent(nameOf(parts[k]));
        }
        seq.replace(u'\'', QStringLiteral("''"));
        const QString fn = is(last, "nextval") ? QStringLiteral("nextval") : QStringLiteral("currval");
        QString text = fn + QStringLiteral("('") + seq + QStringLiteral("')");
        if (isSoleSelectItem(si, last))
            text += QStringLiteral(" AS ") + fn;
        replace(si, last, text);
        return last;
    }
    // Package members: OWNER.PKG.F(...), PKG.F(...) of the session's schema, and
    // functions called without parentheses.
    int pkgOwner = -1;
    if (n == 3 && isPackageAt(parts[0], parts[1]))
        pkgOwner = 0;
    else if (n == 2 && isPackageAt(-1, parts[0]))
        pkgOwner = -2;
    // 0 means the owner is written out, -2 that the session's schema owns the package, and -1 that
    // it is no package.
    if (pkgOwner != -1) {
        const QString owner = pkgOwner == 0 ? nameOf(parts[0]) : ctx_.currentSchema.toLower();
        const QString pkg = nameOf(parts[n - 2]);
        QString text = pgIdent(owner + u'$' + pkg) + u'.' + pgIdent(nameOf(last));
        // PostgreSQL would read a.b without brackets as a column of a.
        if (!isOp(last + 1, "("))
            text += QStringLiteral("()");
        replace(si, last, text);
        return last;
    }
    // A supplied package's type (orafce's domain of the same name).
    if (n == 2 && lastWord && is(si, "utl_file") && is(last, "file_type"))
        return last;
    // Supplied packages (schemas of their own here): constants, and functions called without
    // parentheses.
    if (n == 2 && lastWord && !isOp(last + 1, "(") && (firstLower(si) == u'd' || firstLower(si) == u'u') && isSuppliedPackage(si)) {
        // These are constants and become numbers. Other members without brackets are taken for
        // functions further down and get an empty pair.
        if (is(si, "dbms_sql") && (is(last, "native") || is(last, "v7") || is(last, "v6"))) {
            replace(si, last, is(last, "native") ? QStringLiteral("1") : is(last, "v7") ? QStringLiteral("2") : QStringLiteral("0"));
            return last;
        }
        // The two pipe functions are passed on to the next rule, which replaces their name and
        // adds missing brackets itself.
        if (!(is(si, "dbms_pipe") && (is(last, "create_pipe") || is(last, "remove_pipe")))) {
            replace(si, last, pgIdent(nameOf(si)) + u'.' + pgIdent(nameOf(last)) + QStringLiteral("()"));
            return last;
        }
    }
    // Supplied-package functions whose PostgreSQL form returns something else than Oracle's
    // (orafce's CREATE_PIPE and REMOVE_PIPE return nothing, Oracle's a status).
    if (n == 2 && lastWord && is(si, "dbms_pipe") && (is(last, "create_pipe") || is(last, "remove_pipe"))) {
        const QString fn = is(last, "create_pipe") ? QStringLiteral("sys.ora_create_pipe") : QStringLiteral("sys.ora_remove_pipe");
        replace(si, last, fn + (isOp(last + 1, "(") ? QString() : QStringLiteral("()")));
        return last;
    }
    if (n == 2 && lastWord && is(last, "rowid")) {
        // As text, '(10,1)' sorts before '(2,1)'; ctid itself sorts by block and then by row.
        // Elsewhere the text form is used, because a row address is handled as text.
        const bool ordering = !clause_.empty() && clause_.back() == 'o';
        QString text = pgIdent(nameOf(si)) + (ordering ? QStringLiteral(".ctid") : QStringLiteral(".ctid::text"));
        if (isSoleSelectItem(si, last))
            text += QStringLiteral(" AS rowid");
        replace(si, last, text);
        return last;
    }
    const char16_t f = lastWord ? firstLower(si) : 0;
    if (n == 1 && lastWord && (f == u's' || f == u'u' || f == u'r' || f == u'm')) {
        QString text;
        QString alias;
        int end = si;
        if (is(si, "sysdate")) {
            // The statement's time in whole seconds, cut off (a cast would round up). A
            // function: no quote in the text, which would shift error places in view texts.
            text = QStringLiteral("sys.ora_sysdate()");
            alias = QStringLiteral("sysdate");
        } else if (is(si, "systimestamp")) {
            text = QStringLiteral("statement_timestamp()");
            alias = QStringLiteral("systimestamp");
        } else if (is(si, "user")) {
            text = QStringLiteral("upper(session_user)");
            // USER is a reserved word in PostgreSQL, so the alias is quoted.
            alias = QStringLiteral("\"user\"");
        } else if (is(si, "uid")) {
            text = kUidExpr;
            alias = QStringLiteral("uid");
        } else if (is(si, "rowid")) {
            if (isOp(si + 1, "=") && si + 2 < to && tok(si + 2).kind == Tok::Bind) {
                // keeps the lookup by row address a direct one
                replace(si, si, QStringLiteral("ctid"));
                // PostgreSQL finds a row by address directly when ctid is compared with a tid, so
                // the bind is cast and not the column. The return below skips the bind, which has
                // its number already from bindRef.
                replace(si + 2, si + 2, bindRef(si + 2) + QStringLiteral("::tid"));
                return si + 2;
            }
            // Sorted by the row's address, not by its text.
            const bool ordering = !clause_.empty() && clause_.back() == 'o';
            text = ordering ? QStringLiteral("ctid") : QStringLiteral("ctid::text");
            alias = QStringLiteral("rowid");
        } else if (is(si, "rownum") && !clause_.empty() && clause_.back() == 's') {
            // Holds for a select list only; in other clauses this rule leaves ROWNUM as it is.
            text = QStringLiteral("row_number() OVER ()");
            alias = QStringLiteral("rownum");
        } else if (is(si, "minus")) {
            text = QStringLiteral("EXCEPT");
        } else if (is(si, "userenv") && isOp(si + 1, "(") && si + 3 < to && tok(si + 2).kind == Tok::String
                   && isOp(si + 3, ")")) {
            // Parameter names are not case-sensitive in Oracle, so the text is put in upper case
            // for userenvExpr. A parameter that is no string literal does not get here, and the
            // call stays as written.
            text = userenvExpr(str(si + 2).mid(1, tok(si + 2).len - 2).toString().toUpper());
            end = si + 3;
        } else if (is(si, "sys_context") && isOp(si + 1, "(") && si + 5 < to && tok(si + 2).kind == Tok::String
                   && asciiLowerEq(str(si + 2), "'userenv'") && isOp(si + 3, ",")
                   && tok(si + 4).kind == Tok::String && isOp(si + 5, ")")) {
            text = userenvExpr(str(si + 4).mid(1, tok(si + 4).len - 2).toString().toUpper());
            end = si + 5;
        }
        // text stays null when no rule above has matched, and the name goes on to the rules below.
        if (!text.isNull()) {
            if (!alias.isEmpty() && isSoleSelectItem(si, end))
                text += QStringLiteral(" AS ") + alias;
            replace(si, end, text);
            return end;
        }
    }
    // SELECT f FROM DUAL: the name can be no column, it is a function called without
    // parentheses (Oracle's resolution); PostgreSQL wants them.
    if (n == 1 && lastWord && !plsql_ && ctx_.routineKind && !clause_.empty() && clause_.back() == 's'
        && !isOp(si + 1, "(") && !isOp(si + 1, "@") && startsSelectItem(si) && !isPgReserved(str(si))
        && selectsFromDualOnly(si, depth) && ctx_.routineKind(QString(), nameOf(si)) == 'f') {
        insertAfter(si, QStringLiteral("()"));
        return si;
    }
    // Plain names: fold what PostgreSQL would read otherwise.
    for (int k = 0; k < n; ++k) {
        const int p = parts[k];
        // PostgreSQL folds a bare word to the same name as nameOf does, so it needs no edit.
        // Quoted names and words marked odd are the ones it would read otherwise.
        if (tok(p).kind != Tok::QuotedIdent && !tok(p).odd)
            continue;
        const Folded folded = foldedAscii(p);
        switch (folded) {
        case Folded::Same:
            break;
        case Folded::Bare:
        case Folded::Quoted: {
            // written out by render from the text
            Edit e{tok(p).start, tok(p).end()};
            e.form = folded == Folded::Bare ? Edit::FoldedBare : Edit::FoldedQuoted;
            addEdit(std::move(e));
            break;
        }
        case Folded::NotAscii:
            if (tok(p).kind == Tok::QuotedIdent) {
                const QStringView s = str(p);
                const QString stored = nameOf(p);
                // An edit is made only when folding changes the name, so a quoted name with a
                // lower-case letter keeps its text.
                if (stored != s.mid(1, s.size() - 2))
                    replace(p, p, pgIdent(stored));
            } else {
                replace(p, p, pgIdent(nameOf(p)));
            }
            break;
        }
    }
    return last;
}

// Tells how to write the name, so that render can make it from the source without a new string.
// "EMP" is Bare and becomes emp; "ORDER" is Quoted and becomes "order", since the bare word is
// reserved; "Emp" is Same; a word such as A# is Quoted and becomes "a#".
Rewriter::Folded Rewriter::foldedAscii(int si) const
{
    // nameOf, then pgIdent, for the ASCII names (nearly all): what the text becomes.
    const bool quoted = tok(si).kind == Tok::QuotedIdent;
    const QStringView s = quoted ? str(si).mid(1, tok(si).len - 2) : str(si);
    bool upper = false, lower = false, bare = !s.isEmpty();
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (c > 127)
            return Folded::NotAscii;
        const bool u = c >= u'A' && c <= u'Z', l = c >= u'a' && c <= u'z';
        upper = upper || u;
        lower = lower || l;
        // Upper-case letters are allowed in a bare name here, unlike in pgIdent, because they are
        // folded when the edit is written.
        bare = bare && (u || l || c == u'_' || (i > 0 && ((c >= u'0' && c <= u'9') || c == u'$')));
    }
    // A quoted name keeps its case unless it is all upper case; a word always folds (and an
    // odd word, holding '#', is never bare).
    if (quoted && (lower || !upper))
        return Folded::Same;
    return bare && !isPgReserved(s) ? Folded::Bare : Folded::Quoted;
}

} // namespace tavo::ora::tr
