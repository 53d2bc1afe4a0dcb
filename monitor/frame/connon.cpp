#include "monitor/frame/connon.h"

#include "monitor/shared/dialogs.h"
#include "oracle/oraclequery.h"
#include "oracle/tnsnames.h"

#include <QCoreApplication>
#include <QEvent>

namespace tavo::monitor {

namespace {

const QString kRefused = QStringLiteral("NEDOVOLJEN DOSTOP\r\n\r\n");

// USERADMI read as a truth value: a number is true when not zero, a text when
// it begins with T or Y; NULL and anything else refuse.
bool truthOf(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return false;
    bool isNumber = false;
    const double d = v.toString().trimmed().toDouble(&isNumber);
    if (isNumber)
        return d != 0;
    const QString s = v.toString().trimmed().toUpper();
    return s.startsWith(u'T') || s.startsWith(u'Y');
}

} // namespace

TfmConnectOn::TfmConnectOn(MonitorContext &fmMonitor, QWidget *parent)
    : QDialog(parent), qryUsers(new ora::TOracleQuery(this)), m_fmMonitor(fmMonitor)
{
    setupUi(this);
    qryUsers->setObjectName(QStringLiteral("qryUsers"));
    qryUsers->SetSession(&m_fmMonitor.osOracle);
    // The password column is not read: nothing here needs it.
    qryUsers->SetSQL(QStringLiteral(
        "select ROWID,USER__ID, USERNAME, USERDEF1, USERDEF2, USERLACC, USERACCC, USERENAB,USERADMI, "
        "DARV.PCKTAVOLOG.USERISVALID(USERDEF1) as UserIsValid \n"
        "from DARV.MURQ_USERS \n"
        "where UPPER(USERNAME)=UPPER(:USERNAME)"));
    qryUsers->DeclareVariable(QStringLiteral("USERNAME"), ora::otString);

    connect(btConnect, &QPushButton::clicked, this, &TfmConnectOn::btConnectClick);
    connect(btExit, &QPushButton::clicked, this, &TfmConnectOn::btExitClick);
}

void TfmConnectOn::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_activated = false;
}

void TfmConnectOn::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // The form is filled from the main window at its first activation after being shown
    // only: it becomes active again after each of its own message boxes, and a refill then
    // would throw away what the user typed for the refused attempt.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !m_activated) {
        m_activated = true;
        FormActivate();
    }
}

void TfmConnectOn::FormActivate()
{
    lConnect = false;
    m_fmMonitor.applyDebug(this);
    edUser->setText(m_fmMonitor.currUser);
    edPassword->setText(m_fmMonitor.currPassword);

    cbDatabases->clear();
    cbDatabases->addItems(ora::OracleAliases());
    cbDatabases->setCurrentIndex(cbDatabases->findText(m_fmMonitor.currServer, Qt::MatchFixedString));
    // With the user proposed, the password is what is left to type.
    if (!edUser->text().isEmpty())
        edPassword->setFocus();

    QCoreApplication::processEvents();
    if (!edPassword->text().isEmpty() && autoConnect)
        btConnectClick();
}

bool TfmConnectOn::isAdministrator(const QString &user)
{
    qryUsers->SetVariable(QStringLiteral("USERNAME"), user);
    qryUsers->Execute();
    const bool admin = !qryUsers->Eof() && truthOf(qryUsers->Field(QStringLiteral("USERADMI")));
    qryUsers->Close();
    return admin;
}

void TfmConnectOn::btConnectClick()
{
    ora::TOracleSession &session = m_fmMonitor.osOracle;
    lConnect = false;
    session.SetConnectAs(cbSysdba->isChecked() ? ora::caSYSDBA : ora::caNormal);
    const QString alias = cbDatabases->currentText();
    try {
        session.SetConnected(false);
        session.SetLogonUsername(edUser->text());
        session.SetLogonPassword(edPassword->text());
        session.SetLogonDatabase(alias);

        session.LogOn();
        lConnect = true;
        m_fmMonitor.currPassword = edPassword->text();
        m_fmMonitor.currServer = alias;

        const QString user = session.LogonUsername();
        if (!kExemptUsers.contains(user.toUpper()) && !isAdministrator(user)) {
            lConnect = false;
            session.SetConnected(false);
            ShowMessage(kRefused + QStringLiteral("Uporabnik ") + user + QStringLiteral(" nima pravice za dostop."));
        }
    } catch (const ora::EOracleError &e) {
        lConnect = false;
        qryUsers->Close();
        try {
            session.SetConnected(false);
        } catch (const ora::EOracleError &) {
            // The connection is gone either way.
        }
        ShowMessage(kRefused + e.Message());
    }
    if (!lConnect) {
        // The next attempt starts from what was typed; a new password replaces the refused one.
        edPassword->setFocus();
        edPassword->selectAll();
        return;
    }
    m_fmMonitor.currUser = edUser->text();
    m_fmMonitor.logUser = edUser->text();
    m_fmMonitor.currServer = alias;
    m_fmMonitor.openButtons();
    accept();
}

void TfmConnectOn::btExitClick()
{
    reject();
}

} // namespace tavo::monitor
