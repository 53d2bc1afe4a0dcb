/*
 * Backs the one context object that the main window and the tool forms share: settings, command
 * line, message texts, stored login and questions to the database behind osOracle. Most queries go
 * through the local Select helper, and many methods turn a database error into a default such as
 * an empty text or false, so a caller cannot tell a failure from an empty answer there. The
 * message texts are plain copies chosen by currLanguage, so ApplyMessageTexts has to run again
 * after the language changes. FindAuditDatabase and changeDateFormat note whether a transaction
 * was open before they start and roll back only one that appeared during their own work.
 */
#include "workbench/frame/maincontext.h"

#include "common/exceptions.h"
#include "common/imessagedlg.h"
#include "common/kript.h"
#include "oracle/dateformat.h"
#include "oracle/oracleerror.h"
#include "oracle/oraclequery.h"
#include "platform/codepage.h"
#include "platform/inifile.h"
#include "platform/keyfile.h"
#include "platform/paths.h"
#include "platform/registry.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace tavo::workbench {

using common::IMessageDlg;

namespace {

void showMessage(const QString &text)
{
    IMessageDlg(text, common::mtCustom, common::buttonSet(common::mbOK), 0);
}

// The first column of the first row of a query on session; throws what the
// access layer throws.
struct Select
{
    ora::TOracleQuery q;
    // Nothing is sent to the server here; the caller adds its binds and then calls q.Execute, so a
    // database error can be caught around that call.
    Select(ora::TOracleSession &s, const QString &sql)
    {
        q.SetSession(&s);
        q.SetSQL(sql);
    }
    // The name is given without the colon that stands in the SQL text. Returning the object lets
    // TableExists bind two values in one expression.
    Select &bind(const QString &name, const QVariant &value)
    {
        // Only a QVariant holding an int is declared as a number; another type, a qlonglong
        // included, is declared as a string.
        q.DeclareVariable(name, value.typeId() == QMetaType::Int ? ora::otInteger : ora::otString);
        q.SetVariable(name, value);
        return *this;
    }
};

// Counts with a query whose first column is the count; a failing count is 0.
qlonglong countOrZero(ora::TOracleSession &s, const QString &sql, const QString &owner)
{
    try {
        Select sel(s, sql);
        sel.bind(QStringLiteral("owner"), owner);
        sel.q.Execute();
        // A query that returns no row gives 0, just as a failed one does.
        return sel.q.Eof() ? 0 : sel.q.FieldAsInteger(0);
    } catch (const ora::EOracleError &) {
        return 0;
    }
}

} // namespace

// The current folder is read once, at construction; a later change of the process's folder does
// not move the place where vecInstalacij is looked for.
TMainContext::TMainContext() : currWorkDir(QDir::currentPath())
{
    osOracle.setObjectName(QStringLiteral("osOracle"));
    osOracle.SetThreadSafe(true);
    // Both datasets are declared after osOracle in the class, so they are destroyed before the
    // session they point to.
    quDynSistem.SetSession(&osOracle);
    quDynSistem1.SetSession(&osOracle);
    ApplyMessageTexts();
}

void TMainContext::readSettings()
{
    try {
        // The cast assigns only the settings part of the object; the session, the start-up state
        // and the message texts stay as they are.
        static_cast<common::WorkbenchSettings &>(*this) =
            common::WorkbenchSettings::read(common::monitorIni(common::Program::Workbench));
    } catch (const platform::KeyFileError &e) {
        // The stored passwords need the key file; without it the program
        // starts on its defaults and says why.
        showMessage(e.message());
        // The exception left the assignment above undone, so the fields would otherwise keep what
        // they held before the call.
        static_cast<common::WorkbenchSettings &>(*this) = common::WorkbenchSettings();
    }
    // The slash at the end is needed because aliasFile appends the file name directly to this
    // text.
    if (currVELKORADir.isEmpty())
        currVELKORADir = platform::programDir() + u'/';
}

// QStringList::value gives an empty string past the end, so with two parameters runParamValue2 and
// runParamValue3 are empty and later code can test for that.
void TMainContext::takeCommandLine(const QStringList &params)
{
    declRunParam = !params.isEmpty();
    runParamType = params.value(0);
    runParamValue1 = params.value(1);
    runParamValue2 = params.value(2);
    runParamValue3 = params.value(3);
}

// The English set is assigned in full first and then overwritten for Slovenian, so a language
// other than SLO ends up with English texts. A new text belongs in both blocks.
void TMainContext::ApplyMessageTexts()
{
    nizMain = QStringLiteral("PL/SQL Editor");
    nizError = QStringLiteral("ERROR");
    nizErrorRB = QStringLiteral("ERROR ON PUTING");
    nizStart = QStringLiteral("Start");
    nizStop = QStringLiteral("STOP");
    nizCommit = QStringLiteral("COMMIT");
    nizRollback = QStringLiteral("ROLLBACK");
    nizExit = QStringLiteral("E&xit");
    nizSave = QStringLiteral("&Save");
    nizRefresh = QStringLiteral("&Refresh");
    // English has no text for this one; code that shows it must cope with an empty string.
    nizDone = QString();
    napakaRestricted = QStringLiteral("ERROR ON RESTRICTED SESSION");
    nizRestricted = QStringLiteral("There are non restricted sessions!  Terminate script execution?");
    nizMissingRights = QStringLiteral("CHECK  SELECT ANY DICTIONARY(FROM 10G)  or  SELECT ANY TABLE(TILL 10G)  rights !");
    if (!slovenian())
        return;
    nizMain = QStringLiteral("PL/SQL urejevalnik");
    nizError = QStringLiteral("NAPAKA");
    nizErrorRB = QStringLiteral("NAPAKA PRI POSTAVLJANJU");
    nizStart = QStringLiteral("Začni");
    nizStop = QStringLiteral("STOP");
    nizCommit = QStringLiteral("POTRDI");
    nizRollback = QStringLiteral("NAZAJ");
    nizExit = QStringLiteral("&Izhod");
    nizSave = QStringLiteral("&Shrani");
    nizRefresh = QStringLiteral("&Osveži");
    nizDone = QStringLiteral("Narejeno.");
    napakaRestricted = QStringLiteral("NAPAKA PRI DOVOLJENJU ZA PRIJAVO!");
    nizRestricted = QStringLiteral("Obstajajo nezaželjene prijave! Prekinitev izvajanja skripte?");
    nizMissingRights = QStringLiteral("Preveri  SELECT ANY DICTIONARY(OD 10G)  ali  SELECT ANY TABLE(DO 10G)  pravico !");
}

// DD.MM.YYYY passes; an empty mask fails because at least one character is required, and so does a
// mask of 81 letters.
bool TMainContext::isDateMaskText(const QString &dateFormat)
{
    // The mask goes between double quotes into the statement text: a quote,
    // a semicolon or a line break would let a setting change the statement.
    static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9 ./,:-]{1,80}$"));
    return allowed.match(dateFormat).hasMatch();
}

// A mask that fails the check and a mask the server refuses end the same way: ok stays false, the
// message is shown and ShortDateFormat keeps its last accepted value.
bool TMainContext::changeDateFormat(ora::TOracleSession &ds, const QString &dateFormat)
{
    // Remembered before anything runs, so that the rollback at the end cannot discard work the
    // user already had open on the main session.
    const bool wasInTransaction = osOracle.Connected() && osOracle.InTransaction();
    bool ok = false;
    if (isDateMaskText(dateFormat)) {
        try {
            ora::TOracleQuery quDateFormat;
            quDateFormat.SetSession(&ds);
            // ALTER SESSION takes no bind variables, so the mask has to be part of the text, for
            // example nls_date_format="DD.MM.YYYY". That is why the check above comes first.
            quDateFormat.SetSQL(QStringLiteral("alter session set nls_date_format=\"") + dateFormat + u'"');
            quDateFormat.Execute();
            // Set only after Execute came back without an exception, which keeps dateToText on a
            // mask that a server has accepted.
            ShortDateFormat = dateFormat;
            ok = true;
        } catch (const ora::EOracleError &) {
        }
    }
    if (!ok)
        showMessage(QStringLiteral("Wrong DATE FORMAT"));
    if (!wasInTransaction && osOracle.Connected() && osOracle.InTransaction())
        osOracle.Rollback();
    return ok;
}

// A mask the formatter cannot handle is not replaced, only bypassed for this value: 5 March 2024
// then becomes 05.03.2024.
QString TMainContext::dateToText(const QDateTime &value) const
{
    try {
        return ora::OracleDateFormat(ShortDateFormat).format(value);
    } catch (const ora::EOracleError &) {
        return ora::OracleDateFormat(QStringLiteral("DD.MM.YYYY")).format(value);
    }
}

// The names are compared exactly, and Oracle keeps unquoted names in upper case, so pass them that
// way. ALL_TABLES lists only what the logged-on user may access, so false can also mean a missing
// right. Database errors reach the caller.
bool TMainContext::TableExists(const QString &owner, const QString &table)
{
    Select sel(osOracle, QStringLiteral("select count(*) from all_tables where owner = :owner and table_name = :tabela"));
    sel.bind(QStringLiteral("owner"), owner).bind(QStringLiteral("tabela"), table);
    sel.q.Execute();
    return !sel.q.Eof() && sel.q.FieldAsInteger(0) > 0;
}

// Both results are emptied first; a missing table, a missing row and a database error therefore
// all leave two empty strings.
void TMainContext::BeriParameter(const QString &sprem, QString &vrednost, QString &opis)
{
    vrednost.clear();
    opis.clear();
    try {
        // Asking for the table first keeps a database without it from raising an error on the real
        // query.
        if (!TableExists(QStringLiteral("TAVO_UTIL"), QStringLiteral("VELKORASYS")))
            return;
        Select sel(osOracle,
                   QStringLiteral("select SYSVRED, SYSOPIS from TAVO_UTIL.VELKORASYS where SYSSPREM = :sprem"));
        sel.bind(QStringLiteral("sprem"), sprem);
        sel.q.Execute();
        if (!sel.q.Eof()) {
            vrednost = sel.q.FieldAsString(0);
            opis = sel.q.FieldAsString(1);
        }
    } catch (const ora::EOracleError &) {
    }
}

// Tries three sources in turn: the stored parameter, the server's banner, then the compatible
// setting. The parameter is read on osOracle, the other two on the session passed in. If all of
// them fail, the result is 8 with 0 as the second part and 8.xxx as the full text.
QString TMainContext::getOracleVersion(ora::TOracleSession &session, QString &oracleVersionDod)
{
    QString v, opis;
    BeriParameter(QStringLiteral("OracleVersion"), v, opis);
    if (!v.isEmpty()) {
        ORACLEVersionAll = v;
        // For a stored 9.2.0 this takes the character at index 2, so the second part is 2 and the
        // returned version is 9.
        oracleVersionDod = v.mid(2, 1);
        return v.left(1);
    }
    ORACLEVersionAll = QStringLiteral("8.xxx");
    oracleVersionDod = QStringLiteral("0");
    QString result = QStringLiteral("8");
    QString banner;
    try {
        Select sel(session, QStringLiteral("select banner from v$version where upper(banner) like 'ORACLE%'"));
        sel.q.Execute();
        if (!sel.q.Eof())
            banner = sel.q.FieldAsString(0).toUpper();
    } catch (const ora::EOracleError &) {
    }
    const int rel = banner.indexOf(QStringLiteral("RELEASE "));
    if (rel >= 0) {
        // The word and its blank are 8 characters long, so the text starts at the version:
        // 9.2.0.1.0 - PRODUCTION, for instance.
        QString text = banner.mid(rel + 8);
        // A blank left in front would be found as the end of the version and make the full text
        // empty.
        while (!text.isEmpty() && text.front().isSpace())
            text.remove(0, 1);
        const int blank = text.indexOf(u' ');
        ORACLEVersionAll = blank < 0 ? text : text.left(blank);
        // For 9.2.0.1.0 the dot gives p = 2 and a result of 9; for 10.2.0.4.0 it gives p = 3 and a
        // result of 10.
        int p = text.indexOf(u'.') + 1; // 1-based, 0 when none
        // Without a dot, or with more than two characters before it, only the first character is
        // taken as the version.
        if (p == 0 || p > 3)
            p = 2;
        result = ORACLEVersionAll.left(p - 1);
        oracleVersionDod = ORACLEVersionAll.mid(2, 1);
        return result;
    }
    // Reached only when the banner could not be read or lacks the word RELEASE. A value of 8.1.0
    // gives 8 and 1.
    try {
        Select sel(session, QStringLiteral("select value from v$parameter where name = 'compatible'"));
        sel.q.Execute();
        if (!sel.q.Eof()) {
            const QString value = sel.q.FieldAsString(0);
            ORACLEVersionAll = value;
            result = value.left(1);
            oracleVersionDod = value.mid(2, 1);
        }
    } catch (const ora::EOracleError &) {
    }
    return result;
}

// The remote tables are counted first and win; the local ones are counted only when the link gave
// no Z. The user and host found stay in their fields even when the answer is L or N.
QString TMainContext::FindAuditDatabase(const QString &upor)
{
    // Only DARV's own link counts, and without a link the local tables are
    // always DARV's, whoever is logged on.
    Q_UNUSED(upor);
    p_hostAuditUpor.clear();
    p_hostAuditHost.clear();
    QString result = QStringLiteral("N");
    const bool wasInTransaction = osOracle.InTransaction();
    try {
        // The condition on user makes the query return nothing unless DARV itself is logged on.
        Select sel(osOracle, QStringLiteral("select username, host from user_db_links "
                                            "where db_link = 'TAVOAUDT' and user = 'DARV'"));
        sel.q.Execute();
        if (!sel.q.Eof()) {
            p_hostAuditUpor = sel.q.FieldAsString(0);
            p_hostAuditHost = sel.q.FieldAsString(1);
        }
    } catch (const ora::EOracleError &) {
    }
    if (!p_hostAuditUpor.isEmpty() || !p_hostAuditHost.isEmpty()) {
        // The host text names the link in the statement; anything but a plain
        // link name (an identifier with dots) could change the statement, so
        // such a link counts no tables.
        static const QRegularExpression linkName(QStringLiteral("^[A-Za-z][A-Za-z0-9_$#]*(\\.[A-Za-z0-9_$#]+)*$"));
        qlonglong n = 0;
        if (linkName.match(p_hostAuditHost).hasMatch())
            n = countOrZero(osOracle,
                            QStringLiteral("select count(*) from all_tables@") + p_hostAuditHost +
                                QStringLiteral(" where owner = :owner and table_name like 'AUD_%'"),
                            p_hostAuditUpor);
        // Six tables are the least that count as an audit installation, here and for the local
        // count below.
        if (n > 5)
            result = QStringLiteral("Z");
    }
    if (result != u"Z") {
        const qlonglong n = countOrZero(
            osOracle, QStringLiteral("select count(*) from all_tables where owner = :owner and table_name like 'AUD_%'"),
            QStringLiteral("DARV"));
        result = n > 5 ? QStringLiteral("L") : QStringLiteral("N");
    }
    // In Oracle even a plain query over a database link opens a transaction. It is ended here,
    // unless one was already open when the method started.
    if (!wasInTransaction && osOracle.Connected() && osOracle.InTransaction())
        osOracle.Rollback();
    return result;
}

// The date format is applied to every connected session; the log parameter follows only when a
// user is set and no part of the package is known to be invalid.
void TMainContext::NastaviUserIPL()
{
    if (!osOracle.Connected())
        return;
    changeDateFormat(osOracle, currentDateFormat);
    if (CurrentUserIpl.isEmpty())
        return;
    const QString owner = currMoreInstall ? connUser : QStringLiteral("DARV");
    bool usable = true;
    try {
        Select sel(osOracle, QStringLiteral("select status from all_objects "
                                            "where object_name = 'PCKLOGPARAM' and owner = :owner"));
        sel.bind(QStringLiteral("owner"), owner);
        sel.q.Execute();
        // A package and its body are separate rows in ALL_OBJECTS, so all rows are checked and one
        // that is not VALID rules the call out. No row at all leaves usable true, and the call is
        // tried.
        for (; !sel.q.Eof(); sel.q.Next())
            if (sel.q.FieldAsString(0) != u"VALID")
                usable = false;
    } catch (const ora::EOracleError &) {
        usable = false;
    }
    if (!usable)
        return;
    try {
        // With several installations the package lies in the schema of connUser, so the name goes
        // unqualified; otherwise it is DARV's. An error of the call is ignored and the log-on goes
        // on.
        Select block(osOracle, currMoreInstall ? QStringLiteral("begin pckLogParam.InitParam(:upor); end;")
                                               : QStringLiteral("begin DARV.pckLogParam.InitParam(:upor); end;"));
        block.bind(QStringLiteral("upor"), CurrentUserIpl);
        block.q.Execute();
    } catch (const ora::EOracleError &) {
    }
}

// The lines stay in meMU after the call. A missing file, an empty alias and an alias not listed
// all give false.
bool TMainContext::aliJeVecInstacijNaTrenutniInstanci(const QString &instanca)
{
    meMU.clear();
    const QString path = platform::fileInFolder(currWorkDir, kVecInstalacijFile);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // The CR LF pair stands first in the pattern; otherwise each such line end would split twice
    // and add empty lines.
    meMU = platform::fromAnsi(f.readAll()).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    // An empty alias would match the first line whatever it names.
    if (instanca.isEmpty())
        return false;
    const QString wanted = instanca.toUpper();
    // The first line that begins with the alias, ignoring case, decides: test=TRUE answers true
    // for TEST. Later lines are not looked at.
    for (const QString &line : std::as_const(meMU))
        if (line.left(wanted.size()).toUpper() == wanted)
            return line.contains(QStringLiteral("TRUE"), Qt::CaseInsensitive);
    return false;
}

// Executing without an error is the whole test, so an empty register counts as readable.
bool TMainContext::installationsReadable()
{
    try {
        Select sel(osOracle, QStringLiteral("select * from TAVO_UTIL.TAVO_INSTALATIONS"));
        sel.q.Execute();
        return true;
    } catch (const ora::EOracleError &) {
        return false;
    }
}

// Rethrown as the common exception type, which runCommand and preScanCommandLine already catch and
// report.
QString TMainContext::storedLoginKey()
{
    try {
        return platform::loadKeys().textKey;
    } catch (const platform::KeyFileError &e) {
        throw common::Exception(e.message());
    }
}

namespace {

// Called as the first step of all three login methods, so an unusable key stops them before the
// registry is touched.
QString checkedLoginKey()
{
    const QString key = TMainContext::storedLoginKey();
    if (key.trimmed().size() != 8)
        throw common::EAbort(QStringLiteral("TADSI encryption key must be 8 chars/bytes!"));
    return key;
}

void writeOrThrow(platform::RegistryStore &reg, const QString &name, const QString &value)
{
    if (!reg.writeString(TMainContext::kLoginDataKey, name, value))
        throw common::Exception(reg.lastError());
}

} // namespace

// The alias is written as it is and read back the same way; only user and password go through the
// encryption. All three must use the same key as ReadLoginData.
void TMainContext::SaveLoginData(const QString &AUser, const QString &APassword, const QString &AAlias)
{
    const QString key = checkedLoginKey();
    platform::RegistryStore reg;
    writeOrThrow(reg, QStringLiteral("Username"), common::TKript::ADEncryptString(AUser, key));
    writeOrThrow(reg, QStringLiteral("Password"), common::TKript::ADEncryptString(APassword, key));
    writeOrThrow(reg, QStringLiteral("Alias"), AAlias);
}

void TMainContext::ReadLoginData()
{
    const QString key = checkedLoginKey();
    platform::RegistryStore reg;
    // On the first run the registry key does not exist yet; it is created so that the reads below
    // simply find no values.
    if (!reg.keyExists(kLoginDataKey) && !reg.createKey(kLoginDataKey))
        throw common::Exception(reg.lastError());
    const QString user =
        common::TKript::ADDecryptString(reg.readString(kLoginDataKey, QStringLiteral("Username")).value_or(QString()), key);
    const QString password =
        common::TKript::ADDecryptString(reg.readString(kLoginDataKey, QStringLiteral("Password")).value_or(QString()), key);
    const QString alias = reg.readString(kLoginDataKey, QStringLiteral("Alias")).value_or(QString());
    // The login is taken over as a whole or not at all; with one part empty the connection fields
    // keep what they had.
    if (user.isEmpty() || password.isEmpty() || alias.isEmpty())
        return;
    connUser = user;
    connPassword = password;
    connServer = alias;
}

// The values are emptied, not deleted. ReadLoginData then meets an empty alias and leaves the
// connection fields alone.
void TMainContext::ClearLoginData()
{
    // Called only for its exceptions; the key itself is not needed to write empty values.
    checkedLoginKey();
    platform::RegistryStore reg;
    writeOrThrow(reg, QStringLiteral("Username"), QString());
    writeOrThrow(reg, QStringLiteral("Password"), QString());
    writeOrThrow(reg, QStringLiteral("Alias"), QString());
}

QString TMainContext::aliasFile() const
{
    const platform::SplitPath p = platform::splitPath(platform::mapWindowsPath(currVELKORADir + QStringLiteral("TNSNAMES.INI")));
    // Without a folder part the bare file name is used, which is relative to the current folder.
    return p.folder.isEmpty() ? p.fileName : platform::fileInFolder(p.folder, p.fileName);
}

QString TMainContext::connectStringFor(const QString &alias) const
{
    if (alias.isEmpty())
        return QString();
    // The alias is passed again as the default, so one that the file does not list is returned
    // unchanged as its own connect string.
    return platform::IniFile(aliasFile()).readString(QStringLiteral("ALIAS"), alias, alias);
}

} // namespace tavo::workbench
