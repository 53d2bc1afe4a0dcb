/*
 * Maps sections of MONITOR.INI to one settings struct per program and back. Each read takes the
 * keys with their defaults, then fetches the stored password through TKript if CURR_SHRANI holds
 * the code; server and user must therefore be read first. Each write sends its keys through a
 * Writer, which goes on after a failure and reports one overall result. Passwords go out as a
 * mask, so a struct that is read and written again does not put the fetched password into these
 * sections.
 */
#include "common/settings.h"

#include "common/kript.h"
#include "platform/paths.h"

namespace tavo::common {

using platform::IniFile;
using platform::mapWindowsPath;

QString monitorIniPath(Program p)
{
    const QString folder = p == Program::Workbench ? platform::windowsDir() : platform::programDir();
    return platform::fileInFolder(folder, ini::kFileName);
}

IniFile monitorIni(Program p)
{
    return IniFile(monitorIniPath(p));
}

namespace {

// Writes key after key and remembers whether every write succeeded; a failed
// write does not stop the rest (each key stands alone, as it did before).
class Writer
{
public:
    Writer(IniFile &ini, const QString &section) : m_ini(ini), m_section(section) {}
    Writer &operator()(const QString &key, const QString &value)
    {
        // The write stands left of && on purpose: with m_ok first, one failure would short-circuit
        // and skip all later writes. Once false, m_ok stays false.
        m_ok = m_ini.writeString(m_section, key, value) && m_ok;
        return *this;
    }
    // Sends this one key to another section. m_section is untouched, so a plain call chained after
    // it goes to the Writer's own section again.
    Writer &in(const QString &section, const QString &key, const QString &value)
    {
        m_ok = m_ini.writeString(section, key, value) && m_ok;
        return *this;
    }
    bool ok() const { return m_ok; }

private:
    // Held by reference: the IniFile must outlive the Writer, which is why each write method makes
    // its Writer as a local.
    IniFile &m_ini;
    QString m_section;
    bool m_ok = true;
};

// Blanks around the number are accepted, so " 12 " gives 12. Text such as "12px", and a number too
// large for an int such as 3000000000, fail the conversion and give 0, the same as a missing key.
int readNumber(const IniFile &ini, const QString &section, const QString &key)
{
    bool ok = false;
    const int v = ini.readString(section, key, QStringLiteral("0")).trimmed().toInt(&ok);
    return ok ? v : 0;
}

// Lets just the exact code or "N" reach the file. A value that differs in case alone, such as
// "yri4", is written as "N", which turns the password fetch off at the next start.
QString shraniWritten(const QString &currShrani)
{
    return currShrani == ini::kShraniCode ? ini::kShraniCode : QStringLiteral("N");
}

} // namespace

// --- TAVO_MON ---------------------------------------------------------------

MonitorSettings MonitorSettings::read(const IniFile &f)
{
    const QString s = ini::kMonitor;
    MonitorSettings m;
    m.currServer = f.readString(s, "CURR_SERVER", "");
    m.currShrani = f.readString(s, "CURR_SHRANI", "N");
    m.currUser = f.readString(s, "CURR_USER", "");
    // The lookup is by server and user, so both fields must be filled above this point. Without
    // the code, currPassword stays empty.
    if (m.currShrani == ini::kShraniCode)
        m.currPassword = TKript::vzemiGeslo(m.currServer, m.currUser);
    m.currRole = f.readString(s, "CURR_ROLE", "");
    m.currBaseUser = f.readString(s, "CURR_BASE_USER", "");
    m.currMonInitDir = f.readString(s, "CURR_MON_DIR", "");
    m.currMonPix = f.readString(s, "CURR_MON_PIX", "");
    m.currMonInitFile = f.readString(s, "CURR_MON_FILE", "");
    m.currTraceDisk = f.readString(s, "CURR_TRACE_DISK", "");
    m.currTraceDir = f.readString(s, "CURR_TRACE_DIR", "");
    // The defaults here and in the next line are Windows paths put through mapWindowsPath; a value
    // found in the file is taken as it stands, without mapping.
    m.currTkprofDir = f.readString(s, "CURR_TKPROF_TMP", mapWindowsPath("c:\\temp\\tkprof.prf"));
    m.currTkprofRecord = f.readString(s, "CURR_TKPROF_RECORD", mapWindowsPath("c:\\temp\\tk_rec.prf"));
    m.currTkprofSort = f.readString(s, "CURR_TKPROF_SORT", "");
    m.currTkprofEXE = f.readString(s, "CURR_TKPROF_EXE", "tkprof80");
    m.currDir = f.readString(s, "CURR_DIR", "");
    m.currStat = f.readString(s, "CURR_STAT", "");
    m.currSessionOrder = f.readString(s, "CURR_SESSION_ORDER", "SID");
    return m;
}

// Stores the fields under the same keys that read uses. currPassword has no part in it:
// CURR_PASSWORD gets the mask whatever the field holds.
bool MonitorSettings::write(IniFile &f) const
{
    Writer w(f, ini::kMonitor);
    // Each call returns the Writer, so the chain writes from left to right, one key per pair of
    // brackets. A new field needs a pair here and a line in read, or its value is lost between two
    // runs.
    w("CURR_USER", currUser)("CURR_SHRANI", shraniWritten(currShrani))("CURR_PASSWORD", ini::kPasswordMask)(
        "CURR_BASE_USER", currBaseUser)("CURR_ROLE", currRole)("CURR_SERVER", currServer)(
        "CURR_MON_DIR", currMonInitDir)("CURR_MON_FILE", currMonInitFile)("CURR_MON_PIX", currMonPix)(
        "CURR_TRACE_DISK", currTraceDisk)("CURR_TRACE_DIR", currTraceDir)("CURR_TKPROF_TMP", currTkprofDir)(
        "CURR_TKPROF_RECORD", currTkprofRecord)("CURR_TKPROF_SORT", currTkprofSort)(
        "CURR_TKPROF_EXE", currTkprofEXE)("CURR_SESSION_ORDER", currSessionOrder)("CURR_DIR", currDir)(
        "CURR_STAT", currStat);
    // False means that at least one key failed; the other keys may already be in the file, and
    // nothing is rolled back.
    return w.ok();
}

// --- tavo_sql ---------------------------------------------------------------

WorkbenchSettings WorkbenchSettings::read(const IniFile &f)
{
    const QString s = ini::kPlSql;
    WorkbenchSettings w;
    w.CurrentEditInitDir = f.readString(s, "CURR_DIR", "");
    // Starts as a copy of the directory just read. Because write stores this field as CURR_DIR,
    // changing CurrentEditInitDir alone does not reach the file.
    w.TmpCurrentEditInitDir = w.CurrentEditInitDir;
    w.currentDateFormat = f.readString(s, "CURR_DATE_FORMAT", "DD.MM.YYYY");
    w.CurrentPartFile = f.readString(s, "CURR_PART_FILE", "");
    w.CurrentPartInitDir = f.readString(s, "CURR_PART_DIR", "");
    w.CurrentMDQInitDir = f.readString(s, "CURR_MDQ_DIR", "");
    w.CurrentMDQLast = f.readString(s, "CURR_MDQ_LAST", "");
    w.CurrentCheckInitDir = f.readString(s, "CURR_CHECK_DIR", "");
    w.CurrentActiveProject = f.readString(s, "CURR_PROJECT", "");
    w.CurrentActiveType = f.readString(s, "CURR_TYPE", "");
    w.currentScript = f.readString(s, "CURR_SCRIPT", "");
    w.currentScriptDir = f.readString(s, "CURR_SCRIPT_DIR", "");
    w.currentRefreshDir = f.readString(s, "CURR_REFRESH_DIR", "");
    w.CurrStructureSelected = f.readString(s, "CURR_STRU_SELECTED", "D");
    w.CurrentUserIpl = f.readString(s, "CURR_USERIPL", "");
    // Upper-cased before its two later uses: as the default of VER_OWNER and as the user whose
    // password is looked up. Moving this line below either of them would hand over an empty name.
    w.connUser = f.readString(s, "CURR_USER", "").toUpper();
    w.connServer = f.readString(s, "CURR_SERVER", "");
    w.currVerOwner = f.readString(s, "VER_OWNER", w.connUser);
    w.currLastVer = f.readString(s, "VER_LAST", "");
    w.currVerFile = f.readString(s, "VER_FILE", "");
    w.currVerType = f.readString(s, "VER_TYPE", "PROCEDURE,FUNCTION,PACKAGE,PACKAGE BODY,TRIGGER");
    w.currForceOCI = f.readString(s, "CURR_FORCE_OCI", "No");
    w.currLargeRBName = f.readString(s, "CURR_LARGERB", "LARGERB").toUpper();
    w.currShrani = f.readString(ini::kMonitor, "CURR_SHRANI", "N");
    w.currDescriptor = f.readString(s, "CURR_DESCRIPTOR", ",");
    w.currMacroFile = f.readString(s, "CURR_MACRO_FILE", "TAVO_SQL.MCR");
    w.currEditPLFont = f.readString(s, "CURR_EDITPL_FONT", "Ms Sans Serif");
    w.currMinimizedMain = f.readString(s, "CURR_MINIMIZED", "N");
    w.currMinTop = readNumber(f, s, "CURR_MIN_TOP");
    w.currCommentsFile = f.readString(s, "CURR_COMMENT_DIR", "");
    // Catches a key that is present but empty as well as one that is missing. The folder filled in
    // here is written back by write, so after one save the file holds the full path.
    if (w.currCommentsFile.isEmpty())
        w.currCommentsFile = platform::programDir() + u'/';
    w.currShowLogType = f.readString(s, "CURR_SHOWLOGTYPE", "LONG");
    w.currOwner = f.readString(s, "CURR_OWNER", "");
    // Has no key of its own: it starts as a second copy of CURR_OWNER, and write stores currOwner,
    // not this field.
    w.currOwnerFile = w.currOwner;
    w.currLoader = f.readString(s, "CURR_LOADER", "IMP80");
    w.currLanguage = f.readString(s, "CURR_LANGUAGE", "ANG");
    w.currMinLeft = readNumber(f, s, "CURR_MIN_LEFT");
    w.currEditWidth = readNumber(f, s, "CURR_EDIT_WIDTH");
    w.currEditHeight = readNumber(f, s, "CURR_EDIT_HEIGHT");
    w.currVELKORADir = f.readString(ini::kAlias, "CURR_VELKORA_DIR", "");
    // The comparison is exact, so a lower-case "n" counts as on. write puts "Y" or "N", which both
    // read back to the same flag.
    w.currUnicode = f.readString(s, "CURR_UNICODE", "N") != u"N";
    w.currCharset = f.readString(s, "CURR_CHARSET", "EASTEUROPE_CHARSET");
    w.currCubeCompany = f.readString(s, "CURR_CUBECOMPANY", "");
    w.currCubeLink = f.readString(s, "CURR_CUBELINK", "KOCKA");
    // Both lookups use connServer, once for the log-on user and once for the fixed user TAVO_UTIL.
    // They come last because they need currShrani, connServer and connUser.
    if (w.currShrani == ini::kShraniCode) {
        w.connPassword = TKript::vzemiGeslo(w.connServer, w.connUser);
        w.connPasswordUtil = TKript::vzemiGeslo(w.connServer, QStringLiteral("TAVO_UTIL"));
    }
    return w;
}

bool WorkbenchSettings::write(IniFile &f) const
{
    Writer w(f, ini::kPlSql);
    // The chain starts in PL/SQL and leaves it for single keys through in(): CURR_VELKORA_DIR goes
    // to ALIAS and CURR_SHRANI to MONITOR. The keys chained after each of these, CURR_CUBECOMPANY
    // and CURR_CHARSET first, are back in PL/SQL. Numbers are written as decimal text, which
    // readNumber turns back into the same value.
    w("CURR_DIR", TmpCurrentEditInitDir)("CURR_PART_DIR", CurrentPartInitDir)("CURR_MDQ_DIR", CurrentMDQInitDir)(
        "CURR_MDQ_LAST", CurrentMDQLast)("CURR_PART_FILE", CurrentPartFile)("CURR_CHECK_DIR", CurrentCheckInitDir)(
        "CURR_PROJECT", CurrentActiveProject)("CURR_TYPE", CurrentActiveType)("CURR_SCRIPT", currentScript)(
        "CURR_SCRIPT_DIR", currentScriptDir)("CURR_REFRESH_DIR", currentRefreshDir)("VER_OWNER", currVerOwner)(
        "VER_LAST", currLastVer)("VER_FILE", currVerFile)("VER_TYPE", currVerType)("CURR_MACRO_FILE", currMacroFile)(
        "CURR_EDITPL_FONT", currEditPLFont)("CURR_FORCE_OCI", currForceOCI)("CURR_DATE_FORMAT", currentDateFormat)(
        "CURR_USERIPL", CurrentUserIpl)("CURR_USER", connUser)("CURR_SERVER", connServer)(
        "CURR_MIN_TOP", QString::number(currMinTop))("CURR_MIN_LEFT", QString::number(currMinLeft))(
        "CURR_LANGUAGE", currLanguage)("CURR_COMMENT_DIR", currCommentsFile)("CURR_LARGERB", currLargeRBName)(
        "CURR_SHOWLOGTYPE", currShowLogType)("CURR_DESCRIPTOR", currDescriptor)(
        "CURR_STRU_SELECTED", CurrStructureSelected)("CURR_LOADER", currLoader)("CURR_OWNER", currOwner)
        .in(ini::kAlias, "CURR_VELKORA_DIR", currVELKORADir)("CURR_CUBECOMPANY", currCubeCompany)(
            "CURR_EDIT_WIDTH", QString::number(currEditWidth))("CURR_EDIT_HEIGHT", QString::number(currEditHeight))(
            "CURR_PASSWORD", ini::kPasswordMask)("CURR_PASSWORDUTIL", ini::kPasswordMask)(
            "CURR_MINIMIZED", currMinimizedMain)
        .in(ini::kMonitor, "CURR_SHRANI", shraniWritten(currShrani))("CURR_CHARSET", currCharset)(
            "CURR_UNICODE", currUnicode ? QStringLiteral("Y") : QStringLiteral("N"));
    return w.ok();
}

// Touches two keys and leaves the rest of the section as it is, so a log-on can be remembered
// without saving the whole setup. The user is stored as passed; read upper-cases it later.
bool WorkbenchSettings::writeLastLogon(IniFile &f, const QString &user, const QString &server)
{
    Writer w(f, ini::kPlSql);
    w("CURR_USER", user)("CURR_SERVER", server);
    return w.ok();
}

// --- TAVO_RFS ---------------------------------------------------------------

RfsSettings RfsSettings::read(const IniFile &f)
{
    const QString s = ini::kRfs;
    RfsSettings r;
    r.currUser = f.readString(s, "CURR_USER", "");
    // The upper-cased name is also the one the password lookup at the end of this method uses.
    r.currServer = f.readString(s, "CURR_SERVER", "").toUpper();
    r.currOwner = f.readString(s, "CURR_OWNER", "");
    r.currSaveDir = f.readString(s, "CURR_SAVE_DIR", mapWindowsPath("d:\\velkora\\rfs\\"));
    r.currDirLog = f.readString(s, "CURR_DIR_LOG", mapWindowsPath("d:\\velkora\\"));
    r.currReplSaveDir = f.readString(s, "CURR_REPL_SAVE_DIR", mapWindowsPath("d:\\velkora\\repl\\"));
    r.currReplDirLog = f.readString(s, "CURR_REPL_DIR_LOG", mapWindowsPath("d:\\velkora\\repl\\log\\"));
    r.currReplikacija = f.readString(s, "CURR_REPLIKACIJA", "N") != u"N";
    r.currSamoPreverjanje = f.readString(s, "CURR_SAMO_PREVERJANJE", "N") != u"N";
    for (int i = 0; i < 4; ++i) {
        // Slot i belongs to key i + 1: slot 0 reads CURR_GESLO1 and slot 3 reads CURR_GESLO4. The
        // key name is also an input to the unscrambling, so a stored text cannot simply be moved
        // to another key.
        const QString key = QStringLiteral("CURR_GESLO%1").arg(i + 1);
        const QString stored = f.readString(s, key, "");
        if (!stored.isEmpty())
            r.fallbackPasswords[size_t(i)] = TKript::deKriptiraj(QStringLiteral("RFS"), key, TKript::fromStored(stored));
    }
    r.currLargeRBName = f.readString(ini::kPlSql, "CURR_LARGERB", "LARGERB").toUpper();
    r.currShrani = f.readString(ini::kMonitor, "CURR_SHRANI", "N");
    if (r.currShrani == ini::kShraniCode)
        r.currPassword = TKript::vzemiGeslo(r.currServer, r.currUser);
    return r;
}

// Stays within the RFS section. The fallback passwords and the two values read from the other
// programs' sections are not written, so saving here cannot change the settings of those programs.
bool RfsSettings::write(IniFile &f) const
{
    // On is written as "D" here, not as the "Y" of tavo_sql. read compares with "N" alone, so "D"
    // comes back as true.
    const auto flag = [](bool on) { return on ? QStringLiteral("D") : QStringLiteral("N"); };
    Writer w(f, ini::kRfs);
    w("CURR_USER", currUser)("CURR_SERVER", currServer)("CURR_PASSWORD", ini::kPasswordMask)(
        "CURR_SAVE_DIR", currSaveDir)("CURR_DIR_LOG", currDirLog)("CURR_REPL_SAVE_DIR", currReplSaveDir)(
        "CURR_REPL_DIR_LOG", currReplDirLog)("CURR_OWNER", currOwner)("CURR_REPLIKACIJA", flag(currReplikacija))(
        "CURR_SAMO_PREVERJANJE", flag(currSamoPreverjanje));
    return w.ok();
}

} // namespace tavo::common
