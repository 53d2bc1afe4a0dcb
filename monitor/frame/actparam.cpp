/*
 * Edits the monitor's settings: user, role, server, and the trace and TKPROF options. Activation
 * fills the combo boxes from the database and then every field from the shared MonitorContext;
 * saving copies the fields back, writes the settings and, if asked, stores the password. Nothing
 * reaches the context before the save button is pressed, so leaving by the exit button drops the
 * changes.
 */
#include "monitor/frame/actparam.h"

#include "common/dialoghooks.h"
#include "common/kript.h"
#include "monitor/shared/dialogs.h"
#include "monitor/shared/edits.h"
#include "monitor/sqlmonitor/tkpsort.h"
#include "oracle/oraclequery.h"

namespace tavo::monitor {

namespace {

// The first column of every row of a query.
QStringList column(ora::TOracleQuery &q)
{
    QStringList out;
    q.Execute();
    for (; !q.Eof(); q.Next())
        out << q.FieldAsString(0);
    q.Close();
    return out;
}

} // namespace

TfmActive::TfmActive(MonitorContext &fmMonitor, QWidget *parent)
    : QWidget(parent), quUsers(new ora::TOracleQuery(this)), quRoles(new ora::TOracleQuery(this)),
      m_fmMonitor(fmMonitor)
{
    setupUi(this);
    // Closing deletes the form, so it must be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    quUsers->setObjectName(QStringLiteral("quUsers"));
    quUsers->SetSession(&m_fmMonitor.osOracle);
    quUsers->SetSQL(QStringLiteral("select username from dba_users\n order by username"));
    quRoles->setObjectName(QStringLiteral("quRoles"));
    quRoles->SetSession(&m_fmMonitor.osOracle);
    quRoles->SetSQL(QStringLiteral("select role from dba_roles\n  order by role"));

    // These three edits take upper case; the folder and program edits keep the case that is typed.
    upperCaseEdit(edServer);
    upperCaseEdit(edTraceDisk);
    upperCaseEdit(edTkprofSort);

    connect(btShrani, &QPushButton::clicked, this, &TfmActive::btShraniClick);
    connect(btIzhod, &QPushButton::clicked, this, &TfmActive::btIzhodClick);
    connect(btTkprofSort, &QToolButton::clicked, this, &TfmActive::btTkprofSortClick);
}

void TfmActive::FormActivate()
{
    m_fmMonitor.applyDebug(this);
    // Emptied first, since a second activation would otherwise add the same names again.
    cbUser->clear();
    cbBaseUser->clear();
    cbRole->clear();
    try {
        // One query serves both user lists. If it fails, the roles are not read either, but the
        // fields below are still filled from the context.
        const QStringList users = column(*quUsers);
        cbUser->addItems(users);
        cbBaseUser->addItems(users);
        cbRole->addItems(column(*quRoles));
    } catch (const ora::EOracleError &e) {
        ShowMessage(e.Message());
    }

    const MonitorContext &m = m_fmMonitor;
    // Set after the items, because adding items to an empty combo box can select the first of
    // them.
    cbUser->setCurrentText(m.currUser);
    cbRole->setCurrentText(m.currRole);
    cbBaseUser->setCurrentText(m.currBaseUser);
    edServer->setText(m.currServer);
    cbShraniGeslo->setChecked(m.currShrani == common::ini::kShraniCode);
    edSessionOrder->setText(m.currSessionOrder);
    edTraceDisk->setText(m.currTraceDisk);
    edTraceDir->setText(m.currTraceDir);
    edTkprofTmp->setText(m.currTkprofDir);
    edTkprofSort->setText(m.currTkprofSort);
    edTkprofRecord->setText(m.currTkprofRecord);
    edTkprofExe->setText(m.currTkprofEXE);
}

void TfmActive::btShraniClick()
{
    // The context takes the new values before anything is written, so they hold for the running
    // program even if the file can't be written.
    MonitorContext &m = m_fmMonitor;
    m.currUser = cbUser->currentText();
    m.currRole = cbRole->currentText();
    m.currBaseUser = cbBaseUser->currentText();
    m.currServer = edServer->text();
    m.currShrani = cbShraniGeslo->isChecked() ? common::ini::kShraniCode : QStringLiteral("N");
    m.currSessionOrder = edSessionOrder->text();
    m.currTraceDisk = edTraceDisk->text();
    m.currTraceDir = edTraceDir->text();
    m.currTkprofDir = edTkprofTmp->text();
    m.currTkprofSort = edTkprofSort->text();
    m.currTkprofRecord = edTkprofRecord->text();
    m.currTkprofEXE = edTkprofExe->text();

    // On failure the form stays open with its fields as they were, so saving can be tried again.
    if (!m.writeSettings()) {
        showUnableToWrite(common::monitorIniPath(common::Program::Monitor));
        return;
    }
    // The password comes from the context, as this form has no field for it, and is stored under
    // the server and user just saved. With the box cleared this step is skipped.
    if (cbShraniGeslo->isChecked()
        && !common::TKript::shraniGeslo(m.currServer, m.currUser, m.currUser, m.currPassword)) {
        showUnableToWrite(common::monitorIniPath(common::Program::Monitor));
        return;
    }
    close();
}

void TfmActive::btTkprofSortClick()
{
    TfmTkprofSort form(m_fmMonitor, this);
    // The dialog starts from the text in the edit, which may not be saved yet.
    form.edSort->setText(edTkprofSort->text());
    common::showModal(form);
    // "&Zapri" leaves the main window's list as it was, so the edit shows that one.
    edTkprofSort->setText(m_fmMonitor.currTkprofSort);
}

void TfmActive::btIzhodClick()
{
    close();
}

} // namespace tavo::monitor
