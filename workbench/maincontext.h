#pragma once
// What tavo_sql's main window holds for every other form: the main session,
// the settings, the state of the start-up and log-on, the message texts in
// the program's language and the services the tool forms call. It is a plain
// object the window owns, so tests and tool forms can use it without a
// window; the window adds the controls.
#include "common/settings.h"
#include "oracle/oraclesession.h"

#include <QString>
#include <QStringList>

namespace tavo::workbench {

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
    int workSheetStevec = 0;
    int datasetStevec = 0;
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

    // Set when the log-on dialog's Exit asked the program to end.
    bool terminateRequested = false;
};

} // namespace tavo::workbench
