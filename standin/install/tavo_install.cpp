// tavo_install SCRIPT CONNECT: runs TAVO_MON's install script as TAVO_UTIL (password in
// TAVO_INSTALL_PASSWORD, kept off the command line) on the database CONNECT names, statement
// by statement as the program's installation does: a failing DROP is passed over; any other
// failure, a unit compiled with errors too, stops the run and names the statement.
// TAVO_INSTALL_USER names another user to run a script as (the demo's set-up scripts).
#include "monitor/frame/installscript.h"
#include "oracle/oracleerror.h"
#include "oracle/oraclequery.h"
#include "oracle/oraclesession.h"
#include "platform/codepage.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

namespace {

void fail(const QString &text)
{
    std::fprintf(stderr, "tavo_install: %s\n", text.toLocal8Bit().constData());
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        fail(QStringLiteral("usage: tavo_install SCRIPT CONNECT (password in TAVO_INSTALL_PASSWORD)"));
        return 2;
    }
    QFile file(args.at(1));
    if (!file.open(QIODevice::ReadOnly)) {
        fail(args.at(1) + QStringLiteral(": ") + file.errorString());
        return 1;
    }
    const QStringList statements = tavo::monitor::scriptStatements(tavo::platform::fromAnsi(file.readAll()));
    using namespace tavo::ora;
    const QString user = qEnvironmentVariable("TAVO_INSTALL_USER", QStringLiteral("TAVO_UTIL"));
    TOracleSession session;
    try {
        session.LogOn(user, qEnvironmentVariable("TAVO_INSTALL_PASSWORD"), args.at(2));
    } catch (const EOracleError &e) {
        fail(QStringLiteral("log-on as ") + user + QStringLiteral(": ") + e.Message());
        return 1;
    }
    TOracleQuery query;
    query.SetSession(&session);
    int count = 0;
    for (const QString &raw : statements) {
        const QString statement = tavo::monitor::trimStatement(raw);
        if (statement.isEmpty())
            continue;
        QString error;
        try {
            query.SetSQL(statement);
            query.Execute();
            if (query.WarningCode() == 24344)
                error = query.WarningMessage();
        } catch (const EOracleError &e) {
            error = e.Message();
        }
        if (!error.isEmpty() && statement.left(5).toUpper() != QStringLiteral("DROP ")) {
            fail(error + QStringLiteral("\nin the statement:\n") + statement);
            try {
                session.Rollback();
            } catch (const EOracleError &) {
                // The connection is gone: nothing of the statement was kept either way.
            }
            return 1;
        }
        ++count;
    }
    session.LogOff();
    std::printf("install script: %d statements run\n", count);
    return 0;
}
