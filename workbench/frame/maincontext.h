#pragma once
// What tavo_sql's main window holds for every other form: the main session,
// the settings, the state of the start-up and log-on, the message texts in
// the program's language and the services the tool forms call. It is a plain
// object the window owns, so tests and tool forms can use it without a
// window; the window adds the controls.
#include "common/settings.h"
#include "oracle/dataset/oracledataset.h"
#include "oracle/oraclesession.h"

#include <QString>
#include <QStringList>

#include <functional>

class QAction;
class QMenu;
class QObject;

namespace tavo::workbench {

// What a worksheet answers about its own session: whether it holds an open
// transaction on the database named by the main session's connect string.
class IWorkSheetTransaction
{
public:
    virtual ~IWorkSheetTransaction() = default;
    virtual bool jeVTransakciji(const QString &database) const = 0;
};

class TMainContext : public common::WorkbenchSettings
{
public:
    // Registry key of the stored login.
    static inline const QString kLoginDataKey = QStringLiteral("Software\\QTVVelkora\\Tavo_Sql\\LoginData");
    // The file that marks the instances hosting several installations.
    static inline const QString kVecInstalacijFile = QStringLiteral("vecInstalacij");

    TMainContext();
    TMainContext(const TMainContext &) = delete;
    TMainContext &operator=(const TMainContext &) = delete;

    // The main session.
    ora::TOracleSession osOracle;
    // Free datasets on the main session whose SQL other forms replace.
    ora::TOracleDataSet quDynSistem, quDynSistem1;

    // Reads MONITOR.INI into the settings fields and applies what the window
    // applies at once (screen-dependent corrections are the window's).
    void readSettings();
    // Takes the command line: at least one parameter sets declRunParam and the
    // first four parameters.
    void takeCommandLine(const QStringList &params);

    // --- start-up state
    bool prvicNaFormi = true;
    bool declRunParam = false;
    QString runParamType, runParamValue1, runParamValue2, runParamValue3;
    bool pAutoG = false;
    bool currMoreInstall = false;
    int currUserIndex = -1;
    QString currInstanceAs, currUserAsDarv, currPassAsDarv, currUserAsPlomek, currPassAsPlomek;
    QString mainString;
    QString p_verzijaPLSQL;
    QString ORACLEVersion, ORACLEVersionDod, ORACLEVersionAll;
    QString p_hostAudit = QStringLiteral("N");
    QString p_hostAuditUpor, p_hostAuditHost;
    bool p_ScriptAudit = false;
    QString currMacros;            // the macro file's text
    QString currLargeRB = QStringLiteral("0");
    // The main window's large-rollback-segment item: triggering it runs the
    // switch, its check mark tells whether the segment is online (null
    // without a main window).
    QAction *mmActivateLargeRB = nullptr;
    int workSheetStevec = 0;
    int datasetStevec = 0;
    // Outcomes the command interpreter reads: the last version check, and a
    // failed script statement during a multi-installation run.
    bool VersionOK = false;
    bool pExecuteScriptNapaka = false;
    // --- macros of the editors (the macro file, parsed once per run): the
    // key macros' keys and texts, the named macros' captions and texts.
    QString mcKeys;
    QStringList mcMacro;
    int nrMacros = 0;
    QStringList mcMacroHeader, stMacro;
    static constexpr int kMaxKeyMacros = 50;
    static constexpr int kMaxNamedMacros = 25;
    // Every macro of a macro file's text, in file order.
    struct TMacroFile
    {
        QStringList keys, keyTexts, captions, texts;
    };
    static TMacroFile parseMacroFile(const QString &text);
    // The file's text: each key macro as "#" + key, each named one as "/" +
    // caption, each followed by its text lines, CR LF after every line.
    static QString macroFileText(const TMacroFile &macros);
    // Parses currMacros on the first call, then adds an item "Macro" + i per
    // named macro, owned by editForma and captioned with its caption, to
    // pmMacros; a click runs funcMacros with the item.
    void preberiMacroTipke(QObject *editForma, QMenu *pmMacros, const std::function<void(QAction *)> &funcMacros);

    // --- the last script per alias and user (VER_LAST)
    QString GetLastVer() const;
    // False when the settings file could not be written.
    bool ShraniLastVer(const QString &ver);
    QString p_newLine = QStringLiteral("\r");
    // Stored login requests of the command line, and the save request handed
    // to the next log-on dialog of the main session.
    bool bSaveLoginData = false;
    bool bUseLoginData = false;
    bool bClearLoginData = false;
    bool bHaveToSaveLoginData = false;
    // The program's own short date format (an Oracle mask); it follows the
    // main session's date format.
    QString ShortDateFormat = QStringLiteral("DD.MM.YYYY");
    // Folder where vecInstalacij is looked for (the current folder).
    QString currWorkDir;
    // The lines of vecInstalacij while it is examined.
    QStringList meMU;

    // --- message texts (ApplyMessageTexts)
    QString nizMain, nizError, nizErrorRB, nizStart, nizStop, nizCommit, nizRollback, nizExit, nizSave,
        nizRefresh, nizDone, napakaRestricted, nizRestricted, nizMissingRights;
    // English texts, then the Slovenian ones when currLanguage is "SLO".
    void ApplyMessageTexts();
    bool slovenian() const { return currLanguage == QStringLiteral("SLO"); }

    // --- services
    // Sets the date format of ds; false (and the message "Wrong DATE FORMAT")
    // when the server refuses it or the mask holds a character no Oracle date
    // mask can hold (it then never reaches the server).
    bool changeDateFormat(ora::TOracleSession &ds, const QString &dateFormat);
    // Letters, digits, blanks and the separators - / , . : only.
    static bool isDateMaskText(const QString &dateFormat);
    // Dates as text in the program's short date format.
    QString dateToText(const QDateTime &value) const;
    bool TableExists(const QString &owner, const QString &table);
    void BeriParameter(const QString &sprem, QString &vrednost, QString &opis);
    QString getOracleVersion(ora::TOracleSession &session, QString &oracleVersionDod);
    // "Z", "L" or "N": where the audit tables are; sets p_hostAuditUpor and
    // p_hostAuditHost.
    QString FindAuditDatabase(const QString &upor);
    // Date format and log parameter of the main session after a log-on.
    void NastaviUserIPL();
    // Whether vecInstalacij marks instanca as hosting several installations.
    bool aliJeVecInstacijNaTrenutniInstanci(const QString &instanca);
    // Whether the installation register can be read on the main session.
    bool installationsReadable();

    // --- installations of the instance
    // nizUkaz with every occurrence of nizOld (found ignoring case) that
    // follows a delimiter replaced by nizNew; the rest keeps its case.
    static QString zamenjaj(const QString &nizUkaz, const QString &nizOld, const QString &nizNew);
    // The schema substitution for the installation at hand: tip "SKRIPTA"
    // rewrites a script's DARV and PLOMEK references and its grants to ZDR,
    // any other tip a command line's DARV and PLOMEK users.
    QString zamenjave(const QString &niz, const QString &tip) const;
    // The installation of connUser (listed in TAVO_INST_USERS, or its DARV or
    // PLOMEK user): fills the installation fields; with none they are
    // emptied and currUserIndex is -1.
    void najdiglavnegaUserja();
    // Records the outcome of an installation's run and commits.
    void shraniMUStatus(int userIndex, const QString &stat);
    // A password column of the register in clear (a value that does not
    // decrypt is taken as it is).
    static QString registerPassword(const QString &stored);

    // Stored login. The encryption key is the installation's text key; a key
    // that is not 8 characters raises common::EAbort before anything is read
    // or written; a store that cannot be written raises common::Exception.
    void SaveLoginData(const QString &AUser, const QString &APassword, const QString &AAlias);
    void ReadLoginData();
    void ClearLoginData();
    // The stored-login key (the key file's text key).
    static QString storedLoginKey();

    // The program's alias file and the connect string of an alias.
    QString aliasFile() const;
    QString connectStringFor(const QString &alias) const;

    // --- services for the tool forms
    // Yes/No question in the standard confirmation box (English buttons in
    // both languages, the caller chooses the text's language); true for Yes.
    static bool sporocilo(const QString &niz);
    // Opens a new table repair form (set by the program's start, which wires
    // the utility forms; none: the forms that offer it keep it disabled).
    std::function<void()> openRepairTable;
    // Runs one statement on the main session; false (after showing the
    // server's message) when it fails. Neither commits nor rolls back.
    bool execDyn(const QString &niz);
    // The report header lines (userVhodniParametri fills them).
    QStringList meVhod;
    void userVhodniParametri();
    // VAL1_107 of DARV.PR107PAR for the key; empty when missing or unreadable.
    QString GetParam107(const QString &ime);
    // Every CR LF becomes a single CR.
    static QString brezNL(const QString &text);
    // The clipboard's text when it is at most 10 characters, else empty.
    static QString getClipboard();
    // The text an editor types for a template: each ":?" becomes the short
    // clipboard word (capitalised unless a blank precedes it), between
    // optional line breaks, ended by a NUL character.
    QString prepareInsertTemplate(bool newline, const QString &niz) const;
    // The field separator of text output: "#" and digits stand for the
    // character of that code ("#9" a tab), any other text is used as it is.
    static QString pretvoriDescriptor(const QString &descriptor);
    // Rewrites a SELECT so that it also returns ROWID (an editable grid).
    static QString postaviLiveQuery(const QString &tekst);
    // Whether an open worksheet holds a transaction on the main session's
    // database.
    bool SessionInTransaction() const;
    // Splits a path at its last backslash or slash (FileDir keeps it).
    static void FileDirName(const QString &niz, QString &fileName, QString &FileDir);
    // Drops the final semicolon of a statement, keeps the one after END.
    static QString f_venPodpicje(const QString &niz);
    // Whether a script executed without error is in the comma-ended list.
    bool IsLastVersionAllowed(const QString &dovoljeno);

    // --- worksheet numbering: the next worksheet's number, its form name,
    // and giving the highest number back when its worksheet closes.
    int newWorkSheetNumber() { return ++workSheetStevec; }
    static QString workSheetName(int number) { return QStringLiteral("WorkSheet_") + QString::number(number); }
    void workSheetClosed(int number)
    {
        if (number == workSheetStevec)
            --workSheetStevec;
    }

    // --- restricted session
    // ALTER SYSTEM ENABLE|DISABLE RESTRICTED SESSION on the main session;
    // napakaRestricted shown and false when it fails or mode is neither.
    bool SetRestrictedSession(const QString &mode);
    // Sessions whose users may not stay during restricted session, one line
    // each: user, program, terminal, OS user. Mode "K" only returns the text,
    // any other mode also shows it. A failing query throws ora::EOracleError.
    QString ListUnrestrictedSessions(const QString &mode);
    // Role whose members with RESTRICTED SESSION may stay.
    static inline const QString kRestrictedGroup = QStringLiteral("ZDR");

    // Tables of TAVO_UTIL whose names are like the pattern (the monitoring
    // and table-length tools' set-up checks).
    qlonglong countToolTables(const QString &pattern);

    // Set when the log-on dialog's Exit asked the program to end.
    bool terminateRequested = false;
};

} // namespace tavo::workbench
