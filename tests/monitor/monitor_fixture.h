#pragma once
// TAVO_MON's forms against a fresh stand-in database, with private settings
// folders, every message box answered and recorded, and modal forms driven by
// the test in place of a user.
#include "common/dialoghooks.h"
#include "common/hostprogram.h"
#include "common/imessagedlg.h"
#include "monitor/frame/connon.h"
#include "monitor/shared/dialogs.h"
#include "monitor/frame/monitorcontext.h"
#include "oracle/oraclequery.h"
#include "standin_database.h"
#include "tests/platform/scoped_env.h"
#include "tests/standin/pg.h"

#include <QLabel>
#include <QPushButton>
#include <QStringList>

#include <gtest/gtest.h>

#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace tavo::test {

// Every message box of the test: its text is kept and OK pressed; a question
// without OK is answered with the button the test chose.
class MessageLog
{
public:
    explicit MessageLog(common::TMsgDlgBtn answer = common::mbOK) : answer(answer)
    {
        m_old = common::setMessageResponder([this](common::TMessageForm &f) {
            texts << f.message()->text();
            if (QPushButton *ok = f.button(common::mbOK))
                ok->click();
            else if (QPushButton *b = f.button(this->answer))
                b->click();
        });
    }
    ~MessageLog() { common::setMessageResponder(m_old); }
    QStringList texts;
    common::TMsgDlgBtn answer;

private:
    common::MessageResponder m_old;
};

// What a user types into the log-on form.
struct Logon
{
    QString user;
    QString password;
    QString alias;
    bool sysdba = false;
};

// Fills the log-on form after its activation and presses "&Prijava".
inline void typeLogon(monitor::TfmConnectOn &f, const Logon &l)
{
    f.FormActivate();
    f.edUser->setText(l.user);
    f.edPassword->setText(l.password);
    f.cbDatabases->setCurrentIndex(f.cbDatabases->findText(l.alias));
    f.cbSysdba->setChecked(l.sysdba);
    f.btConnect->click();
}

// Answers the modal log-on forms in turn: each entry is tried once; a form
// still open afterwards is left with "&Izhod". An empty queue leaves at once.
class LogonScript
{
public:
    LogonScript()
    {
        m_old = common::setModalResponder([this](QDialog &d) {
            auto &f = dynamic_cast<monitor::TfmConnectOn &>(d);
            ++shown;
            if (!queue.isEmpty())
                typeLogon(f, queue.takeFirst());
            if (f.result() != QDialog::Accepted)
                f.btExit->click();
        });
    }
    ~LogonScript() { common::setModalResponder(m_old); }
    QList<Logon> queue;
    int shown = 0;

private:
    common::ModalResponder m_old;
};

class MonitorTest : public FoldersFixture
{
protected:
    void SetUp() override
    {
        common::setHostProgram(common::Program::Monitor);
        ASSERT_TRUE(db.ok());
    }
    void TearDown() override { common::setHostProgram(common::Program::Workbench); }

    Logon as(const QString &user, bool sysdba = false) const
    {
        return {user, StandinDatabase::password(user), db.alias(), sysdba};
    }
    // Runs statements as the cluster's superuser in the test's database.
    void super(const std::string &sql) const
    {
        Pg pg(db.superConninfo());
        ASSERT_TRUE(pg.ok()) << pg.error();
        pg.query(sql);
    }
    // Logs a session on past the log-on form.
    void logOn(ora::TOracleSession &s, const QString &user) const
    {
        s.SetConnectAs(ora::caNormal);
        s.LogOn(user, StandinDatabase::password(user), db.alias());
    }

    StandinDatabase db;
    MessageLog messages;
};

} // namespace tavo::test
