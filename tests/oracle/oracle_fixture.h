#pragma once
// A fresh stand-in database per test and helpers to log on to it through the access layer.
#include "oracle/oraclequery.h"
#include "oracle/oraclesession.h"
#include "standin_database.h"
#include "tests/oracle/qstring_print.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <functional>
#include <memory>

namespace tavo::test {

class OracleTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(db.ok()); }

    std::unique_ptr<ora::TOracleSession> logon(const QString &user = "DARV", ora::TConnectAs as = ora::caNormal)
    {
        auto s = std::make_unique<ora::TOracleSession>();
        s->SetConnectAs(as);
        s->LogOn(user, StandinDatabase::password(user), db.alias());
        return s;
    }

    // Runs one statement; binds are name/value pairs with types taken from the values.
    static void exec(ora::TOracleSession &s, const QString &sql)
    {
        ora::TOracleQuery q;
        q.SetSession(&s);
        q.SetSQL(sql);
        q.Execute();
    }

    // First column of the first row, as text.
    static QString value(ora::TOracleSession &s, const QString &sql)
    {
        ora::TOracleQuery q;
        q.SetSession(&s);
        q.SetSQL(sql);
        q.Execute();
        return q.Eof() ? QStringLiteral("<no row>") : q.FieldAsString(0);
    }

    // The ORA code a call raises, 0 when it raises none.
    static int oraCode(const std::function<void()> &f, ora::EOracleError *out = nullptr)
    {
        try {
            f();
        } catch (const ora::EOracleError &e) {
            if (out)
                *out = e;
            return e.ErrorCode();
        }
        return 0;
    }

    // A superuser's look at the database, past the access layer.
    QString superValue(const QString &sql)
    {
        std::unique_ptr<PGconn, decltype(&PQfinish)> c(PQconnectdb(db.superConninfo().c_str()), &PQfinish);
        if (PQstatus(c.get()) != CONNECTION_OK)
            return QStringLiteral("<no connection>");
        std::unique_ptr<PGresult, decltype(&PQclear)> r(PQexec(c.get(), sql.toUtf8().constData()), &PQclear);
        if (PQresultStatus(r.get()) == PGRES_TUPLES_OK && PQntuples(r.get()) > 0)
            return QString::fromUtf8(PQgetvalue(r.get(), 0, 0));
        if (PQresultStatus(r.get()) == PGRES_COMMAND_OK || PQresultStatus(r.get()) == PGRES_TUPLES_OK)
            return QString();
        return QStringLiteral("<error> ") + QString::fromUtf8(PQresultErrorMessage(r.get()));
    }

    StandinDatabase db;
};

} // namespace tavo::test
