#pragma once
// The start every tavo_sql form benchmark shares: offscreen Qt, the
// benchmark's flags, the workbench as host program, message boxes answered
// by a responder, a stand-in database, a main context logged on as DARV and a
// raw libpq connection as DARV to compare against. Run by hand with
// TAVO_STANDIN_DIR set.
#include "common/hostprogram.h"
#include "common/imessagedlg.h"
#include "standin_database.h"
#include "workbench/frame/maincontext.h"

#include <QApplication>
#include <QPushButton>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <functional>
#include <iostream>
#include <memory>

namespace tavo::test {

class FormBench
{
public:
    using Responder = std::function<void(common::TMessageForm &)>;

    // No one sits at the boxes: each is answered with OK.
    static void clickOk(common::TMessageForm &f)
    {
        if (QPushButton *ok = f.button(common::mbOK))
            ok->click();
    }

    FormBench(int &argc, char **argv, const Responder &answer = clickOk)
        : m_app(argc, argv)
    {
        benchmark::Initialize(&argc, argv);
        common::setHostProgram(common::Program::Workbench);
        common::setMessageResponder(answer);
        m_database = std::make_unique<StandinDatabase>();
    }
    ~FormBench()
    {
        if (m_raw)
            PQfinish(m_raw);
        m_ctx.reset();
        benchmark::Shutdown();
    }
    FormBench(const FormBench &) = delete;
    FormBench &operator=(const FormBench &) = delete;

    StandinDatabase &database() { return *m_database; }
    // The instance is reachable; else says so on stderr.
    bool databaseReady()
    {
        if (!m_database->ok())
            std::cerr << "needs a stand-in instance: TAVO_STANDIN_DIR\n";
        return m_database->ok();
    }
    // The main context logged on as DARV (prepare sees it first) and the raw
    // connection as DARV; false, with the reason on stderr, when either fails.
    bool logOn(const std::function<void(workbench::TMainContext &)> &prepare = {})
    {
        if (!databaseReady())
            return false;
        const QString password = StandinDatabase::password("DARV");
        m_ctx = std::make_unique<workbench::TMainContext>();
        m_ctx->connUser = QStringLiteral("DARV");
        m_ctx->connServer = m_database->alias();
        if (prepare)
            prepare(*m_ctx);
        m_ctx->osOracle.LogOn(QStringLiteral("DARV"), password, m_database->alias());
        m_raw = PQconnectdb(m_database->conninfo("darv", password).c_str());
        if (PQstatus(m_raw) != CONNECTION_OK) {
            std::cerr << PQerrorMessage(m_raw);
            return false;
        }
        return true;
    }
    workbench::TMainContext *ctx() const { return m_ctx.get(); }
    PGconn *raw() const { return m_raw; }

private:
    struct Offscreen
    {
        Offscreen() { qputenv("QT_QPA_PLATFORM", "offscreen"); }
    } m_offscreen;
    QApplication m_app;
    std::unique_ptr<StandinDatabase> m_database;
    std::unique_ptr<workbench::TMainContext> m_ctx;
    PGconn *m_raw = nullptr;
};

} // namespace tavo::test
