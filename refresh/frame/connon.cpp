/*
 * Asks for user, password and database and logs the main window's Oracle session on with them.
 * Each time the dialog is shown its fields are filled from the main window, and a timer may then
 * press the connect button by itself. A successful logon writes the values back to the main window
 * and closes the dialog; a refused one leaves it open for another try. The unattended run uses the
 * same logon step without showing the dialog first.
 */
#include "refresh/frame/connon.h"

#include "common/kript.h"
#include "oracle/tnsnames.h"
#include "refresh/frame/mainwindow.h"
#include "refresh/frame/rfscontext.h"
#include "refresh/frame/rfsui.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace tavo::refresh {

TfmConnectOn::TfmConnectOn(TfmRFS &fmRFS, QWidget *parent) : QDialog(parent), fm(fmRFS)
{
    setObjectName(QStringLiteral("fmConnectOn"));
    setWindowTitle(QStringLiteral("Connect"));
    setModal(true);

    edUser = new QLineEdit(this);
    edUser->setObjectName(QStringLiteral("edUser"));
    edPassword = new QLineEdit(this);
    edPassword->setObjectName(QStringLiteral("edPassword"));
    edPassword->setEchoMode(QLineEdit::Password);
    cbDatabases = new QComboBox(this);
    cbDatabases->setObjectName(QStringLiteral("cbDatabases"));
    cbDatabases->setEditable(false);
    cbShraniNastavitev = new QCheckBox(QStringLiteral("Shrani nastavitev"), this);
    cbShraniNastavitev->setObjectName(QStringLiteral("cbShraniNastavitev"));
    btConnect = new QPushButton(QStringLiteral("&Prijava"), this);
    btConnect->setObjectName(QStringLiteral("btConnect"));
    btConnect->setDefault(true);
    btExit = new QPushButton(QStringLiteral("&Izhod"), this);
    btExit->setObjectName(QStringLiteral("btExit"));
    tiAuto = new QTimer(this);
    tiAuto->setObjectName(QStringLiteral("tiAuto"));
    tiAuto->setInterval(500);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Uporabnik:"), edUser);
    form->addRow(QStringLiteral("Geslo:"), edPassword);
    form->addRow(QStringLiteral("Baza:"), cbDatabases);
    form->addRow(QString(), cbShraniNastavitev);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btConnect);
    buttons->addWidget(btExit);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    // The handlers run inside runGuarded because Qt does not support exceptions thrown through its
    // signal delivery.
    connect(btConnect, &QPushButton::clicked, this, [this] { runGuarded([this] { btConnectClick(); }); });
    connect(btExit, &QPushButton::clicked, this, &TfmConnectOn::btExitClick);
    connect(tiAuto, &QTimer::timeout, this, [this] { runGuarded([this] { tiAutoTimer(); }); });
}

void TfmConnectOn::showEvent(QShowEvent *e)
{
    // Runs at every show, so a dialog object that is used again starts from the current values of
    // the main window.
    QDialog::showEvent(e);
    FormActivate();
}

void TfmConnectOn::FormActivate()
{
    lConnect = false;
    edUser->setText(fm.currUser);
    edPassword->setText(fm.currPassword);
    cbDatabases->clear();
    cbDatabases->addItems(ora::OracleAliases());
    int selected = -1;
    for (int i = 0; i < cbDatabases->count(); ++i)
        if (cbDatabases->itemText(i).compare(fm.currServer, Qt::CaseInsensitive) == 0) {
            selected = i;
            break;
        }
    cbDatabases->setCurrentIndex(selected);
    // With the user proposed, the password is what is left to type.
    if (!edUser->text().isEmpty())
        edPassword->setFocus();
    // The delay of 500 ms lets the dialog appear before the logon starts.
    if (!edPassword->text().isEmpty() && fm.p_autoConnect)
        tiAuto->start();
}

void TfmConnectOn::btConnectClick()
{
    lConnect = false;
    ora::TOracleSession &s = fm.osOracle;
    try {
        // The session is shared and logged off first, so a refused attempt leaves the program
        // without a connection. The main window's user, password and server are changed only after
        // LogOn succeeds.
        if (s.Connected())
            s.LogOff();
        s.SetLogonUsername(edUser->text());
        s.SetLogonPassword(edPassword->text());
        s.SetLogonDatabase(cbDatabases->currentText());
        s.LogOn();
    } catch (const std::exception &) {
        ShowMessage(QStringLiteral("NEDOVOLJEN DOSTOP"));
        // The next attempt starts from what was typed; a new password replaces the refused one.
        edPassword->setFocus();
        edPassword->selectAll();
        return;
    }
    lConnect = true;
    fm.currPassword = edPassword->text();
    fm.currServer = cbDatabases->currentText();
    fm.currUser = edUser->text();
    if (cbShraniNastavitev->isChecked()) {
        fm.ShraniNastavitev();
        common::TKript::shraniGeslo(fm.currServer, fm.currUser, QString(), fm.currPassword);
    }
    // A table that cannot be read cannot take the run history either.
    try {
        fm.quTAVO_RFS.Close();
        fm.quTAVO_RFS.Execute();
        fm.quTAVO_RFS.Close();
        fm.p_rfsShrani = true;
    } catch (const ora::EOracleError &) {
        fm.p_rfsShrani = false;
    }
    accept();
}

void TfmConnectOn::btExitClick()
{
    reject();
}

// Accept, reject, Escape and the window's close button all end here, so a pending timer cannot log
// on after the dialog has closed.
void TfmConnectOn::done(int r)
{
    tiAuto->stop();
    QDialog::done(r);
}

void TfmConnectOn::tiAutoTimer()
{
    // Stopped before the attempt, so there is one automatic try per show; otherwise the timer
    // would fire again while the refusal message is open.
    tiAuto->stop();
    btConnectClick();
}

} // namespace tavo::refresh
