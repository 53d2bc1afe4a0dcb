#pragma once
// tavo_sql's settings form: the main window's settings (saved to MONITOR.INI),
// the log-on password for the password store, the macro file of the editors
// and the tools' parameter OracleVersion in TAVO_UTIL.VELKORASYS.
#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QTimer;
class QAction;

namespace tavo::workbench {

class TfmMain;
class TMainContext;

class TFmSetup : public QDialog
{
    Q_OBJECT
public:
    explicit TFmSetup(TfmMain &main, QWidget *parent = nullptr);

    // Shows the form modally; a responder set by setSetupResponder gets the
    // activated form in place of a person.
    int execute();

    QString trenUser;
    bool autoSave = false;
    QStringList lPopMemo;
    QString nizTrenDir, nizTrenDat, nizShortcuts, nizMacro, nizMcrOK, nizMcrErr, nizErrNiTabele, nizTabNOK;

    QMenuBar *mmMain = nullptr;
    QMenu *mmFile = nullptr, *mmShortcutsMacros = nullptr;
    QAction *mmSave = nullptr, *mmParams = nullptr, *mmShortCuts = nullptr, *mmMacrosPopUp = nullptr,
            *mmSpecial = nullptr, *mmExit = nullptr;
    QTabWidget *pcSetup = nullptr;
    QWidget *tsMacro = nullptr, *tsParams = nullptr, *tsSystem = nullptr;
    // Macro page.
    QLineEdit *edShortFile = nullptr;
    QPushButton *btRead = nullptr, *btNew = nullptr, *btDelete = nullptr, *btSaveMacro = nullptr;
    QLabel *laStat = nullptr;
    QTabWidget *pcMacro = nullptr;
    QTableWidget *sgMacro = nullptr, *sgMC = nullptr;
    QPlainTextEdit *meMacro = nullptr;
    // Parameters page.
    QLineEdit *edUser, *edPassword, *edPasswordUtil, *edServer;
    QCheckBox *cbSavePassword;
    QLineEdit *edDateFormat, *edLanguage, *edLastnik;
    QComboBox *cbEditPLFont;
    QLineEdit *edPLFont, *edPLDir;
    QComboBox *cbForceOCI;
    QLineEdit *edDesc;
    QLineEdit *edMDQDir, *edMDQFile, *edPartDir, *edPartFile;
    QLineEdit *edVerUser, *edVerType, *edVerFile, *edLastVer;
    QLineEdit *edPrProject, *edPrType, *edScriptFile, *edScriptDir;
    QLineEdit *edMacroFile, *edRefreshDir, *edCompareDir;
    QLineEdit *edVelkoraUser, *edShowLog, *edLoader, *edLargeRB;
    QLineEdit *edComment;
    QCheckBox *cbSmall;
    QLineEdit *edTop, *edLeft;
    QLineEdit *edVelkoraDir;
    QCheckBox *cbUnicode;
    QComboBox *cbCharSet;
    QLineEdit *edCubeCompany;
    QPushButton *btSave = nullptr, *btChange = nullptr, *btExit = nullptr;
    // System parameters page.
    QLineEdit *edSysVersion = nullptr;
    QPushButton *btSysSave = nullptr, *btSysExit = nullptr;
    QTimer *tiAutoSave = nullptr;

    void FormActivate();
    void btReadClick();
    void btNewClick();
    void btDeleteClick();
    void btSaveMacroClick();
    void sgMCSelect(int row);
    void edDescExit();
    // Copies the controls into the main window's fields and applies the date
    // format; true (the form closes) when the server took it.
    bool btChangeClick();
    // Change, then the settings file and the password; the form closes only
    // when both were written.
    void btSaveClick();
    void mmSpecialClick();
    void btSysSaveClick();
    void tiAutoSaveTimer();
    void cbSmallClick();
    void showMacroGrid(bool keys);

    // TAVO_UTIL.VELKORASYS: the row of sprem updated, or inserted; false
    // (after nizErrNiTabele) when the table cannot be read.
    bool writeSysParameter(const QString &sprem, const QString &vred, const QString &opis);

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildForm();
    // Every control into its main-window field, then the date format to the
    // session; false when the server refused the format.
    bool copyControls();
    void setTexts();
    void fillControls();
    QLineEdit *edit(const QString &name);

    TfmMain &m_fm;
    TMainContext &m_main;
    bool m_activated = false;
    int m_macroRow = -1;
};

using SetupResponder = std::function<void(TFmSetup &form)>;
// Returns the previous responder.
SetupResponder setSetupResponder(SetupResponder responder);

} // namespace tavo::workbench
