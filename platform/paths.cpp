/*
 * Works out the program's folders and turns paths written for the old platform into native ones.
 * The folder functions prefer an environment variable and fall back to a default. mapWindowsPath
 * only rewrites text, while fileInFolder and existingPathIgnoringCase look on disk for names that
 * differ in case. Those two still return a path when nothing matches, so a result is no proof that
 * the file exists.
 */
#include "platform/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace tavo::platform {

namespace {

QString envPath(const char *name)
{
    // A variable set to an empty text counts as unset, so callers need a single isEmpty test
    // before using their default.
    const QByteArray v = qgetenv(name);
    return v.isEmpty() ? QString() : QFile::decodeName(v);
}

QString withoutTrailingSlash(QString p)
{
    // The size test keeps the root: "/a//" becomes "/a", but "/" stays "/".
    while (p.size() > 1 && p.endsWith(u'/'))
        p.chop(1);
    return p;
}

} // namespace

QString windowsDir()
{
    QString dir = envPath("TAVO_WINDIR");
    if (dir.isEmpty()) {
        QString base = envPath("XDG_CONFIG_HOME");
        if (base.isEmpty())
            base = QDir::homePath() + QStringLiteral("/.config");
        dir = base + QStringLiteral("/tavo");
    }
    dir = withoutTrailingSlash(dir);
    // mkpath also succeeds when the folder is already there, so repeated calls are harmless. A
    // caller learns of a failure only when it uses a file there.
    QDir().mkpath(dir);
    return dir;
}

QString programFile()
{
    // applicationFilePath needs the application object; before one exists, the link to the running
    // executable is resolved instead.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

QString programDir()
{
    const QString dir = envPath("TAVO_PROGDIR");
    if (!dir.isEmpty())
        return withoutTrailingSlash(dir);
    return QFileInfo(programFile()).absolutePath();
}

QString fileInFolder(const QString &folder, const QString &name)
{
    const QString exact = withoutTrailingSlash(folder) + u'/' + name;
    if (QFileInfo::exists(exact))
        return exact;
    const QDir dir(folder);
    // Hidden is needed for names starting with a dot, which a plain listing leaves out.
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &e : entries)
        if (e.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(e);
    // With no match the exact name is returned, so a caller can create the file under it.
    return exact;
}

namespace {

QString joined(const QString &folder, const QString &name)
{
    // An empty folder means a relative path; adding a slash there would turn "a" into "/a".
    return folder.isEmpty() || folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

// The components from index i on, below folder: the first whole path that
// exists (an exact name tried before names that differ in case), else an
// empty text.
QString existingBelow(const QString &folder, const QStringList &parts, qsizetype i)
{
    // Leading, doubled and trailing slashes give empty components: "/a//b/" splits into "", "a",
    // "", "b", "".
    while (i < parts.size() && parts[i].isEmpty())
        ++i;
    if (i == parts.size())
        return folder;
    const QString exact = joined(folder, parts[i]);
    if (QFileInfo::exists(exact)) {
        // An exact match may still be a dead end. For "/Data/x" with "x" only in "/DATA", the
        // search enters "/Data", fails, and goes on to "/DATA" in the loop below.
        const QString found = existingBelow(exact, parts, i + 1);
        if (!found.isEmpty())
            return found;
    }
    // The current folder is listed as ".", but joined still gets the empty folder, so the result
    // stays relative without "./".
    const QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &e : entries)
        if (e != parts[i] && e.compare(parts[i], Qt::CaseInsensitive) == 0) {
            const QString found = existingBelow(joined(folder, e), parts, i + 1);
            if (!found.isEmpty())
                return found;
        }
    return {};
}

} // namespace

QString existingPathIgnoringCase(const QString &path)
{
    if (path.isEmpty() || QFileInfo::exists(path))
        return path;
    const QStringList parts = path.split(u'/');
    const QString start = path.startsWith(u'/') ? QStringLiteral("/") : QString();
    QString found = existingBelow(start, parts, 0);
    if (found.isEmpty())
        return path;
    // existingBelow drops empty components, so the trailing slash must be put back: "/Data/" found
    // as "/data" returns "/data/".
    if (path.endsWith(u'/') && !found.endsWith(u'/'))
        found += u'/';
    return found;
}

QString mapWindowsPath(const QString &path)
{
    QString p = path;
    p.replace(u'\\', u'/');
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    const QString home = QDir::homePath();
    if (drive.match(p).hasMatch()) {
        // Slashes after the colon are dropped, so "d:x" and "d:\x" both map to "x" in the home
        // folder.
        QString rest = p.mid(2);
        while (rest.startsWith(u'/'))
            rest.remove(0, 1);
        // The whole first component is compared, so "c:\temporary\x" goes to the home folder, not
        // to the temporary one.
        const qsizetype slash = rest.indexOf(u'/');
        const QString first = slash < 0 ? rest : rest.left(slash);
        if (first.compare(u"temp", Qt::CaseInsensitive) == 0) {
            const QString tail = slash < 0 ? QString() : rest.mid(slash);
            return withoutTrailingSlash(QDir::tempPath()) + tail;
        }
        return rest.isEmpty() ? home + u'/' : home + u'/' + rest;
    }
    if (p.startsWith(u"//")) {
        QString rest = p;
        while (rest.startsWith(u'/'))
            rest.remove(0, 1);
        return home + u'/' + rest;
    }
    if (p == u"~")
        return home;
    // Only "~" alone or before a slash is expanded; "~x/y" is returned unchanged.
    if (p.startsWith(u"~/"))
        return home + p.mid(1);
    return p;
}

SplitPath splitPath(const QString &path)
{
    // lastIndexOf gives -1 for a separator that is absent, so the larger index is the last
    // separator of either kind. "a\b/c" splits at 3 into "a\b/" and "c"; joining the parts always
    // restores the path.
    const qsizetype i = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    if (i < 0)
        return {QString(), path};
    return {path.left(i + 1), path.mid(i + 1)};
}

} // namespace tavo::platform
