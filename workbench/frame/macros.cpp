// The editors' macros from the macro file, and the last script remembered per
// database alias and user.
#include "workbench/frame/maincontext.h"

#include "common/settings.h"

#include <QAction>
#include <QMenu>
#include <QRegularExpression>

namespace tavo::workbench {

// A line starting with "#" opens a key macro and one with "/" a named macro; the lines up to the
// next header are its body. "#A", "select", "/Big", "x", "y" gives key A with "select" and caption
// Big with "x" and "y" joined by a line break. Lines before the first header are dropped.
TMainContext::TMacroFile TMainContext::parseMacroFile(const QString &text)
{
    TMacroFile m;
    QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    // The line break after the last line ends it; it starts no line.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    enum { None, Key, Named } current = None;
    QStringList body;
    // Files the collected body under the kind still in current, so it must run before current
    // changes and once more after the last line. A header without a body adds an empty text, which
    // keeps headers and texts at equal indexes.
    const auto finish = [&] {
        if (current == Key)
            m.keyTexts << body.join(QStringLiteral("\r\n"));
        else if (current == Named)
            m.texts << body.join(QStringLiteral("\r\n"));
        body.clear();
    };
    for (const QString &line : std::as_const(lines)) {
        if (line.startsWith(u'#')) {
            finish();
            current = Key;
            m.keys << line.mid(1, 1);
        } else if (line.startsWith(u'/')) {
            finish();
            current = Named;
            m.captions << line.mid(1, 50);
        } else if (current != None) {
            body << line;
        }
    }
    finish();
    return m;
}

// Writes the form parseMacroFile reads, all key macros first and then the named ones, so a mixed
// order in the source is not kept.
QString TMainContext::macroFileText(const TMacroFile &macros)
{
    QString out;
    const auto block = [&out](const QString &header, const QString &text) {
        out += header + QStringLiteral("\r\n");
        if (!text.isEmpty())
            out += text + QStringLiteral("\r\n");
    };
    for (qsizetype i = 0; i < macros.keys.size(); ++i)
        block(u'#' + macros.keys[i], macros.keyTexts.value(i));
    for (qsizetype i = 0; i < macros.captions.size(); ++i)
        block(u'/' + macros.captions[i], macros.texts.value(i));
    return out;
}

void TMainContext::preberiMacroTipke(QObject *editForma, QMenu *pmMacros,
                                     const std::function<void(QAction *)> &funcMacros)
{
    // The macro text is parsed only while nothing is loaded; later calls just add menu items for
    // another form. A changed currMacros has no effect until mcKeys and nrMacros are reset.
    if (mcKeys.isEmpty() && nrMacros == 0) {
        const TMacroFile m = parseMacroFile(currMacros);
        for (qsizetype i = 0; i < m.keys.size() && i < kMaxKeyMacros; ++i) {
            // A header without its key character names no key.
            if (m.keys[i].isEmpty())
                continue;
            mcKeys += m.keys[i];
            mcMacro << m.keyTexts[i];
        }
        for (qsizetype i = 0; i < m.captions.size() && i < kMaxNamedMacros; ++i) {
            mcMacroHeader << m.captions[i];
            stMacro << m.texts[i];
        }
        nrMacros = int(mcMacroHeader.size());
    }
    // Object names count from 1 while the list counts from 0. The form owns the action, since a
    // menu does not own actions added to it, and the lambda holds its own copy of funcMacros
    // because it runs long after this call.
    for (int i = 1; i <= nrMacros; ++i) {
        auto *item = new QAction(mcMacroHeader[i - 1], editForma);
        item->setObjectName(QStringLiteral("Macro") + QString::number(i));
        QObject::connect(item, &QAction::triggered, item, [item, funcMacros] { funcMacros(item); });
        pmMacros->addAction(item);
    }
}

namespace {

// For ORCL and SCOTT this is "#ORCL/SCOTT/". The closing slash keeps user SCOT from matching the
// entry of SCOTT.
QString lastVerPrefix(const QString &server, const QString &user)
{
    return (u'#' + server + u'/' + user + u'/').toUpper();
}

} // namespace

// From "#ORCL/SCOTT/load.sql#" the result is LOAD.SQL: the search runs on an upper-case copy, and
// the name is returned from it. Without an entry the result is empty.
QString TMainContext::GetLastVer() const
{
    const QString value = currLastVer.toUpper();
    const QString prefix = lastVerPrefix(connServer, connUser);
    const qsizetype p = value.indexOf(prefix);
    if (p < 0)
        return QString();
    const qsizetype start = p + prefix.size();
    const qsizetype end = value.indexOf(u'#', start);
    return end < 0 ? value.mid(start) : value.mid(start, end - start);
}

bool TMainContext::ShraniLastVer(const QString &ver)
{
    const QString prefix = lastVerPrefix(connServer, connUser);
    const QString entry = prefix + ver + u'#';
    // An entry that is already present, ignoring case, needs no write and counts as success.
    if (currLastVer.toUpper().contains(entry.toUpper()))
        return true;
    // Only this alias and user's entry goes; every other entry stays whole,
    // with its own case.
    const qsizetype p = currLastVer.toUpper().indexOf(prefix);
    // Cuts from the leading "#" through the closing one. For "#ORCL/SCOTT/a.sql#" at position 0
    // the prefix has 12 characters, q is 17 and 18 characters go; without a closing "#" everything
    // to the end goes.
    if (p >= 0) {
        const qsizetype q = currLastVer.indexOf(u'#', p + prefix.size());
        currLastVer.remove(p, q < 0 ? currLastVer.size() - p : q + 1 - p);
    }
    // The new entry goes to the end, and the value in memory changes before the file is written,
    // whatever the write returns.
    currLastVer += entry;
    platform::IniFile ini = common::monitorIni(common::Program::Workbench);
    return ini.writeString(common::ini::kPlSql, QStringLiteral("VER_LAST"), currLastVer);
}

} // namespace tavo::workbench
