#pragma once
// MONITOR.INI: the settings file the three programs share, as typed access
// per program. Each program reads its section at start-up and its settings
// forms write it back; every access opens the file, reads or writes single
// keys and closes it (platform/inifile.h).
//
// tavo_sql resolves the file in the Windows-directory folder; TAVO_MON and
// TAVO_RFS beside the program. The keys that cross programs (MONITOR
// CURR_SHRANI, PL/SQL CURR_LARGERB, the password sections) are therefore
// shared only where those two folders are one.
#include "common/hostprogram.h"
#include "platform/inifile.h"

#include <QString>

#include <array>

namespace tavo::common {

// Where the program finds MONITOR.INI.
QString monitorIniPath(Program p);
platform::IniFile monitorIni(Program p);

namespace ini {
inline const QString kFileName = QStringLiteral("MONITOR.INI");
inline const QString kMonitor = QStringLiteral("MONITOR");
inline const QString kPlSql = QStringLiteral("PL/SQL");
inline const QString kAlias = QStringLiteral("ALIAS");
inline const QString kSelected = QStringLiteral("SELECTED");
inline const QString kRfs = QStringLiteral("RFS");
// CURR_SHRANI holding exactly this (case counts) fetches the stored password at start-up.
inline const QString kShraniCode = QStringLiteral("YRI4");
// What every password key of a plain section holds.
inline const QString kPasswordMask = QStringLiteral("xxxxx");
} // namespace ini

// Section MONITOR, as TAVO_MON reads it at start-up and its settings form
// writes it. Fields carry the main window's names.
struct MonitorSettings
{
    QString currServer;
    QString currShrani = QStringLiteral("N");
    QString currUser;
    QString currRole;
    QString currBaseUser;
    QString currMonInitDir;
    QString currMonPix;
    QString currMonInitFile;
    QString currTraceDisk;
    QString currTraceDir;
    QString currTkprofDir;      // CURR_TKPROF_TMP
    QString currTkprofRecord;
    QString currTkprofSort;
    QString currTkprofEXE = QStringLiteral("tkprof80");
    QString currDir;
    QString currStat;
    QString currSessionOrder = QStringLiteral("SID");
    // Not a key: the stored password of currUser for currServer, fetched when
    // currShrani is "YRI4".
    QString currPassword;

    static MonitorSettings read(const platform::IniFile &ini);
    // Every key in the settings form's order, CURR_PASSWORD as the mask.
    bool write(platform::IniFile &ini) const;
};

// Sections PL/SQL and ALIAS and the key MONITOR CURR_SHRANI, as tavo_sql's
// start-up reads them (in the start-up's order) and its setup writes them.
struct WorkbenchSettings
{
    QString CurrentEditInitDir;
    QString TmpCurrentEditInitDir; // what is written back as CURR_DIR
    QString currentDateFormat = QStringLiteral("DD.MM.YYYY");
    QString CurrentPartFile;
    QString CurrentPartInitDir;
    QString CurrentMDQInitDir;
    QString CurrentMDQLast;
    QString CurrentCheckInitDir;
    QString CurrentActiveProject;
    QString CurrentActiveType;
    QString currentScript;
    QString currentScriptDir;
    QString currentRefreshDir;
    QString CurrStructureSelected = QStringLiteral("D");
    QString CurrentUserIpl;
    QString connUser;              // upper-cased when read
    QString connServer;
    QString currVerOwner;          // default: the CURR_USER just read
    QString currLastVer;
    QString currVerFile;
    QString currVerType = QStringLiteral("PROCEDURE,FUNCTION,PACKAGE,PACKAGE BODY,TRIGGER");
    QString currForceOCI = QStringLiteral("No");
    QString currLargeRBName = QStringLiteral("LARGERB"); // upper-cased when read
    QString currShrani = QStringLiteral("N");            // MONITOR CURR_SHRANI
    QString currDescriptor = QStringLiteral(",");
    QString currMacroFile = QStringLiteral("TAVO_SQL.MCR");
    QString currEditPLFont = QStringLiteral("Ms Sans Serif");
    QString currMinimizedMain = QStringLiteral("N");
    int currMinTop = 0;
    QString currCommentsFile;      // empty in the file: the program's folder with a trailing "/"
    QString currShowLogType = QStringLiteral("LONG");
    QString currOwner;
    QString currOwnerFile;
    QString currLoader = QStringLiteral("IMP80");
    QString currLanguage = QStringLiteral("ANG");
    int currMinLeft = 0;
    int currEditWidth = 0;
    int currEditHeight = 0;
    QString currVELKORADir;        // ALIAS CURR_VELKORA_DIR
    bool currUnicode = false;      // any value but "N"
    QString currCharset = QStringLiteral("EASTEUROPE_CHARSET");
    QString currCubeCompany;
    // The database link to the data warehouse of the cube (read only).
    QString currCubeLink = QStringLiteral("KOCKA");
    // Not keys: the stored passwords of connUser and TAVO_UTIL for
    // connServer, fetched when currShrani is "YRI4".
    QString connPassword;
    QString connPasswordUtil;

    // A number key that is not a whole number reads as 0.
    static WorkbenchSettings read(const platform::IniFile &ini);
    // Every key in the setup's order; the password keys as the mask.
    bool write(platform::IniFile &ini) const;
    // What the log-on dialog stores when its save box is ticked.
    static bool writeLastLogon(platform::IniFile &ini, const QString &user, const QString &server);
};

// Section RFS with the two keys TAVO_RFS reads from the other programs.
struct RfsSettings
{
    QString currUser;
    QString currServer;            // upper-cased when read
    QString currOwner;
    QString currSaveDir;           // defaults are folders of the old platform, mapped
    QString currDirLog;
    QString currReplSaveDir;
    QString currReplDirLog;
    bool currReplikacija = false;  // any value but "N"
    bool currSamoPreverjanje = false;
    QString currLargeRBName = QStringLiteral("LARGERB"); // PL/SQL CURR_LARGERB, upper-cased
    QString currShrani = QStringLiteral("N");            // MONITOR CURR_SHRANI
    // CURR_GESLO1 to CURR_GESLO4, unscrambled; empty: the code has no password.
    std::array<QString, 4> fallbackPasswords;
    // Not a key: the stored password of currUser for currServer, fetched when
    // currShrani is "YRI4".
    QString currPassword;

    static RfsSettings read(const platform::IniFile &ini);
    // The keys TAVO_RFS writes, CURR_PASSWORD as the mask.
    bool write(platform::IniFile &ini) const;
};

} // namespace tavo::common
