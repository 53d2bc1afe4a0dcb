/*
 * Gives each StandinDatabase object a private PostgreSQL database, cloned from a template and
 * dropped again by the destructor. The connection settings come from standin.env in the directory
 * that TAVO_STANDIN_DIR names. Administrative statements run as the superuser over short-lived
 * connections, while tests log on with the strings from conninfo(). All objects of a process share
 * the parsed settings, the name counter and one tnsnames.ora.
 */
#include "standin_database.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QTextStream>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <atomic>
#include <memory>
#include <unistd.h>

namespace tavo::test {
namespace {

// standin.env of the instance: KEY=VALUE lines written by `tavo-standin start|template`.
const QHash<QString, QString> &instanceEnv()
{
    // The lambda runs once, at the first call, so later changes to the file or to TAVO_STANDIN_DIR
    // go unseen in this process. If the file cannot be opened the map stays empty and the
    // accessors fall back to their defaults.
    static const QHash<QString, QString> env = [] {
        QHash<QString, QString> h;
        QFile f(StandinDatabase::instanceDir() + "/standin.env");
        if (f.open(QIODevice::ReadOnly | QIODevice::Text)) {
            QTextStream in(&f);
            while (!in.atEnd()) {
                const QString line = in.readLine();
                // Splitting at the first '=' lets values contain more of them: "A=b=c" becomes key
                // A with value b=c. Lines without '=' or with nothing before it are skipped, and a
                // repeated key keeps its last value.
                const int eq = line.indexOf('=');
                if (eq > 0)
                    h.insert(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
            }
        }
        return h;
    }();
    return env;
}

std::string quoteConn(const QString &v)
{
    QString s = v;
    // Backslashes must be doubled first; in the other order the ones added before quotes would be
    // doubled too. The value it's becomes 'it\'s'.
    s.replace("\\", "\\\\").replace("'", "\\'");
    return "'" + s.toStdString() + "'";
}

std::string superPassword()
{
    const QString pw = instanceEnv().value("PGPASSWORD");
    return pw.isEmpty() ? std::string() : " password=" + quoteConn(pw);
}

// PostgreSQL refuses CREATE and DROP DATABASE inside a transaction, and several statements in one
// PQexec form one, so pass such a command alone. *error is written only when the result is false.
bool runSuper(const std::string &sql, std::string *error, const std::string &dbname = "postgres")
{
    const std::string ci = "host=" + quoteConn(StandinDatabase::host()) + " port=" + std::to_string(StandinDatabase::port())
        + " dbname=" + quoteConn(QString::fromStdString(dbname)) + " user=" + quoteConn(StandinDatabase::superUser())
        + superPassword();
    // libpq wants PQfinish even after a failed connection, and the guard covers the early returns
    // as well.
    std::unique_ptr<PGconn, decltype(&PQfinish)> c(PQconnectdb(ci.c_str()), &PQfinish);
    if (PQstatus(c.get()) != CONNECTION_OK) {
        *error = PQerrorMessage(c.get());
        return false;
    }
    std::unique_ptr<PGresult, decltype(&PQclear)> r(PQexec(c.get(), sql.c_str()), &PQclear);
    if (PQresultStatus(r.get()) != PGRES_COMMAND_OK && PQresultStatus(r.get()) != PGRES_TUPLES_OK) {
        *error = PQresultErrorMessage(r.get());
        return false;
    }
    return true;
}

// Returns a reference so that the constructor can fill the pointer on first use. The directory
// lasts until the process ends, when QTemporaryDir removes it.
std::unique_ptr<QTemporaryDir> &tnsDir()
{
    static std::unique_ptr<QTemporaryDir> d;
    return d;
}

} // namespace

QString StandinDatabase::instanceDir() { return qEnvironmentVariable("TAVO_STANDIN_DIR"); }
// Without PGHOST this is the instance directory; libpq takes a host that starts with a slash as
// the directory of a Unix socket.
QString StandinDatabase::host() { return instanceEnv().value("PGHOST", instanceDir()); }
int StandinDatabase::port() { return instanceEnv().value("PGPORT", "5432").toInt(); }
QString StandinDatabase::superUser() { return instanceEnv().value("PGUSER", "postgres"); }
QString StandinDatabase::password(const QString &user)
{
    return instanceEnv().value("PASSWORD_" + user.toUpper());
}

StandinDatabase::StandinDatabase()
{
    if (instanceDir().isEmpty() || !QFile::exists(instanceDir() + "/standin.env")) {
        ADD_FAILURE() << "no stand-in instance: run the tests through scripts/test.sh (TAVO_STANDIN_DIR)";
        return;
    }
    static std::atomic<int> counter{0};
    const int n = ++counter;
    // The process id keeps parallel test processes apart and the counter the objects within one:
    // process 4711 gets t4711_1, then t4711_2. Lower-case letters, digits and an underscore need
    // no quoting in SQL.
    dbName_ = QStringLiteral("t%1_%2").arg(getpid()).arg(n);
    alias_ = dbName_.toUpper();
    const QString tmpl = instanceEnv().value("TEMPLATE", "tavo_template");
    std::string error;
    // PostgreSQL copies a template only while no other session is connected to it, so nothing may
    // keep a connection to it open.
    if (!runSuper("CREATE DATABASE " + dbName_.toStdString() + " TEMPLATE " + tmpl.toStdString(), &error)) {
        ADD_FAILURE() << "cannot clone the template: " << error;
        return;
    }
    // A new instance starts with an empty SQL area. The statistics outlive a dropped database and a
    // new one may get its OID, so another test's statements would show in this one's V$SQL.
    if (!runSuper("SELECT pgss.pg_stat_statements_reset(0, oid, 0) FROM pg_database WHERE datname = current_database()",
                  &error, dbName_.toStdString())) {
        ADD_FAILURE() << "cannot empty the new database's SQL area: " << error;
        return;
    }
    // One tnsnames.ora per test process, one entry per database.
    if (!tnsDir()) {
        tnsDir() = std::make_unique<QTemporaryDir>();
        qputenv("TNS_ADMIN", tnsDir()->path().toLocal8Bit());
    }
    tnsAdmin_ = tnsDir()->path();
    QFile f(tnsAdmin_ + "/tnsnames.ora");
    // Append mode keeps the entries of databases that earlier objects in this process added.
    if (f.open(QIODevice::Append | QIODevice::Text)) {
        QTextStream out(&f);
        out << alias_ << " = (DESCRIPTION=(ADDRESS=(PROTOCOL=TCP)(HOST=127.0.0.1)(PORT=" << port()
            << "))(CONNECT_DATA=(SERVICE_NAME=" << dbName_ << ")))\n";
    }
    ok_ = true;
}

StandinDatabase::~StandinDatabase()
{
    if (!ok_)
        return;
    std::string error;
    // The command runs from the postgres database because a session cannot drop the one it is
    // connected to. FORCE ends sessions a test left open, which would otherwise block the drop.
    if (!runSuper("DROP DATABASE IF EXISTS " + dbName_.toStdString() + " WITH (FORCE)", &error))
        ADD_FAILURE() << "cannot drop " << dbName_.toStdString() << ": " << error;
}

std::string StandinDatabase::superConninfo() const
{
    return "host=" + quoteConn(host()) + " port=" + std::to_string(port()) + " dbname=" + dbName_.toStdString()
        + " user=" + quoteConn(superUser()) + superPassword();
}

std::string StandinDatabase::conninfo(const QString &user, const QString &password) const
{
    // Connects over TCP, whatever host() says. The role is lower-cased because libpq passes names
    // on as written, while PostgreSQL folds unquoted role names to lower case; the password keeps
    // its case.
    return "host=127.0.0.1 port=" + std::to_string(port()) + " dbname=" + dbName_.toStdString() + " user="
        + quoteConn(user.toLower()) + " password=" + quoteConn(password);
}

// A failed ASSERT only leaves this function, so the calling test carries on unless it checks for a
// fatal failure itself.
void superExec(const StandinDatabase &database, const QString &sql)
{
    std::unique_ptr<PGconn, decltype(&PQfinish)> c(PQconnectdb(database.superConninfo().c_str()), &PQfinish);
    ASSERT_EQ(PQstatus(c.get()), CONNECTION_OK);
    std::unique_ptr<PGresult, decltype(&PQclear)> r(PQexec(c.get(), sql.toUtf8().constData()), &PQclear);
    ASSERT_TRUE(PQresultStatus(r.get()) == PGRES_COMMAND_OK || PQresultStatus(r.get()) == PGRES_TUPLES_OK)
        << PQresultErrorMessage(r.get());
}

} // namespace tavo::test
