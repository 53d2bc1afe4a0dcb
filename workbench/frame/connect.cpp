/*
 * Runs one log-on from dialog to session. FormActivate fills the fields from the main context,
 * btConnectClick passes them to the session in doaOracle and reconnects it, and a success updates
 * captions, settings and, for the main session, the context before the dialog is accepted. execute
 * is the entry, either as a modal loop or by handing the dialog to a registered responder. The
 * opener must set doaOracle first; whether it points to the context's own session decides how much
 * of the context changes.
 */
#include "workbench/frame/connect.h"

#include "common/exceptions.h"
#include "common/imessagedlg.h"
#include "common/kript.h"
#include "common/settings.h"
#include "oracle/oracleerror.h"
#include "oracle/oraclesession.h"
#include "oracle/tnsnames.h"
#include "platform/keyfile.h"
#include "workbench/frame/maincontext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QValidator>

namespace tavo::workbench {

namespace {

// One slot shared by all dialogs of the program. As a local static it is constructed on first use,
// so it can be set at any time, even during static initialization.
ConnectResponder &responderSlot()
{
    static ConnectResponder r;
    return r;
}

// Turns what is typed into upper case, as the user field does.
class UpperCaseValidator : public QValidator
{
public:
    using QValidator::QValidator;
    // Changes the text in place and accepts everything, so input is converted and never refused.
    State validate(QString &input, int &) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};

} // namespace

// The previous responder is returned so that a caller can put it back afterwards. Setting an empty
// one makes execute use the modal loop again.
ConnectResponder setConnectResponder(ConnectResponder responder)
{
    ConnectResponder old = std::move(responderSlot());
    responderSlot() = std::move(responder);
    return old;
}

// The context is held by reference and must outlive the dialog. Its language is read once here, so
// captions do not follow a later change.
TfmConnect::TfmConnect(TMainContext &main, QWidget *parent) : QDialog(parent), m_main(main)
{
    setObjectName(QStringLiteral("fmConnect"));
    setWindowTitle(QStringLiteral("Connect"));
    const bool slo = m_main.slovenian();

    laUser = new QLabel(slo ? QStringLiteral("Uporabnik:") : QStringLiteral("User:"), this);
    laUser->setObjectName(QStringLiteral("laUser"));
    edUser = new QLineEdit(this);
    edUser->setObjectName(QStringLiteral("edUser"));
    edUser->setValidator(new UpperCaseValidator(edUser));
    laPassword = new QLabel(slo ? QStringLiteral("Geslo:") : QStringLiteral("Password:"), this);
    laPassword->setObjectName(QStringLiteral("laPassword"));
    edPassword = new QLineEdit(this);
    edPassword->setObjectName(QStringLiteral("edPassword"));
    edPassword->setEchoMode(QLineEdit::Password);
    laDatabase = new QLabel(slo ? QStringLiteral("Baza:") : QStringLiteral("Database:"), this);
    laDatabase->setObjectName(QStringLiteral("laDatabase"));
    cbDatabases = new QComboBox(this);
    cbDatabases->setObjectName(QStringLiteral("cbDatabases"));
    cbDatabases->setEditable(false);
    cbConnect = new QCheckBox(slo ? QStringLiteral("Shrani:") : QStringLiteral("Save "), this);
    cbConnect->setObjectName(QStringLiteral("cbConnect"));
    cbSysdba = new QCheckBox(QStringLiteral("Sysdba"), this);
    cbSysdba->setObjectName(QStringLiteral("cbSysdba"));
    btConnect = new QPushButton(slo ? QStringLiteral("Prijava") : QStringLiteral("&Connect"), this);
    btConnect->setObjectName(QStringLiteral("btConnect"));
    btConnect->setDefault(true);
    btExit = new QPushButton(slo ? QStringLiteral("Izhod") : QStringLiteral("&Exit"), this);
    btExit->setObjectName(QStringLiteral("btExit"));
    // Without this the button would become the default while it has the focus, and Enter would
    // then leave the dialog instead of connecting.
    btExit->setAutoDefault(false);
    tiAuto = new QTimer(this);
    tiAuto->setObjectName(QStringLiteral("tiAuto"));
    // The timer is only prepared here, not started; once started, it presses Connect after one
    // second without the user.
    tiAuto->setInterval(1000);

    auto *grid = new QGridLayout(this);
    grid->addWidget(laUser, 0, 0);
    grid->addWidget(edUser, 0, 1);
    grid->addWidget(laPassword, 1, 0);
    grid->addWidget(edPassword, 1, 1);
    grid->addWidget(laDatabase, 2, 0);
    grid->addWidget(cbDatabases, 2, 1);
    auto *checks = new QHBoxLayout;
    checks->addWidget(cbConnect);
    checks->addWidget(cbSysdba);
    checks->addStretch();
    grid->addLayout(checks, 3, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btConnect);
    buttons->addWidget(btExit);
    grid->addLayout(buttons, 4, 0, 1, 2);

    connect(btConnect, &QPushButton::clicked, this, &TfmConnect::btConnectClick);
    connect(btExit, &QPushButton::clicked, this, &TfmConnect::btExitClick);
    connect(tiAuto, &QTimer::timeout, this, &TfmConnect::tiAutoTimer);

    napakaConn = slo ? QStringLiteral("NEDOVOLJEN DOSTOP ") : QStringLiteral("ACCESS DENIED ");
    FSaveLoginData = false;
}

// Compares the session's address, not its log-on data, so a second session with the same user
// still counts as a separate one.
bool TfmConnect::servesMainSession() const
{
    return doaOracle == &m_main.osOracle;
}

int TfmConnect::execute()
{
    if (!responderSlot())
        return exec();
    // The dialog is modal and shown; in place of the user the responder acts.
    setResult(0);
    // Without the modal loop no activation event can be relied on, so the fields are filled
    // directly before the responder sees them.
    FormActivate();
    if (tiAuto->isActive())
        tiAuto->start(); // counts from the showing, as the timer of a shown dialog does
    responderSlot()(*this);
    // A timer still running must not start a log-on after the responder has finished.
    tiAuto->stop();
    if (result() == 0 && isVisible())
        reject();
    return result();
}

// Runs at each showing, so the dialog returns to the middle of its screen even if it was moved
// before.
void TfmConnect::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (QScreen *s = screen())
        move(s->geometry().center() - rect().center());
}

void TfmConnect::changeEvent(QEvent *e)
{
    QDialog::changeEvent(e);
    // The event comes both when the window gains and when it loses activation; only the gain
    // refills the fields. Each return to the dialog therefore replaces typed text with the values
    // of the context.
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TfmConnect::FormActivate()
{
    edUser->setText(m_main.connUser);
    // TAVO_UTIL has a password slot of its own in the context; btConnectClick writes back by the
    // same split, and the two must agree.
    edPassword->setText(edUser->text().toUpper() == u"TAVO_UTIL" ? m_main.connPasswordUtil : m_main.connPassword);

    // Upper case comes before the duplicate removal, so that "orcl" and "ORCL" end up as one
    // entry.
    QStringList aliases;
    for (const QString &a : ora::OracleAliases())
        aliases << a.toUpper();
    aliases.removeDuplicates();
    cbDatabases->clear();
    cbDatabases->addItems(aliases);
    cbDatabases->setCurrentIndex(aliases.isEmpty() ? -1 : 0);
    // A known server replaces the preselected first alias. If the list lacks it, indexOf gives -1
    // and nothing is selected, which btConnectClick reads as an empty alias.
    if (!m_main.connServer.isEmpty())
        cbDatabases->setCurrentIndex(aliases.indexOf(m_main.connServer.toUpper()));

    if (!edUser->text().isEmpty())
        edPassword->setFocus();
}

void TfmConnect::btConnectClick()
{
    if (!doaOracle)
        return;
    const QString alias = cbDatabases->currentIndex() < 0 ? QString() : cbDatabases->currentText();
    if (failQuietly && alias.isEmpty()) {
        // Never the client's default database in place of an unknown alias.
        failure = QStringLiteral("ORA-12154: TNS:could not resolve the connect identifier specified");
        // The session is closed here too, so a refused alias does not leave it on an earlier
        // log-on. An error while closing is ignored because the attempt has already failed.
        if (doaOracle) {
            try {
                doaOracle->SetConnected(false);
            } catch (const ora::EOracleError &) {
            }
        }
        reject();
        return;
    }
    // Only the session gets the connect string; the caption, the stores and the context keep the
    // alias.
    const QString connectString = m_main.connectStringFor(alias);
    const QString user = edUser->text();
    const QString password = edPassword->text();
    doaOracle->SetLogonUsername(user);
    doaOracle->SetLogonPassword(password);
    doaOracle->SetLogonDatabase(connectString);
    doaOracle->SetConnectAs(cbSysdba->isChecked() ? ora::caSYSDBA : ora::caNormal);
    try {
        // Closing first makes the new user and database take effect through a fresh log-on, so the
        // fields must be set before this point.
        doaOracle->SetConnected(false);
        doaOracle->SetConnected(true);
    } catch (const ora::EOracleError &e) {
        if (failQuietly) {
            failure = e.Message();
            reject();
            return;
        }
        common::IMessageDlg(napakaConn + QStringLiteral("\r\n\r\n") + e.Message(), common::mtError,
                            common::buttonSet(common::mbOK), 0);
        // The dialog is active again once the box has closed.
        FormActivate();
        return;
    }

    // The fixed schemas make themselves the tools' owner; a whole-name match,
    // so that a user whose name is only a part of one (ARV, LOMEK) does not.
    static const QStringList ownerSchemas = {QStringLiteral("DARV"), QStringLiteral("PLOMEK"),
                                             QStringLiteral("TAVO_UTIL")};
    // An empty owner takes any user, while an owner already set gives way only to the three
    // schemas: with SCOTT as owner, logging on as DARV changes it and logging on as HR does not.
    if (m_main.currOwner.isEmpty() || ownerSchemas.contains(user))
        m_main.currOwner = user;

    // This must stay ahead of the context update below, because shraniGeslo is also given
    // m_main.connUser, which here still holds the user from before this log-on.
    if (cbConnect->isChecked()) {
        platform::IniFile ini = common::monitorIni(common::Program::Workbench);
        common::WorkbenchSettings::writeLastLogon(ini, user, alias);
        try {
            common::TKript::shraniGeslo(alias, user, m_main.connUser, password);
        } catch (const platform::KeyFileError &e) {
            // The log-on stands; only the password could not be kept.
            common::IMessageDlg(e.message(), common::mtError, common::buttonSet(common::mbOK), 0);
        }
    }

    if (servesMainSession()) {
        if (connForm)
            connForm->setWindowTitle(m_main.mainString + QStringLiteral("  (") + user + u'@' + alias + u')');
        m_main.connUser = user.toUpper();
        if (m_main.connUser == u"TAVO_UTIL")
            m_main.connPasswordUtil = password;
        else
            m_main.connPassword = password;
        m_main.connServer = alias;
        if (FSaveLoginData) {
            try {
                m_main.SaveLoginData(user, password, alias);
            } catch (const common::Exception &e) {
                // The log-on stands; only storing it failed.
                common::IMessageDlg(e.message(), common::mtError, common::buttonSet(common::mbOK), 0);
            }
        }
    } else if (connForm) {
        // The caption is rebuilt from the sCaption property rather than the current title, so
        // repeated log-ons do not pile up suffixes. "Sheet" becomes "Sheet  (SCOTT@ORCL)".
        connForm->setWindowTitle(connForm->property("sCaption").toString() + QStringLiteral("  (") + user + u'@' +
                                 alias + u')');
    }
    accept();
}

void TfmConnect::btExitClick()
{
    // Leaving the main log-on by this button asks the program to end, while for another session it
    // only cancels. Escape goes straight to reject and does not set the flag.
    if (servesMainSession())
        m_main.terminateRequested = true;
    reject();
}

void TfmConnect::tiAutoTimer()
{
    // Stopped before the attempt, because a failure box runs its own event loop, in which a
    // running timer would start the next attempt.
    tiAuto->stop();
    btConnectClick();
}

} // namespace tavo::workbench
