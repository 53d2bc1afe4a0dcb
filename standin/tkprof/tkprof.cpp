#include "tkprof.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string_view>
#include <thread>
#include <unordered_map>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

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

int64_t number(std::string_view s)
{
    int64_t v = 0;
    size_t i = 0;
    const bool neg = !s.empty() && s[0] == '-';
    if (neg)
        ++i;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
        v = appendDigit(v, s[i]);
    return neg ? -v : v;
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

// Calls and plan lines of a cursor whose PARSING lies before the part of the file a reader
// reads: they belong to the statement the cursor had at the end of the part before.
struct Unresolved {
    Calls parse, execute, fetch;
    bool hasStat = false;
    std::vector<RowSource> stat;
    std::string_view statBlock;
};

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

struct Reader {
    Trace *trace;
    bool aggregate;
    bool keepRecord;
    std::vector<Unresolved> unresolved;  // by cursor number
    // Aggregation: statements by a hash of text, user and depth; equal hashes compared.
    StatementIndex byKey;
    std::vector<int> cursors;          // cursor number -> statement; -1: none
    // The statement whose text is being read.
    bool inText = false;
    bool textStarted = false;
    int textCursor = 0;
    size_t textLen = 0;
    int pendingDep = 0, pendingUid = 0;
    uint32_t pendingHv = 0;
    std::string text;
    // The set of STAT lines being read (a cursor's lines, from its id=1), kept as the text
    // they are: only a statement's last set is shown, read when the part is done.
    const char *statBegin = nullptr, *statEnd = nullptr;
    int statCursor = -1;
    std::vector<std::string_view> statBlocks;   // by statement: its last set

    void tim(int64_t v)
    {
        if (trace->firstTim < 0)
            trace->firstTim = v;
        trace->lastTim = v;
    }

    int &cursorSlot(int cursor)
    {
        if (size_t(cursor) >= cursors.size())
            cursors.resize(size_t(cursor) + 1, -1);
        return cursors[size_t(cursor)];
    }

    Unresolved &unresolvedSlot(int cursor)
    {
        if (size_t(cursor) >= unresolved.size())
            unresolved.resize(size_t(cursor) + 1);
        return unresolved[size_t(cursor)];
    }

    void endStat()
    {
        if (statCursor >= 0) {
            const int index = cursorSlot(statCursor);
            const std::string_view block(statBegin, size_t(statEnd - statBegin));
            if (index < 0) {
                Unresolved &u = unresolvedSlot(statCursor);
                u.hasStat = true;
                u.statBlock = block;
            } else {
                if (statBlocks.size() <= size_t(index))
                    statBlocks.resize(size_t(index) + 1);
                statBlocks[size_t(index)] = block;
            }
        }
        statCursor = -1;
    }

    // At the end of the part: the row source of each statement from its last set.
    void readStatBlocks()
    {
        for (size_t i = 0; i < statBlocks.size(); ++i)
            if (!statBlocks[i].empty())
                parseStatBlock(statBlocks[i], &trace->statements[i].rowSource);
        for (Unresolved &u : unresolved)
            if (u.hasStat)
                parseStatBlock(u.statBlock, &u.stat);
    }

    void endText()
    {
        inText = false;
        const uint64_t key = aggregate ? statementKey(text, pendingUid, pendingDep) : 0;
        int index = aggregate ? byKey.find(key) : -1;
        if (index < 0) {
            index = int(trace->statements.size());
            Statement s;
            s.text = text;
            s.dep = pendingDep;
            s.uid = pendingUid;
            s.hv = pendingHv;
            s.order = index;
            trace->statements.push_back(std::move(s));
            if (aggregate)
                byKey.insert(key, index);
        }
        cursorSlot(textCursor) = index;
        if (pendingDep == 0) {
            ++trace->userCalls;
            if (keepRecord)
                trace->record.push_back(text);
        } else {
            ++trace->internalCalls;
        }
    }

    void call(Calls Statement::*which, std::string_view rest, int cursor)
    {
        const int index = cursorSlot(cursor);
        Calls &c = index < 0 ? unresolvedSlot(cursor).*(which == &Statement::parse     ? &Unresolved::parse
                                                         : which == &Statement::execute ? &Unresolved::execute
                                                                                        : &Unresolved::fetch)
                             : trace->statements[size_t(index)].*which;
        ++c.count;
        // The layout the server writes, read in its order; anything else key by key.
        const char *p = rest.data();
        const char *const end = p + rest.size();
        auto expect = [&](std::string_view key) {
            if (size_t(end - p) < key.size() || std::memcmp(p, key.data(), key.size()) != 0)
                return false;
            p += key.size();
            return true;
        };
        auto num = [&]() __attribute__((always_inline)) {
            int64_t v = 0;
            const bool neg = p < end && *p == '-';
            if (neg)
                ++p;
            while (p < end && unsigned(*p - '0') < 10u)
                v = appendDigit(v, *p++);
            return neg ? -v : v;
        };
        int64_t f[8];
        if (expect("c=") && ((f[0] = num()), expect(",e=")) && ((f[1] = num()), expect(",p="))
            && ((f[2] = num()), expect(",cr=")) && ((f[3] = num()), expect(",cu="))
            && ((f[4] = num()), expect(",mis=")) && ((f[5] = num()), expect(",r="))
            && ((f[6] = num()), expect(",dep="))) {
            num();
            addFigure(c.cpu, f[0]);
            addFigure(c.elapsed, f[1]);
            addFigure(c.disk, f[2]);
            addFigure(c.query, f[3]);
            addFigure(c.current, f[4]);
            addFigure(c.misses, f[5]);
            addFigure(c.rows, f[6]);
            if (expect(",og=")) {
                num();
                if (expect(",tim="))
                    tim(num());
            }
            return;
        }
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

    void line(std::string_view l)
    {
        ++trace->lines;
        // The emptying's line (CR LF NUL) and Windows line ends.
        while (!l.empty() && (l.back() == '\r' || l.back() == '\0'))
            l.remove_suffix(1);
        if (inText) {
            if (text.size() >= textLen) {
                if (l == "END OF STMT") {
                    endText();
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
                ++trace->sessions;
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

void callRow(std::string &out, const char *name, const Calls &c)
{
    appendf(out, "%-7s%7lld  %8.2f %10.2f %10lld %10lld %10lld  %10lld\n", name, static_cast<long long>(c.count),
            double(c.cpu) / 1e6, double(c.elapsed) / 1e6, static_cast<long long>(c.disk),
            static_cast<long long>(c.query), static_cast<long long>(c.current), static_cast<long long>(c.rows));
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
    for (auto field : {&Calls::count, &Calls::cpu, &Calls::elapsed, &Calls::disk, &Calls::query, &Calls::current,
                       &Calls::rows, &Calls::misses})
        addFigure(this->*field, o.*field);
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
        const char *nl = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
        const char *stop = nl ? nl : end;
        r.line(std::string_view(p, size_t(stop - p)));
        p = stop + 1;
    }
    r.endStat();
    r.readStatBlocks();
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

struct Merger {
    Trace *out;
    bool aggregate;
    StatementIndex byKey;
    std::vector<int> cursors;   // cursor number -> statement of out

    void add(Trace &part, Reader &r, bool first)
    {
        // What the part did with cursors parsed before it.
        for (size_t n = 0; n < r.unresolved.size() && !first; ++n) {
            if (n >= cursors.size() || cursors[n] < 0)
                continue; // parsed before the trace began
            Statement &s = out->statements[size_t(cursors[n])];
            const Unresolved &u = r.unresolved[n];
            s.parse.add(u.parse);
            s.execute.add(u.execute);
            s.fetch.add(u.fetch);
            if (u.hasStat)
                s.rowSource = u.stat;
        }
        std::vector<int> global(part.statements.size(), -1);
        for (size_t i = 0; i < part.statements.size(); ++i) {
            Statement &s = part.statements[i];
            const uint64_t key = aggregate ? statementKey(s.text, s.uid, s.dep) : 0;
            const int g = aggregate ? byKey.find(key) : -1;
            if (g >= 0) {
                Statement &t = out->statements[size_t(g)];
                global[i] = g;
                t.parse.add(s.parse);
                t.execute.add(s.execute);
                t.fetch.add(s.fetch);
                if (!s.rowSource.empty())
                    t.rowSource = std::move(s.rowSource);
            }
            if (global[i] < 0) {
                global[i] = int(out->statements.size());
                s.order = global[i];
                out->statements.push_back(std::move(s));
                if (aggregate)
                    byKey.insert(key, global[i]);
            }
        }
        if (cursors.size() < r.cursors.size())
            cursors.resize(r.cursors.size(), -1);
        for (size_t n = 0; n < r.cursors.size(); ++n)
            if (r.cursors[n] >= 0)
                cursors[n] = global[size_t(r.cursors[n])];
        out->record.insert(out->record.end(), std::make_move_iterator(part.record.begin()),
                           std::make_move_iterator(part.record.end()));
        out->lines += part.lines;
        out->sessions += part.sessions;
        out->userCalls += part.userCalls;
        out->internalCalls += part.internalCalls;
        if (out->firstTim < 0)
            out->firstTim = part.firstTim;
        if (part.lastTim >= 0)
            out->lastTim = part.lastTim;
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
    void *map = size ? mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0) : nullptr;
    ::close(fd);
    if (map == MAP_FAILED) {
        *error = "could not read trace file " + path + ": " + std::strerror(errno);
        return false;
    }
    if (map)
        madvise(map, size, MADV_SEQUENTIAL | MADV_WILLNEED);
    const std::string_view all(static_cast<const char *>(map), size);
    // Large traces are read in parts on several cores, then joined in the file's order.
    const size_t cores = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    const std::vector<size_t> starts = partStarts(all, size < (8u << 20) ? 1 : cores);
    std::vector<Trace> parts(starts.size());
    std::vector<Reader> readers;
    for (size_t i = 0; i < starts.size(); ++i)
        readers.push_back(Reader{&parts[i], aggregate, record});
    std::vector<std::thread> threads;
    for (size_t i = 0; i < starts.size(); ++i) {
        const size_t end = i + 1 < starts.size() ? starts[i + 1] : size;
        const std::string_view part = all.substr(starts[i], end - starts[i]);
        if (i + 1 < starts.size())
            threads.emplace_back([part, &r = readers[i]] { readPart(part, r); });
        else
            readPart(part, readers[i]);
    }
    for (std::thread &t : threads)
        t.join();
    Merger merge{trace, aggregate};
    size_t statements = 0;
    for (const Trace &t : parts)
        statements += t.statements.size();
    trace->statements.reserve(statements);
    for (size_t i = 0; i < parts.size(); ++i)
        merge.add(parts[i], readers[i], i == 0);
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

    std::vector<const Statement *> order;
    for (const Statement &s : trace.statements)
        if (o.sys || s.uid != 0)
            order.push_back(&s);
    if (!o.sortKeys.empty()) {
        auto total = [&](const Statement *s) {
            int64_t v = 0;
            for (const std::string &k : o.sortKeys)
                addFigure(v, sortValue(*s, k));
            return v;
        };
        std::stable_sort(order.begin(), order.end(),
                         [&](const Statement *a, const Statement *b) { return total(a) > total(b); });
    }
    if (o.print >= 0 && order.size() > size_t(o.print))
        order.resize(size_t(o.print));

    for (const Statement *s : order) {
        out += "\n" + s->text + "\n\n";
        callTable(out, s->parse, s->execute, s->fetch);
        appendf(out, "\nMisses in library cache during parse: %lld\n", static_cast<long long>(s->parse.misses));
        if (s->execute.misses > 0)
            appendf(out, "Misses in library cache during execute: %lld\n", static_cast<long long>(s->execute.misses));
        out += "Optimizer mode: CHOOSE\n";
        if (s->dep > 0)
            appendf(out, "Parsing user id: %d  (recursive depth: %d)\n", s->uid, s->dep);
        else
            appendf(out, "Parsing user id: %d  \n", s->uid);
        if (!s->rowSource.empty()) {
            out += "\nRows     Row Source Operation\n"
                   "-------  ---------------------------------------------------\n";
            // Depth of each line from its parent, for the indentation.
            std::unordered_map<int, int> level;
            for (const RowSource &r : s->rowSource) {
                const auto p = level.find(r.parent);
                const int d = p == level.end() ? 0 : p->second + 1;
                level[r.id] = d;
                appendf(out, "%7lld  %s", static_cast<long long>(r.rows), std::string(size_t(d), ' ').c_str());
                out += r.operation + "\n";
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
