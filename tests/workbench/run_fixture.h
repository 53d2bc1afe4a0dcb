#pragma once
// A main window started with a command line against a fresh stand-in
// database: log-ons answered (automatic ones at once), users of the test's
// own with passwords the password store can hold.
#include "common/kript.h"
#include "platform/codepage.h"
#include "tests/workbench/workbench_db.h"

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QSignalSpy>
#include <QTimer>

#include <unistd.h>

namespace tavo::test {

using tavo::workbench::TfmConnect;
using tavo::workbench::TfmMain;

class RunTest : public WorkbenchDbTest
{
protected:
    void SetUp() override
    {
        WorkbenchDbTest::SetUp();
        ASSERT_TRUE(QDir().mkpath(home()));
        setting("CURR_CONNECT_CODES", "1234567");
        answerLogOns("DARV");
    }

    void TearDown() override
    {
        fm.reset();
        for (const QString &u : m_users)
            superExec("DROP OWNED BY " + u.toLower() + " CASCADE; DROP ROLE " + u.toLower());
        WorkbenchDbTest::TearDown();
    }

    // A user of its own with a password short enough for the password store
    // (it keeps 15 characters): the name and that password.
    QString makeUser(const QString &suffix)
    {
        const QString name = QString("RUN%1_%2").arg(getpid()).arg(suffix);
        ora::TOracleSession system;
        system.LogOn("SYSTEM", pw("SYSTEM"), db.alias());
        for (const QString &sql : {"CREATE USER " + name + " IDENTIFIED BY " + userPw(name),
                                   "GRANT CREATE SESSION TO " + name}) {
            ora::TOracleQuery q;
            q.SetSession(&system);
            q.SetSQL(sql);
            q.Execute();
        }
        m_users << name;
        return name;
    }
    static QString userPw(const QString &user) { return "PW" + user.section('_', 1); }

    // An installation made for real: DARV and PLOMEK substitute users of its
    // own, a table MU_T in each schema, its register row with the passwords
    // encrypted under the key file's text key (storedDarvPassword in place of
    // the real one when given; clearPlomek keeps that password in clear).
    struct Installation
    {
        int index = 0;
        QString darv, plomek;
    };
    Installation makeInstallation(int index, const QString &instance, const QString &storedDarvPassword = {},
                                  bool clearPlomek = false)
    {
        Installation i;
        i.index = index;
        i.darv = makeUser(QString("D%1").arg(index));
        i.plomek = makeUser(QString("P%1").arg(index));
        execAs("SYSTEM", pw("SYSTEM"), {"GRANT CREATE TABLE TO " + i.darv, "GRANT CREATE TABLE TO " + i.plomek});
        for (const QString &u : {i.darv, i.plomek})
            execAs(u, userPw(u), {"create table MU_T (WHO varchar2(30), KDAJ date)"});
        const auto encrypted = [](const QString &password) {
            return common::TKript::ADEncryptString(password, QString::fromLatin1(kTextKey));
        };
        superExec(QString("INSERT INTO tavo_util.tavo_instalations (userindex, instance, user_darv, pass_darv, "
                          "user_plomek, pass_plomek) VALUES (%1, '%2', '%3', '%4', '%5', '%6')")
                      .arg(index)
                      .arg(instance, i.darv,
                           encrypted(storedDarvPassword.isEmpty() ? userPw(i.darv) : storedDarvPassword), i.plomek,
                           clearPlomek ? userPw(i.plomek) : encrypted(userPw(i.plomek))));
        return i;
    }

    QString home() const { return m_root.path() + "/home"; }
    static QString pw(const QString &user) { return StandinDatabase::password(user); }

    // Every automatic log-on fires its timer at once; any other is answered
    // as user with the fixture password. The users logged on are recorded.
    void answerLogOns(const QString &user)
    {
        workbench::setConnectResponder([this, user](TfmConnect &d) {
            if (d.tiAuto->isActive()) {
                d.tiAutoTimer();
            } else {
                d.edUser->setText(user);
                d.edPassword->setText(pw(user));
                d.btConnect->click();
            }
            if (d.result() == QDialog::Accepted)
                logOns << d.edUser->text() + "@" + d.cbDatabases->currentText();
        });
    }
    void fallback(int n, const QString &password)
    {
        const QString key = QString("CURR_GESLO%1").arg(n);
        setting(key, common::TKript::toStored(common::TKript::kriptiraj("PL/SQL", key, password)));
    }
    QString commandFile(const QStringList &lines)
    {
        const QString path = progDir() + "/run.cmd";
        writeFile(path, platform::toAnsi(lines.join("\r\n") + "\r\n"));
        return "@" + path;
    }
    // Creates the window with the command line and runs its first activation.
    TfmMain &start(const QStringList &params, const std::function<void(TfmMain &)> &prepare = {})
    {
        fm = std::make_unique<TfmMain>("", params);
        closed = std::make_unique<QSignalSpy>(fm.get(), &TfmMain::closed);
        if (prepare)
            prepare(*fm);
        fm->FormActivate();
        return *fm;
    }
    bool closesByItself() { return fm->formClosed || (fm->tiCloseForm->isActive() && closed->wait(5000)); }
    bool staysOpen() const { return !fm->formClosed && !fm->tiCloseForm->isActive(); }
    QString user() { return value(fm->ctx.osOracle, "select user from dual"); }
    // A handler that records its arguments and what the session shows.
    workbench::RunCommandHandler recorder(QStringList &into)
    {
        return [this, &into](const QStringList &args) { into << args.join('|') + "@" + fm->ctx.connServer; };
    }

    ScopedEnv m_home{"HOME", QFile::encodeName(m_root.path() + "/home")};
    QStringList logOns;
    std::unique_ptr<QSignalSpy> closed;
    QStringList m_users;
};

} // namespace tavo::test
