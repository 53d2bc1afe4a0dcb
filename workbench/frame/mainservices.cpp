// The main window's services that tool forms call: questions and dynamic
// statements, parameter look-ups, editor text helpers, the live-query
// rewrite, restricted session and the set-up checks of tool tables.
#include "workbench/frame/maincontext.h"

#include "common/imessagedlg.h"
#include "oracle/oracleerror.h"
#include "oracle/oraclequery.h"

#include <QApplication>
#include <QClipboard>
#include <QRegularExpression>
#include <QWidget>

namespace tavo::workbench {

namespace {

// Shows one OK box and drops its answer; for reports that need no decision.
void showMessage(const QString &text)
{
    common::IMessageDlg(text, common::mtCustom, common::buttonSet(common::mbOK), 0);
}

// Only these three characters count as blank, for the live-query rewrite, the template marks and
// the trailing semicolon alike.
bool isBlank(QChar c)
{
    return c == u' ' || c == u'\r' || c == u'\n';
}

bool isDelimiter(QChar c)
{
    return isBlank(c) || c == u',';
}

// $ and # are legal in Oracle names, so they must count here: otherwise emp would be found inside
// emp$x and a different object renamed.
bool isIdentifierChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#';
}

// Every occurrence of name that stands as a whole identifier (not part of a
// longer name, not a column qualified by something else, not inside a quoted
// literal) becomes with.
QString replaceIdentifier(const QString &text, const QString &name, const QString &with)
{
    // An empty name would match without moving i forward, and the loop could then run forever.
    if (name.isEmpty())
        return text;
    QString out;
    bool inLiteral = false;
    const int n = int(text.size());
    for (int i = 0; i < n;) {
        // A doubled quote inside a literal flips the flag twice, so 'it''s emp' is still treated
        // as one literal and its emp stays.
        if (text[i] == u'\'') {
            inLiteral = !inLiteral;
            out += text[i++];
            continue;
        }
        const int end = i + int(name.size());
        // The test end <= n comes first so that text[end] is never read past the text. A dot
        // before the name blocks the match but one after it does not: with emp to xxx, scott.emp
        // stays and emp.id becomes xxx.id.
        if (!inLiteral && end <= n && text.mid(i, name.size()).compare(name, Qt::CaseInsensitive) == 0 &&
            (i == 0 || (!isIdentifierChar(text[i - 1]) && text[i - 1] != u'.')) &&
            (end == n || !isIdentifierChar(text[end]))) {
            out += with;
            i = end;
            continue;
        }
        out += text[i++];
    }
    return out;
}

} // namespace

// Asks a Yes/No question and returns true for Yes alone. The language source and the responder are
// swapped for this one box and put back afterwards, so other boxes keep their own settings.
bool TMainContext::sporocilo(const QString &niz)
{
    // The standard confirmation box is English whatever the program's
    // language; the caller's text carries the language.
    const auto language = common::setMessageLanguageSource([] { return QStringLiteral("ANG"); });
    // Taken out first with an empty responder, because the lambda below refers to previous and
    // needs it filled. It has to outlive the IMessageDlg call, and is moved back only after that.
    common::MessageResponder previous = common::setMessageResponder({});
    common::setMessageResponder([&previous](common::TMessageForm &f) {
        f.setWindowTitle(QStringLiteral("Confirm"));
        if (previous) {
            previous(f);
        } else {
            // Shown again as a modal box with its own title.
            f.hide();
            f.exec();
        }
    });
    const int answer = common::IMessageDlg(niz, common::mtConfirmation, common::mbYesNo, 0);
    common::setMessageResponder(std::move(previous));
    common::setMessageLanguageSource(language);
    return answer == common::mrYes;
}

// Runs the text as it stands, with no bind variables. An Oracle error is shown to the user here,
// so the caller only has to stop on false.
bool TMainContext::execDyn(const QString &niz)
{
    try {
        ora::TOracleQuery quDyn;
        quDyn.SetSession(&osOracle);
        quDyn.SetSQL(niz);
        quDyn.Execute();
        return true;
    } catch (const ora::EOracleError &e) {
        showMessage(e.Message());
        return false;
    }
}

// Returns the value with the lowest SIFRA107 when several rows share the attribute. No row and an
// Oracle error both give an empty string without a message, so callers can't tell them apart.
QString TMainContext::GetParam107(const QString &ime)
{
    try {
        ora::TOracleQuery q;
        q.SetSession(&osOracle);
        q.SetSQL(QStringLiteral("select VAL1_107 from DARV.PR107PAR where ATTR_007 = :ime order by SIFRA107"));
        q.DeclareVariable(QStringLiteral("ime"), ora::otString);
        q.SetVariable(QStringLiteral("ime"), ime);
        q.Execute();
        return q.Eof() ? QString() : q.FieldAsString(0);
    } catch (const ora::EOracleError &) {
        return QString();
    }
}

// Builds the eight header lines, each value through its own GetParam107 query. Missing parameters
// leave their entry empty, except the address line, which then still holds its comma.
void TMainContext::userVhodniParametri()
{
    const QString stars(48, u'*');
    meVhod = QStringList{stars,
                         GetParam107(QStringLiteral("aiOrganization")).toUpper(),
                         GetParam107(QStringLiteral("aiAddress")) + u',' + GetParam107(QStringLiteral("aiCity")),
                         GetParam107(QStringLiteral("aiPhone")),
                         stars,
                         QString(),
                         QString(),
                         QString()};
}

// Shortens each CR LF pair to a single CR; a CR or LF standing alone is left as it is.
QString TMainContext::brezNL(const QString &text)
{
    QString out = text;
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
    return out;
}

// Text of up to 10 characters is returned, anything longer counts as no text at all.
// prepareInsertTemplate then falls back to its question mark.
QString TMainContext::getClipboard()
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    const QString text = clipboard ? clipboard->text() : QString();
    return text.size() <= 10 ? text : QString();
}

// Puts the clipboard word in place of each ":?" mark: as it is after a blank, with a capital first
// letter elsewhere, including at the very start. With emp on the clipboard, ":?_id of :?" gives
// "Emp_id of emp".
QString TMainContext::prepareInsertTemplate(bool newline, const QString &niz) const
{
    QString word = getClipboard();
    if (word.isEmpty())
        word = QStringLiteral("?");
    const QString capitalised = word.left(1).toUpper() + word.mid(1);
    QString text;
    int from = 0;
    // The search runs over niz and not over the text being built, so a clipboard word that itself
    // contains ":?" is not expanded again.
    for (int at = int(niz.indexOf(QStringLiteral(":?"))); at >= 0; at = int(niz.indexOf(QStringLiteral(":?"), from))) {
        text += niz.mid(from, at - from);
        text += at > 0 && isBlank(niz[at - 1]) ? word : capitalised;
        from = at + 2;
    }
    text += niz.mid(from);
    const QString nl = newline ? p_newLine : QString();
    // The closing NUL is a real character of the QString and counts in its size().
    return nl + text + nl + QChar(0);
}

// Adds the rowid to a select. A first table with an alias gets alias.rowid in front of the
// columns; one without is given the alias xxx, and its columns are prefixed. Text that does not
// begin with SELECT, has no FROM or already names ROWID comes back unchanged.
QString TMainContext::postaviLiveQuery(const QString &tekst)
{
    // Positions below are 0-based indexes into t; n is kept up to date.
    QString t = tekst;
    if (t.left(6).toUpper() != u"SELECT")
        return t;
    // A grouped row stands for many table rows and has no rowid of its own. This is the only
    // refusal the user is told about.
    if (t.toUpper().contains(QStringLiteral("GROUP BY"))) {
        showMessage(QStringLiteral("SQL stavek z GROUP BY ukazom ne morem pretvoriti v LIVE"));
        return t;
    }
    const int from = int(t.toUpper().indexOf(QStringLiteral("FROM")));
    if (from < 0)
        return t;
    int n = int(t.size());
    // The second character after FROM, then blanks, the first table, blanks.
    // The last character of the text counts too: "from emp e" has the alias e.
    int i = from + 5;
    while (i < n && isBlank(t[i]))
        ++i;
    while (i < n && !isDelimiter(t[i]))
        ++i;
    while (i < n && isBlank(t[i]))
        ++i;
    const bool hasRowid = t.contains(QStringLiteral("ROWID"), Qt::CaseInsensitive);

    // Here i stands on whatever follows the first table. The end of the text or a comma means
    // there is no alias, and the xxx rewrite below takes over.
    if (i < n && t[i] != u',') {
        int end = i;
        while (end < n && !isDelimiter(t[end]))
            ++end;
        const QString alias = t.mid(i, end - i);
        const QString upper = alias.toUpper();
        // These words open the next clause and are not an alias.
        if (upper != u"WHERE" && upper != u"ORDER") {
            if (hasRowid)
                return t;
            // Index 6 is just past SELECT. "select e.* from emp e" becomes "select e.rowid,e.*
            // from emp e".
            int j = 6;
            while (j < n && isBlank(t[j]))
                ++j;
            return t.left(j) + alias + QStringLiteral(".rowid,") + t.mid(j);
        }
    }

    if (hasRowid || t.contains(QStringLiteral("xxx."), Qt::CaseInsensitive))
        return t;
    // Captures t by reference, so it sees the text after each insertion. mid() near the end just
    // returns fewer characters, which can't equal FROM.
    const auto fromAt = [&t](int k) { return t.mid(k, 4).toUpper() == u"FROM"; };
    bool qualified = false;
    i = 6;
    // Each pass prefixes one column and moves to the next, up to FROM: "select a, b from emp"
    // becomes "select xxx.a, xxx.b from emp".
    for (;;) {
        while (i < n && isBlank(t[i]))
            ++i;
        const int start = i;
        while (i < n && !fromAt(i) && !isDelimiter(t[i]))
            ++i;
        if (i >= n || i == start)
            break;
        t.insert(start, QStringLiteral("xxx."));
        // The inserted prefix is four characters long; without both shifts i would point into the
        // column just handled and the end would be cut short.
        n += 4;
        i += 4;
        qualified = true;
        if (i < n && isDelimiter(t[i]))
            ++i;
        while (i < n && isDelimiter(t[i]))
            ++i;
        if (i >= n || fromAt(i))
            break;
    }
    if (!qualified)
        return t;

    // FROM has moved with the insertions, so it is looked up again. Stepping back over blanks and
    // commas puts ",rowid" right behind the last column: "select xxx.a, xxx.b,rowid from emp".
    int k = int(t.toUpper().indexOf(QStringLiteral("FROM")));
    int last = k - 1;
    while (last >= 0 && isDelimiter(t[last]))
        --last;
    t.insert(last + 1, QStringLiteral(",rowid"));
    n = int(t.size());
    // Looked up once more because ",rowid" has pushed FROM further right; k then moves on to the
    // table name.
    k = int(t.toUpper().indexOf(QStringLiteral("FROM"))) + 4;
    while (k < n && isBlank(t[k]))
        ++k;
    int nameEnd = k;
    while (nameEnd < n && !isDelimiter(t[nameEnd]))
        ++nameEnd;
    // The name itself stays and only the text after it is searched, so "from emp where emp.id = 1"
    // ends as "from emp xxx where xxx.id = 1".
    const QString table = t.mid(k, nameEnd - k);
    // Only whole names of the table become the new alias: a column such as
    // emp_id keeps its name when the table is emp.
    return t.left(nameEnd) + QStringLiteral(" xxx") + replaceIdentifier(t.mid(nameEnd), table, QStringLiteral("xxx"));
}

// Turns "#" and a decimal code into that character, so "#65" gives "A". A lone "#", a non-number
// or a code beyond the Unicode range is returned as typed. Codes above 65535 give a string of two
// QChars.
QString TMainContext::pretvoriDescriptor(const QString &descriptor)
{
    if (descriptor.size() > 1 && descriptor.startsWith(u'#')) {
        bool ok = false;
        const uint code = descriptor.mid(1).toUInt(&ok);
        if (ok && code <= 0x10FFFF) {
            const char32_t c = code;
            return QString::fromUcs4(&c, 1);
        }
    }
    return descriptor;
}

// Asks the open worksheets, not the server: true as soon as one top-level worksheet reports a
// transaction on the database of the main session.
bool TMainContext::SessionInTransaction() const
{
    const QString database = osOracle.LogonDatabase();
    const QWidgetList forms = QApplication::topLevelWidgets();
    for (QWidget *w : forms) {
        if (!w->objectName().startsWith(QStringLiteral("WorkSheet")))
            continue;
        // The cast goes from the widget to a separate interface and gives null for a window that
        // lacks it, which is then passed over.
        if (const auto *sheet = dynamic_cast<const IWorkSheetTransaction *>(w); sheet && sheet->jeVTransakciji(database))
            return true;
    }
    return false;
}

// The folder keeps its closing separator, so FileDir + fileName gives niz again. Without a
// separator at is -1: the folder is empty and the whole text is the name. niz must not be the
// variable passed as FileDir, which is written before the name is read.
void TMainContext::FileDirName(const QString &niz, QString &fileName, QString &FileDir)
{
    // Names typed or stored on the old platform use backslashes, those of
    // this one slashes: the last of either separates the folder.
    const int at = int(std::max(niz.lastIndexOf(u'\\'), niz.lastIndexOf(u'/')));
    FileDir = niz.left(at + 1);
    fileName = niz.mid(at + 1);
}

// Drops the semicolon that ends a plain statement and keeps the blanks after it. Text whose last
// non-blank character is something else is returned as it is.
QString TMainContext::f_venPodpicje(const QString &niz)
{
    int i = int(niz.size()) - 1;
    while (i >= 0 && isBlank(niz[i]))
        --i;
    if (i < 0 || niz[i] != u';')
        return niz;
    // A block's END (with or without the unit's name) keeps its semicolon;
    // END must be a word of its own, so a table named WEEKEND does not count.
    static const QRegularExpression endWord(QStringLiteral("(?<![A-Za-z0-9_$#])END(?![A-Za-z0-9_$#])"),
                                            QRegularExpression::CaseInsensitiveOption);
    // The search begins at most 11 characters before the semicolon. Passing an offset instead of a
    // cut string lets the lookbehind still see the character before that point, so WEEKEND is
    // rejected even when the window starts at its END.
    if (endWord.match(niz.left(i), std::max(0, i - 11)).hasMatch())
        return niz;
    return niz.left(i) + niz.mid(i + 1);
}

// True when at least one script with status X is in the list. Each entry needs a comma after it,
// the last one too: "V10, V11," matches both. Oracle errors are not caught here and reach the
// caller.
bool TMainContext::IsLastVersionAllowed(const QString &dovoljeno)
{
    // Whole entries of the list only (after a comma, a blank or at its
    // start): script V1 is not allowed by "V11,".
    ora::TOracleQuery q;
    q.SetSession(&osOracle);
    q.SetSQL(QStringLiteral("select count(distinct SCRIPT_NAME) from TAVO_UTIL.TAVO_EXS "
                            "where SCRIPT_STAT = 'X' "
                            "and (instr(',' || :dovoljeno, ',' || SCRIPT_NAME || ',') > 0 "
                            "or instr(:dovoljeno, ' ' || SCRIPT_NAME || ',') > 0)"));
    q.DeclareVariable(QStringLiteral("dovoljeno"), ora::otString);
    q.SetVariable(QStringLiteral("dovoljeno"), dovoljeno);
    q.Execute();
    return !q.Eof() && q.FieldAsInteger(0) > 0;
}

// An unknown mode and a refused statement end alike, with the same message and false.
bool TMainContext::SetRestrictedSession(const QString &mode)
{
    const QString m = mode.trimmed().toUpper();
    // The keyword is joined into the statement because DDL takes no bind variables, so only these
    // two exact words may get past this test.
    if (m == u"ENABLE" || m == u"DISABLE") {
        try {
            ora::TOracleQuery quTemporary;
            quTemporary.SetSession(&osOracle);
            quTemporary.SetSQL(QStringLiteral("ALTER SYSTEM ") + m + QStringLiteral(" RESTRICTED SESSION"));
            quTemporary.Execute();
            return true;
        } catch (const ora::EOracleError &) {
        }
    }
    showMessage(napakaRestricted);
    return false;
}

// Lists sessions whose user does not hold the restricted group role, one per CR LF line. Mode "K"
// returns the text without showing it; any other mode does both. Oracle errors pass to the caller.
QString TMainContext::ListUnrestrictedSessions(const QString &mode)
{
    ora::TOracleQuery quRestricted;
    quRestricted.SetSession(&osOracle);
    quRestricted.SetSQL(QStringLiteral(
        "select USERNAME, OSUSER, TERMINAL, PROGRAM from V$SESSION "
        "where USERNAME not in (select GRANTEE from DBA_ROLE_PRIVS where GRANTED_ROLE = :grupa "
        "and GRANTEE in (select GRANTEE from DBA_SYS_PRIVS where PRIVILEGE like '%RESTRICTED%'))"));
    quRestricted.DeclareVariable(QStringLiteral("grupa"), ora::otString);
    quRestricted.SetVariable(QStringLiteral("grupa"), kRestrictedGroup);
    quRestricted.Execute();
    QString text;
    for (; !quRestricted.Eof(); quRestricted.Next())
        text += quRestricted.FieldAsString(QStringLiteral("USERNAME")) + u' ' +
                quRestricted.FieldAsString(QStringLiteral("PROGRAM")) + u' ' +
                quRestricted.FieldAsString(QStringLiteral("TERMINAL")) + u' ' +
                quRestricted.FieldAsString(QStringLiteral("OSUSER")) + QStringLiteral("\r\n");
    quRestricted.Close();
    if (mode != u"K")
        showMessage(text);
    return text;
}

// The pattern is a LIKE pattern compared case-sensitively, so "_" stands for any one character.
// ALL_TABLES lists only what the logged-on user may access, so a table without a grant is not
// counted.
qlonglong TMainContext::countToolTables(const QString &pattern)
{
    ora::TOracleQuery quDynDS;
    quDynDS.SetSession(&osOracle);
    quDynDS.SetSQL(QStringLiteral("select count(*) from ALL_TABLES where OWNER = 'TAVO_UTIL' and TABLE_NAME like :vzorec"));
    quDynDS.DeclareVariable(QStringLiteral("vzorec"), ora::otString);
    quDynDS.SetVariable(QStringLiteral("vzorec"), pattern);
    quDynDS.Execute();
    return quDynDS.Eof() ? 0 : quDynDS.FieldAsInteger(0);
}

} // namespace tavo::workbench
