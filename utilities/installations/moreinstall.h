#pragma once
// TfmMoreUsers: the installations hosted in one instance. The register of
// installations (TAVO_UTIL.TAVO_INSTALATIONS) and their business users
// (TAVO_UTIL.TAVO_INST_USERS), the Oracle users and roles that go with them,
// and a session of its own that logs on as an installation's users only
// while an operation runs.
#include "oracle/dataset/oracledataset.h"
#include "oracle/oraclesession.h"
#include "workbench/frame/maincontext.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QTabWidget;
class QToolButton;

namespace tavo::ora {
class TOracleDataModel;
class TOracleNavigator;
} // namespace tavo::ora

namespace tavo::utilities {

class TfmMoreUsers : public QWidget
{
    Q_OBJECT
public:
    explicit TfmMoreUsers(workbench::TMainContext &main, QWidget *parent = nullptr);
    ~TfmMoreUsers() override;

    // A new form, shown without blocking (the menu item's work).
    static TfmMoreUsers *open(workbench::TMainContext &main);

    // --- shared state
    QString trenutniLastnik;
    QString trenStateUser = QStringLiteral("NONE");
    QString trenStaroGesloDarv, trenStaroGesloPlomek;

    // The form's own session (an installation's users).
    ora::TOracleSession osOracleTMP;

    // --- datasets on the main session
    ora::TOracleDataSet quInstal, quInst, quInstUpor, quInvalid;

    // --- frame
    QTabWidget *pcMU = nullptr;
    QWidget *tabSkripte = nullptr, *TabErrors = nullptr, *tabUsers = nullptr, *tabLogFile = nullptr,
            *tabInvalid = nullptr, *TabUpor = nullptr, *TabBrisiSkripte = nullptr;
    // "Konec" of each page, in page order.
    QList<QPushButton *> konec;

    // --- "Izvedene skripte"
    ora::TOracleDataSet quSkripte, quPregled, quNapake;
    QLineEdit *eddatumOD = nullptr, *edSkripte = nullptr;
    QComboBox *cbZap = nullptr;
    QCheckBox *cbIzvedeno = nullptr, *cbNapake = nullptr, *cbNeizvedeno = nullptr, *rbManjkajoce = nullptr;
    QPushButton *btOsvezi = nullptr;
    QTableView *dbgInstall = nullptr, *dbgNapake = nullptr, *dbgSkripte = nullptr;
    QPlainTextEdit *dbmSkripta = nullptr, *dbmNapaka = nullptr;
    void vstopSkripte();
    void btOsveziClick();
    void prikaziSkripteInstalacije();
    void rbManjkajoceClick();
    void dbgNapakeDblClick();
    // The status set of the check boxes ("X", "E", "N" in this order).
    QString statusi() const;
    // The ordering column of a choice of cbZap (the index for any other text).
    static QString stolpecZaporedja(const QString &choice);

    // --- "Brisi skripte"
    ora::TOracleDataSet quPrikaziZaBrisanje;
    QTableView *sbBrisaneSkripte = nullptr;
    QLineEdit *edBrisiSkripteManjse = nullptr, *edBrisiSkripteLike = nullptr, *edBrisiSkripteOd = nullptr;
    QPushButton *btPrikazSkriptZaBrisanje = nullptr, *btBrisanjeSkript = nullptr;
    // The condition of the three edits (" where ..." or empty) and its
    // values by variable name.
    QString sestaviPogojBrisanja(QList<QPair<QString, QString>> &vrednosti) const;
    void btPrikazSkriptZaBrisanjeClick();
    void btBrisanjeSkriptClick();
    void edBrisiSkripteManjseExit();
    void sbBrisaneSkripteDblClick();

    // --- "Invalidni objekti" (re-creation) and "Napake"
    ora::TOracleDataSet quInvalidTmp, quErrorUpor, quErrors, quErrorsVrstice;
    QPlainTextEdit *meProcedura = nullptr;
    QPushButton *btPrevediInvalide = nullptr;
    QTableView *DBGrid1 = nullptr, *DBGrid2 = nullptr, *DBGrid3 = nullptr;
    QPushButton *btErrorUporOsvezi = nullptr, *btPrevediUpor = nullptr;
    // The text that re-creates the current object of ds (owned by owner),
    // read in ds's session; empty when the dictionary no longer has it.
    QString sestaviIzvorObjekta(ora::TOracleDataSet &ds, const QString &owner);
    void DBGUserNapakeCellClick();
    void prevediInvalideInstalacije();
    void btErrorUporOsveziClick();
    void osveziNapakeLastnika();
    void osveziVrsticeNapake();
    void btPrevediUporClick();
    // The statement that recompiles an object in place.
    static QString stavekPrevajanja(const QString &owner, const QString &name, const QString &type);

    // --- "Popravi napake iz LOG datoteke"
    QTableView *dbgLog = nullptr;
    QPushButton *btTavoEXS = nullptr;
    QPlainTextEdit *meLogFile = nullptr, *meTrigg = nullptr;
    QLineEdit *edLogFile = nullptr;
    QPushButton *Button1 = nullptr, *btIzvedi = nullptr, *btPrevediSpecialneBloke = nullptr;
    static QString odstraniNarekovaje(const QString &line);
    static QString odstraniVodilnePresledke(const QString &text);
    // The complete CREATE TRIGGER statements of an import log, each with
    // its first line; a statement the log ends inside is left out.
    struct LogTrigger
    {
        QString head, statement;
    };
    static QList<LogTrigger> triggerjiIzLoga(const QStringList &lines);
    // The import log of the chosen installation's DARV or PLOMEK user.
    QString logDatoteka(bool plomek) const;
    void Button1Click();
    void btIzvediClick();
    // One audit file of the program's MU_proc folder, substituted and run
    // in the own session; false when it is missing, empty or refused.
    bool izvediDatotekoMU(const QString &file);
    void btPrevediSpecialneBlokeClick();
    void dbgLogCellClick();
    void btTavoEXSClick();

    // --- "Nastavitev instalacij"
    QTableView *dbUsers = nullptr;
    QLineEdit *DBEdit1 = nullptr, *DBEInstanca = nullptr, *DBEdit2 = nullptr, *DBEdit3 = nullptr, *dbeDarv = nullptr,
              *DBEGesloDarv = nullptr, *dbePlomek = nullptr, *DBEGesloPlomek = nullptr;
    ora::TOracleNavigator *DBNavigator1 = nullptr;
    QPushButton *brBrisanje = nullptr;

    // --- "Uporabniki"
    QLineEdit *edInst = nullptr;
    QPushButton *btRfsUpor = nullptr, *btPrepisi = nullptr, *BtPravice = nullptr;
    QTableView *dbgInst = nullptr, *dbgUpor = nullptr;
    ora::TOracleNavigator *DBNavigator2 = nullptr;
    QLabel *laUpor = nullptr;

    // --- "Invalidni objekti" (the installation list and its owners)
    QTableView *dbgPrevedi = nullptr, *DBGUserNapake = nullptr;
    QLabel *laLastnik = nullptr;
    QToolButton *spInvalidDarv = nullptr, *spInvalidPlomek = nullptr;
    QCheckBox *cbSamoInvalidni = nullptr;
    QPushButton *btInvalidRefresh = nullptr;

    // --- shared operations
    void osveziSeznamInstalacij();
    void izberiLastnika();
    // kind "DARV" or "PLOMEK": the own session as that user of the current
    // installation, on the instance of the current row of the list.
    bool prijavaNaInstanco(const QString &kind);
    void inicializirajLogParam();
    // One statement on the main session; a failure shows "NAPAKA: " and the
    // statement (its password masked) and gives false when showErrors is
    // set, and true without a message when it is not.
    bool izvediDDL(const QString &statement, bool showErrors);

    // --- installation rows and rights
    // What the database work of a row needs (passwords in clear).
    struct Installation
    {
        int index = 0;
        QString instance, name, darv, passDarv, plomek, passPlomek;
    };
    // The rights setup, mode "GRUPE" or "USERJI", for an installation.
    void nastaviPravice(const QString &mode, const Installation &inst);
    void BtPraviceClick();
    void brBrisanjeClick();
    void btRfsUporClick();
    void osveziUporabnikeInstalacije();
    void btPrepisiClick();

    // Whether name can enter a statement as an Oracle name (a letter, then
    // letters, digits, _, $ or #, at most 30 characters).
    static bool veljavnoIme(const QString &name);
    // The initial password of the users the form creates (in clear); asked
    // once and stored when there is none; empty when the person cancelled.
    QString zacetnoGeslo();
    // Stands in for the masked question of the initial password (tests).
    using PasswordPrompt = std::function<bool(QString &password)>;
    static PasswordPrompt setPasswordPrompt(PasswordPrompt prompt);

    // The text the installation rows store for a password, and back.
    static QString shraniGeslo(const QString &clear);

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    void buildFrame();
    QWidget *buildSettingsPage();
    QWidget *buildUsersPage();
    QWidget *buildInvalidPage();
    QWidget *buildScriptsPage();
    QWidget *buildErrorsPage();
    QWidget *buildDeletePage();
    QWidget *buildLogPage();
    QWidget *page(const QString &name);
    void pcMUChange(int index);
    void bindEdits();
    void showRow();
    void DBNavigator1Click(int button);
    void quInstalBeforePost();
    void quInstalAfterPost();
    void quInstUporBeforePost();
    void quInstUporBeforeDelete();
    Installation currentInstal() const;
    Installation currentInst() const;
    void setCurrentInstallation(const Installation &inst);
    bool prijava(const QString &kind, const QString &instance);
    // Runs the rights block in the own session.
    void runPravice(const QString &user, const QString &mode);
    // CREATE USER with the initial password and GRANT CONNECT on the main
    // session; true when the user was made.
    bool ustvariUporabnika(const QString &name, const QString &password);

    workbench::TMainContext &m_main;
    QList<QLineEdit *> m_boundEdits;
    bool m_showing = false;
    bool m_refreshing = false;
};

} // namespace tavo::utilities
