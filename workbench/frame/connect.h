#pragma once
// The log-on dialog of tavo_sql: user, password and database alias, for the
// main session or a worksheet's own session. The alias list is the Oracle
// client's; the program's alias file TNSNAMES.INI maps an alias to the
// connect string the session gets.
#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace tavo::ora {
class TOracleSession;
}

namespace tavo::workbench {

class TMainContext;

class TfmConnect : public QDialog
{
    Q_OBJECT
public:
    explicit TfmConnect(TMainContext &main, QWidget *parent = nullptr);

    // Set by the opener before showing.
    ora::TOracleSession *doaOracle = nullptr;
    // The form whose caption shows the log-on. For a session other than the
    // main one, its dynamic property "sCaption" holds the caption text the
    // log-on is appended to.
    QWidget *connForm = nullptr;
    bool FSaveLoginData = false;
    // First line of the failure message.
    QString napakaConn;
    // An unattended log-on that waits for nobody: a failed attempt (or an
    // alias the list does not hold) closes the dialog without a message box
    // and leaves the server's message in failure.
    bool failQuietly = false;
    QString failure;

    QLabel *laUser, *laPassword, *laDatabase;
    QLineEdit *edUser, *edPassword;
    QComboBox *cbDatabases;
    QCheckBox *cbConnect, *cbSysdba;
    QPushButton *btConnect, *btExit;
    QTimer *tiAuto;

    // Shows the dialog modally and returns when it has closed. A responder
    // set by setConnectResponder gets the activated dialog instead of a modal
    // loop; a dialog it leaves open counts as closed by its close box.
    int execute();

    void FormActivate();
    void btConnectClick();
    void btExitClick();
    void tiAutoTimer();

    bool servesMainSession() const;

protected:
    void changeEvent(QEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    TMainContext &m_main;
};

using ConnectResponder = std::function<void(TfmConnect &dialog)>;
// Returns the previous responder.
ConnectResponder setConnectResponder(ConnectResponder responder);

} // namespace tavo::workbench
