// The main window's unattended run: the pre-scan at creation, the run of the
// command list once per alias of instance.txt, and each command of it.
#include "workbench/frame/mainwindow.h"

#include "common/exceptions.h"
#include "common/imessagedlg.h"
#include "common/runprocess.h"
#include "common/settings.h"
#include "oracle/oracleerror.h"
#include "oracle/oraclequery.h"
#include "platform/codepage.h"
#include "platform/keyfile.h"
#include "platform/paths.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>

namespace tavo::workbench {

using cmdline::CommandParts;

namespace {

void showMessage(const QString &text, common::TMsgDlgType type = common::mtCustom)
{
    common::IMessageDlg(text, type, common::buttonSet(common::mbOK), 0);
}

// Where a refused LASTVERSIONCHECK leaves its note.
const char *const kErrorFile = "c:\\prenos\\tavo_sql.err";

} // namespace

// The name is stored in upper case because runCommand looks it up that way. A command needs its
// handler before the run reaches it, or runFormHandler reports it as not available.
void TfmMain::setRunCommand(const QString &command, RunCommandHandler handler)
{
    m_runCommands.insert(command.toUpper(), std::move(handler));
}

// Only the opener is stored; runErrors calls it each time an ERRORS command comes up.
void TfmMain::setRunErrorList(RunErrorListOpener opener)
{
    m_runErrorList = std::move(opener);
}

// Gives either no entries or exactly four, with empty strings for parameters that were not given,
// so the size of the list does not tell how many there were.
QStringList TfmMain::commandLineParams() const
{
    if (!ctx.declRunParam)
        return {};
    return {ctx.runParamType, ctx.runParamValue1, ctx.runParamValue2, ctx.runParamValue3};
}

// Looks through the command list before any log-on and picks out what must be known by then: the
// login requests, the language and the first CONNECT. The other commands wait for
// IzvediCeloSkripto, which reads the list again.
void TfmMain::preScanCommandLine()
{
    try {
        m_codes = cmdline::ConnectCodes::read(common::monitorIni(common::Program::Workbench));
    } catch (const platform::KeyFileError &e) {
        // Without the key file no fallback password can be read: no codes.
        showMessage(e.message(), common::mtError);
        m_codes = cmdline::ConnectCodes();
    }
    const QStringList params = commandLineParams();
    const cmdline::CommandList list = cmdline::commandList(params, m_codes.marker, true);
    meVhodParam = list.lines;
    if (list.fromFile && !list.readable) {
        // IzvediCeloSkripto tests this flag and does nothing, so no log-on is tried for a list
        // that could not be read.
        m_commandFileUnreadable = true;
        showMessage((ctx.slovenian() ? QStringLiteral("Ukazne datoteke ni mogoče prebrati: ")
                                     : QStringLiteral("The command file cannot be read: ")) +
                        list.fileName,
                    common::mtError);
        return;
    }
    // Only the first CONNECT prepares the start's log-on; further ones are left to runCommand.
    bool connectSeen = false;
    for (const QString &line : std::as_const(meVhodParam)) {
        CommandParts c = cmdline::SplitCommandLine(line);
        if (c.command == u"SAVELOGINDATA") {
            ctx.bSaveLoginData = true;
        } else if (c.command == u"USELOGINDATA") {
            ctx.bUseLoginData = true;
        } else if (c.command == u"CLEARLOGINDATA") {
            ctx.bClearLoginData = true;
        } else if (c.command == u"LANGUAGE") {
            ctx.currLanguage = c.p1;
        } else if (c.command == u"CONNECT" && !connectSeen) {
            connectSeen = true;
            // For a list from a file, blanks in the CONNECT line are filled from the second to
            // fourth parameters of the program. A CONNECT without a user and a second parameter of
            // demo gives connUser DEMO.
            if (list.fromFile) {
                if (c.p1.isEmpty() && !params.value(1).isEmpty())
                    c.p1 = params.value(1);
                if (c.p2.isEmpty() && !params.value(2).isEmpty())
                    c.p2 = params.value(2);
                if (c.p3.isEmpty() && !params.value(3).isEmpty())
                    c.p3 = params.value(3);
            }
            // Parts still empty leave the values from the settings in force. The user is put in
            // upper case, the alias is not.
            if (!c.p1.isEmpty())
                ctx.connUser = c.p1.toUpper();
            if (!c.p3.isEmpty())
                ctx.connServer = c.p3;
            ctx.pAutoG = true;
            try {
                // A password that cannot be resolved is reported, and the scan goes on with the
                // lines that follow.
                cmdline::resolveConnectPassword(ctx, m_codes, c.p2);
            } catch (const common::Exception &e) {
                reportStoredLoginError(e.message());
            } catch (const platform::KeyFileError &e) {
                reportStoredLoginError(e.message());
            }
        }
    }
    // Kept because IzvediCeloSkripto needs the start's choice again for the log-on of every alias.
    m_autoLogOn = ctx.pAutoG;
}

// The number becomes part of the result file names of COMPARE, SISTEM and IZVEDISQL.
QString TfmMain::taxNumber()
{
    return ctx.GetParam107(QStringLiteral("aiOrganizationBPI"));
}

// Runs the command list once per alias. A command that returns false, or a window closed
// meanwhile, ends the whole run; m_runStop ends only the list of the current alias.
void TfmMain::IzvediCeloSkripto()
{
    if (m_commandFileUnreadable)
        return;
    QStringList aliases;
    if (!ctx.runParamType.isEmpty()) {
        QFile f(platform::fileInFolder(platform::programDir(), QStringLiteral("instance.txt")));
        if (f.open(QIODevice::ReadOnly)) {
            const QStringList lines =
                platform::fromAnsi(f.readAll()).split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
            // Every alias of the file counts, not only the first twenty.
            for (const QString &line : lines)
                if (!line.trimmed().isEmpty())
                    aliases << line.trimmed();
        }
    }
    // Without aliases there is still one pass, on the connection as it stands.
    const qsizetype passes = std::max<qsizetype>(1, aliases.size());
    for (qsizetype pass = 0; pass < passes; ++pass) {
        m_runStop = false;
        if (!aliases.isEmpty()) {
            ctx.connServer = aliases.at(pass);
            try {
                // The old session has to go, or the test below would find it connected and run the
                // list against the previous alias. A failing log-off is ignored.
                ctx.osOracle.LogOff();
            } catch (const ora::EOracleError &) {
            }
        }
        m_runClose = false;
        if (ctx.currMinimizedMain == u"D")
            ShrinkMainForm(true);
        if (!ctx.osOracle.Connected()) {
            // An unattended run waits for nobody: the aliases' log-ons are
            // automatic when the start's was.
            if (!aliases.isEmpty())
                ctx.pAutoG = m_autoLogOn;
            tbConnectClick();
            if (formClosed)
                return;
        }
        m_importFailed = false;
        int lineNo = 0;
        if (ctx.osOracle.Connected() && ctx.declRunParam) {
            // Parameters were given but the first is empty, so there is no list to run and the
            // program stays open.
            if (ctx.runParamType.isEmpty())
                return;
            const QStringList lines = cmdline::commandList(commandLineParams(), m_codes.marker, false).lines;
            // A list with at least one line means the program is to close at the end. Commands
            // that fail or are not available take this back.
            if (!lines.isEmpty())
                m_runClose = true;
            for (const QString &line : lines) {
                ++lineNo;
                if (!runCommand(cmdline::SplitCommandLine(line), lineNo) || formClosed)
                    return;
                if (m_runStop)
                    break;
            }
        }
        // A LARGERB command left the segment on, so it is switched off again. The check mark is
        // set to the state before the switch, as runLargeRB does, and then the click routine runs.
        if (ctx.currLargeRB == u"D") {
            ctx.currLargeRB = QStringLiteral("N");
            action(QStringLiteral("mmActivateLargeRB"))->setChecked(true);
            mmActivateLargeRBClick();
        }
        // m_runClose and m_importFailed are reset for each pass, so those of the last alias
        // decide. If it did not log on, m_runClose is still false and the window stays.
        if (m_runClose && !m_importFailed && pass == passes - 1)
            tiCloseForm->start();
    }
}

// True lets the list go on, also for a command that matches no branch; false ends it. Oracle
// errors and common exceptions thrown by a command are shown here and become false, so the helpers
// below can let them pass.
bool TfmMain::runCommand(const CommandParts &c, int lineNo)
{
    try {
        const QString &cmd = c.command;
        if (cmd == u"LARGERB") {
            runLargeRB(c);
        } else if (cmd == u"RESTRICTEDLOGIN") {
            runRestrictedLogin(c);
        } else if (cmd == u"CONNECT") {
            if (lineNo >= 3)
                return m_multiRun ? runInstallationConnect(c) : runConnect(c);
        } else if (cmd == u"OWNER") {
            ctx.currOwner = c.p1;
        } else if (m_multiRun && (cmd == u"COMPARE" || cmd == u"CHECK_TABLES" || cmd == u"SHOWLOG")) {
            // Not run per installation.
        } else if (cmd == u"SCRIPT") {
            // A script already recorded for this user is skipped but counts as done, so a repeated
            // run over the installations carries on with the rest.
            if (m_multiRun && scriptAlreadyRun(c.p1))
                return true;
            ctx.currentScript = c.p1;
            return runFormHandler(cmd, {c.p1, cmdline::argumentPath(c.p2)});
        } else if (cmd == u"GRANT") {
            // An installation's grants go to its own role.
            const QString grantee = (m_multiRun && c.p2 == u"ZDR") ? u'G' + c.p1.mid(1, 10) : c.p2;
            // The role is the first argument with its first character replaced by G and at most
            // ten more kept: DARV2 with ZDR gives GARV2.
            return runFormHandler(cmd, {c.p1, grantee});
        } else if (cmd == u"COMPARE") {
            // Fills the report header lines before the comparison is started.
            ctx.userVhodniParametri();
            QString diff = c.p3.isEmpty() ? QStringLiteral("a:\\razlike.txt") : c.p3;
            QString folder;
            cmdline::MakeResultFileName(diff, folder, QStringLiteral("DF"), taxNumber());
            return runFormHandler(
                cmd, {cmdline::argumentPath(c.p1), cmdline::argumentPath(c.p2), cmdline::argumentPath(diff)});
        } else if (cmd == u"CHECK_TABLES") {
            // The word NULL in the list stands for an argument left out, because the later
            // arguments are found by position.
            const auto given = [](const QString &p) { return p == u"NULL" ? QString() : p; };
            return runFormHandler(cmd, {given(c.p1), given(c.p2),
                                        c.p3 == u"CASCADE" ? QStringLiteral("CASCADE") : QString()});
        } else if (cmd == u"SISTEM") {
            QString report = c.p1.isEmpty() ? QStringLiteral("a:\\sistem.txt") : c.p1;
            QString folder;
            const QString tax = taxNumber();
            cmdline::MakeResultFileName(report, folder, QStringLiteral("SI"), tax);
            const QString second = folder + QStringLiteral("SH") + report.mid(folder.size() + 2, 20);
            return runFormHandler(cmd, {cmdline::argumentPath(report), cmdline::argumentPath(second)});
        } else if (cmd == u"IZVEDISQL") {
            QString result = c.p1;
            QString folder;
            cmdline::MakeResultFileName(result, folder, QStringLiteral("QU"), taxNumber());
            // The first path is the argument as given, the second the result name built from it
            // with .txt added.
            return runFormHandler(cmd,
                                  {cmdline::argumentPath(c.p1), cmdline::argumentPath(result + QStringLiteral(".txt"))});
        } else if (cmd == u"REFRESH") {
            return runFormHandler(cmd, {c.p1});
        } else if (cmd == u"LASTVERSIONCHECK") {
            // Has no return value: a refused check ends the list through m_runStop, which the
            // caller tests after each command.
            runLastVersionCheck(c);
        } else if (cmd == u"IMPORT") {
            return runImport(c);
        } else if (cmd == u"VERSION") {
            runVersion(c);
        } else if (cmd == u"ERRORS") {
            runErrors(c);
        } else if (cmd == u"SHOWLOG") {
            return runFormHandler(cmd, {c.p1});
        }
    } catch (const ora::EOracleError &e) {
        showMessage(e.Message(), common::mtError);
        return false;
    } catch (const common::Exception &e) {
        showMessage(e.message(), common::mtError);
        return false;
    }
    return true;
}

// Returns true in both cases, so a command without a handler does not stop the ones after it; its
// absence shows in the flags instead.
bool TfmMain::runFormHandler(const QString &command, const QStringList &args)
{
    const RunCommandHandler handler = m_runCommands.value(command);
    if (!handler) {
        showMessage(command + QStringLiteral(": not available in this build"), common::mtWarning);
        // Not done is not done well: the program stays open, an installation
        // gets "E".
        m_runClose = false;
        m_runFailed = true;
        return true;
    }
    handler(args);
    return true;
}

// Any first argument but OFF switches the segment on. The check mark is set to the opposite of the
// wanted state first, because the click routine then makes the switch.
void TfmMain::runLargeRB(const CommandParts &c)
{
    if (!c.p2.isEmpty())
        ctx.currLargeRBName = c.p2;
    QAction *item = action(QStringLiteral("mmActivateLargeRB"));
    if (c.p1 == u"OFF") {
        item->setChecked(true);
        ctx.currLargeRB = QStringLiteral("N");
    } else {
        item->setChecked(false);
        // The value D also tells the end of the run to switch the segment off again.
        ctx.currLargeRB = QStringLiteral("D");
    }
    mmActivateLargeRBClick();
}

// Other modes are ignored. Only ENABLE together with STOP goes on to deal with sessions that may
// not stay.
void TfmMain::runRestrictedLogin(const CommandParts &c)
{
    if (c.p1 != u"ENABLE" && c.p1 != u"DISABLE")
        return;
    ctx.SetRestrictedSession(c.p1);
    if (c.p1 != u"ENABLE" || c.p2 != u"STOP")
        return;
    // Answering No asks the server again, so the loop lasts until those sessions have gone or the
    // user answers Yes. A failing query throws out of the loop and ends the run in runCommand.
    for (;;) {
        const QString list = ctx.ListUnrestrictedSessions(QStringLiteral("K"));
        if (list.trimmed().isEmpty())
            return;
        const int answer = common::IMessageDlg(ctx.nizRestricted + QStringLiteral("\r\n\r\n") + list, common::mtWarning,
                                               common::buttonSet(common::mbYes) | common::buttonSet(common::mbNo), 0);
        if (answer == common::mrYes) {
            // Giving up the run also lifts the restriction set above, so that users can log on
            // again.
            ctx.SetRestrictedSession(QStringLiteral("DISABLE"));
            m_runStop = true;
            return;
        }
    }
}

// Logs on again in mid-run. True says only that the window is still there, not that the log-on
// succeeded.
bool TfmMain::runConnect(const CommandParts &c)
{
    // The audit database is used only if DARV has a link to it. Any other alias in the third
    // argument leaves connServer as it is.
    if (c.p3 == u"TAVOAUDT" && ctx.osOracle.Connected()) {
        qlonglong links = 0;
        try {
            ora::TOracleQuery q;
            q.SetSession(&ctx.osOracle);
            q.SetSQL(QStringLiteral("select count(*) from DBA_DB_LINKS where owner = 'DARV' and db_link = 'TAVOAUDT'"));
            q.Execute();
            links = q.Eof() ? 0 : q.FieldAsInteger(0);
        } catch (const ora::EOracleError &) {
            // A count that fails, for want of rights on DBA_DB_LINKS for instance, is treated like
            // a missing link.
            links = 0;
        }
        if (links == 0) {
            // Without the link there is nothing for the rest of the list to work on, so the window
            // closes and false ends the run.
            close();
            return false;
        }
        ctx.connServer = QStringLiteral("TAVOAUDT");
    }
    if (!c.p1.isEmpty())
        ctx.connUser = c.p1;
    ctx.pAutoG = true;
    cmdline::resolveConnectPassword(ctx, m_codes, c.p2);
    tbConnectClick();
    return !formClosed;
}

void TfmMain::runLastVersionCheck(const CommandParts &c)
{
    // The comma is added because IsLastVersionAllowed expects a list in which every entry ends
    // with one.
    if (ctx.IsLastVersionAllowed(c.p1 + u','))
        return;
    const QString path = cmdline::argumentPath(QString::fromLatin1(kErrorFile));
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    const QByteArray text = platform::toAnsi(c.p1 + QStringLiteral("\r\n"));
    // Writing is buffered, so a full disk may show only at the flush; all three steps must succeed
    // before the note counts as written.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text) != text.size() || !f.flush()) {
        // Not recorded: a person must see it, so the program stays open.
        showMessage(f.fileName() + QStringLiteral(": ") + f.errorString(), common::mtError);
        m_runClose = false;
        m_runStop = true;
        return;
    }
    // The program is to end without a message. m_importFailed is cleared because an earlier failed
    // import would otherwise keep the window open, and m_runFailed gives an installation the
    // status E.
    m_importFailed = false;
    m_runClose = true;
    m_runStop = true;
    m_runFailed = true;
}

// A failed load does not stop the list. It keeps the window open and marks the run as failed.
bool TfmMain::runImport(const CommandParts &c)
{
    const QString command = ctx.currLoader + u' ' + c.p1;
    // A program that cannot start throws: the run stops there.
    const int code = common::RunProcessAndWait(command);
    // Any exit code but 0 is a failure. A later import that works clears this flag, while
    // m_runFailed stays set.
    m_importFailed = code != 0;
    if (m_importFailed)
        m_runFailed = true;
    if (m_importFailed)
        showMessage(QStringLiteral("NAPAČEN LOAD UKAZ: ") + command, common::mtError);
    return true;
}

// Checks a version file through the registered handler and, if it passes, renames it so that its
// new name shows it was checked.
void TfmMain::runVersion(const CommandParts &c)
{
    // Cleared first, so a missing handler, or one that does not set it, counts as a failed check.
    ctx.VersionOK = false;
    const QString file = cmdline::argumentPath(c.p1 + QStringLiteral(".VER"));
    const QString objects = c.p3.isEmpty() ? QStringLiteral("ALL") : c.p3;
    const RunCommandHandler handler = m_runCommands.value(QStringLiteral("VERSION"));
    if (handler)
        handler({file, c.p2, objects});
    else
        showMessage(QStringLiteral("VERSION: not available in this build"), common::mtWarning);
    // The file keeps its name after a failed check, so the command can be run on it again.
    if (!ctx.VersionOK) {
        m_runClose = false;
        m_runFailed = true;
        return;
    }
    // The copy keeps the name of the checked file with COP for VER.
    const QString copy = cmdline::argumentPath(c.p1 + QStringLiteral(".COP"));
    // For abc.VER, cutting three characters leaves abc. with its dot, and the target becomes
    // abc.COP.
    const QString target = QFileInfo(copy).absolutePath() + u'/' + QFileInfo(file).fileName().chopped(3) + QStringLiteral("COP");
    // QFile::rename does not replace an existing file, so a copy from an earlier run has to be
    // removed first.
    QFile::remove(copy);
    QFile::remove(target);
    if (!QFile::rename(file, target)) {
        showMessage(file + QStringLiteral(" -> ") + target, common::mtError);
        // The check itself passed, so m_runFailed is left alone; only the closing is called off.
        m_runClose = false;
    }
}

void TfmMain::runErrors(const CommandParts &c)
{
    // No owner, or the word AUDIT, means the user logged on. In a run over installations DARV and
    // PLOMEK are then mapped to the users of the current one.
    QString owner = (c.p1.isEmpty() || c.p1 == u"AUDIT") ? ctx.connUser : c.p1;
    if (m_multiRun && owner == u"DARV")
        owner = ctx.currUserAsDarv;
    else if (m_multiRun && owner == u"PLOMEK")
        owner = ctx.currUserAsPlomek;
    IRunErrorList *list = m_runErrorList ? m_runErrorList() : nullptr;
    if (!list) {
        showMessage(QStringLiteral("ERRORS: not available in this build"), common::mtWarning);
        m_runClose = false;
        m_runFailed = true;
        return;
    }
    list->listInvalid(owner);
    // Compiling one object can make another that depends on it compilable, so up to three rounds
    // are made. Pending window events are handled before each.
    for (int pass = 0; pass < 3; ++pass) {
        QCoreApplication::processEvents();
        if (list->invalidCount() > 0)
            list->compileAll();
    }
    const bool left = list->invalidCount() > 0;
    // In a single run the list stays open when invalid objects remain, so the user can see them.
    // In a run over installations it is closed anyway, since nobody is waited for.
    if (!left || m_multiRun)
        list->closeList();
    if (left) {
        m_runClose = false;
        m_runFailed = true;
    }
}

// DARV and PLOMEK stand for the current installation's users, whose passwords come from the
// register. Any other user logs on with the password already in connPassword; the one in the
// command is not used.
bool TfmMain::runInstallationConnect(const CommandParts &c)
{
    if (!c.p1.isEmpty())
        ctx.connUser = c.p1.toUpper();
    if (ctx.connUser == u"DARV") {
        ctx.connUser = ctx.currUserAsDarv;
        ctx.connPassword = ctx.currPassAsDarv;
    } else if (ctx.connUser == u"PLOMEK") {
        ctx.connUser = ctx.currUserAsPlomek;
        ctx.connPassword = ctx.currPassAsPlomek;
    }
    ctx.pAutoG = true;
    // Set only around this one call, so that later log-ons are not taken for part of an
    // installation's run.
    m_installationLogOn = true;
    tbConnectClick();
    m_installationLogOn = false;
    // A failure is named in the run's end message; nobody is waited for.
    return ctx.osOracle.Connected();
}

// The record is looked up by script name and user, so the same script still runs for another user.
// An error goes up to runCommand, which ends the list.
bool TfmMain::scriptAlreadyRun(const QString &script)
{
    ora::TOracleQuery q;
    q.SetSession(&ctx.osOracle);
    q.SetSQL(QStringLiteral("select count(*)  stevilo from TAVO_UTIL.TAVO_EXS "
                            "where script_name=:skripta and script_owner=:upor"));
    q.DeclareVariable(QStringLiteral("skripta"), ora::otString);
    q.SetVariable(QStringLiteral("skripta"), script);
    q.DeclareVariable(QStringLiteral("upor"), ora::otString);
    q.SetVariable(QStringLiteral("upor"), ctx.connUser);
    q.Execute();
    return !q.Eof() && q.FieldAsInteger(0) > 0;
}

namespace {

// Register values that enter statement text must be plain Oracle names.
bool plainIdentifier(const QString &name)
{
    // One letter and up to 29 more characters allow names of 30 characters, the classic Oracle
    // limit.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z][A-Za-z0-9_$#]{0,29}$"));
    return plain.match(name).hasMatch();
}

// One row of the register with its passwords already in clear. All rows are copied before the
// first log-on, because each installation's log-on replaces the session the query ran on.
struct InstallationRow
{
    int userIndex = 0;
    QString instance, userDarv, passDarv, userPlomek, passPlomek;
};

} // namespace

// Goes through the registered installations: logs on to each, runs the whole command list there
// and records the outcome. One that cannot be reached is noted and the next is tried; if the
// register itself cannot be read, nothing runs.
void TfmMain::IzvediVecInstalacij()
{
    QList<InstallationRow> rows;
    try {
        ora::TOracleQuery q;
        q.SetSession(&ctx.osOracle);
        q.SetSQL(QStringLiteral("select * from TAVO_UTIL.TAVO_INSTALATIONS order by userIndex"));
        q.Execute();
        for (; !q.Eof(); q.Next()) {
            InstallationRow r;
            r.userIndex = int(q.FieldAsInteger(QStringLiteral("USERINDEX")));
            r.instance = q.FieldAsString(QStringLiteral("INSTANCE"));
            r.userDarv = q.FieldAsString(QStringLiteral("USER_DARV"));
            r.passDarv = TMainContext::registerPassword(q.FieldAsString(QStringLiteral("PASS_DARV")));
            r.userPlomek = q.FieldAsString(QStringLiteral("USER_PLOMEK"));
            r.passPlomek = TMainContext::registerPassword(q.FieldAsString(QStringLiteral("PASS_PLOMEK")));
            rows << r;
        }
    } catch (const ora::EOracleError &e) {
        showMessage(e.Message(), common::mtError);
        return;
    }

    const bool slo = ctx.slovenian();
    QStringList notReached;
    for (const InstallationRow &r : std::as_const(rows)) {
        const QString where = QString::number(r.userIndex) + u' ' + r.instance + u' ';
        // Such a row is skipped before any log-on and only appears in the closing message.
        if (!plainIdentifier(r.userDarv) || !plainIdentifier(r.userPlomek)) {
            notReached << where + r.userDarv + u'/' + r.userPlomek + QStringLiteral(": ") +
                              (slo ? QStringLiteral("uporabnik ni navadno ime Oracle")
                                   : QStringLiteral("the users are not plain Oracle names"));
            continue;
        }
        // These fields must be set before the list runs: runInstallationConnect and runErrors take
        // the installation's users from them.
        ctx.currUserIndex = r.userIndex;
        ctx.currInstanceAs = r.instance;
        ctx.currUserAsDarv = r.userDarv;
        ctx.currPassAsDarv = r.passDarv;
        ctx.currUserAsPlomek = r.userPlomek;
        ctx.currPassAsPlomek = r.passPlomek;

        // Put back after each row. The next row compares connUser with DARV and PLOMEK again,
        // which would fail if the name of this installation's user were still there.
        const QString keptUser = ctx.connUser, keptServer = ctx.connServer;
        const bool keptAuto = ctx.pAutoG;
        ctx.connServer = r.instance;
        if (ctx.connUser == u"DARV") {
            ctx.connUser = r.userDarv;
            ctx.connPassword = r.passDarv;
        } else if (ctx.connUser == u"PLOMEK") {
            ctx.connUser = r.userPlomek;
            ctx.connPassword = r.passPlomek;
        }
        const QString rowUser = ctx.connUser;
        ctx.pAutoG = true;
        m_installationLogOn = true;
        // Emptied so that the closing message cannot show the reason of an earlier row.
        m_logOnFailure.clear();
        tbConnectClick();
        m_installationLogOn = false;
        if (formClosed)
            return;
        if (ctx.osOracle.Connected()) {
            // Both failure marks start clean for each installation, or one failure would give all
            // the following ones an E.
            ctx.pExecuteScriptNapaka = false;
            m_runFailed = false;
            m_logOnFailure.clear();
            const bool whole = IzvediCeloSkriptoVecUserjev();
            if (formClosed)
                return;
            // Without a session the outcome cannot be recorded in the register, so the row is
            // listed as not reached instead.
            if (!ctx.osOracle.Connected()) {
                // A CONNECT of the row's run did not log on.
                notReached << where + ctx.connUser + QStringLiteral(": ") + m_logOnFailure;
                ctx.connUser = keptUser;
                ctx.connServer = keptServer;
                ctx.pAutoG = keptAuto;
                continue;
            }
            // X stands for a run without trouble. A failed script, a command marked as failed or a
            // list broken off gives E.
            const QString status = (ctx.pExecuteScriptNapaka || m_runFailed || !whole) ? QStringLiteral("E")
                                                                                         : QStringLiteral("X");
            try {
                ctx.shraniMUStatus(r.userIndex, status);
            } catch (const ora::EOracleError &e) {
                showMessage(e.Message(), common::mtError);
            }
        } else {
            notReached << where + rowUser + QStringLiteral(": ") + m_logOnFailure;
        }
        ctx.connUser = keptUser;
        ctx.connServer = keptServer;
        ctx.pAutoG = keptAuto;
    }
    // Collected into one message at the end, so the run does not stop for an answer at each
    // installation.
    if (!notReached.isEmpty())
        showMessage((slo ? QStringLiteral("Instalacije, ki niso bile dosežene:")
                         : QStringLiteral("Installations not reached:")) +
                        QStringLiteral("\r\n") + notReached.join(QStringLiteral("\r\n")),
                    common::mtWarning);
}

// The counterpart of IzvediCeloSkripto for one installation, on a session already logged on. It
// neither reads aliases nor starts the closing of the window.
bool TfmMain::IzvediCeloSkriptoVecUserjev()
{
    m_runStop = false;
    m_runClose = false;
    m_importFailed = false;
    m_multiRun = true;
    struct Reset
    {
        bool &flag;
        // The destructor clears m_multiRun on every way out, an exception included; left set, it
        // would make a later single run skip commands such as COMPARE.
        ~Reset() { flag = false; }
    } reset{m_multiRun};
    // Becomes false only when a command returned false. A list ended through m_runStop still
    // counts as whole, and m_runFailed tells whether that was a failure.
    bool whole = true;
    if (ctx.osOracle.Connected() && ctx.declRunParam && !ctx.runParamType.isEmpty()) {
        const QStringList lines = cmdline::commandList(commandLineParams(), m_codes.marker, false).lines;
        int lineNo = 0;
        for (const QString &line : lines) {
            ++lineNo;
            // The schema names are replaced in the raw line before it is split, so every argument
            // already refers to this installation.
            if (!runCommand(cmdline::SplitCommandLine(ctx.zamenjave(line, QStringLiteral("UKAZ"))), lineNo)) {
                whole = false;
                break;
            }
            if (formClosed || m_runStop)
                break;
        }
    }
    // The connection is tested again because a CONNECT within the list may have failed and left no
    // session to switch the segment on.
    if (ctx.currLargeRB == u"D" && ctx.osOracle.Connected()) {
        ctx.currLargeRB = QStringLiteral("N");
        action(QStringLiteral("mmActivateLargeRB"))->setChecked(true);
        mmActivateLargeRBClick();
    }
    return whole;
}

} // namespace tavo::workbench
