#include "tkprof.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string_view>
#include <unordered_map>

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

int64_t number(std::string_view s)
{
    int64_t v = 0;
    size_t i = 0;
    const bool neg = !s.empty() && s[0] == '-';
    if (neg)
        ++i;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
        v = v * 10 + (s[i] - '0');
    return neg ? -v : v;
}

// The value of key in "k1=v1<sep>k2=v2..." (empty when absent).
std::string_view field(std::string_view s, std::string_view key, char sep)
{
    size_t pos = 0;
    while (pos < s.size()) {
        size_t end = s.find(sep, pos);
        if (end == std::string_view::npos)
            end = s.size();
        const std::string_view item = s.substr(pos, end - pos);
        if (item.size() > key.size() && item.compare(0, key.size(), key) == 0 && item[key.size()] == '=')
            return item.substr(key.size() + 1);
        pos = end + 1;
    }
    return {};
}

// "#n" after a record's name, and the rest after ':' or ' '.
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
    }
    if (!any)
        return false;
    *cursor = n;
    *rest = i < line.size() ? line.substr(i + 1) : std::string_view();
    return true;
}

struct Reader {
    Trace *trace;
    bool aggregate;
    std::unordered_map<std::string, int> byText;   // text + uid + dep -> statement
    std::unordered_map<int, int> cursors;          // cursor number -> statement
    // A statement text being read.
    bool inText = false;
    bool textStarted = false;
    int textCursor = 0;
    size_t textLen = 0;
    Statement pending;
    std::vector<RowSource> stat;   // STAT lines of the cursor being read
    int statCursor = -1;

    void tim(std::string_view fields, char sep)
    {
        const std::string_view t = field(fields, "tim", sep);
        if (t.empty())
            return;
        const int64_t v = number(t);
        if (trace->firstTim < 0)
            trace->firstTim = v;
        trace->lastTim = v;
    }

    void endStat()
    {
        if (statCursor >= 0) {
            auto it = cursors.find(statCursor);
            if (it != cursors.end())
                trace->statements[it->second].rowSource = std::move(stat);
        }
        stat.clear();
        statCursor = -1;
    }

    void endText()
    {
        Statement &p = pending;
        std::string key;
        if (aggregate) {
            key = p.text;
            key += '\0';
            key += std::to_string(p.uid);
            key += '\0';
            key += std::to_string(p.dep);
        }
        int index;
        auto it = aggregate ? byText.find(key) : byText.end();
        if (it != byText.end()) {
            index = it->second;
        } else {
            index = int(trace->statements.size());
            p.order = index;
            trace->statements.push_back(p);
            if (aggregate)
                byText.emplace(std::move(key), index);
        }
        cursors[textCursor] = index;
        if (p.dep == 0) {
            ++trace->userCalls;
            trace->record.push_back(p.text);
        } else {
            ++trace->internalCalls;
        }
        inText = false;
    }

    void call(Calls Statement::*which, std::string_view rest, int cursor)
    {
        auto it = cursors.find(cursor);
        if (it == cursors.end())
            return; // a cursor parsed before the trace began
        Calls &c = trace->statements[it->second].*which;
        ++c.count;
        c.cpu += number(field(rest, "c", ','));
        c.elapsed += number(field(rest, "e", ','));
        c.disk += number(field(rest, "p", ','));
        c.query += number(field(rest, "cr", ','));
        c.current += number(field(rest, "cu", ','));
        c.rows += number(field(rest, "r", ','));
        c.misses += number(field(rest, "mis", ','));
        tim(rest, ',');
    }

    void line(std::string_view l)
    {
        ++trace->lines;
        // The emptying's line (CR LF NUL) and Windows line ends.
        while (!l.empty() && (l.back() == '\r' || l.back() == '\0'))
            l.remove_suffix(1);
        while (!inText && !l.empty() && (l.front() == '\0' || l.front() == '\r'))
            l.remove_prefix(1);
        if (inText) {
            if (l == "END OF STMT" && pending.text.size() >= textLen) {
                endText();
                return;
            }
            if (l.rfind("PARSING IN CURSOR #", 0) == 0 && pending.text.size() >= textLen) {
                inText = false; // a record cut short: the next one starts here
            } else {
                if (textStarted)
                    pending.text += '\n';
                textStarted = true;
                pending.text.append(l);
                return;
            }
        }
        if (l.rfind("STAT #", 0) == 0) {
            int cursor;
            std::string_view rest;
            if (!cursorOf(l, 5, &cursor, &rest))
                return;
            const int id = int(number(field(rest, "id", ' ')));
            if (cursor != statCursor || id == 1) {
                endStat();
                statCursor = cursor;
            }
            RowSource r;
            r.id = id;
            r.parent = int(number(field(rest, "pid", ' ')));
            r.rows = number(field(rest, "cnt", ' '));
            const size_t op = rest.find("op='");
            if (op != std::string_view::npos) {
                std::string_view o = rest.substr(op + 4);
                if (!o.empty() && o.back() == '\'')
                    o.remove_suffix(1);
                r.operation = std::string(o);
            }
            stat.push_back(std::move(r));
            return;
        }
        if (statCursor >= 0)
            endStat();
        if (l.rfind("PARSING IN CURSOR #", 0) == 0) {
            int cursor;
            std::string_view rest;
            if (!cursorOf(l, 18, &cursor, &rest))
                return;
            pending = Statement();
            pending.dep = int(number(field(rest, "dep", ' ')));
            pending.uid = int(number(field(rest, "uid", ' ')));
            pending.hv = uint32_t(number(field(rest, "hv", ' ')));
            textLen = size_t(number(field(rest, "len", ' ')));
            textCursor = cursor;
            inText = true;
            textStarted = false;
            tim(rest, ' ');
            return;
        }
        int cursor;
        std::string_view rest;
        if (l.rfind("PARSE #", 0) == 0 && cursorOf(l, 6, &cursor, &rest))
            call(&Statement::parse, rest, cursor);
        else if (l.rfind("EXEC #", 0) == 0 && cursorOf(l, 5, &cursor, &rest))
            call(&Statement::execute, rest, cursor);
        else if (l.rfind("FETCH #", 0) == 0 && cursorOf(l, 6, &cursor, &rest))
            call(&Statement::fetch, rest, cursor);
        else if (l.rfind("*** SESSION ID:", 0) == 0)
            ++trace->sessions;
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
    count += o.count;
    cpu += o.cpu;
    elapsed += o.elapsed;
    disk += o.disk;
    query += o.query;
    current += o.current;
    rows += o.rows;
    misses += o.misses;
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

bool readTrace(const std::string &path, bool aggregate, Trace *trace, std::string *error)
{
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) {
        *error = "could not open trace file " + path + ": " + std::strerror(errno);
        return false;
    }
    Reader r{trace, aggregate};
    std::vector<char> buf(1 << 20);
    std::string carry;
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), f)) > 0) {
        const char *p = buf.data();
        const char *end = p + n;
        while (p < end) {
            const char *nl = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
            if (!nl) {
                carry.append(p, size_t(end - p));
                break;
            }
            if (carry.empty()) {
                r.line(std::string_view(p, size_t(nl - p)));
            } else {
                carry.append(p, size_t(nl - p));
                r.line(carry);
                carry.clear();
            }
            p = nl + 1;
        }
    }
    const bool failed = std::ferror(f);
    std::fclose(f);
    if (failed) {
        *error = "could not read trace file " + path;
        return false;
    }
    if (!carry.empty())
        r.line(carry);
    r.endStat();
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
                v += sortValue(*s, k);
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
        misses[k] += s.parse.misses;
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
    appendf(out, "%8lld  elapsed seconds in trace file.\n",
            static_cast<long long>(trace.firstTim < 0 ? 0 : (trace.lastTim - trace.firstTim) / 1000000));
    return out;
}

} // namespace tavo::tkprof
