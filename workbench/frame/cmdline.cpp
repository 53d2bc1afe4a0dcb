/*
 * Turns the arguments of an unattended run into command lines, parameters, paths and a log-on
 * password. commandList yields the raw lines, and SplitCommandLine cuts one line by passing a
 * shrinking remainder to vzemiEnParameter. argumentPath fits a written path to the names on disk
 * and is also used for the command file itself. ConnectCodes::read collects the code marker and
 * fallback passwords that resolveConnectPassword later combines with the main context. No state is
 * kept here; results go into return values, reference parameters or that context.
 */
#include "workbench/frame/cmdline.h"

#include "common/kript.h"
#include "platform/codepage.h"
#include "platform/inifile.h"
#include "platform/paths.h"
#include "workbench/frame/maincontext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace tavo::workbench::cmdline {

namespace {

// Drops leading blanks and control characters, tabs included. The right end stays untouched,
// because the tokenizer needs the blank there as a terminator.
QString trimLeft(const QString &s)
{
    qsizetype i = 0;
    while (i < s.size() && s.at(i) <= u' ')
        ++i;
    return s.mid(i);
}

} // namespace

// The match is a case-sensitive substring test: with the marker "XYZ", "Y" and "YZ" are codes,
// "XZ" and "y" are not. The empty check is needed because every string contains the empty one.
bool isCode(const QString &text, const QString &codeMarker)
{
    return !text.isEmpty() && codeMarker.contains(text);
}

CommandList commandList(const QStringList &params, const QString &codeMarker, bool connectPrefix)
{
    CommandList list;
    const QString first = params.value(0);
    if (first.startsWith(u'@')) {
        // The whole name: a name cut short could name another file.
        list.fromFile = true;
        list.fileName = argumentPath(first.mid(1));
        QFile f(list.fileName);
        if (!f.open(QIODevice::ReadOnly)) {
            list.readable = false;
            return list;
        }
        QString text = platform::fromAnsi(f.readAll());
        // Only one final line break is taken off, so that the split does not yield an extra empty
        // line. Blank lines elsewhere remain as empty entries, and an empty file gives no lines at
        // all.
        if (text.endsWith(u'\n'))
            text.chop(1);
        if (text.endsWith(u'\r'))
            text.chop(1);
        if (!text.isEmpty())
            list.lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
        return list;
    }
    if (params.isEmpty())
        return list;
    // Missing parameters read as empty strings, so a lone command just gets trailing blanks, which
    // SplitCommandLine turns into empty parameters.
    QString line = first + u' ' + params.value(1) + u' ' + params.value(2) + u' ' + params.value(3);
    if (connectPrefix && isCode(params.value(1), codeMarker))
        line.prepend(QStringLiteral("CONNECT "));
    list.lines << line;
    return list;
}

// A parameter ends at a blank, or at the closing quote when it starts with one. From "my file" in
// quotes followed by X and a blank, the parameter becomes MY FILE and rest becomes X with its
// blank, so the result is true.
bool vzemiEnParameter(QString &rest, QString &parameter)
{
    qsizetype end;
    if (rest.startsWith(u'"')) {
        rest = trimLeft(rest.mid(1));
        end = rest.indexOf(u'"');
    } else {
        end = rest.indexOf(u' ');
    }
    parameter = end < 0 ? QString() : rest.left(end).trimmed().toUpper();
    rest = trimLeft((end < 0 ? rest : rest.mid(end + 1)).left(100));
    return !rest.isEmpty();
}

CommandParts SplitCommandLine(const QString &line)
{
    CommandParts parts;
    // The added blank terminates the last word, since vzemiEnParameter returns an empty parameter
    // when it finds no terminator. "ERRORS scott" gives ERRORS and SCOTT; then nothing is left,
    // and p2 and p3 stay empty.
    const QString text = line + u' ';
    const qsizetype blank = text.indexOf(u' ');
    parts.command = text.left(blank).trimmed().toUpper();
    QString rest = text.mid(blank + 1, 100);
    if (vzemiEnParameter(rest, parts.p1) && vzemiEnParameter(rest, parts.p2))
        vzemiEnParameter(rest, parts.p3);
    return parts;
}

void MakeResultFileName(QString &name, QString &folder, const QString &prefix, const QString &taxNumber)
{
    const qsizetype slash = name.lastIndexOf(u'\\');
    folder = slash < 0 ? QStringLiteral("a:\\") : name.left(slash + 1);
    // A business parameter must not move the file elsewhere.
    QString tax = taxNumber;
    for (QChar &c : tax)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'-' && c != u'_')
            c = u'_';
    name = folder + prefix + tax;
    if (prefix == u"DF")
        name += QStringLiteral("!.txt");
}

QString argumentPath(const QString &argument)
{
    const QString mapped = platform::mapWindowsPath(argument);
    if (mapped.isEmpty())
        return mapped;
    const bool absolute = mapped.startsWith(u'/');
    const bool trailing = mapped.endsWith(u'/') && mapped.size() > 1;
    const QStringList parts = mapped.split(u'/', Qt::SkipEmptyParts);
    QString path = absolute ? QStringLiteral("/") : QString();
    // Stays true while each component has been found on disk. After the first one without a match
    // the remaining components are copied as written, since there is no folder left to search.
    bool existing = true;
    for (const QString &part : parts) {
        const QString base = path.isEmpty() ? QStringLiteral(".") : path;
        QString chosen = part;
        if (existing && part != u"." && part != u"..") {
            const QString exact = (path.isEmpty() || path.endsWith(u'/') ? path : path + u'/') + part;
            // An exact name wins; the folder is listed only when there is none, and the first
            // entry equal except for case is taken.
            if (!QFileInfo::exists(exact)) {
                const QStringList entries =
                    QDir(base).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
                bool found = false;
                for (const QString &e : entries) {
                    if (e.compare(part, Qt::CaseInsensitive) == 0) {
                        chosen = e;
                        found = true;
                        break;
                    }
                }
                existing = found;
            }
        }
        if (!path.isEmpty() && !path.endsWith(u'/'))
            path += u'/';
        path += chosen;
    }
    if (trailing)
        path += u'/';
    return path;
}

ConnectCodes ConnectCodes::read(const platform::IniFile &ini)
{
    const QString section = common::ini::kPlSql;
    ConnectCodes codes;
    codes.marker = ini.readString(section, QStringLiteral("CURR_CONNECT_CODES"), QString());
    for (int i = 0; i < 5; ++i) {
        const QString key = QStringLiteral("CURR_GESLO%1").arg(i + 1);
        const QString stored = ini.readString(section, key, QString());
        if (!stored.isEmpty())
            codes.fallback[size_t(i)] =
                common::TKript::deKriptiraj(section, key, common::TKript::fromStored(stored));
    }
    return codes;
}

// connServer and connUser must be set before this call, because the stored password is looked up
// by them.
void resolveConnectPassword(TMainContext &ctx, const ConnectCodes &codes, QString pw)
{
    ctx.p_ScriptAudit = false;
    // The audit prefix counts only in texts of one or two characters: "A5" becomes code "5", a
    // lone "A" becomes no password at all, and "ABC" is not treated as prefixed.
    if (pw.startsWith(u'A') && pw.size() < 3) {
        ctx.p_ScriptAudit = true;
        pw = pw.mid(1, 1);
    }
    if (isCode(pw, codes.marker)) {
        ctx.connPassword = common::TKript::vzemiGeslo(ctx.connServer, ctx.connUser);
        if (trimLeft(ctx.connPassword).isEmpty() && pw.size() == 1) {
            // Positions count from 1, so the third character of the marker picks fallback[2]. The
            // seventh takes the TAVO_UTIL password instead; at other positions the blank result of
            // the lookup stands.
            const qsizetype position = codes.marker.indexOf(pw) + 1;
            if (position >= 1 && position <= 5) {
                ctx.connPassword = codes.fallback[size_t(position - 1)];
                ctx.connPasswordUtil = ctx.connPassword;
            } else if (position == 7) {
                ctx.connPassword = ctx.connPasswordUtil;
            }
        }
        return;
    }
    if (!pw.isEmpty()) {
        ctx.connPassword = pw;
        ctx.connPasswordUtil = pw;
        return;
    }
    if (ctx.bSaveLoginData)
        ctx.bHaveToSaveLoginData = true;
    if (ctx.bUseLoginData)
        ctx.ReadLoginData();
}

} // namespace tavo::workbench::cmdline
