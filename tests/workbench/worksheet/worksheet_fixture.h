#pragma once
// A main context logged on as DARV to a fresh stand-in database, worksheets
// opened on it and closed again after each test, and the statement helpers
// the worksheet tests share.
#include "oracle/oraclequery.h"
#include "standin_database.h"
#include "tests/workbench/workbench_env.h"
#include "workbench/frame/maincontext.h"
#include "workbench/worksheet/worksheet.h"

#include <QList>
#include <QPointer>
#include <QSignalSpy>

#include <libpq-fe.h>

#include <memory>

namespace tavo::test {

class WorkSheetFixture : public WorkbenchEnv
{
protected:
    void SetUp() override
    {
        WorkbenchEnv::SetUp();
        ASSERT_TRUE(db.ok());
        ctx.connUser = "DARV";
        ctx.connServer = db.alias();
        ctx.ApplyMessageTexts();
        ctx.osOracle.LogOn("DARV", StandinDatabase::password("DARV"), db.alias());
    }
    void TearDown() override
    {
        for (const QPointer<workbench::TfmWorkSheet> &s : std::as_const(sheets))
            if (s) {
                s->close();
                delete s.data();
            }
        WorkbenchEnv::TearDown();
    }

    workbench::TfmWorkSheet *sheet()
    {
        sheets << workbench::TfmWorkSheet::open(ctx);
        return sheets.last();
    }
    // Runs the text as F9 does and waits for the hand-over.
    static void run(workbench::TfmWorkSheet &w, const QString &text)
    {
        w.setEditorText(text);
        QSignalSpy done(&w, &workbench::TfmWorkSheet::executionFinished);
        w.executeFromKeyboard();
        if (w.running()) {
            ASSERT_TRUE(done.wait(20000)) << text.toStdString();
        }
    }
    QString value(const QString &sql)
    {
        ora::TOracleQuery q;
        q.SetSession(&ctx.osOracle);
        q.SetSQL(sql);
        q.Execute();
        return q.Eof() ? QStringLiteral("<no row>") : q.FieldAsString(0);
    }
    void superExec(const QString &sql) { test::superExec(db, sql); }

    StandinDatabase db;
    workbench::TMainContext ctx;
    QList<QPointer<workbench::TfmWorkSheet>> sheets;
};

} // namespace tavo::test
