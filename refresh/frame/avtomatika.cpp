// The unattended run of TAVO_RFS: the command line or an "@" script, run once
// or once per installation of the instance, driving the same menu items and
// buttons a user would press.
#include "common/dialoghooks.h"
#include "common/kript.h"
#include "common/settings.h"
#include "oracle/tnsnames.h"
#include "platform/codepage.h"
#include "platform/keyfile.h"
#include "platform/paths.h"
#include "refresh/frame/connon.h"
#include "refresh/dbf/textlines.h"
#include "refresh/frame/mainwindow.h"
#include "refresh/frame/rfsui.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <stdexcept>

namespace tavo::refresh {

namespace {

[[noreturn]] void napaka(const QString &message)
{
    throw std::runtime_error(message.toStdString());
}

// Delphi's Copy(s, 1, Pos(' ', s) - 1): empty when s has no blank.
QString predPresledkom(const QString &s)
{
    const qsizetype p = s.indexOf(u' ');
    return p < 0 ? QString() : s.left(p);
}

// Copy(s, Pos(' ', s) + 1, n): the whole of s (cut) when it has no blank.
QString zaPresledkom(const QString &s, qsizetype n)
{
    const qsizetype p = s.indexOf(u' ');
    return s.mid(p + 1).left(n);
}

QString trimLeft(const QString &s)
{
    qsizetype i = 0;
    while (i < s.size() && s[i].isSpace())
        ++i;
    return s.mid(i);
}

} // namespace

// Splits a script line at blanks: "connect scott tiger orcl" gives the command CONNECT and the
// arguments SCOTT, TIGER and ORCL. Arguments that are missing come back empty.
void TfmRFS::razcleniUkaz(const QString &line, QString &command, QString &arg1, QString &arg2, QString &arg3)
{
    // The added blank ends the last word; without it a lone "REPLIKACIJA" would come back empty.
    // An empty line still gives an empty command, for which izvediVrstico does nothing.
    const QString text = line + u' ';
    command = predPresledkom(text).trimmed().toUpper();
    QString rest = zaPresledkom(text, 500);
    arg1.clear();
    arg2.clear();
    arg3.clear();
    // These commands take the rest of the line as one argument with its blanks and letter case
    // kept, so SQL text is not split. Item names are therefore compared later exactly as the
    // script has them.
    if (!command.isEmpty() && QStringLiteral("PREPARE,REFRESH,SQL").contains(command)) {
        arg1 = rest.trimmed();
        return;
    }
    // Extra blanks are skipped before the second and third argument but not before the first: two
    // blanks after CONNECT leave arg1 empty, and ukazConnect then keeps the current user.
    arg1 = predPresledkom(rest).trimmed().toUpper();
    rest = zaPresledkom(rest, 500);
    if (trimLeft(rest).isEmpty())
        return;
    rest = trimLeft(rest);
    arg2 = predPresledkom(rest).trimmed().toUpper();
    rest = zaPresledkom(rest, 100);
    if (trimLeft(rest).isEmpty())
        return;
    rest = trimLeft(rest);
    arg3 = predPresledkom(rest).trimmed().toUpper();
}

// Lets a script name a base by its role: exactly XXXXXS becomes p_destBase, another alias starting
// with XXXXX becomes p_sourceBase, and the rest pass unchanged.
QString TfmRFS::zamenjajBazo(const QString &alias) const
{
    if (!alias.startsWith(QStringLiteral("XXXXX")))
        return alias;
    return alias == u"XXXXXS" ? p_destBase : p_sourceBase;
}

// Takes the first password found: a given text of two or more characters, then the one stored for
// alias and user, then a fallback from the settings chosen by a digit. If none is found, pautoG is
// false and password keeps its value.
void TfmRFS::connectGeslo(const QString &alias, const QString &user, QString &password, const QString &given)
{
    if (given.size() >= 2) {
        password = given;
        pautoG = true;
        return;
    }
    const QString stored = common::TKript::vzemiGeslo(alias, user);
    if (!stored.isEmpty()) {
        password = stored;
        pautoG = true;
        return;
    }
    static const QString codes = QStringLiteral("1234");
    // The digits 1 to 4 select entries 0 to 3, so "2" reads fallbackPasswords[1].
    if (given.size() == 1 && codes.contains(given)) {
        const QString fallback = common::RfsSettings::read(common::monitorIni(common::Program::Refresh))
                                     .fallbackPasswords[size_t(given.toInt() - 1)];
        if (!fallback.isEmpty()) {
            password = fallback;
            pautoG = true;
            return;
        }
    }
    pautoG = false;
}

// Takes up to 50 characters after the "@" as the file name. A file that cannot be opened or has no
// lines raises, so izvediSkripto stops before its first command.
QStringList TfmRFS::preberiSkripto() const
{
    const QString name = runParamType.mid(1, 50);
    QFile f(platform::fileInFolder(QDir::currentPath(), name));
    if (!f.open(QIODevice::ReadOnly))
        napaka(QStringLiteral("Cannot open file \"%1\". %2").arg(name, f.errorString()));
    const QStringList lines = dbf::SplitTextLines(platform::fromAnsi(f.readAll()));
    if (lines.isEmpty())
        napaka(QStringLiteral("Skripta %1 je prazna").arg(name));
    return lines;
}

void TfmRFS::naloziInstalacije()
{
    p_iMUStevecVseh = 0;
    if (!currMoreInstall)
        return;
    // The register keeps the passwords encrypted under the key tavo_sql
    // writes them with; a value that does not decrypt was stored in clear.
    const QString key = platform::loadKeys().textKey;
    const auto geslo = [&key](const QString &stored) { return common::TKript::ADDecryptString(stored, key); };
    ora::TOracleQuery q;
    q.SetSession(&osOracle);
    q.SetSQL(QStringLiteral("select * from TAVO_UTIL.TAVO_INSTALATIONS order by userIndex"));
    // One counter indexes all three arrays, so entry n of each comes from the same row; in a pair,
    // element 0 is the user and element 1 the password.
    for (q.Execute(); !q.Eof() && p_iMUStevecVseh < kMaxInstallations; q.Next()) {
        const size_t n = size_t(p_iMUStevecVseh++);
        bUserDarv[n] = {q.FieldAsString(QStringLiteral("USER_DARV")), geslo(q.FieldAsString(QStringLiteral("PASS_DARV")))};
        bUserPlomek[n] = {q.FieldAsString(QStringLiteral("USER_PLOMEK")),
                          geslo(q.FieldAsString(QStringLiteral("PASS_PLOMEK")))};
        bInstance[n] = q.FieldAsString(QStringLiteral("INSTANCE"));
    }
    q.Close();
}

void TfmRFS::tiAutoStartTimer()
{
    // Stopped first, because a script line can open a dialog whose event loop would let a
    // repeating timer start the script again.
    tiAutoStart->stop();
    runGuarded([this] {
        const QString user = currUser, server = currServer, password = currPassword;
        // Each pass hands one installation to ukazConnect through these fields, so the same
        // CONNECT DARV logs on as a different user each time. An exception leaves the whole loop:
        // later installations are not run, and neither the restoring below nor close() is reached.
        if (currMoreInstall) {
            for (int n = 0; n < p_iMUStevecVseh; ++n) {
                currInstanceAs = bInstance[size_t(n)];
                currUserAsDarv = bUserDarv[size_t(n)][0];
                currPassAsDarv = bUserDarv[size_t(n)][1];
                currUserAsPlomek = bUserPlomek[size_t(n)][0];
                currPassAsPlomek = bUserPlomek[size_t(n)][1];
                currServer = currInstanceAs;
                izvediSkripto();
            }
        } else {
            izvediSkripto();
        }
        currUser = user;
        currServer = server;
        currPassword = password;
        close();
    });
}

void TfmRFS::izvediSkripto()
{
    p_replikacija = false;
    m_largeRBCaka = false;
    p_sl.clear();
    // Without "@" the parameters form a single command line. With a script they are the source
    // base, the destination base and the tags to include, where NULL leaves a base as it is.
    if (!runParamType.startsWith(u'@')) {
        p_sl << runParamType + u' ' + runParamvalue1 + u' ' + runParamvalue2 + u' ' + runParamvalue3;
    } else {
        p_sl = preberiSkripto();
        if (runParamvalue1 != u"NULL")
            p_sourceBase = runParamvalue1;
        if (runParamvalue2 != u"NULL")
            p_destBase = runParamvalue2;
        currInclude = runParamvalue3;
    }
    try {
        // A copy: a line may not change the lines still to run.
        const QStringList lines = p_sl;
        for (const QString &line : lines) {
            pAutomatika = true;
            izvediVrstico(line);
        }
    } catch (...) {
        // The segment switched on for this script goes off however the
        // script ends, or the other segments stay offline for every user.
        if (m_largeRBCaka) {
            // An error while switching off is dropped, so that the one that ended the script is
            // the one passed on.
            try {
                izklopiLargeRB();
            } catch (...) {
            }
        }
        throw;
    }
    if (m_largeRBCaka)
        izklopiLargeRB();
}

void TfmRFS::izklopiLargeRB()
{
    m_largeRBCaka = false;
    // The check mark stands for the state before the click, so a checked item makes the handler
    // switch off, as in LARGERB OFF.
    mmActivateLargeRB->setChecked(true);
    mmActivateLargeRBClick();
}

void TfmRFS::izvediVrstico(const QString &line)
{
    QString text = line;
    if (text.startsWith(u'#'))
        return;
    if (text.startsWith(u'/')) {
        // A tag of 1 to 10 characters ends at a "_" in position 3 to 12.
        const qsizetype under = text.indexOf(u'_');
        const QString tag = under >= 2 && under <= 11 ? text.mid(1, under - 1) : QStringLiteral("XXX");
        // "/ABC_REFRESH SKS" has its "_" at index 4, which gives the tag ABC and leaves REFRESH
        // SKS to run. The tag may occur anywhere in the text of currInclude.
        if (currInclude == u"ALL" || !currInclude.contains(tag) || under < 0)
            return;
        text = text.mid(under + 1);
    }
    QString command, arg1, arg2, arg3;
    razcleniUkaz(text, command, arg1, arg2, arg3);
    if (command == u"CONNECT")
        ukazConnect(arg1, arg2, arg3);
    else if (command == u"LARGERB")
        ukazLargeRB(arg1);
    else if (command == u"REFRESH")
        ukazRefresh(arg1);
    else if (command == u"PREPARE")
        ukazPrepare(arg1);
    else if (command == u"REPLIKACIJA") {
        // Applies to the lines that follow, until the next izvediSkripto resets p_replikacija.
        p_replikacija = true;
        nastaviSaveDir(currReplSaveDir);
        currDirLog = currReplDirLog;
        preberiZadnjeRefreshe();
    } else if (command == u"SQL")
        ukazSQL(arg1);
}

// Logs on without showing the dialog, by filling its fields and calling btConnectClick directly.
// The dialog appears only if the session is not connected afterwards, so that someone can correct
// the entry.
void TfmRFS::ukazConnect(const QString &user, const QString &given, const QString &aliasText)
{
    const QString alias = zamenjajBazo(aliasText);
    connectGeslo(alias, user, currPassword, given);
    if (!user.isEmpty())
        currUser = user;
    if (!alias.isEmpty())
        currServer = alias;
    // The installation's instance overrides the alias in the script, and DARV and PLOMEK are
    // replaced by that installation's accounts; other users keep the password found above.
    if (currMoreInstall) {
        currServer = currInstanceAs;
        if (currUser == u"DARV") {
            currUser = currUserAsDarv;
            currPassword = currPassAsDarv;
        } else if (currUser == u"PLOMEK") {
            currUser = currUserAsPlomek;
            currPassword = currPassAsPlomek;
        }
    }
    if (!fmConnectOn)
        fmConnectOn = new TfmConnectOn(*this, this);
    TfmConnectOn &f = *fmConnectOn;
    f.edUser->setText(currUser);
    f.edPassword->setText(currPassword);
    // The list is refilled only when the server is missing from it, as on first use.
    // MatchFixedString ignores case, and a server still not found gives -1, which selects nothing.
    if (f.cbDatabases->findText(currServer, Qt::MatchFixedString) < 0) {
        f.cbDatabases->clear();
        f.cbDatabases->addItems(ora::OracleAliases());
    }
    f.cbDatabases->setCurrentIndex(f.cbDatabases->findText(currServer, Qt::MatchFixedString));
    f.btConnectClick();
    if (!osOracle.Connected())
        common::showModal(f);
    omogociMenije(osOracle.Connected());
    setWindowTitle(pOrgMainCaption + QStringLiteral("       ") + currUser.toUpper() + u'@' + currServer.toUpper()
                   + (aliJeVecInstacijNaTrenutniInstanci(currServer) ? QStringLiteral("  (MULTIUSER) ") : QString()));
}

void TfmRFS::ukazLargeRB(const QString &arg)
{
    if (arg == u"OFF") {
        mmActivateLargeRB->setChecked(true);
        m_largeRBCaka = false;
    } else {
        mmActivateLargeRB->setChecked(false);
        // Set before the handler runs, so that izvediSkripto switches off again even if the click
        // fails halfway.
        m_largeRBCaka = true;
    }
    mmActivateLargeRBClick();
}

void TfmRFS::ukazSQL(const QString &arg)
{
    // Removes the first and last character, meant to be the quotes around the statement, without
    // checking what they are.
    const QString statement = arg.mid(1, arg.size() - 2);
    quTemporary.Close();
    quTemporary.DeleteVariables();
    quTemporary.SetSQL(statement);
    try {
        quTemporary.Execute();
        // Each line stands by itself: a later line that ends the run must
        // not leave it pending in a program that stays open.
        osOracle.Commit();
    } catch (const ora::EOracleError &) {
        ShowMessage(QStringLiteral("NAPAKA pri izvajanju: ") + statement);
    }
}

// Clears the named check box, triggers the menu item and presses the button, all found by object
// name. A null box means there is nothing to clear; a missing action or button raises.
void TfmRFS::pritisni(const QString &command, const QString &item, const char *box, const char *action,
                      const char *button)
{
    auto *a = findChild<QAction *>(QLatin1String(action));
    auto *b = findChild<QPushButton *>(QLatin1String(button));
    if (!a || !b)
        napaka(command + u' ' + item + QStringLiteral(": ta del programa ni na voljo"));
    if (box)
        if (auto *c = findChild<QCheckBox *>(QLatin1String(box)))
            c->setChecked(false);
    // trigger() and click() return nothing, so handler errors are collected here and checked after
    // each step. The object must exist before the first of them.
    TZajemNapak zajem;
    a->trigger();
    zajem.preveri();
    // In Qt, click() on a disabled button does nothing, so without this test the item would be
    // skipped in silence.
    if (!b->isEnabled())
        napaka(command + u' ' + item + QStringLiteral(": gumb \"") + b->text() + QStringLiteral("\" ni omogočen"));
    b->click();
    zajem.preveri();
}

// Works from the left: "SKS,OBR" becomes "SKS,OBR,", which yields SKS and then OBR. What matches
// no fixed name, even an empty item between two commas, goes to osveziSplosnoIzSkripte.
void TfmRFS::ukazRefresh(QString list)
{
    if (!list.endsWith(u','))
        list += u',';
    while (!list.isEmpty()) {
        const qsizetype comma = list.indexOf(u',');
        QString item;
        if (comma < 0) {
            // The 100-character cut took the closing comma: the rest is the
            // last item.
            item = list.trimmed();
            list.clear();
        } else {
            item = list.left(comma).trimmed();
            list = list.mid(comma + 1).left(100);
        }
        const QString cmd = QStringLiteral("REFRESH");
        if (item == u"SKS")
            pritisni(cmd, item, "cbSKSsamoPreverjanje", "mmOsveziSKS", "btOsveziSKS");
        else if (item == u"OBR")
            pritisni(cmd, item, "cbOBRsamoPreverjanje", "mmOsveziObr", "btOsveziOBR");
        else if (item == u"GRUPE")
            pritisni(cmd, item, nullptr, "mmOsveziGrupe", "btOsveziGrupe");
        else if (item == u"GRUPE023")
            pritisni(cmd, item, nullptr, "mmGrupe023", "btOsvezi023");
        else if (item == u"PALETE")
            pritisni(cmd, item, nullptr, "mmOsveziPalete", "btOsvPAL");
        else if (item == u"ANALIZEHC")
            pritisni(cmd, item, nullptr, "mmAnalizemedpodatkovOsv", "btAHCOsvezi");
        else if (item == u"PARAM")
            pritisni(cmd, item, "cbOBRsamoPreverjanje", "mmOsveziParametri", "btOsveziParam");
        else
            osveziSplosnoIzSkripte(item);
    }
}

void TfmRFS::ukazPrepare(QString list)
{
    p_autoPrepare = true;
    if (!list.contains(u'"') && !list.endsWith(u','))
        list += u',';
    while (!list.isEmpty()) {
        QString item;
        // A quote anywhere makes the whole list one item, so commas inside the quotes do not split
        // it. Such an item matches no fixed name and goes to pripraviSplosnoIzSkripte.
        if (list.contains(u'"')) {
            item = list;
            list.clear();
        } else {
            const qsizetype comma = list.indexOf(u',');
            item = (comma < 0 ? list : list.left(comma)).trimmed();
            list = comma < 0 ? QString() : list.mid(comma + 1).left(100);
        }
        const QString cmd = QStringLiteral("PREPARE");
        if (item == u"SKS")
            pritisni(cmd, item, "cbSKSsamoPreverjanje", "mmPripraviSKS", "btPripravaSKS");
        else if (item == u"OBR")
            pritisni(cmd, item, "cbOBRsamoPreverjanje", "mmPripraviObrazci", "btPripraviObr");
        else if (item == u"GRUPE")
            pritisni(cmd, item, nullptr, "mmGrupeaktivnosti", "btPrGrupe");
        else if (item == u"PALETE")
            pritisni(cmd, item, nullptr, "mmPrPalete", "btPrPal");
        else if (item == u"PARAM")
            pritisni(cmd, item, "cbOBRsamoPreverjanje", "mmPripraviParametri", "btPripravaPar");
        else
            pripraviSplosnoIzSkripte(item);
    }
}

} // namespace tavo::refresh
