#pragma once
// The state of TAVO_RFS that every export and import routine works on: the
// one database session with its statements, the ten DBF engine objects, the
// settings, the installation at hand and the run flags, with the services that
// need no window. The main window (refresh/frame/mainwindow.h) is this context plus
// its pages; the routines take the main window and read and write these
// fields directly.
#include "oracle/dataset/oracledataset.h"
#include "oracle/oraclequery.h"
#include "oracle/oraclesession.h"
#include "refresh/dbf/longtextstore.h"
#include "refresh/dbf/xbase1.h"
#include "refresh/frame/tipi.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

namespace tavo::refresh {

// Kind of refresh and the date text of its last error-free run.
struct aCharChar
{
    QString vrsta;
    QString datum;
};

// A folder of the settings (written for the old platform or native) in native
// form, ending with "/".
QString rfsDir(const QString &folder);
// folder + "\" + name of the old platform, in native form.
QString rfsPath(const QString &folder, const QString &name);

// The family's plain message box (an OK button, no icon); shown in every run.
void ShowMessage(const QString &text);

class TRfsContext
{
public:
    static constexpr int kMaxInstallations = 200;

    TRfsContext();
    virtual ~TRfsContext();
    TRfsContext(const TRfsContext &) = delete;
    TRfsContext &operator=(const TRfsContext &) = delete;

    // --- components ---
    ora::TOracleSession osOracle;
    // Work datasets of the routines (SQL set at run time) and the id datasets
    // of the imports.
    ora::TOracleDataSet quDyn, quDyn1, quDyn2, quDyn3, quDyn4, quDyn5, quDyn6, quDyn7, quDyn8, quDyn9, quDyn10,
        quDyn11;
    ora::TOracleDataSet quSeq, quSeq1, quSeq2, quSeq3, quSeq4;
    // Work statements of the routines; quTemporary also runs the LargeRB block
    // and the trigger switches.
    ora::TOracleQuery quInsert, quInsert1, quInsert2, quUpdate, quUpdate1, quUpdate2, quTemporary, quSQL;
    ora::TOracleQuery quUpdateTavo_rfs;
    // Trigger list of prozilciTabele, columns of a table (generirajDBF), probe
    // of the run history table (log-on form).
    ora::TOracleQuery quTmp, quCol, quTAVO_RFS;
    // The DBF engine objects the transfers open files in by turns.
    dbf::TXBase taDBF, taDBF1, taDBF2, taDBF3, taDBF4, taDBF5, taDBF6, taDBF7, taDBF8, taDBF9;

    // --- current log-on and settings ---
    QString currUser, currServer, currPassword;
    QString currShrani;
    // Folders as the settings give them (old-platform or native form); the
    // defaults end with a separator and file names are appended to them.
    QString currSaveDir, currDirLog, currReplSaveDir, currReplDirLog;
    QString currLargeRBName;
    QString currOwner;
    bool currSamoPreverjanje = false;
    bool currReplikacija = false;
    // The save and log folders of the settings file themselves: replication
    // and the command line switch currSaveDir and currDirLog for the run, but
    // writing the settings must not store those in place of the normal ones.
    QString pNastavitevSaveDir, pNastavitevDirLog;

    // --- installations ---
    bool currMoreInstall = false;
    QString currInstanceAs;
    QString currUserAsDarv = QStringLiteral("DARV");
    QString currUserAsPlomek = QStringLiteral("PLOMEK");
    QString currPassAsDarv, currPassAsPlomek;
    // Per installation row n (index n - 1): user and password.
    std::array<std::array<QString, 2>, kMaxInstallations> bUserDarv{}, bUserPlomek{};
    std::array<QString, kMaxInstallations> bInstance{};
    int p_iMUStevecVseh = 0;

    // --- program and run state ---
    bool p_prvicNaFormi = true;
    QString p_nizMain = QStringLiteral("OSVEŽEVANJE TABEL");
    QString pOrgMainCaption;
    QString p_crlf = QStringLiteral("\r\n");
    bool pAutomatika = false;
    bool pautoG = false;
    bool p_autoConnect = false;
    bool declRunParam = false;
    QString runParamType, runParamvalue1, runParamvalue2, runParamvalue3, runParamvalue4, runParamvalue5;
    QString currInclude, p_sourceBase, p_destBase;
    QStringList p_sl;
    bool p_replikacija = false;
    bool p_autoPrepare = false;
    bool pKonec = false;
    bool p_rfsShrani = false;
    QDateTime p_startniCas;
    int p_refrZadnji = 0;
    std::array<aCharChar, kMaxInstallations> p_aRefrZadnji{};
    // Table, auto-numbered column and its statement of the loaded structure
    // file, and the table without its owner.
    QString tabela, poljeAuto, sekAuto, currTabela;
    static constexpr int kMaxKljucev = 6;
    static constexpr int kMaxKolon = 101;
    static constexpr int kMaxOdvisnih = 4;
    std::array<tipKljuc, kMaxKljucev> aKljuc{};
    std::array<tipKolone, kMaxKolon> aKolone{};
    // Owner and table of the last TABELA line, as the column check prepared them.
    QString strLastnik, strTabela;

    // --- services ---
    // Splits at the last separator ("\" or "/"): folder up to and including
    // it, fileName the rest cut to 100 characters.
    static void FileDirName(const QString &path, QString &fileName, QString &folder);
    // text without any occurrence of what.
    static QString izbrisiVse(const QString &what, const QString &text);
    // A message box unless an unattended run is in progress.
    void infoMessage(const QString &text) const;
    // The schema substitution for the installation at hand.
    QString zamenjave(const QString &text, const QString &kind) const;
    // Initialises the business application's log package for this tool; any
    // error is ignored.
    void initLogParam();
    // Does the file vecInstalacij of the working folder mark the instance as
    // hosting several installations? lines receives the file's lines.
    static bool aliJeVecInstacijNaTrenutniInstanci(const QString &instance, QStringList *lines = nullptr);

    // The long-text store in the save folder, created on first use.
    QString ShraniLongText(const QString &key, const QString &value);
    QString PreberiLongText(const QString &key, const QString &value);
    QStringList &GetFileStringList();
    void SaveFileStringList();
    bool LongTextStoreExists() const { return FFileStringList && FFileStringList->Exists(); }
    // Every change of the save folder goes through here: a long-text store
    // that exists is first written to the folder it was read from and
    // forgotten, so the next use reads the new folder's file. Write errors
    // raise and leave the folder as it was.
    void nastaviSaveDir(const QString &folder);

    // --- transfer structure files ---
    // Parses the lines of a structure file into tabela, aKljuc, aKolone,
    // poljeAuto and sekAuto. Returns the number of columns, or -1 when a
    // column check failed (its message shown). A length or decimals field
    // that is not an integer, a name that is not a plain Oracle identifier
    // and a file beyond the limits (101 columns, 6 keys, 4 lookups) raise,
    // naming the line.
    int razcleniStrukturo(const QStringList &lines);
    // Column "#####" prepares the check for a table ("owner.table" or table);
    // any other column is checked in the prepared table, with the message
    // "... NE OBSTAJA!" when show is set.
    bool obstajaPolje(const QString &owner, const QString &table, const QString &column, bool show);
    // Empties the key and column lists.
    void izprazniStrukturo();

    // --- run log, run history and result files ---
    // The clock of run timing; tests pin it.
    std::function<QDateTime()> Sedaj = [] { return QDateTime::currentDateTime(); };
    // The run log of the installation at hand: "RFS_" + DARV user + ".LOG"
    // when the instance hosts several installations, else "TAVO_SYS.LOG".
    QString imeDnevnika() const;
    // Appends the lines to the run log (Windows-1250, CR LF). A failure shows
    // "Napaka pri pisanju v: " + file name; the caller goes on.
    void DajVLog(const QStringList &lines);
    void uraStart();
    // Seconds since uraStart, whole days included.
    int uraKonec() const;
    // Records a finished run in TAVO_UTIL.TAVO_RFS with the server's time cut
    // to the minute, and commits; nothing while the table is not writable.
    void shranivTAVORFS(const QString &kind, const QString &flag);
    // Loads the time of the last error-free run of every kind (at most 200).
    void preberiZadnjeRefreshe();
    // "DD.MM.YYYY HH24:MI" of the kind's last error-free run, "1.1.1900" when unknown.
    QString najdizadnjiRefresh(const QString &kind) const;
    // currSaveDir + "rezultati/", created when missing (native form, ends
    // with "/"). A folder that cannot be made raises.
    QString mapaRezultatov() const;

private:
    std::unique_ptr<dbf::TLongTextStore> FFileStringList;
};

} // namespace tavo::refresh
