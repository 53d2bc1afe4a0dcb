#pragma once
// A main window logged on to a fresh stand-in database, and plain SQL on the
// side (as the cluster's superuser or through the access layer).
#include "oracle/dataset/oracledataset.h"
#include "oracle/oraclequery.h"
#include "standin_database.h"
#include "tests/workbench/workbench_env.h"
#include "workbench/frame/connect.h"
#include "workbench/frame/mainwindow.h"

#include <QLineEdit>
#include <QPushButton>

#include <libpq-fe.h>

#include <memory>

namespace tavo::test {

class WorkbenchDbTest : public WorkbenchEnv
{
protected:
    void SetUp() override
    {
        WorkbenchEnv::SetUp();
        ASSERT_TRUE(db.ok());
        setting("CURR_SERVER", db.alias());
    }
    void TearDown() override
    {
        fm.reset();
        WorkbenchEnv::TearDown();
    }

    // A main window whose first activation logs on as user.
    workbench::TfmMain &logOn(const QString &user)
    {
        workbench::setConnectResponder([user](workbench::TfmConnect &d) {
            d.edUser->setText(user);
            d.edPassword->setText(StandinDatabase::password(user));
            d.btConnect->click();
        });
        fm = std::make_unique<workbench::TfmMain>("");
        fm->FormActivate();
        workbench::setConnectResponder({});
        EXPECT_TRUE(fm->ctx.osOracle.Connected()) << messages.join('|').toStdString();
        messages.clear();
        return *fm;
    }

    // Runs statements as user (with password), committed, on this database.
    void execAs(const QString &user, const QString &password, const QStringList &statements)
    {
        ora::TOracleSession s;
        s.LogOn(user, password, db.alias());
        for (const QString &sql : statements) {
            ora::TOracleQuery q;
            q.SetSession(&s);
            q.SetSQL(sql);
            q.Execute();
        }
        s.Commit();
    }
    // A statement through the main window's session.
    void exec(const QString &sql)
    {
        ora::TOracleQuery q;
        q.SetSession(&fm->ctx.osOracle);
        q.SetSQL(sql);
        q.Execute();
    }
    // A field's text in every row of a form's data set, all rows fetched.
    static QStringList column(ora::TOracleDataSet &ds, const QString &field)
    {
        QStringList values;
        ds.QueryAllRecords();
        for (int r = 0; r < ds.BufferCount(); ++r)
            values << ds.BufferText(r, ds.FieldByName(field).Index());
        return values;
    }
    static QString value(ora::TOracleSession &s, const QString &sql)
    {
        ora::TOracleQuery q;
        q.SetSession(&s);
        q.SetSQL(sql);
        q.Execute();
        return q.Eof() ? QStringLiteral("<no row>") : q.FieldAsString(0);
    }
    void superExec(const QString &sql) { test::superExec(db, sql); }

    StandinDatabase db;
    std::unique_ptr<workbench::TfmMain> fm;
};

} // namespace tavo::test
