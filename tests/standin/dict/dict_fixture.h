#pragma once
// A fresh stand-in database per test; DARV's session through the access layer, and raw
// libpq connections for reading the views as a given user.
#include "oracle/oraclequery.h"
#include "oracle/oraclesession.h"
#include "standin_database.h"
#include "tests/standin/pg.h"

#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <string>

namespace tavo::test {

class DictTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(db.ok()); }

    std::unique_ptr<ora::TOracleSession> logon(const QString &user = QStringLiteral("DARV"))
    {
        auto s = std::make_unique<ora::TOracleSession>();
        s->LogOn(user, StandinDatabase::password(user), db.alias());
        return s;
    }
    static void exec(ora::TOracleSession &s, const QString &sql)
    {
        ora::TOracleQuery q;
        q.SetSession(&s);
        q.SetSQL(sql);
        q.Execute();
    }
    // Rows of a query, each row its cells joined by "|" (NULL as "").
    static std::vector<std::string> rows(ora::TOracleSession &s, const QString &sql)
    {
        ora::TOracleQuery q;
        q.SetSession(&s);
        q.SetSQL(sql);
        q.Execute();
        std::vector<std::string> out;
        for (; !q.Eof(); q.Next()) {
            QStringList cells;
            for (int i = 0; i < q.FieldCount(); ++i)
                cells << q.FieldAsString(i);
            out.push_back(cells.join(u'|').toStdString());
        }
        return out;
    }
    static std::string value(ora::TOracleSession &s, const QString &sql)
    {
        const auto r = rows(s, sql);
        return r.empty() ? std::string("<no row>") : r.front();
    }
    // The Oracle error a call raises ("" when none).
    static std::string oraError(const std::function<void()> &f)
    {
        try {
            f();
        } catch (const ora::EOracleError &e) {
            return e.Message().toStdString();
        }
        return {};
    }
    std::unique_ptr<Pg> pg(const char *user) const
    {
        auto c = std::make_unique<Pg>(db.conninfo(QString::fromLatin1(user), StandinDatabase::password(QString::fromLatin1(user))));
        EXPECT_TRUE(c->ok()) << c->error();
        return c;
    }
    // Rows of a libpq query joined as by rows().
    static std::vector<std::string> pgRows(const Pg &c, const std::string &sql)
    {
        std::vector<std::string> out;
        for (const Row &r : c.query(sql)) {
            std::string line;
            for (size_t i = 0; i < r.size(); ++i)
                line += (i ? "|" : "") + r[i].value_or("");
            out.push_back(line);
        }
        return out;
    }

    StandinDatabase db;
};

} // namespace tavo::test
