/*
 * Runs one worksheet statement in a worker thread and brings the outcome back to the form. run()
 * switches server output on and makes the call inside guarded(), which turns an exception into
 * napakaT, errorL, errorP and errorMSG, and then emits callEnded with the run's serial.
 * deloKoncano() reads those fields afterwards, stops the timer, picks the page to show and
 * finishes the execution. breakCall() can arrive while the call is running, so its flag is atomic.
 */
#include "workbench/worksheet/worksheetthreads.h"

#include "common/imessagedlg.h"
#include "oracle/dataset/oracledataset.h"
#include "oracle/oraclequery.h"
#include "workbench/worksheet/worksheet.h"

#include <QPlainTextEdit>
#include <QTimer>

namespace tavo::workbench {

TWorkSheetThread::TWorkSheetThread(TfmWorkSheet *forma, quint64 serial) : formaT(forma), m_serial(serial)
{
}

void TWorkSheetThread::breakCall()
{
    // The flag covers a break that comes before guarded() has tested it; cancelCall() is for a
    // call already under way.
    m_break = true;
    cancelCall();
}

template<class Call> void TWorkSheetThread::guarded(Call &&call)
{
    // The catch clauses go from the most specific type to the most general. Only EOracleError
    // brings a line and position here, so the other two leave errorL and errorP as they were, 0 on
    // a new thread.
    try {
        // An early break is raised as the error of a cancelled call and so takes the same path
        // through the catch clauses.
        if (m_break)
            ora::throwOra(1013);
        call();
        napakaT = false;
    } catch (const ora::EOracleError &e) {
        errorL = e.ErrorLine();
        errorP = e.ErrorPosition();
        errorMSG = e.Message();
        napakaT = true;
    } catch (const ora::EDatabaseError &e) {
        errorMSG = e.Message();
        napakaT = true;
    } catch (const std::exception &e) {
        errorMSG = QString::fromLocal8Bit(e.what());
        napakaT = true;
    }
}

// --- TSelectThread

void TSelectThread::run()
{
    ora::TOracleDataSet &ds = *formaT->quDynWork;
    formaT->enableOutput();
    guarded([this, &ds] {
        ds.Open();
        // Fetching all records belongs to the guarded call, so a failure halfway through is
        // recorded like a failed open.
        if (formaT->m_fetchAll)
            ds.QueryAllRecords();
    });
    if (napakaT && errorL == 0 && errorP == 0) {
        errorL = ds.ErrorLine();
        errorP = ds.ErrorPosition();
    }
    emit callEnded(m_serial);
}

void TSelectThread::cancelCall()
{
    formaT->quDynWork->BreakExecution();
}

void TSelectThread::deloKoncano()
{
    TfmWorkSheet &f = *formaT;
    f.tiCas->stop();
    QWidget *page;
    if (napakaT) {
        f.showStatementError(errorL, errorP, errorMSG);
        page = f.TabRespError;
    } else {
        f.showElapsedTime(true, f.currdt);
        f.lError = false;
        page = f.TabRespGrid;
    }
    f.showPage(page);
    f.finishExecution();
}

// --- TSQLThread

void TSQLThread::run()
{
    ora::TOracleQuery &q = *formaT->quDynQuery;
    formaT->enableOutput();
    // The server time just before the statement: units compiled since
    // then are the statement's.
    formaT->serverTime();
    guarded([this, &q] {
        q.Execute();
        // Read inside the guarded call: after a failure iRowsProcessed keeps its initial 0.
        iRowsProcessed = q.RowsProcessed();
    });
    if (napakaT && errorL == 0 && errorP == 0) {
        errorL = q.ErrorLine();
        errorP = q.ErrorPosition();
    }
    emit callEnded(m_serial);
}

void TSQLThread::cancelCall()
{
    formaT->quDynQuery->BreakExecution();
}

void TSQLThread::deloKoncano()
{
    TfmWorkSheet &f = *formaT;
    f.tiCas->stop();
    if (napakaT) {
        f.showStatementError(errorL, errorP, errorMSG);
        f.showPage(f.TabRespError);
    } else {
        if (!f.lUpdate) {
            try {
                // The result becomes napakaT, so a statement that ran but left compile errors is
                // shown as failed from here on.
                napakaT = f.showCompileErrors(f.dtOra);
            } catch (const std::exception &) {
                // As a rule the user may not read the catalog of stored units.
                common::IMessageDlg(f.nizErrDictionary, common::mtError, common::buttonSet(common::mbOK), 0);
                napakaT = false;
            }
        }
        // The stored unit's own warning, for a server whose catalog could
        // not be read: the errors are not listed, but the unit is not valid.
        if (!napakaT && f.quDynQuery->WarningCode() != 0) {
            TfmWorkSheet::clearPane(f.meRespError);
            TfmWorkSheet::addLine(f.meRespError, f.quDynQuery->WarningMessage());
            f.showPage(f.TabRespError);
            napakaT = true;
        }
        f.setTransactionButtons(f.currDataBase->InTransaction());
        if (!napakaT) {
            f.lError = false;
            f.showElapsedTime(true, f.currdt);
            TfmWorkSheet::addLine(f.meRespSQL, f.m_main.nizDone);
            if (f.mmEchoON->isChecked()) {
                const QStringList lines = f.editorText().split(QStringLiteral("\r\n"));
                for (const QString &line : lines)
                    TfmWorkSheet::addLine(f.meRespSQL, QLatin1Char('>') + line);
                TfmWorkSheet::addLine(f.meRespSQL, QString());
            }
            if (f.lDelete || f.lUpdate || f.lInsert)
                TfmWorkSheet::addLine(f.meRespSQL, QString::number(iRowsProcessed) + QStringLiteral(" rows processed"));
            f.showPage(f.TabRespSQL);
        }
    }
    if (TfmWorkSheet::paneEmpty(f.meRespSQL))
        TfmWorkSheet::addLine(f.meRespSQL, QStringLiteral("Statement processed"));
    try {
        QString line;
        // Runs after napakaT has its final value, because that decides which pane receives the
        // server's output.
        while (f.currDataBase->DBMS_Output().GetLine(&line))
            TfmWorkSheet::addLine(napakaT ? f.meRespError : f.meRespSQL, line);
    } catch (const std::exception &) {
        // A session without DBMS_OUTPUT has no lines to show.
    }
    f.finishExecution();
}

} // namespace tavo::workbench
