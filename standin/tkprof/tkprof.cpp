#include "tkprof.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <string_view>
#include <thread>
#include <unordered_map>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace tavo::tkprof {

namespace {

const char *const kSortKeys[] = {"PRSCNT", "PRSCPU", "PRSELA", "PRSDSK", "PRSQRY", "PRSCU", "PRSMIS", "EXECNT",
                                 "EXECPU", "EXEELA", "EXEDSK", "EXEQRY", "EXECU",  "EXEROW", "EXEMIS", "FCHCNT",
                                 "FCHCPU", "FCHELA", "FCHDSK", "FCHQRY", "FCHCU",  "FCHROW"};

std::string upperCase(std::string s)
{
    for (char &c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool yesNo(const std::string &value, bool *out)
{
    const std::string v = upperCase(value);
    if (v == "YES" || v == "Y") {
        *out = true;
        return true;
    }
    if (v == "NO" || v == "N") {
        *out = false;
        return true;
    }
    return false;
}

// Splits "user/password@alias".
void splitLogon(const std::string &value, std::string *user, std::string *password, std::string *alias)
{
    const size_t at = value.rfind('@');
    const std::string who = at == std::string::npos ? value : value.substr(0, at);
    *alias = at == std::string::npos ? std::string() : value.substr(at + 1);
    const size_t slash = who.find('/');
    *user = who.substr(0, slash);
    *password = slash == std::string::npos ? std::string() : who.substr(slash + 1);
}

// ---- reading -------------------------------------------------------------------------------
// A trace is read in one pass over large blocks; each line is taken apart once, without
// allocating, as a trace of hundreds of megabytes holds millions of them.

bool startsWith(std::string_view s, std::string_view prefix)
{
    return s.size() >= prefix.size() && std::memcmp(s.data(), prefix.data(), prefix.size()) == 0;
}

// Calls "k=v<sep>k=v...": each pair handed to take(key, value) once.
template <typename Take>
void pairs(std::string_view s, char sep, Take take)
{
    const char *p = s.data();
    const char *end = p + s.size();
    while (p < end) {
        const char *k = p;
        while (p < end && *p != '=' && *p != sep)
            ++p;
        if (p >= end || *p == sep) {
            ++p;
            continue;
        }
        const std::string_view key(k, size_t(p - k));
        const char *v = ++p;
        while (p < end && *p != sep)
            ++p;
        take(key, std::string_view(v, size_t(p - v)));
        ++p;
    }
}

// A trace is outside text: a figure too large for its type stays at the largest value and
// sums of figures stop there, rather than overflow.
int64_t appendDigit(int64_t v, char digit)
{
    const int d = digit - '0';
    return v > (INT64_MAX - d) / 10 ? INT64_MAX : v * 10 + d;
}

void addFigure(int64_t &sum, int64_t v)
{
    if (__builtin_add_overflow(sum, v, &sum))
        sum = v < 0 ? INT64_MIN : INT64_MAX;
}

// The figure at p (an optional '-', then digits), p moved past it. Up to 18 digits cannot
// overflow, so only a longer run is read again digit by digit.
inline __attribute__((always_inline)) int64_t readNumber(const char *&p, const char *end)
{
    const bool neg = p < end && *p == '-';
    if (neg)
        ++p;
    const char *const digits = p;
    uint64_t u = 0;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // Eight digits at a time (times and hash values are long): a digit is 0x30-0x39.
    while (end - p >= 8) {
        uint64_t chunk;
        std::memcpy(&chunk, p, 8);
        if ((((chunk & 0xF0F0F0F0F0F0F0F0ULL) | (((chunk + 0x0606060606060606ULL) & 0xF0F0F0F0F0F0F0F0ULL) >> 4))
             != 0x3333333333333333ULL))
            break;
        chunk -= 0x3030303030303030ULL;
        chunk = chunk * 10 + (chunk >> 8);
        chunk = (((chunk & 0x000000FF000000FFULL) * 0x000F424000000064ULL)
                 + (((chunk >> 16) & 0x000000FF000000FFULL) * 0x0000271000000001ULL))
                >> 32;
        u = u * 100000000u + chunk;
        p += 8;
    }
#endif
    while (p < end && unsigned(*p - '0') < 10u)
        u = u * 10 + unsigned(*p++ - '0');
    int64_t v = int64_t(u);
    if (p - digits > 18) {
        v = 0;
        for (const char *d = digits; d < p; ++d)
            v = appendDigit(v, *d);
    }
    return neg ? -v : v;
}

int64_t number(std::string_view s)
{
    const char *p = s.data();
    return readNumber(p, p + s.size());
}

// The server numbers a session's open cursors from 1 and reuses closed ones' numbers, so
// they stay small; a larger one is no cursor of a trace (cursors index tables here).
constexpr int kMaxCursorNumber = 65535;

// "#n" at from, and the rest after the character that follows the number.
bool cursorOf(std::string_view line, size_t from, int *cursor, std::string_view *rest)
{
    if (from >= line.size() || line[from] != '#')
        return false;
    size_t i = from + 1;
    int n = 0;
    bool any = false;
    for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
        n = n * 10 + (line[i] - '0');
        any = true;
        if (n > kMaxCursorNumber)
            return false;
    }
    if (!any)
        return false;
    *cursor = n;
    *rest = i < line.size() ? line.substr(i + 1) : std::string_view();
    return true;
}

// The row source lines of a block of STAT lines (read once per statement, for its last set).
void parseStatBlock(std::string_view block, std::vector<RowSource> *rows)
{
    rows->clear();
    while (!block.empty()) {
        const size_t nl = block.find('\n');
        std::string_view l = block.substr(0, nl);
        block = nl == std::string_view::npos ? std::string_view() : block.substr(nl + 1);
        while (!l.empty() && (l.back() == '\r' || l.back() == '\0'))
            l.remove_suffix(1);
        const size_t sp = l.find(' ', 6);
        if (sp == std::string_view::npos)
            continue;
        const std::string_view rest = l.substr(sp + 1);
        const size_t op = rest.find("op='");
        RowSource r;
        pairs(op == std::string_view::npos ? rest : rest.substr(0, op), ' ', [&](std::string_view k, std::string_view v) {
            if (k == "id")
                r.id = int(number(v));
            else if (k == "cnt")
                r.rows = number(v);
            else if (k == "pid")
                r.parent = int(number(v));
        });
        if (op != std::string_view::npos) {
            std::string_view o = rest.substr(op + 4);
            if (!o.empty() && o.back() == '\'')
                o.remove_suffix(1);
            r.operation.assign(o);
        }
        rows->push_back(std::move(r));
    }
}

uint64_t mix(uint64_t x)
{
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

// A statement's identity: a 64-bit hash of its text, with its length, user and depth (as
// pg_stat_statements tells statements apart by a 64-bit id), so that a repeated statement is
// found without reading its text again.
uint64_t statementKey(std::string_view text, int uid, int dep)
{
    const uint64_t k = mix(std::hash<std::string_view>{}(text) ^ mix(text.size() * 0x9E3779B97F4A7C15ULL)
                           ^ mix((uint64_t(uint32_t(uid)) << 32) | uint32_t(dep)));
    return k ? k : 1;
}

// Statements by key: open addressing, one probe for most.
class StatementIndex {
public:
    int find(uint64_t key) const
    {
        if (slots_.empty())
            return -1;
        for (size_t i = key & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
            if (slots_[i].first == key)
                return slots_[i].second;
            if (slots_[i].first == 0)
                return -1;
        }
    }
    void insert(uint64_t key, int index)
    {
        if ((used_ + 1) * 2 > slots_.size()) {
            std::vector<std::pair<uint64_t, int>> old(std::max<size_t>(1024, slots_.size() * 2));
            old.swap(slots_);
            used_ = 0;
            for (const auto &e : old)
                if (e.first)
                    insert(e.first, e.second);
        }
        size_t i = key & (slots_.size() - 1);
        while (slots_[i].first != 0)
            i = (i + 1) & (slots_.size() - 1);
        slots_[i] = {key, index};
        ++used_;
    }

private:
    std::vector<std::pair<uint64_t, int>> slots_;
    size_t used_ = 0;
};

// A statement as one part of the file saw it: the text and the plan lines stay where they
// are in the mapped file, so that a part copies no text.
struct PartStatement {
    std::string_view text;
    uint64_t key = 0;
    int dep = 0, uid = 0;
    uint32_t hv = 0;
    Calls parse, execute, fetch;
    std::string_view stat;   // its last set of STAT lines in the part; empty: none
    bool statRows = false;   // whether that set gives row source lines
};

// Calls and plan lines of a cursor whose PARSING lies before the part of the file a reader
// reads: they belong to the statement the cursor had at the end of the part before.
struct Unresolved {
    Calls parse, execute, fetch;
    std::string_view stat;   // empty: none
};

// A call line's figures in the layout the server writes ("c=,e=,p=,cr=,cu=,mis=,r=,dep=",
// then ",og=" and ",tim="): where the reading stopped, or nullptr when the line is laid out
// otherwise (then it is read key by key).
struct CallFigures {
    int64_t cpu = 0, elapsed = 0, disk = 0, query = 0, current = 0, misses = 0, rows = 0;
    bool hasTim = false;
    int64_t tim = 0;
};

// Whether the text at p starts with key (a literal, compared in place); p moved past it.
template <size_t N>
inline __attribute__((always_inline)) bool expectKey(const char *&p, const char *end, const char (&key)[N])
{
    if (size_t(end - p) < N - 1 || std::memcmp(p, key, N - 1) != 0)
        return false;
    p += N - 1;
    return true;
}

inline __attribute__((always_inline)) const char *callFigures(const char *p, const char *end, CallFigures *f)
{
    if (!(expectKey(p, end, "c=") && ((f->cpu = readNumber(p, end)), expectKey(p, end, ",e="))
          && ((f->elapsed = readNumber(p, end)), expectKey(p, end, ",p="))
          && ((f->disk = readNumber(p, end)), expectKey(p, end, ",cr="))
          && ((f->query = readNumber(p, end)), expectKey(p, end, ",cu="))
          && ((f->current = readNumber(p, end)), expectKey(p, end, ",mis="))
          && ((f->misses = readNumber(p, end)), expectKey(p, end, ",r="))
          && ((f->rows = readNumber(p, end)), expectKey(p, end, ",dep="))))
        return nullptr;
    readNumber(p, end);
    if (expectKey(p, end, ",og=")) {
        readNumber(p, end);
        if (expectKey(p, end, ",tim=")) {
            f->tim = readNumber(p, end);
            f->hasTim = true;
        }
    }
    return p;
}

// Counts the line ends of a statement's text; false when a CR or NUL is in it (a line end
// the general reading takes apart).
bool plainText(const char *p, size_t n, size_t *newlines)
{
    size_t count = 0;
    size_t i = 0;
#ifdef __SSE2__
    const __m128i nl = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r'), zero = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        if (_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, zero))))
            return false;
        // Most texts are one line: count only where there are line ends (no popcnt in x86-64's base set).
        for (unsigned m = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, nl))); m; m &= m - 1)
            ++count;
    }
#endif
    for (; i < n; ++i) {
        if (p[i] == '\r' || p[i] == '\0')
            return false;
        count += p[i] == '\n';
    }
    *newlines = count;
    return true;
}

// Whether a set of STAT lines gives any row source line (as parseStatBlock reads it).
bool hasRowSource(std::string_view block)
{
    while (!block.empty()) {
        const size_t nl = block.find('\n');
        std::string_view l = block.substr(0, nl);
        block = nl == std::string_view::npos ? std::string_view() : block.substr(nl + 1);
        while (!l.empty() && (l.back() == '\r' || l.back() == '\0'))
            l.remove_suffix(1);
        if (l.find(' ', 6) != std::string_view::npos)
            return true;
    }
    return false;
}

// What a reader found in its part of the file.
struct Part {
    std::vector<PartStatement> statements;
    std::vector<std::string_view> record;   // non-recursive statements in parse order (record=)
    std::deque<std::string> texts;          // texts not as the file has them (lines ending in CR or NUL)
    std::vector<Unresolved> unresolved;     // by cursor number
    std::vector<int> cursors;               // cursor number -> statement; -1: none
    int64_t lines = 0;
    int sessions = 0;
    int64_t userCalls = 0, internalCalls = 0;
    int64_t firstTim = -1, lastTim = -1;
    bool openText = false;   // ends inside a statement's text, short of its len=
};

struct Reader {
    Part *part;
    bool aggregate;
    bool keepRecord;
    // Aggregation: statements by a hash of text, user and depth.
    StatementIndex byKey;
    // The statement whose text is being read.
    bool inText = false;
    bool textStarted = false;
    int textCursor = 0;
    size_t textLen = 0;
    int pendingDep = 0, pendingUid = 0;
    uint32_t pendingHv = 0;
    std::string text;
    // The set of STAT lines being read (a cursor's lines, from its id=1), kept as the text
    // they are: only a statement's last set is shown, read when the file is joined.
    const char *statBegin = nullptr, *statEnd = nullptr;
    int statCursor = -1;

    void tim(int64_t v)
    {
        if (part->firstTim < 0)
            part->firstTim = v;
        part->lastTim = v;
    }

    int &cursorSlot(int cursor)
    {
        if (size_t(cursor) >= part->cursors.size())
            part->cursors.resize(size_t(cursor) + 1, -1);
        return part->cursors[size_t(cursor)];
    }

    Unresolved &unresolvedSlot(int cursor)
    {
        if (size_t(cursor) >= part->unresolved.size())
            part->unresolved.resize(size_t(cursor) + 1);
        return part->unresolved[size_t(cursor)];
    }

    void endStat()
    {
        if (statCursor >= 0) {
            const int index = cursorSlot(statCursor);
            const std::string_view block(statBegin, size_t(statEnd - statBegin));
            if (index < 0)
                unresolvedSlot(statCursor).stat = block;
            else
                part->statements[size_t(index)].stat = block;
        }
        statCursor = -1;
    }

    // t: the text in the mapped file, or in text (then kept in the part).
    void endText(std::string_view t)
    {
        inText = false;
        if (t.data() == text.data())
            t = part->texts.emplace_back(text);
        const uint64_t key = aggregate ? statementKey(t, pendingUid, pendingDep) : 0;
        int index = aggregate ? byKey.find(key) : -1;
        if (index < 0) {
            index = int(part->statements.size());
            PartStatement s;
            s.text = t;
            s.key = key;
            s.dep = pendingDep;
            s.uid = pendingUid;
            s.hv = pendingHv;
            part->statements.push_back(s);
            if (aggregate)
                byKey.insert(key, index);
        }
        cursorSlot(textCursor) = index;
        if (pendingDep == 0) {
            ++part->userCalls;
            if (keepRecord)
                part->record.push_back(t);
        } else {
            ++part->internalCalls;
        }
    }

    Calls &callsOf(Calls Statement::*which, int cursor)
    {
        const int index = cursorSlot(cursor);
        const bool parse = which == &Statement::parse, execute = which == &Statement::execute;
        if (index < 0) {
            Unresolved &u = unresolvedSlot(cursor);
            return parse ? u.parse : execute ? u.execute : u.fetch;
        }
        PartStatement &s = part->statements[size_t(index)];
        return parse ? s.parse : execute ? s.execute : s.fetch;
    }

    void take(Calls &c, const CallFigures &f)
    {
        ++c.count;
        addFigure(c.cpu, f.cpu);
        addFigure(c.elapsed, f.elapsed);
        addFigure(c.disk, f.disk);
        addFigure(c.query, f.query);
        addFigure(c.current, f.current);
        addFigure(c.misses, f.misses);
        addFigure(c.rows, f.rows);
        if (f.hasTim)
            tim(f.tim);
    }

    void call(Calls Statement::*which, std::string_view rest, int cursor)
    {
        Calls &c = callsOf(which, cursor);
        CallFigures f;
        if (callFigures(rest.data(), rest.data() + rest.size(), &f)) {
            take(c, f);
            return;
        }
        ++c.count;
        pairs(rest, ',', [&](std::string_view k, std::string_view v) {
            switch (k.size()) {
            case 1:
                switch (k[0]) {
                case 'c': addFigure(c.cpu, number(v)); break;
                case 'e': addFigure(c.elapsed, number(v)); break;
                case 'p': addFigure(c.disk, number(v)); break;
                case 'r': addFigure(c.rows, number(v)); break;
                }
                break;
            case 2:
                if (k == "cr")
                    addFigure(c.query, number(v));
                else if (k == "cu")
                    addFigure(c.current, number(v));
                break;
            case 3:
                if (k == "mis")
                    addFigure(c.misses, number(v));
                else if (k == "tim")
                    tim(number(v));
                break;
            }
        });
    }

    void statLine(std::string_view line, std::string_view rest, int cursor)
    {
        const bool first = rest.size() > 3 && rest[0] == 'i' && rest[1] == 'd' && rest[2] == '=' && rest[3] == '1'
                           && (rest.size() == 4 || rest[4] == ' ');
        if (cursor != statCursor || first) {
            endStat();
            statCursor = cursor;
            statBegin = line.data();
        }
        statEnd = line.data() + line.size();
    }

    void parsing(std::string_view rest, int cursor)
    {
        pendingDep = 0;
        pendingUid = 0;
        pendingHv = 0;
        textLen = 0;
        pairs(rest, ' ', [&](std::string_view k, std::string_view v) {
            if (k == "len")
                textLen = size_t(number(v));
            else if (k == "dep")
                pendingDep = int(number(v));
            else if (k == "uid")
                pendingUid = int(number(v));
            else if (k == "hv")
                pendingHv = uint32_t(number(v));
            else if (k == "tim")
                tim(number(v));
        });
        textCursor = cursor;
        text.clear();
        inText = true;
        textStarted = false;
    }

    // The lines the server writes most, each taken where it starts (p) without looking for
    // its end first: a call line, and a statement's text of len= characters followed by
    // END OF STMT. Where the next line starts, or nullptr to read the line as any other.
    const char *quickLine(const char *p, const char *end)
    {
        if (inText)
            return textStarted ? nullptr : quickText(p, end);
        Calls Statement::*which;
        const char *q = p;
        switch (*p) {
        case 'P':
            if (!expectKey(q, end, "PARSE #"))
                return quickParsing(p, end);
            which = &Statement::parse;
            break;
        case 'E':
            if (!expectKey(q, end, "EXEC #"))
                return nullptr;
            which = &Statement::execute;
            break;
        case 'F':
            if (!expectKey(q, end, "FETCH #"))
                return nullptr;
            which = &Statement::fetch;
            break;
        default:
            return nullptr;
        }
        const char *const digits = q;
        int cursor = 0;
        while (q < end && unsigned(*q - '0') < 10u) {
            cursor = cursor * 10 + (*q++ - '0');
            if (cursor > kMaxCursorNumber)
                return nullptr;
        }
        if (q == digits || q >= end || *q != ':')
            return nullptr;
        CallFigures f;
        q = callFigures(q + 1, end, &f);
        if (!q || (q < end && *q != '\n'))
            return nullptr;
        ++part->lines;
        if (statCursor >= 0)
            endStat();
        take(callsOf(which, cursor), f);
        return q < end ? q + 1 : end;
    }

    // "PARSING IN CURSOR #n len= dep= uid= oct= lid= tim= hv= ad='...'" in this order.
    const char *quickParsing(const char *p, const char *end)
    {
        const char *q = p;
        if (!expectKey(q, end, "PARSING IN CURSOR #"))
            return nullptr;
        const char *const digits = q;
        int cursor = 0;
        while (q < end && unsigned(*q - '0') < 10u) {
            cursor = cursor * 10 + (*q++ - '0');
            if (cursor > kMaxCursorNumber)
                return nullptr;
        }
        int64_t len, dep, uid, when, hv;
        if (q == digits
            || !(expectKey(q, end, " len=") && ((len = readNumber(q, end)), expectKey(q, end, " dep="))
                 && ((dep = readNumber(q, end)), expectKey(q, end, " uid="))
                 && ((uid = readNumber(q, end)), expectKey(q, end, " oct=")) && (readNumber(q, end), expectKey(q, end, " lid="))
                 && (readNumber(q, end), expectKey(q, end, " tim=")) && ((when = readNumber(q, end)), expectKey(q, end, " hv="))
                 && ((hv = readNumber(q, end)), expectKey(q, end, " ad='"))))
            return nullptr;
        // The address to the line's end: no further pair, no CR or NUL to take off.
        for (; q < end && *q != '\n'; ++q)
            if (*q == ' ' || *q == '\r' || *q == '\0')
                return nullptr;
        ++part->lines;
        if (statCursor >= 0)
            endStat();
        pendingDep = int(dep);
        pendingUid = int(uid);
        pendingHv = uint32_t(hv);
        textLen = size_t(len);
        tim(when);
        textCursor = cursor;
        text.clear();
        inText = true;
        textStarted = false;
        return q < end ? q + 1 : end;
    }

    const char *quickText(const char *p, const char *end)
    {
        static constexpr std::string_view endMark = "\nEND OF STMT";
        const size_t left = size_t(end - p);
        if (textLen == 0 || textLen >= left || left - textLen < endMark.size()
            || std::memcmp(p + textLen, endMark.data(), endMark.size()) != 0)
            return nullptr;
        const char *next = p + textLen + endMark.size();
        if (next < end && *next++ != '\n')
            return nullptr;
        size_t newlines;
        if (!plainText(p, textLen, &newlines))
            return nullptr;
        part->lines += int64_t(newlines) + 2;
        endText(std::string_view(p, textLen));
        return next;
    }

    void line(std::string_view l)
    {
        ++part->lines;
        // The emptying's line (CR LF NUL) and Windows line ends.
        while (!l.empty() && (l.back() == '\r' || l.back() == '\0'))
            l.remove_suffix(1);
        if (inText) {
            if (text.size() >= textLen) {
                if (l == "END OF STMT") {
                    endText(text);
                    return;
                }
                if (startsWith(l, "PARSING IN CURSOR #"))
                    inText = false; // a record cut short: the next one starts here
            }
            if (inText) {
                if (textStarted)
                    text += '\n';
                textStarted = true;
                text.append(l);
                return;
            }
        }
        while (!l.empty() && (l.front() == '\0' || l.front() == '\r'))
            l.remove_prefix(1);
        if (l.empty())
            return;
        int cursor;
        std::string_view rest;
        switch (l[0]) {
        case 'S':
            if (startsWith(l, "STAT #") && cursorOf(l, 5, &cursor, &rest)) {
                statLine(l, rest, cursor);
                return;
            }
            break;
        case 'P':
            if (statCursor >= 0)
                endStat();
            if (startsWith(l, "PARSE #") && cursorOf(l, 6, &cursor, &rest))
                call(&Statement::parse, rest, cursor);
            else if (startsWith(l, "PARSING IN CURSOR #") && cursorOf(l, 18, &cursor, &rest))
                parsing(rest, cursor);
            return;
        case 'E':
            if (statCursor >= 0)
                endStat();
            if (startsWith(l, "EXEC #") && cursorOf(l, 5, &cursor, &rest))
                call(&Statement::execute, rest, cursor);
            return;
        case 'F':
            if (statCursor >= 0)
                endStat();
            if (startsWith(l, "FETCH #") && cursorOf(l, 6, &cursor, &rest))
                call(&Statement::fetch, rest, cursor);
            return;
        case '*':
            if (startsWith(l, "*** SESSION ID:"))
                ++part->sessions;
            break;
        }
        if (statCursor >= 0)
            endStat();
    }
};

// ---- writing -------------------------------------------------------------------------------

void appendf(std::string &out, const char *format, ...) __attribute__((format(printf, 2, 3)));
void appendf(std::string &out, const char *format, ...)
{
    char buf[512];
    va_list ap;
    va_start(ap, format);
    const int n = vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    if (n > 0)
        out.append(buf, size_t(std::min(n, int(sizeof buf) - 1)));
}

const char *const kRule = "------- ------  -------- ---------- ---------- ---------- ----------  ----------\n";

// The report's figures are written here rather than through printf, which costs more than
// reading the trace's lines did; the text is printf's to the byte.

// The decimal digits of u written backwards, ending just before b; the first digit's place.
char *digitsBefore(char *b, uint64_t u)
{
    do {
        *--b = char('0' + u % 10);
        u /= 10;
    } while (u);
    return b;
}

// The text [b, e) right-aligned in width.
void appendRightAligned(std::string &out, const char *b, const char *e, size_t width)
{
    const size_t n = size_t(e - b);
    if (n < width)
        out.append(width - n, ' ');
    out.append(b, n);
}

// v right-aligned in width (printf's %<width>lld).
void appendInt(std::string &out, int64_t v, size_t width)
{
    char buf[24];
    char *const e = buf + sizeof buf;
    char *b = digitsBefore(e, v < 0 ? 0 - uint64_t(v) : uint64_t(v));
    if (v < 0)
        *--b = '-';
    appendRightAligned(out, b, e, width);
}

// Microseconds as seconds with two decimals, right-aligned in width: printf's %<width>.2f of
// micros / 1e6. Below 10^12 us the quotient's double is far closer to it than a hundredth's
// half is, so it rounds as the exact value does; an exact half, where printf rounds the
// double's binary value, and larger figures go to printf.
void appendSeconds(std::string &out, int64_t micros, size_t width)
{
    const uint64_t u = micros < 0 ? 0 - uint64_t(micros) : uint64_t(micros);
    const uint64_t rest = u % 10000;
    if (u >= 1000000000000ULL || rest == 5000) {
        char buf[64];
        const int n = std::snprintf(buf, sizeof buf, "%*.2f", int(width), double(micros) / 1e6);
        out.append(buf, size_t(std::max(n, 0)));
        return;
    }
    uint64_t hundredths = u / 10000 + (rest > 5000);
    char buf[32];
    char *const e = buf + sizeof buf;
    char *b = e;
    *--b = char('0' + hundredths % 10);
    hundredths /= 10;
    *--b = char('0' + hundredths % 10);
    hundredths /= 10;
    *--b = '.';
    b = digitsBefore(b, hundredths);
    if (micros < 0)
        *--b = '-';
    appendRightAligned(out, b, e, width);
}

// "%-7s%7lld  %8.2f %10.2f %10lld %10lld %10lld  %10lld\n"
void callRow(std::string &out, const char *name, const Calls &c)
{
    const size_t n = std::strlen(name);
    out.append(name, n);
    if (n < 7)
        out.append(7 - n, ' ');
    appendInt(out, c.count, 7);
    out += "  ";
    appendSeconds(out, c.cpu, 8);
    out += ' ';
    appendSeconds(out, c.elapsed, 10);
    out += ' ';
    appendInt(out, c.disk, 10);
    out += ' ';
    appendInt(out, c.query, 10);
    out += ' ';
    appendInt(out, c.current, 10);
    out += "  ";
    appendInt(out, c.rows, 10);
    out += '\n';
}

void callTable(std::string &out, const Calls &parse, const Calls &execute, const Calls &fetch)
{
    out += "call     count       cpu    elapsed       disk      query    current        rows\n";
    out += kRule;
    callRow(out, "Parse", parse);
    callRow(out, "Execute", execute);
    callRow(out, "Fetch", fetch);
    out += kRule;
    Calls total = parse;
    total.add(execute);
    total.add(fetch);
    callRow(out, "total", total);
}

std::string sortLine(const Options &o)
{
    if (o.sortKeys.empty())
        return "default";
    std::string s;
    for (const std::string &k : o.sortKeys) {
        std::string lower = k;
        for (char &c : lower)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        s += lower + "  ";
    }
    return s;
}

} // namespace

void Calls::add(const Calls &o)
{
    addFigure(count, o.count);
    addFigure(cpu, o.cpu);
    addFigure(elapsed, o.elapsed);
    addFigure(disk, o.disk);
    addFigure(query, o.query);
    addFigure(current, o.current);
    addFigure(rows, o.rows);
    addFigure(misses, o.misses);
}

bool parseArguments(const std::vector<std::string> &args, Options *o, std::string *error)
{
    std::vector<std::string> files;
    for (const std::string &a : args) {
        const size_t eq = a.find('=');
        if (eq == std::string::npos) {
            files.push_back(a);
            continue;
        }
        const std::string key = upperCase(a.substr(0, eq));
        const std::string value = a.substr(eq + 1);
        if (key == "EXPLAIN") {
            o->explain = true;
            splitLogon(value, &o->explainUser, &o->explainPassword, &o->explainAlias);
        } else if (key == "SORT") {
            std::string list = value;
            if (!list.empty() && list.front() == '(' && list.back() == ')')
                list = list.substr(1, list.size() - 2);
            o->sortKeys.clear();
            size_t pos = 0;
            while (pos <= list.size()) {
                size_t end = list.find(',', pos);
                if (end == std::string::npos)
                    end = list.size();
                std::string item = upperCase(list.substr(pos, end - pos));
                item.erase(0, item.find_first_not_of(' '));
                item.erase(item.find_last_not_of(' ') + 1);
                if (!item.empty()) {
                    if (std::find_if(std::begin(kSortKeys), std::end(kSortKeys),
                                     [&](const char *k) { return item == k; })
                        == std::end(kSortKeys)) {
                        *error = "sort option '" + item + "' is invalid";
                        return false;
                    }
                    o->sortKeys.push_back(item);
                }
                pos = end + 1;
            }
        } else if (key == "PRINT") {
            char *end = nullptr;
            errno = 0;
            const long n = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end != '\0' || errno != 0 || n < 0) {
                *error = "print option '" + value + "' is invalid";
                return false;
            }
            o->print = n;
        } else if (key == "AGGREGATE") {
            if (!yesNo(value, &o->aggregate)) {
                *error = "aggregate option '" + value + "' is invalid";
                return false;
            }
        } else if (key == "SYS") {
            if (!yesNo(value, &o->sys)) {
                *error = "sys option '" + value + "' is invalid";
                return false;
            }
        } else if (key == "RECORD") {
            if (value.empty()) {
                *error = "record option needs a file name";
                return false;
            }
            o->recordFile = value;
        } else {
            *error = "unknown option '" + a.substr(0, eq) + "'";
            return false;
        }
    }
    if (files.size() < 2) {
        *error = files.empty() ? "trace file name missing" : "output file name missing";
        return false;
    }
    if (files.size() > 2) {
        *error = "unexpected argument '" + files[2] + "'";
        return false;
    }
    o->traceFile = files[0];
    o->outputFile = files[1];
    // Oracle's tkprof names its report .prf when the name has no extension.
    const size_t slash = o->outputFile.find_last_of('/');
    if (o->outputFile.find('.', slash == std::string::npos ? 0 : slash + 1) == std::string::npos)
        o->outputFile += ".prf";
    return true;
}

void blankPassword(char *argument)
{
    if (strncasecmp(argument, "explain=", 8) != 0)
        return;
    char *slash = std::strchr(argument + 8, '/');
    if (!slash)
        return;
    char *at = std::strrchr(slash, '@');
    for (char *p = slash + 1; *p && p != at; ++p)
        *p = ' ';
}

namespace {

// Reads one part of the file, from a PARSING line (or the file's start) to the next part's.
void readPart(std::string_view part, Reader &r)
{
    const char *p = part.data();
    const char *end = p + part.size();
    while (p < end) {
        if (const char *next = r.quickLine(p, end)) {
            p = next;
            continue;
        }
        const char *nl = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
        const char *stop = nl ? nl : end;
        r.line(std::string_view(p, size_t(stop - p)));
        p = stop + 1;
    }
    r.endStat();
    r.part->openText = r.inText && r.text.size() < r.textLen;
    // Here, on the part's thread, rather than in the join.
    for (PartStatement &s : r.part->statements)
        s.statRows = !s.stat.empty() && hasRowSource(s.stat);
}

// Where the parts begin: at the start of a "PARSING IN CURSOR" line near each share, so
// that no statement text and no set of plan lines is split.
std::vector<size_t> partStarts(std::string_view all, size_t parts)
{
    static const std::string_view mark = "\nPARSING IN CURSOR #";
    std::vector<size_t> starts{0};
    for (size_t i = 1; i < parts; ++i) {
        const size_t from = std::max(starts.back(), all.size() / parts * i);
        const size_t at = all.find(mark, from);
        if (at == std::string_view::npos)
            break;
        starts.push_back(at + 1);
    }
    return starts;
}

// Joins the parts in the file's order into the trace.
struct Merger {
    Trace *out;
    bool aggregate;
    StatementIndex byKey;
    std::vector<int> cursors;              // cursor number -> statement of out
    std::vector<std::string_view> stats;   // statement of out -> its last set of STAT lines

    void add(const Part &part, bool first)
    {
        // What the part did with cursors parsed before it.
        for (size_t n = 0; n < part.unresolved.size() && !first; ++n) {
            if (n >= cursors.size() || cursors[n] < 0)
                continue; // parsed before the trace began
            const size_t g = size_t(cursors[n]);
            Statement &s = out->statements[g];
            const Unresolved &u = part.unresolved[n];
            s.parse.add(u.parse);
            s.execute.add(u.execute);
            s.fetch.add(u.fetch);
            if (!u.stat.empty())
                stats[g] = u.stat;
        }
        std::vector<int> global(part.statements.size(), -1);
        for (size_t i = 0; i < part.statements.size(); ++i) {
            const PartStatement &s = part.statements[i];
            const int g = aggregate ? byKey.find(s.key) : -1;
            if (g >= 0) {
                Statement &t = out->statements[size_t(g)];
                global[i] = g;
                t.parse.add(s.parse);
                t.execute.add(s.execute);
                t.fetch.add(s.fetch);
                // A later set that shows no row source line leaves the earlier one.
                if (s.statRows)
                    stats[size_t(g)] = s.stat;
                continue;
            }
            global[i] = int(out->statements.size());
            Statement t;
            t.text.assign(s.text);
            t.dep = s.dep;
            t.uid = s.uid;
            t.hv = s.hv;
            t.parse = s.parse;
            t.execute = s.execute;
            t.fetch = s.fetch;
            t.order = global[i];
            out->statements.push_back(std::move(t));
            stats.push_back(s.stat);
            if (aggregate)
                byKey.insert(s.key, global[i]);
        }
        if (cursors.size() < part.cursors.size())
            cursors.resize(part.cursors.size(), -1);
        for (size_t n = 0; n < part.cursors.size(); ++n)
            if (part.cursors[n] >= 0)
                cursors[n] = global[size_t(part.cursors[n])];
        out->record.insert(out->record.end(), part.record.begin(), part.record.end());
        out->lines += part.lines;
        out->sessions += part.sessions;
        out->userCalls += part.userCalls;
        out->internalCalls += part.internalCalls;
        if (out->firstTim < 0)
            out->firstTim = part.firstTim;
        if (part.lastTim >= 0)
            out->lastTim = part.lastTim;
    }

    // The row source of each statement from its last set.
    void finish()
    {
        for (size_t g = 0; g < stats.size(); ++g)
            if (!stats[g].empty())
                parseStatBlock(stats[g], &out->statements[g].rowSource);
    }
};

} // namespace

bool readTrace(const std::string &path, bool aggregate, bool record, Trace *trace, std::string *error)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *error = "could not open trace file " + path + ": " + std::strerror(fd < 0 ? errno : EINVAL);
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    const size_t size = size_t(st.st_size);
    // Not populated here: each reading thread faults in its own part, so that the mapping's
    // cost is shared out too.
    void *map = size ? mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0) : nullptr;
    ::close(fd);
    if (map == MAP_FAILED) {
        *error = "could not read trace file " + path + ": " + std::strerror(errno);
        return false;
    }
    if (map)
        madvise(map, size, MADV_WILLNEED);
    const std::string_view all(static_cast<const char *>(map), size);
    // Large traces are read in parts on several cores, then joined in the file's order. One
    // part per thread: each part builds its own table of the statements, which costs as much
    // as reading megabytes. A thread takes the next part not taken yet, so the part of a
    // thread that gets its core late (a busy machine) is read by one that is done.
    const size_t threads = size < (8u << 20) ? 1 : std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    std::vector<size_t> starts = partStarts(all, threads);
    std::vector<Part> parts(starts.size());
    auto read = [&](size_t i) {
        const size_t end = i + 1 < starts.size() ? starts[i + 1] : size;
        Reader r{&parts[i], aggregate, record};
        readPart(all.substr(starts[i], end - starts[i]), r);
    };
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < starts.size();)
            read(i);
    };
    std::vector<std::thread> pool;
    for (size_t t = 1; t < std::min(threads, starts.size()); ++t)
        pool.emplace_back(work);
    work();
    for (std::thread &t : pool)
        t.join();
    // A part that ends inside a statement's text began at a line of that text that only looks
    // like a PARSING line (a statement may quote one): the two are read again as one, as a
    // reading from the start would take them.
    for (size_t i = 1; i < parts.size();) {
        if (!parts[i - 1].openText) {
            ++i;
            continue;
        }
        starts.erase(starts.begin() + std::ptrdiff_t(i));
        parts.erase(parts.begin() + std::ptrdiff_t(i));
        parts[i - 1] = Part();
        read(i - 1);
    }
    Merger merge{trace, aggregate, {}, {}, {}};
    size_t statements = 0;
    for (const Part &p : parts)
        statements += p.statements.size();
    trace->statements.reserve(statements);
    for (size_t i = 0; i < parts.size(); ++i)
        merge.add(parts[i], i == 0);
    merge.finish();
    if (map)
        munmap(map, size);
    // A statement cut off by the end of the file is left out.
    return true;
}

int64_t sortValue(const Statement &s, const std::string &key)
{
    const Calls &c = key.compare(0, 3, "PRS") == 0 ? s.parse : key.compare(0, 3, "EXE") == 0 ? s.execute : s.fetch;
    const std::string what = key.substr(3);
    if (what == "CNT")
        return c.count;
    if (what == "CPU")
        return c.cpu;
    if (what == "ELA")
        return c.elapsed;
    if (what == "DSK")
        return c.disk;
    if (what == "QRY")
        return c.query;
    if (what == "CU")
        return c.current;
    if (what == "MIS")
        return c.misses;
    if (what == "ROW")
        return c.rows;
    return 0;
}

std::string report(const Trace &trace, const Options &o, const std::string &explainNote, const Explainer &explain)
{
    std::string out;
    char when[64];
    const time_t now = time(nullptr);
    struct tm tm;
    localtime_r(&now, &tm);
    strftime(when, sizeof when, "%a %b %d %H:%M:%S %Y", &tm);
    appendf(out, "\nTKPROF: Release 10.2.0.1.0 - Production on %s\n\n", when);
    out += "Copyright (c) 1982, 2005, Oracle.  All rights reserved.\n\n";
    out += "Trace file: " + o.traceFile + "\n";
    out += "Sort options: " + sortLine(o) + "\n";
    out += explainNote;
    out += "********************************************************************************\n"
           "count    = number of times OCI procedure was executed\n"
           "cpu      = cpu time in seconds executing \n"
           "elapsed  = elapsed time in seconds executing\n"
           "disk     = number of physical reads of buffers from disk\n"
           "query    = number of buffers gotten for consistent read\n"
           "current  = number of buffers gotten in current mode (usually for update)\n"
           "rows     = number of rows processed by the fetch or execute call\n"
           "********************************************************************************\n";

    // Each statement's sort value once, in the statements' order (the sort is stable).
    std::vector<std::pair<int64_t, const Statement *>> sorted;
    for (const Statement &s : trace.statements) {
        if (!o.sys && s.uid == 0)
            continue;
        int64_t v = 0;
        for (const std::string &k : o.sortKeys)
            addFigure(v, sortValue(s, k));
        sorted.emplace_back(v, &s);
    }
    if (!o.sortKeys.empty())
        std::stable_sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    if (o.print >= 0 && sorted.size() > size_t(o.print))
        sorted.resize(size_t(o.print));
    size_t textBytes = 0;
    for (const auto &e : sorted)
        textBytes += e.second->text.size();
    out.reserve(out.size() + textBytes + sorted.size() * 1300 + 4096);

    std::unordered_map<int, int> level;
    for (const auto &e : sorted) {
        const Statement *s = e.second;
        out += '\n';
        out += s->text;
        out += "\n\n";
        callTable(out, s->parse, s->execute, s->fetch);
        out += "\nMisses in library cache during parse: ";
        appendInt(out, s->parse.misses, 0);
        out += '\n';
        if (s->execute.misses > 0) {
            out += "Misses in library cache during execute: ";
            appendInt(out, s->execute.misses, 0);
            out += '\n';
        }
        out += "Optimizer mode: CHOOSE\n";
        out += "Parsing user id: ";
        appendInt(out, s->uid, 0);
        if (s->dep > 0) {
            out += "  (recursive depth: ";
            appendInt(out, s->dep, 0);
            out += ")\n";
        } else {
            out += "  \n";
        }
        if (!s->rowSource.empty()) {
            out += "\nRows     Row Source Operation\n"
                   "-------  ---------------------------------------------------\n";
            // Depth of each line from its parent, for the indentation.
            level.clear();
            for (const RowSource &r : s->rowSource) {
                const auto p = level.find(r.parent);
                const int d = p == level.end() ? 0 : p->second + 1;
                level[r.id] = d;
                // The count and the indentation, at most 511 characters (a row source
                // nested hundreds deep is cut there).
                const size_t start = out.size();
                appendInt(out, r.rows, 7);
                out += "  ";
                out.append(std::min(size_t(d), 511 - (out.size() - start)), ' ');
                out += r.operation;
                out += '\n';
            }
        }
        if (explain) {
            const std::vector<std::string> plan = explain(*s);
            if (!plan.empty()) {
                out += "\nRows     Execution Plan\n"
                       "-------  ---------------------------------------------------\n";
                for (const std::string &step : plan)
                    out += "      0  " + step + "\n";
            }
        }
        out += "\n********************************************************************************\n";
    }

    Calls totals[2][3];
    int64_t misses[2] = {0, 0};
    int64_t counted[2] = {0, 0};
    for (const Statement &s : trace.statements) {
        const int k = s.dep == 0 ? 0 : 1;
        totals[k][0].add(s.parse);
        totals[k][1].add(s.execute);
        totals[k][2].add(s.fetch);
        addFigure(misses[k], s.parse.misses);
        ++counted[k];
    }
    static const char *const titles[2] = {"NON-RECURSIVE", "RECURSIVE"};
    for (int k = 0; k < 2; ++k) {
        appendf(out, "\nOVERALL TOTALS FOR ALL %s STATEMENTS\n\n", titles[k]);
        callTable(out, totals[k][0], totals[k][1], totals[k][2]);
        appendf(out, "\nMisses in library cache during parse: %lld\n\n", static_cast<long long>(misses[k]));
    }
    const long long user = trace.userCalls, internal = trace.internalCalls;
    appendf(out, "%5lld  user  SQL statements in session.\n", user);
    appendf(out, "%5lld  internal SQL statements in session.\n", internal);
    appendf(out, "%5lld  SQL statements in session.\n", user + internal);
    out += "********************************************************************************\n";
    out += "Trace file: " + o.traceFile + "\n";
    out += "Trace file compatibility: 10.01.00\n";
    out += "Sort options: " + sortLine(o) + "\n\n";
    appendf(out, "%8d  session in tracefile.\n", trace.sessions);
    appendf(out, "%8lld  user  SQL statements in trace file.\n", user);
    appendf(out, "%8lld  internal SQL statements in trace file.\n", internal);
    appendf(out, "%8lld  SQL statements in trace file.\n", user + internal);
    appendf(out, "%8lld  unique SQL statements in trace file.\n",
            static_cast<long long>(counted[0] + counted[1]));
    appendf(out, "%8lld  lines in trace file.\n", static_cast<long long>(trace.lines));
    int64_t span = trace.lastTim;
    if (trace.firstTim >= 0)
        addFigure(span, -trace.firstTim);
    appendf(out, "%8lld  elapsed seconds in trace file.\n",
            static_cast<long long>(trace.firstTim < 0 ? 0 : span / 1000000));
    return out;
}

} // namespace tavo::tkprof
