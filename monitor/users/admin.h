#pragma once
// Users, roles and rights: the instance's users with two filters; new users
// with roles and tablespaces, a user's roles, password, tablespaces and system
// privileges, dropping users, creating and dropping roles; and, on its hidden
// panel, the export of the listed names and the import of users from a file.
#include "monitor/frame/monitorcontext.h"

#include <QDialog>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace tavo::ora {
class TOracleDataModel;
class TOracleDataSet;
class TOracleQuery;
} // namespace tavo::ora

namespace tavo::monitor {

class TThemedDBGrid;

// Which page already shows the selected user's data.
struct tyTab
{
    bool Roles = false, SysPrivs = false, Pass = false, DelUser = false, DefTS = false;
};

// The one password of an import run for the lines that give none.
class TfmGesloUvoza : public QDialog
{
    Q_OBJECT
public:
    explicit TfmGesloUvoza(QWidget *parent = nullptr);
    QLineEdit *edGeslo;
    QPushButton *btOK;
    QPushButton *btPrekini;
};

class TfmAdmin : public QWidget
{
    Q_OBJECT
public:
    static const QStringList kProtectedUsers;
    static const QStringList kProtectedRoles;
    static const QStringList kSpecialUsers;
    // Privileges "Vse" leaves out: a privilege whose name occurs in this text.
    static inline const QString kLeftOut = QStringLiteral(
        "ADMINISTER RESOURCE MANAGER,DEQUEUE ANY QUEUE,ENQUEUE ANY QUEUE,MANAGE ANY QUEUE,UPDATE ANY TABLE");

    explicit TfmAdmin(MonitorContext &fmMonitor, QWidget *parent = nullptr);

    // The statement as shown: a password after IDENTIFIED BY becomes asterisks.
    static QString maskPassword(const QString &statement);
    // Runs one statement; a failure shows "SQL ERROR:" with the statement, the
    // server's message and the hint, and gives false.
    bool execDDL(const QString &statement, const QString &hint);

    // Import file parts.
    struct ImportHeader
    {
        QString rule = QStringLiteral("CONNECT,ZDR");
        QString defaultTs = QStringLiteral("DARV_PR");
        QString temporaryTs = QStringLiteral("DARV_TEMP");
        bool found = false; // the line "UPORABNIKI" was there
        int firstUserLine = 0;
    };
    static ImportHeader readHeader(const QStringList &lines);
    // NAME/PASSWORD[/anything]: name and password, both trimmed.
    static void splitUserLine(const QString &line, QString &name, QString &password, bool &hasPassword);

    ora::TOracleDataSet *quUpor;
    ora::TOracleDataModel *dsUpor;
    ora::TOracleDataSet *quRoles;
    ora::TOracleDataModel *dsRoles;
    ora::TOracleDataSet *quObjekti;
    ora::TOracleDataModel *dsObjekti;
    ora::TOracleQuery *quRead;
    ora::TOracleQuery *quDDL;
    TThemedDBGrid *dbgUser;
    QLineEdit *edSQLUpor;
    QLineEdit *edSQLGrupa;
    QPushButton *btOsvezi;
    QLabel *laAkcija;
    QTabWidget *pcGlavni;
    QWidget *tsNovi, *tsRole, *tsGeslo, *tsBrisanje, *tsPrivTS, *tsSisPriv, *tsSistRole;

    // Novi upor.
    QLineEdit *edIme, *edGeslo1, *edGeslo2;
    QComboBox *cbNewDefTS, *cbNewTempTS;
    QListWidget *cbGrupa;
    QPushButton *btNoviShrani, *btNoviPrekini;
    // Role
    QLineEdit *edRoleUpor, *edRoleDefTS, *edRoleTempTS;
    QListWidget *cbAddRole, *cbShrListBox;
    QPushButton *btRoleShrani;
    // Geslo
    QLineEdit *edGesloUpor, *edGesloNovo, *edGesloPotrdi;
    QPushButton *btGesloShrani;
    // Brisanje
    QLineEdit *edBrisiUpor;
    QCheckBox *cbDelUserCascade;
    QPushButton *btBrisiUpor;
    TThemedDBGrid *dbgObjekti;
    // priv.TS
    QLineEdit *edTSUpor;
    QComboBox *cbDefTS, *cbTempTS;
    QPushButton *btTSShrani;
    // Sis.priv.
    QListWidget *cbSysPrivs, *cbUserSysPrivs;
    QCheckBox *cbWithAdmin;
    QPushButton *btVse, *btPrivShrani;
    // Sist.role
    TThemedDBGrid *dbgRoles;
    QLineEdit *edNewRole;
    QPushButton *btNewRoleShrani, *btRoleBrisi;
    // Import and export
    QWidget *paImpExp;
    QLineEdit *edDatoteka;
    QRadioButton *rbUvoz, *rbIzvoz;
    QPushButton *btStart;

    tyTab recTabZe;

public slots:
    void FormActivate();
    void btOsveziClick();
    void pcGlavniChange();
    void edImeExit();
    void btNoviShraniClick();
    void btNoviPrekiniClick();
    void btRoleShraniClick();
    void btGesloShraniClick();
    void btBrisiUporClick();
    void btTSShraniClick();
    void cbSysPrivsClick(int index);
    void btVseClick();
    void btPrivShraniClick();
    void btNewRoleShraniClick();
    void btRoleBrisiClick();
    void btStartClick();

private:
    QWidget *page(const QString &caption);
    void userChanged();
    void loadActivePage();
    void loadRoles();
    void loadPrivs();
    void loadNames();
    void loadRoleLists();
    void fillTablespaceLists();
    QString selectedUser() const;
    bool validName(const QString &name, const QString &what);
    bool validPassword(const QString &password);
    bool savePrivs(const QString &user);
    void exportUsers(const QString &file);
    void importUsers(const QString &file);

    MonitorContext &m_fmMonitor;
    bool m_loading = false;
};

} // namespace tavo::monitor
