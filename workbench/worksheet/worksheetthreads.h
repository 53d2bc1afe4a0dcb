#pragma once
// The worker threads of a worksheet: one opens the result query, the other
// executes any other statement. Each runs the one statement (after switching
// DBMS_OUTPUT on and, for a statement, reading the server time, so that the
// window never waits for a session busy with another form's call), keeps
// how it failed, and hands the outcome to the worksheet in the GUI thread
// (deloKoncano). The worksheet owns its thread and waits for it before it
// goes away, so a thread never reaches a freed form.
#include <QString>
#include <QThread>
#include <atomic>

namespace tavo::workbench {

class TfmWorkSheet;

class TWorkSheetThread : public QThread
{
    Q_OBJECT
public:
    // serial tells this run's hand-over from that of an earlier run.
    TWorkSheetThread(TfmWorkSheet *forma, quint64 serial);

    quint64 serial() const { return m_serial; }
    // Cancels this thread's own call (never another component's call on
    // the same session); the call then fails with ORA-01013. A break asked
    // for before the call began keeps it from beginning.
    void breakCall();
    // GUI thread, once the call has ended: updates the worksheet.
    virtual void deloKoncano() = 0;

    bool napakaT = false;
    int errorL = 0;
    int errorP = 0;
    QString errorMSG;

signals:
    // The call has ended (emitted from the worker; the worksheet takes it
    // queued in the GUI thread).
    void callEnded(quint64 serial);

protected:
    virtual void cancelCall() = 0;
    // Runs the call and records its failure; no exception leaves it.
    template<class Call> void guarded(Call &&call);

    TfmWorkSheet *formaT;
    quint64 m_serial;
    std::atomic_bool m_break{false};
};

// Opens the worksheet's result dataset quDynWork.
class TSelectThread : public TWorkSheetThread
{
    Q_OBJECT
public:
    using TWorkSheetThread::TWorkSheetThread;
    void deloKoncano() override;

protected:
    void cancelCall() override;
    void run() override;
};

// Executes the worksheet's statement quDynQuery.
class TSQLThread : public TWorkSheetThread
{
    Q_OBJECT
public:
    using TWorkSheetThread::TWorkSheetThread;
    void deloKoncano() override;

    int iRowsProcessed = 0;

protected:
    void cancelCall() override;
    void run() override;
};

} // namespace tavo::workbench
