#pragma once
// A TAVO_RFS test against its own stand-in database: superuser statements
// past the access layer, a window logged on, the log-on form answered.
#include "common/dialoghooks.h"
#include "refresh/frame/connon.h"
#include "standin_database.h"
#include "tests/refresh/rfs_fixture.h"

#include "common/kript.h"
#include "platform/codepage.h"
#include "refresh/dbf/xbase1.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QTimer>
#include <QLineEdit>

#include <libpq-fe.h>

#include <memory>

namespace tavo::test {

class RfsDbTest : public RfsTest
{
protected:
    void SetUp() override
    {
        RfsTest::SetUp();
        ASSERT_TRUE(db.ok());
    }
    void TearDown() override
    {
        // Users are cluster-wide roles and outlive the test's database: drop those the test made.
        for (const QString &user : madeUsers_)
            super("DROP OWNED BY " + user.toLower() + " CASCADE; DROP ROLE IF EXISTS " + user.toLower());
        RfsTest::TearDown();
    }

    // A superuser statement past the access layer; the first value of the
    // first row, or "<error> ..." when it fails.
    QString super(const QString &sql) { return superOn(db, sql); }
    static QString superOn(const StandinDatabase &d, const QString &sql)
    {
        std::unique_ptr<PGconn, decltype(&PQfinish)> c(PQconnectdb(d.superConninfo().c_str()), &PQfinish);
        if (PQstatus(c.get()) != CONNECTION_OK)
            return QStringLiteral("<no connection>");
        std::unique_ptr<PGresult, decltype(&PQclear)> r(PQexec(c.get(), sql.toUtf8().constData()), &PQclear);
        if (PQresultStatus(r.get()) == PGRES_TUPLES_OK)
            return PQntuples(r.get()) > 0 ? QString::fromUtf8(PQgetvalue(r.get(), 0, 0)) : QString();
        if (PQresultStatus(r.get()) == PGRES_COMMAND_OK)
            return QString();
        return QStringLiteral("<error> ") + QString::fromUtf8(PQresultErrorMessage(r.get()));
    }

    // A window already past its first activation, logged on as user.
    std::unique_ptr<refresh::TfmRFS> loggedOn(const QString &user = "DARV")
    {
        auto fm = makeForm();
        fm->p_prvicNaFormi = false;
        fm->osOracle.LogOn(user, StandinDatabase::password(user), db.alias());
        fm->currUser = user;
        fm->currServer = db.alias();
        return fm;
    }

    // Answers the log-on form with a password and, when connect, clicks Prijava.
    void answerLogin(const QString &password, bool shrani = false)
    {
        common::setModalResponder([=, this](QDialog &d) {
            auto *f = qobject_cast<refresh::TfmConnectOn *>(&d);
            ASSERT_NE(f, nullptr);
            loginUser = f->edUser->text();
            loginDatabase = f->cbDatabases->currentText();
            loginFocus = f->focusWidget() ? f->focusWidget()->objectName() : QString();
            f->edPassword->setText(password);
            f->cbShraniNastavitev->setChecked(shrani);
            f->btConnect->click();
            if (f->isVisible())
                f->btExit->click();
        });
    }

    void iniForThisDatabase(const QStringList &more = {})
    {
        ASSERT_TRUE(QDir().mkpath(home() + "/rfs") && QDir().mkpath(home() + "/log"));
        writeIni(QStringList{"[RFS]", "CURR_USER=DARV", "CURR_SERVER=" + db.alias().toLower(),
                             "CURR_SAVE_DIR=" + home() + "/rfs/", "CURR_DIR_LOG=" + home() + "/log/"}
                 + more);
    }

    // A user of this test whose password fits the password store (15
    // characters); the fixture users' test passwords are longer.
    QString shortPasswordUser()
    {
        const QString user = "RFS_" + db.databaseName().toUpper();
        EXPECT_EQ(super("SELECT sys.ora_ddl('CREATE USER " + user + " IDENTIFIED BY " + kShortPassword + "'); "
                        "SELECT sys.ora_ddl('GRANT CONNECT TO " + user + "')"),
                  "");
        madeUsers_ << user;
        return user;
    }
    static inline const QString kShortPassword = QStringLiteral("Geslo2024");

    // A user of this test with a password the password store and the
    // fallback settings can hold, its table T (A varchar2(20)) and what it
    // needs for scripts.
    QString scriptUser(const QString &suffix, const QString &password)
    {
        const QString user = "R" + suffix + "_" + db.databaseName().toUpper();
        EXPECT_EQ(super("SELECT sys.ora_ddl('CREATE USER " + user + " IDENTIFIED BY " + password + "'); "
                        "SELECT sys.ora_ddl('GRANT CONNECT TO " + user + "'); "
                        "CREATE TABLE " + user + ".t (a varchar(20)); "
                        "ALTER TABLE " + user + ".t OWNER TO " + user + "; "
                        "GRANT SELECT ON sys.dba_rollback_segs TO " + user),
                  "");
        madeUsers_ << user;
        return user;
    }

    // The values of T of user, ordered, joined with ",".
    QString rows(const QString &user)
    {
        return super("SELECT coalesce(string_agg(a, ',' ORDER BY a), '') FROM " + user + ".t");
    }

    // A text file as the program writes it: ANSI, CR LF.
    static void writeFile(const QString &path, const QStringList &lines)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(platform::toAnsi(lines.join("\r\n") + "\r\n"));
    }

    // The records of a DBF file in file order, each its fields joined with "|".
    static QStringList dbfRows(const QString &path, const QStringList &fields)
    {
        dbf::TXBase e;
        e.setFilename(path);
        e.Open();
        QStringList out;
        for (e.GotoBOF(); !e.Eof(); e.GotoNext()) {
            QStringList v;
            for (const QString &f : fields)
                v << e.GetFieldByName(f);
            out << v.join("|");
        }
        return out;
    }

    // The fields of the open table t are these, in this order.
    struct DbfField
    {
        const char *name;
        char type;
        int size;
    };
    static void expectFields(dbf::TXBase &t, std::initializer_list<DbfField> fields)
    {
        ASSERT_EQ(t.FieldCount(), int(fields.size()));
        int i = 1;
        for (const DbfField &f : fields) {
            EXPECT_EQ(t.GetFieldName(i), QString(f.name));
            EXPECT_EQ(t.GetFieldTypeChar(i), QChar(f.type)) << f.name;
            EXPECT_EQ(t.GetFieldSize(i), f.size) << f.name;
            ++i;
        }
    }

    // A script file in the working folder.
    void writeScript(const QString &name, const QStringList &lines) { writeFile(work() + "/" + name, lines); }

    // The log-on form is left to connect by itself; records whether it did.
    void awaitAutoLogin()
    {
        common::setModalResponder([this](QDialog &d) {
            auto *f = qobject_cast<refresh::TfmConnectOn *>(&d);
            ASSERT_NE(f, nullptr);
            autoLogins += f->tiAuto->isActive() ? 1 : 0;
            QEventLoop loop;
            QObject::connect(f, &QDialog::finished, &loop, &QEventLoop::quit);
            QTimer::singleShot(20000, &loop, &QEventLoop::quit);  // a bound, not a measurement
            if (f->isVisible())
                loop.exec();
            if (f->isVisible())
                f->btExit->click();
        });
    }

    StandinDatabase db;
    QString loginUser, loginDatabase;
    // The control the log-on form gives the focus to.
    QString loginFocus;
    int autoLogins = 0;

private:
    QStringList madeUsers_;
};

// A transfer from one database (A, db) to another (B, b) by one window that
// saves to save() and logs to home()/log.
class RfsTwoDbTest : public RfsDbTest
{
protected:
    void SetUp() override
    {
        RfsDbTest::SetUp();
        ASSERT_TRUE(b.ok());
        ASSERT_TRUE(QDir().mkpath(save()) && QDir().mkpath(home() + "/log"));
        fm = makeForm();
        fm->p_prvicNaFormi = false;
        fm->currSaveDir = save();
        fm->currDirLog = home() + "/log/";
    }

    // Logs the window off what it is on and on to d as DARV.
    void naBazo(const StandinDatabase &d)
    {
        if (fm->osOracle.Connected())
            fm->osOracle.LogOff();
        fm->osOracle.LogOn("DARV", StandinDatabase::password("DARV"), d.alias());
        fm->currUser = "DARV";
        fm->currServer = d.alias();
    }

    StandinDatabase b;
    std::unique_ptr<refresh::TfmRFS> fm;
};

} // namespace tavo::test
