/*
 * Reads and edits an INI file as a list of lines. Lookups load and parse the file anew on each
 * call, so they see what other programs wrote last; nothing is cached in between. Writes and
 * deletions hand a small edit function to detail::rewrite, which locks the folder, loads the file,
 * applies the edit and replaces the file. Lines an edit does not touch go back byte for byte,
 * comments and line ends included. Names match without regard to case, and the first match wins.
 */
#include "platform/inifile.h"

#include "platform/codepage.h"
#include "platform/folderlock.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <sys/stat.h>
#include <unistd.h>

namespace tavo::platform {

namespace {

const QByteArray kCrLf("\r\n");

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\v' || c == u'\f';
}

QString trimBlanks(const QString &s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.mid(b, e - b);
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// One physical line. Only body and end are written back by join(); kind, name and value are a
// decoded, trimmed view that lookups use, so changing value alone does not change the file.
struct Line
{
    enum Kind { Other, Section, Key };
    QByteArray body;       // without its line end
    QByteArray end;        // "\r\n", "\n", "\r" or empty on a last line without one
    Kind kind = Other;
    QString name;          // section or key name
    QString value;         // value of a key line
};

// Splits the file into lines and reads what each one is. A line that is
// neither a section header nor "key=value" is kept and otherwise ignored.
QList<Line> parse(const QByteArray &data)
{
    QList<Line> lines;
    qsizetype pos = 0;
    const qsizetype n = data.size();
    while (pos < n) {
        qsizetype e = pos;
        while (e < n && data[e] != '\n' && data[e] != '\r')
            ++e;
        Line line;
        line.body = data.mid(pos, e - pos);
        if (e < n) {
            // A CR LF pair is one line end; taken singly it would add an empty line between every
            // two lines.
            if (data[e] == '\r' && e + 1 < n && data[e + 1] == '\n')
                line.end = kCrLf;
            else
                line.end = data.mid(e, 1);
        }
        pos = e + line.end.size();

        // Text after a NUL never reached the old platform's string functions.
        QByteArray visible = line.body;
        if (const qsizetype z = visible.indexOf('\0'); z >= 0)
            visible.truncate(z);
        const QString text = trimBlanks(fromAnsi(visible));
        if (text.startsWith(u'[')) {
            const qsizetype close = text.indexOf(u']');
            // Text after the bracket is ignored. A line with "[" but no "]" stays Other and is not
            // tried as a key, even if it contains "=".
            if (close > 0) {
                line.kind = Line::Section;
                line.name = trimBlanks(text.mid(1, close - 1));
            }
        } else if (!text.startsWith(u';')) {
            const qsizetype eq = text.indexOf(u'=');
            // The first "=" divides the line, so "a = b=c" gives key "a" and value "b=c". A line
            // that starts with "=" has no key and stays Other.
            if (eq > 0) {
                const QString key = trimBlanks(text.left(eq));
                if (!key.isEmpty()) {
                    line.kind = Line::Key;
                    line.name = key;
                    line.value = trimBlanks(text.mid(eq + 1));
                }
            }
        }
        lines.append(std::move(line));
    }
    return lines;
}

// A missing file is not an error: ok stays true with no lines, so reads give their defaults and a
// write starts from an empty list. Reads do not look at ok, so an unreadable file gives defaults
// as well; only rewrite() must stop there, or it would replace contents it never saw.
struct Loaded
{
    bool ok = true;     // false: the file exists but could not be read
    bool exists = false;
    QList<Line> lines;
};

Loaded load(const QString &fileName)
{
    Loaded l;
    QFile f(fileName);
    if (!f.exists())
        return l;
    l.exists = true;
    if (!f.open(QIODevice::ReadOnly)) {
        l.ok = false;
        return l;
    }
    l.lines = parse(f.readAll());
    return l;
}

// Index of the header of the first section of that name, or -1.
qsizetype findSection(const QList<Line> &lines, const QString &section)
{
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines[i].kind == Line::Section && sameName(lines[i].name, section))
            return i;
    return -1;
}

// One past the last line of the section whose header is at index h.
qsizetype sectionEnd(const QList<Line> &lines, qsizetype h)
{
    qsizetype i = h + 1;
    while (i < lines.size() && lines[i].kind != Line::Section)
        ++i;
    return i;
}

// h must be the index of a section header. The search stops at the next header, so keys of a later
// section with the same name are not found.
qsizetype findKey(const QList<Line> &lines, qsizetype h, const QString &key)
{
    const qsizetype end = sectionEnd(lines, h);
    for (qsizetype i = h + 1; i < end; ++i)
        if (lines[i].kind == Line::Key && sameName(lines[i].name, key))
            return i;
    return -1;
}

// The result points into lines and is valid only while that list lives unchanged.
const Line *findKeyLine(const QList<Line> &lines, const QString &section, const QString &key)
{
    const qsizetype h = findSection(lines, section);
    if (h < 0)
        return nullptr;
    const qsizetype k = findKey(lines, h, key);
    return k < 0 ? nullptr : &lines[k];
}

bool hasLineBreakOrNul(const QString &s)
{
    return s.contains(u'\r') || s.contains(u'\n') || s.contains(QChar(0));
}

} // namespace

IniFile::IniFile(QString fileName) : m_fileName(std::move(fileName)) {}

// Accepts just the values parse() would give back unchanged: a line break would split the line, a
// NUL would cut it, outer blanks would be trimmed, and characters outside the code page would be
// lost. An empty value is fine.
bool IniFile::canHold(const QString &value)
{
    if (hasLineBreakOrNul(value))
        return false;
    if (!value.isEmpty() && (isBlank(value.front()) || isBlank(value.back())))
        return false;
    return representableInAnsi(value);
}

QString IniFile::readString(const QString &section, const QString &key, const QString &def) const
{
    // Held in a local because line points into it until the value has been copied out.
    const Loaded l = load(m_fileName);
    const Line *line = findKeyLine(l.lines, section, key);
    // A key that is present with nothing after "=" gives the empty string, not def.
    return line ? line->value : def;
}

int IniFile::readInteger(const QString &section, const QString &key, int def) const
{
    const QString s = readString(section, key, QString());
    bool ok = false;
    int v = 0;
    // "$1F" and "0x1F" both give 31. An empty, malformed or out-of-range number leaves ok false,
    // and the caller gets def.
    if (s.startsWith(u'$'))
        v = s.mid(1).toInt(&ok, 16);
    else if (s.startsWith(u"0x", Qt::CaseInsensitive))
        v = s.mid(2).toInt(&ok, 16);
    else
        v = s.toInt(&ok, 10);
    return ok ? v : def;
}

bool IniFile::readBool(const QString &section, const QString &key, bool def) const
{
    // Any number other than 0 is true. Words such as "yes" are not numbers and give def.
    return readInteger(section, key, def ? 1 : 0) != 0;
}

bool IniFile::sectionExists(const QString &section) const
{
    return findSection(load(m_fileName).lines, section) >= 0;
}

bool IniFile::valueExists(const QString &section, const QString &key) const
{
    return findKeyLine(load(m_fileName).lines, section, key) != nullptr;
}

QStringList IniFile::readSections() const
{
    QStringList out;
    for (const Line &l : load(m_fileName).lines)
        if (l.kind == Line::Section && !out.contains(l.name, Qt::CaseInsensitive))
            out.append(l.name);
    return out;
}

QStringList IniFile::readSection(const QString &section) const
{
    QStringList out;
    for (const auto &kv : readSectionValues(section))
        out.append(kv.first);
    return out;
}

QList<QPair<QString, QString>> IniFile::readSectionValues(const QString &section) const
{
    QList<QPair<QString, QString>> out;
    const QList<Line> lines = load(m_fileName).lines;
    const qsizetype h = findSection(lines, section);
    if (h < 0)
        return out;
    const qsizetype end = sectionEnd(lines, h);
    for (qsizetype i = h + 1; i < end; ++i) {
        if (lines[i].kind != Line::Key)
            continue;
        bool seen = false;
        // Repeated keys keep their first value, the same one readString finds.
        for (const auto &kv : out)
            seen = seen || sameName(kv.first, lines[i].name);
        if (!seen)
            out.append({lines[i].name, lines[i].value});
    }
    return out;
}

namespace {

// Refuses names that parse() would read back differently: "]" ends a header early, "=" ends a key
// early, and a key starting with "[" or ";" would be taken for a header or a comment. Outer blanks
// are trimmed on reading, so such a name would never be found again.
bool validName(const QString &name, bool section)
{
    const QString t = trimBlanks(name);
    if (t.isEmpty() || t != name || hasLineBreakOrNul(name) || !representableInAnsi(name))
        return false;
    if (section)
        return !name.contains(u']');
    return !name.contains(u'=') && !name.startsWith(u'[') && !name.startsWith(u';');
}

QByteArray join(const QList<Line> &lines)
{
    QByteArray out;
    for (const Line &l : lines)
        out += l.body + l.end;
    return out;
}

// Fills only what join() needs; kind and name stay unset, so lookups do not see the new line until
// the file is parsed again. The text must already have passed the code page check.
Line makeLine(const QString &text)
{
    Line l;
    l.body = toAnsi(text);
    l.end = kCrLf;
    return l;
}

// The file itself, not a symbolic link to it, is replaced.
QString targetOf(const QString &fileName)
{
    const QFileInfo fi(fileName);
    if (fi.isSymLink()) {
        const QString t = fi.symLinkTarget();
        if (!t.isEmpty())
            return t;
    }
    return fileName;
}

// A file marked read-only (no write bit) refuses writes, for every user.
bool markedReadOnly(const QString &fileName)
{
    struct stat st;
    if (::stat(QFile::encodeName(fileName).constData(), &st) != 0)
        return false;
    // access() lets root through whatever the mode, so the write bits are tested first. access()
    // then catches a file that others may write but this user may not.
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0
        || ::access(QFile::encodeName(fileName).constData(), W_OK) != 0;
}

} // namespace

namespace detail {

// Applies edit to the parsed file and writes the result in one step.
template <typename Edit>
bool rewrite(const QString &fileName, QString &error, Edit edit)
{
    // Resolved before anything else, so that the lock, the load and the replacement all concern
    // the same file, and a program using the link shares its lock folder with one using the real
    // path.
    const QString target = targetOf(fileName);
    // Programs writing the same file at once take turns, so no write is lost.
    const FolderLock lock(QFileInfo(target).absolutePath());
    // Loaded only once the lock is held; lines read earlier could miss another program's write and
    // then overwrite it. The lock lasts until the function returns, after the commit.
    Loaded l = load(target);
    if (!l.ok) {
        error = QStringLiteral("cannot read %1").arg(target);
        return false;
    }
    if (l.exists && markedReadOnly(target)) {
        error = QStringLiteral("%1 is read-only").arg(target);
        return false;
    }
    // edit returns true when it changed the lines. On false the file is left alone and the call
    // still succeeds.
    if (!edit(l.lines))
        return true; // nothing to change
    QSaveFile out(target);
    // Without the fallback, open() fails where no temporary file can be made, instead of
    // overwriting the file in place, where an interruption could leave it half written.
    out.setDirectWriteFallback(false);
    if (!out.open(QIODevice::WriteOnly)) {
        error = out.errorString();
        return false;
    }
    const QByteArray data = join(l.lines);
    // If the commit is not reached or fails, the temporary file is dropped and the old contents
    // stay.
    if (out.write(data) != data.size() || !out.commit()) {
        error = out.errorString();
        return false;
    }
    return true;
}

} // namespace detail

bool IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    m_lastError.clear();
    if (!validName(section, true) || !validName(key, false)) {
        m_lastError = QStringLiteral("invalid section or key name");
        return false;
    }
    if (!canHold(value)) {
        m_lastError = QStringLiteral("value cannot be stored in a settings line");
        return false;
    }
    return detail::rewrite(m_fileName, m_lastError, [&](QList<Line> &lines) {
        const qsizetype h = findSection(lines, section);
        if (h >= 0) {
            if (const qsizetype k = findKey(lines, h, key); k >= 0) {
                // The comparison is case-sensitive, unlike that of names, so a change of case
                // alone is written.
                if (lines[k].value == value)
                    return false;
                // The key keeps its spelling from the file, but blanks around "=" go: "Key = 1"
                // set to 2 becomes "Key=2".
                Line repl = makeLine(lines[k].name + u'=' + value);
                repl.end = lines[k].end;
                lines[k] = repl;
                return true;
            }
            // After the last key of the section, before blank or comment lines that close it.
            qsizetype at = h;
            const qsizetype end = sectionEnd(lines, h);
            // With "[A]", "x=1", an empty line and "[B]", h is 0, end is 3 and at becomes 1, so
            // the new key goes in at index 2, above the empty line. In a section without keys it
            // goes right under the header.
            for (qsizetype i = h + 1; i < end; ++i)
                if (lines[i].kind == Line::Key)
                    at = i;
            // A last line without a line end would otherwise run into the new one, as in "x=1y=2".
            if (lines[at].end.isEmpty())
                lines[at].end = kCrLf;
            lines.insert(at + 1, makeLine(key + u'=' + value));
            return true;
        }
        if (!lines.isEmpty() && lines.back().end.isEmpty())
            lines.back().end = kCrLf;
        lines.append(makeLine(u'[' + section + u']'));
        lines.append(makeLine(key + u'=' + value));
        return true;
    });
}

bool IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    return writeString(section, key, QString::number(value));
}

bool IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    return writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::deleteKey(const QString &section, const QString &key)
{
    m_lastError.clear();
    // A missing file has no key to delete, so this counts as success and no file is created.
    if (!QFile::exists(m_fileName))
        return true;
    return detail::rewrite(m_fileName, m_lastError, [&](QList<Line> &lines) {
        const qsizetype h = findSection(lines, section);
        if (h < 0)
            return false;
        const qsizetype k = findKey(lines, h, key);
        if (k < 0)
            return false;
        // Only the first match goes; a repeated key further down the section is then the one reads
        // find.
        lines.removeAt(k);
        return true;
    });
}

bool IniFile::eraseSection(const QString &section)
{
    m_lastError.clear();
    if (!QFile::exists(m_fileName))
        return true;
    return detail::rewrite(m_fileName, m_lastError, [&](QList<Line> &lines) {
        const qsizetype h = findSection(lines, section);
        if (h < 0)
            return false;
        // Takes the header and everything up to the next header, comments and blank lines too:
        // with h at 2 and the end at 5, three lines go.
        lines.remove(h, sectionEnd(lines, h) - h);
        return true;
    });
}

} // namespace tavo::platform
